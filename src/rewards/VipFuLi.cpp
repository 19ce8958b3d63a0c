#include "rewards/VipFuLi.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/Clipboard.h"
#include "platform/ui/GlyphCoverage.h"
#include "platform/ui/Widgets.h"
#include "rewards/VipCtl.h"
#include "rewards/VipItem.h"
#include "state/Game.h"
#include "state/Services.h"

void VipFuLi::OnCreate() {
  list礼包 = codes;
  bt复制->AddListener([this] { OnButton复制(); });
  btSure->AddListener([this] { OnButtonSure(); });
  // No code holds a character the font lacks; typed or pasted, one would only show as a
  // replacement mark in the field.
  if (const auto* glyphs = world().Service<GlyphCoverage>())
    input礼包->acceptsCharacter = [glyphs](char32_t c) { return glyphs->CanDraw(c); };
}

void VipFuLi::OnButtonSure() {
  if (!game::HasPlayer()) return;
  // A pasted code often brings a space or a line end with it.
  const std::string text = Utf8TrimSpaces(input礼包->TextValue());
  int position = -1;
  for (std::size_t i = 0; i < list礼包.size(); ++i)
    if (!list礼包[i].empty() && list礼包[i] == text) {
      position = static_cast<int>(i);
      break;
    }
  if (position < 0) return game::Refuse("礼包码错误");
  PrefStore& prefs = Prefs(*this);
  if (prefs.HasKey(text)) return game::Refuse("已经领取过了");
  // Marked only once paid: a code marked without its gems could never be redeemed again.
  if (!Pay(position)) return game::Refuse("领取失败");
  prefs.SetString(text, text);
  prefs.Flush();
  game::EquipSound();
}

bool VipFuLi::Pay(int position) {
  switch (position) {
    case k50宝石:
      if (!game::GainGem(50)) return false;
      game::Tip("获得 50 宝石");
      return true;
    case k100宝石:
      if (!game::GainGem(100)) return false;
      game::Tip("获得 100 宝石");
      return true;
    case k超级权限:
      return Pay超级权限();
    case k1000宝石:
      if (!game::GainGem(1000)) return false;
      game::Tip("获得 1000 宝石");
      return true;
    case k免广告:
      game::Tip("免广告已开启");
      game::ChangedSound();
      return true;
    default:
      return false;
  }
}

bool VipFuLi::Pay超级权限() {
  if (!game::HasPlayer()) return false;
  DataPlayer& player = game::Player();
  player.levelTeam = 100;
  player.vip = VipCtl::kMaxVip;
  game::GainMoney(99999999);
  game::GainGem(99999);
  game::Tip("开启超级权限");
  if (vipCtl)
    for (VipItem* item : vipCtl->listGo)
      if (item) item->RefreshVipTestColor();
  game::Send(Notice::Money());
  return true;
}

void VipFuLi::OnButton复制() {
  Clipboard* clipboard = world().Service<Clipboard>();
  if (!clipboard || !clipboard->SetText(chatGroup)) {
    game::Refuse("复制失败");
    return;
  }
  game::Tip("复制成功");
  game::Click();
}

void VipFuLi::Reflect(Fields& f) {
  f("vipCtl", vipCtl)("bt复制", bt复制)("input礼包", input礼包)("btSure", btSure)("list礼包", list礼包)(
      "chatGroup", chatGroup);
}
