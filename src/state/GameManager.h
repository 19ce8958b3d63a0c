// The main-screen coordinator: silver and gem changes, the tip line, and references to the
// main pages (the VIP check after a paid video uses vipCtl). One per main screen. Pages do not reach each
// other through it: the main screen joins their hooks (screens/PageLinks.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

// The pages are only named here: the coordinator never calls into them, so the state layer
// does not depend on the roster or the shell. The page links set these references.
class TipsTextCtl;
class TopInfo;
class TeamCtl;
class 军团Ctl;
class GoodsCtl;
class VipCtl;

class GameManager : public Component {
  LEGIONS_COMPONENT(GameManager)
 public:
  static GameManager* Instance;

  TipsTextCtl* tipsTextCtl = nullptr;
  TopInfo* topInfo = nullptr;
  TeamCtl* teamCtl = nullptr;
  class 军团Ctl* 军团Ctl = nullptr;
  GoodsCtl* goodsCtl = nullptr;
  VipCtl* vipCtl = nullptr;
  Color colorVip{0.05490196f, 0.3529412f, 0.06666667f, 1.0f};
  bool developerKeys = false;  // whether the developer keys act (configuration)
  // Run in order at the main screen's first frame, before any page reads a stored total
  // (the screen's builder adds each page's Init所有数据 here).
  std::vector<std::function<void()>> onInit所有数据;

  // type "add" or "subtract"; any other type changes nothing. Never checks the balance.
  // They change only the player record, so they need no main screen (game::GainMoney).
  static void UpdateMoney(const std::string& type, int value);
  static void UpdateGem(const std::string& type, int value);
  void TipsText(const std::string& value);

  // The common refusal: the tip on the tip line and the error sound.
  void Refuse(const std::string& tip);
  // Pays the price if the balance covers it (an equal balance does); otherwise refuses with
  // "银两不足" / "宝石不足" and changes nothing. Returns whether it paid.
  bool TrySpendMoney(int price);
  bool TrySpendGem(int price);

  void OnCreate() override;
  void OnFirstFrame() override;  // every component of the main screen exists by now
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;
};

// 32-bit currency arithmetic that stops at the ends instead of wrapping.
int SaturatingAdd(int a, int b);
int SaturatingSub(int a, int b);
