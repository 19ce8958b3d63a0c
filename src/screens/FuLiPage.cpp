// The gift page: the gift-code entry and the players' chat group.
#include "platform/config/Config.h"
#include "rewards/VipFuLi.h"
#include "screens/MainScreen.h"
#include "screens/Ui.h"
#include "state/GameManager.h"

// The widgets built here are handed to the VipFuLi component through its pointers. No listener is
// attached in this function, so the answer to a press is that component's work.
void Build福利Page(Node& page, MainScreen& screen) {
  const Config& config = screen.config;
  auto& fuli = page.Add<VipFuLi>();
  fuli.vipCtl = screen.gameManager.vipCtl;
  // Each value can be replaced in the configuration; the literal is the fallback. They are given
  // by position, so keep their order when editing.
  fuli.codes = {config.GetString("gift_codes.gems_50", "5807396"), config.GetString("gift_codes.gems_100", "9160847"),
                config.GetString("gift_codes.reviewer", "青松岭"), config.GetString("gift_codes.gems_1000", "春风十里"),
                config.GetString("gift_codes.ad_free", "bkfr790268")};
  fuli.chatGroup = config.GetString("gift_codes.chat_group", "");

  Node& gift = ui::Panel(page, "Panel礼包", {{0, 60}, {1100, 330}, {0.5f, 0}, {0.5f, 0}}).node();
  ui::Label(gift, "Title", "礼包码", {{0, 24}, {1100, 64}}, 46.0f, Align::Centre, ui::palette::Gold);
  fuli.input礼包 = &ui::MakeInput(gift, "Input礼包", "请输入礼包码", {{60, 130}, {700, 84}});
  // Must not fall below the length of the longest configured code, or that code could not be typed
  // in full.
  fuli.input礼包->characterLimit = 32;
  fuli.btSure = &ui::MakeButton(gift, "BtSure", "兑换", {{800, 130}, {240, 84}}, ui::palette::Button, 36.0f);
  ui::Label(gift, "Hint", "每个礼包码只能兑换一次", {{0, 250}, {1100, 50}}, 28.0f, Align::Centre, ui::palette::TextDim);

  Node& group = ui::Panel(page, "Panel交流群", {{0, 440}, {1100, 220}, {0.5f, 0}, {0.5f, 0}}).node();
  ui::Label(group, "Title", "玩家交流群", {{0, 24}, {1100, 64}}, 46.0f, Align::Centre, ui::palette::Gold);
  // Without a group number the label reads 暂无, so the prefix never stands alone. The copy button
  // is built in either case.
  ui::Label(group, "TextGroup", fuli.chatGroup.empty() ? std::string("暂无") : "群号: " + fuli.chatGroup,
            {{60, 120}, {700, 70}}, 38.0f);
  fuli.bt复制 = &ui::MakeButton(group, "Bt复制", "复制群号", {{800, 116}, {240, 80}}, ui::palette::ButtonAlt, 34.0f);
}
