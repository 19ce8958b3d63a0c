// The tower page's replays: "回放" opens the list of the last battles fought in the window,
// newest first, each with a button that watches it again (ReplayStore, PlayReplay). A kept
// battle that no longer reads is listed as damaged; pressing it says so and changes nothing.
// Back from watching one, the list is open again.
#pragma once

#include <vector>

#include "battle/ReplayStore.h"
#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class 回放Ctl : public Component {
  LEGIONS_COMPONENT(回放Ctl)
 public:
  static constexpr const char* kDamaged = "这场回放已损坏,无法播放";
  static constexpr const char* kNone = "还没有战斗记录:在魔塔打一场,就能在这里回放";

  Button* bt回放 = nullptr;  // on the page: opens the list
  Node* panel回放 = nullptr;
  Text* text说明 = nullptr;  // an empty list, or a file that had to be set aside
  std::vector<Text*> listText;
  std::vector<Button*> listBt回放;  // row i watches the i-th newest battle
  Button* btClose = nullptr;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnHide() override;
  void Open();
  void Close();
  void OnButton回放(int row);
  void Reflect(Fields& f) override;

 private:
  std::vector<ReplayStore::Entry> entries_;
};
