// The formation page: 15 slots in three rows of five. An empty slot opens the general page
// to pick a general for it; an occupied one takes its general out. The ambush and raid rows
// stay locked.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class 布阵 : public Component {
  LEGIONS_COMPONENT(布阵)
 public:
  std::vector<Button*> list布阵;  // slot s is button s; its child "Text" shows the general
  std::vector<Button*> list伏兵;
  std::vector<Button*> list突袭;
  // Opens the general page to pick a general for an empty slot; the main screen links it.
  std::function<void(int slot)> onOpenAdd;

  void OnCreate() override;
  // Starts hearing the changes it shows (state/Notices.h). Called by the page builder, since a
  // panel on a hidden page is not created until the page is first shown.
  void ListenForChanges();

  void RefreshUI();
  void OnButton布阵(int tempIndex);
  void OnButton伏兵(int tempIndex);
  void OnButton突袭(int tempIndex);
  void Reflect(Fields& f) override { f("list布阵", list布阵)("list伏兵", list伏兵)("list突袭", list突袭); }
};
