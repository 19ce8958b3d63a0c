/*
 * Builds the node tree of the start scene and connects its controllers. The name entry panel comes
 * first; then a KivoLoginController receives pointers to that panel, the sign-in button, the
 * message line, the sign-in dialog and the cloud offer, and so can switch between them. The dialog
 * and the offer are built by helpers that return them hidden. Widgets reach their controllers
 * through public pointer fields, so a new field has to be filled here.
 */
#include "shell/StartScreen.h"

#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "shell/ButtonKivo登录.h"
#include "shell/CloudOffer.h"
#include "shell/KivoLoginController.h"
#include "shell/KivoLoginDialog.h"
#include "shell/开始Panel.h"

namespace {

// The account service's sign-in dialog, over the whole start screen while it is open.
KivoLoginDialog& BuildSignInDialog(Node& canvas) {
  Image& overlay = ui::Overlay(canvas, "KivoLoginDialog", Color{0, 0, 0, 0.7f});
  auto& dialog = overlay.node().Add<KivoLoginDialog>();
  // Opaque: the start screen must not show through the form.
  Node& card = ui::Panel(overlay.node(), "Card", {{0, 0}, {900, 640}, {0.5f, 0.5f}, {0.5f, 0.5f}},
                         Color{0.18f, 0.15f, 0.12f, 1.0f}).node();
  ui::Label(card, "Title", "账号登录", {{0, 30}, {900, 70}}, 48.0f, Align::Centre, ui::palette::Gold);
  const char* labels[] = {"账号", "密码", "出生日期"};
  // Addresses of the dialog's own pointers, so that the loop can fill them in. The four arrays run
  // in parallel: one index must mean the same field in each.
  InputField** fields[] = {&dialog.input账号, &dialog.input密码, &dialog.input出生日期};
  const char* hints[] = {"3 到 32 个字母或数字", "至少 6 位", "注册时填写,如 2000-01-31"};
  const char* names[] = {"Input账号", "Input密码", "Input出生日期"};
  for (int i = 0; i < 3; ++i) {
    // The fields start at 130, 230 and 330; the last ends at 406, just above the message line at
    // 430.
    const float y = 130.0f + i * 100.0f;
    ui::Label(card, std::string("Label") + names[i], labels[i], {{60, y}, {200, 76}}, 34.0f);
    *fields[i] = &ui::MakeInput(card, names[i], hints[i], {{260, y}, {580, 76}});
  }
  dialog.input账号->characterLimit = 32;
  dialog.input密码->characterLimit = 64;
  dialog.input密码->password = true;
  // Ten characters are exactly a date written like 2000-01-31.
  dialog.input出生日期->characterLimit = 10;
  dialog.textMessage = &ui::Label(card, "TextMessage", "", {{0, 430}, {900, 60}}, 30.0f, Align::Centre,
                                  Color{1.0f, 0.55f, 0.4f, 1.0f});
  // Three buttons of 240 with gaps of 30 run from 60 to 840, the same span as the labels and
  // fields above.
  dialog.bt登录 = &ui::MakeButton(card, "Bt登录", "登录", {{60, 520}, {240, 80}}, ui::palette::Button, 36.0f);
  dialog.bt注册 = &ui::MakeButton(card, "Bt注册", "注册", {{330, 520}, {240, 80}}, ui::palette::ButtonAlt, 36.0f);
  dialog.bt取消 = &ui::MakeButton(card, "Bt取消", "取消", {{600, 520}, {240, 80}}, ui::palette::PanelLight, 36.0f);
  overlay.node().SetActive(false);
  return dialog;
}

// The choice between the cloud's copy and this machine's save, over the start screen.
CloudOfferCtl& BuildCloudOffer(Node& canvas) {
  // The controller sits on this holder and only the child "Panel" is hidden, so the controller's
  // own node stays active. The sign-in dialog differs: its component is on the overlay that gets
  // hidden.
  Node& holder = canvas.AddChild("CloudOffer");
  holder.Add<Rect>().stretch = true;
  auto& offer = holder.Add<CloudOfferCtl>();
  Image& overlay = ui::Overlay(offer.node(), "Panel", Color{0, 0, 0, 0.7f});
  Node& card = ui::Panel(overlay.node(), "Card", {{0, 0}, {1100, 560}, {0.5f, 0.5f}, {0.5f, 0.5f}},
                         Color{0.18f, 0.15f, 0.12f, 1.0f}).node();
  ui::Label(card, "Title", CloudOfferCtl::kTitle, {{0, 30}, {1100, 70}}, 48.0f, Align::Centre, ui::palette::Gold);
  // Both lines start empty and are reached through the controller's fields, unlike the fixed title
  // and note.
  offer.textCloud = &ui::Label(card, "TextCloud", "", {{60, 140}, {980, 60}}, 34.0f, Align::Left);
  offer.textLocal = &ui::Label(card, "TextLocal", "", {{60, 220}, {980, 60}}, 34.0f, Align::Left);
  ui::Label(card, "Note", CloudOfferCtl::kNote, {{60, 310}, {980, 50}}, 28.0f, Align::Left, ui::palette::TextDim);
  offer.btCloud = &ui::MakeButton(card, "Bt云端", "从云端继续", {{120, 420}, {400, 90}}, ui::palette::Button, 38.0f);
  offer.btLocal = &ui::MakeButton(card, "Bt本机", "继续本机存档", {{580, 420}, {400, 90}}, ui::palette::ButtonAlt, 38.0f);
  // The controller needs this pointer to show the choice, since the node to switch is not its own.
  offer.panel = &overlay.node();
  overlay.node().SetActive(false);
  return offer;
}

}  // namespace

void BuildStartScreen(World& world, const Config& config) {
  Node& canvas = world.CreateRoot("Start");
  canvas.Add<Rect>().stretch = true;
  ui::Overlay(canvas, "Background", Color{0.12f, 0.08f, 0.06f, 1.0f});
  ui::Label(canvas, "Title", "群雄军团", {{0, 230}, {1920, 160}, {0.5f, 0}, {0.5f, 0}}, 120.0f, Align::Centre,
            ui::palette::Gold);
  ui::Label(canvas, "Subtitle", "招募武将 · 统领军团 · 征战魔塔", {{0, 400}, {1920, 60}, {0.5f, 0}, {0.5f, 0}}, 36.0f,
            Align::Centre, ui::palette::TextDim);

  Node& panel = ui::Panel(canvas, "开始Panel", {{0, 560}, {760, 300}, {0.5f, 0}, {0.5f, 0}}).node();
  // The component sits on the panel itself, so switching the panel switches the name entry and its
  // controller together.
  auto& start = panel.Add<开始Panel>();
  ui::Label(panel, "Prompt", "请输入你的名字", {{0, 30}, {760, 50}, {0.5f, 0}, {0.5f, 0}}, 32.0f, Align::Centre);
  start.input名字 = &ui::MakeInput(panel, "Input名字", "名字", {{0, 100}, {560, 70}, {0.5f, 0}, {0.5f, 0}});
  // As many characters as the leaderboard keeps of a name.
  start.input名字->characterLimit = 32;
  start.textCount = &ui::Label(panel, "TextCount", "", {{-100, 172}, {200, 30}, {1, 0}, {1, 0}}, 22.0f, Align::Right,
                               ui::palette::TextDim);
  start.buttonBegin = &ui::MakeButton(panel, "ButtonBegin", "开始", {{0, 200}, {260, 76}, {0.5f, 0}, {0.5f, 0}},
                                      ui::palette::Button, 36.0f);
  // Below the panel, and hidden with it while the sign-in comes first.
  start.textNotice = &ui::Label(panel, "TextNotice", "", {{0, 316}, {1600, 40}, {0.5f, 0}, {0.5f, 0}}, 28.0f,
                                Align::Centre, ui::palette::Gold);
  // Under the field's left edge, beside the count: said while the name is typed.
  start.textTaken = &ui::Label(panel, "TextTaken", "", {{100, 172}, {440, 30}, {0, 0}, {0, 0}}, 22.0f, Align::Left,
                               ui::palette::Warning);
  // 开始Panel::OnCreate reads these once to set up the name check, so they must be set before it
  // runs. With no setting, port 10001 on the local machine is asked; a host configured as empty
  // turns the check off.
  start.leaderboardHost = config.GetString("leaderboard.host", "127.0.0.1");
  start.leaderboardPort = config.GetInt("leaderboard.port", 10001);
  // The panel is 300 high, so this line at 366 lies below it, under the notice that ends at 356.
  // As a child of the panel it is still hidden along with it.
  start.textRefused = &ui::Label(panel, "TextRefused", "", {{0, 366}, {1600, 40}, {0.5f, 0}, {0.5f, 0}}, 28.0f,
                                 Align::Centre, ui::palette::Warning);

  // The sign-in, in front of the name entry.
  auto& login = canvas.AddChild("KivoLoginController").Add<KivoLoginController>();
  // With kivoLoginGo below, this gives the controller both sides of the switch between signing in
  // and entering a name.
  login.gameStarGo = &panel;
  // The button spans 620 to 716, inside the name panel's 560 to 860, so the two would overlap if
  // both were shown.
  Button& signIn = ui::MakeButton(canvas, "ButtonKivo登录", "登录账号", {{0, 620}, {420, 96}, {0.5f, 0}, {0.5f, 0}},
                                  ui::palette::Button, 40.0f);
  signIn.node().Add<ButtonKivo登录>().kivoLoginController = &login;
  login.kivoLoginGo = &signIn.node();
  login.textMessage = &ui::Label(canvas, "TextLoginMessage", "", {{0, 740}, {1600, 60}, {0.5f, 0}, {0.5f, 0}}, 32.0f,
                                 Align::Centre, Color{1.0f, 0.55f, 0.4f, 1.0f});
  // Hidden until there is something to say; the controller holds the pointer to bring it up.
  login.textMessage->node().SetActive(false);
  // The dialog and the offer live on nodes under the canvas, so the addresses kept by the
  // controller last as long as those nodes do.
  login.dialog = &BuildSignInDialog(canvas);
  login.cloudOffer = &BuildCloudOffer(canvas);
}
