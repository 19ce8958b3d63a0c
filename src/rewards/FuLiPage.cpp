// The gift page: the gift-code entry and the players' chat group.
#include "rewards/FuLiPage.h"

#include "platform/config/Config.h"
#include "platform/ui/Layout.h"
#include "rewards/VipFuLi.h"
#include "shell/MainScreen.h"

void Build福利Page(Node& page, MainScreen& screen) {
  const Config& config = screen.config;
  auto& fuli = page.Add<VipFuLi>();
  fuli.vipCtl = screen.pages.vip;  // the VIP page is built first
  fuli.codes = {config.GetString("gift_codes.gems_50", "5807396"), config.GetString("gift_codes.gems_100", "9160847"),
                config.GetString("gift_codes.reviewer", "青松岭"), config.GetString("gift_codes.gems_1000", "春风十里"),
                config.GetString("gift_codes.ad_free", "bkfr790268")};
  fuli.chatGroup = config.GetString("gift_codes.chat_group", "");

  // Below the tip line, which shows over the top of the page.
  Node& gift = ui::Panel(page, "Panel礼包", {{0, 290}, {1100, 300}, {0.5f, 0}, {0.5f, 0}}).node();
  ui::Label(gift, "Title", "礼包码", {{0, 20}, {1100, 64}}, 46.0f, Align::Centre, ui::palette::Gold);
  fuli.input礼包 = &ui::MakeInput(gift, "Input礼包", "请输入礼包码", {{60, 110}, {700, 84}});
  fuli.input礼包->characterLimit = 32;
  fuli.btSure = &ui::MakeButton(gift, "BtSure", "兑换", {{800, 110}, {240, 84}}, ui::palette::Button, 36.0f);
  ui::Label(gift, "Hint", "每个礼包码只能兑换一次", {{0, 222}, {1100, 50}}, 28.0f, Align::Centre, ui::palette::TextDim);

  Node& group = ui::Panel(page, "Panel交流群", {{0, 610}, {1100, 190}, {0.5f, 0}, {0.5f, 0}}).node();
  ui::Label(group, "Title", "玩家交流群", {{0, 16}, {1100, 60}}, 42.0f, Align::Centre, ui::palette::Gold);
  ui::Label(group, "TextGroup", fuli.chatGroup.empty() ? std::string("暂无") : "群号: " + fuli.chatGroup,
            {{60, 96}, {700, 70}}, 38.0f);
  fuli.bt复制 = &ui::MakeButton(group, "Bt复制", "复制群号", {{800, 92}, {240, 80}}, ui::palette::ButtonAlt, 34.0f);
  // The page's own heading fills the space the tip line uses.
  ui::Label(page, "Title", "福利", {{0, 40}, {1100, 90}, {0.5f, 0}, {0.5f, 0}}, 64.0f, Align::Centre, ui::palette::Gold);
  ui::Label(page, "Subtitle", "输入礼包码兑换宝石与特权", {{0, 140}, {1100, 50}, {0.5f, 0}, {0.5f, 0}}, 30.0f,
            Align::Centre, ui::palette::TextDim);
}
