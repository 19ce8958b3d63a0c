// The leaderboard page: the last answer's rows ranked by team level, tower floor or VIP
// level, up to 100 of them shown, the player's own rank in a line of its own.
//
// With the compact answer the server has ranked the rows and says where the player stands;
// with a whole-board answer the page ranks the rows itself and finds the player by name.
// Rows once shown stay shown: a later, shorter answer leaves the rows past its end as they
// were. The loading overlay stays until the first answer is accepted; while no answer can
// come it says so and offers a retry.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"
#include "state/Records.h"

class ConnectManager;

class 排行榜Ctl : public Component {
  LEGIONS_COMPONENT(排行榜Ctl)
 public:
  static constexpr int kRows = 100;

  std::string item排行榜 = "item排行榜";  // the row template; its Image colour is the normal row colour
  Node* tf排行榜 = nullptr;               // where the rows go, in order
  Node* panelLoad = nullptr;
  Text* text我的名次 = nullptr;
  Button* btLevel = nullptr;
  Button* btMoTa = nullptr;
  Button* btVip = nullptr;
  std::vector<Node*> listGo;
  std::vector<Data排行榜> list排行榜Result;
  int currentIndex = 0;     // 0 team level, 1 tower floor, 2 VIP level
  int index我的名次 = -1;   // 1-based, or -1 before the player was found
  Color colorNormal;
  std::vector<std::string> listSprite;  // medals of ranks 1, 2, 3
  // Shown while the server says the player's name belongs to someone else.
  Text* text名字已被使用 = nullptr;
  Text* textLoad = nullptr;   // the overlay's line: loading, or that the board cannot be reached
  Button* btRetry = nullptr;  // on the overlay while the board cannot be reached
  // The connection owner of the page that built it: the last answer, and a retry.
  ConnectManager* connection = nullptr;

  void OnCreate() override;
  void OnButtonLevel();
  void OnButtonMoTa();
  void OnButtonVip();
  void 对数据进行排行();
  void RefreshUI();
  // The rows of a name owned by another player are not the player's: no own rank then.
  void Set名字被占用(bool taken);
  bool Is名字被占用() const { return name被占用_; }
  // The overlay while an answer is on its way.
  void ShowLoading();
  // No answer can come (no server configured, or it cannot be reached). Over rows already
  // shown the overlay stays away and a tip says it instead.
  void ShowOffline(bool canRetry);
  void OnButtonRetry();
  void Reflect(Fields& f) override;

 private:
  void SelectSort(int index);
  void ShowRow(int i, const Data排行榜& row);
  bool name被占用_ = false;
};
