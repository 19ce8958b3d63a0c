// The leaderboard page: the ranked rows in a scrolling list with their column heads, the
// three sort buttons on the right, the player's own rank below, and the loading overlay
// until the first answer. The connection owner lives on the main screen's canvas, so it
// connects when the screen opens even if this page is never shown.
#include "leaderboard/LeaderboardPage.h"

#include "leaderboard/ConnectManager.h"
#include "leaderboard/排行榜Ctl.h"
#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Sprites.h"
#include "shell/BottomCtl.h"
#include "shell/MainScreen.h"

namespace {

constexpr float kListWidth = 1600.0f;
constexpr float kRowHeight = 60.0f;
constexpr Color kRowColour{0.26f, 0.22f, 0.17f, 1.0f};

// Columns shared by the heads and the rows: x and width.
struct Column {
  const char* head;
  const char* child;
  float x;
  float width;
  Align align;
};
constexpr Column kColumns[] = {
    {"名次", "Text名次", 30, 140, Align::Centre},  {"名字", "TextName", 280, 620, Align::Left},
    {"等级", "TextLevel", 940, 200, Align::Centre}, {"魔塔", "TextMoTa", 1160, 200, Align::Centre},
    {"VIP", "TextVip", 1380, 180, Align::Centre},
};

void BuildRowTemplate(Node& row) {
  auto& r = row.Add<Rect>();
  r.anchor = r.pivot = {0, 0};
  r.stretch = true;
  r.size = {kListWidth, kRowHeight};
  row.Add<Image>().color = kRowColour;
  for (const Column& c : kColumns)
    ui::Label(row, c.child, "", {{c.x, 0}, {c.width, kRowHeight}}, 30.0f, c.align);
  row.Find("TextName")->Get<Text>()->ellipsis = true;
  // The medal of ranks 1 to 3; hidden on the other rows.
  Image& icon = ui::Picture(row, "Icon", "", {{184, 6}, {48, 48}});
  icon.blocksInput = false;
  icon.node().SetActive(false);
}

}  // namespace

void Build排行榜Page(Node& page, MainScreen& screen) {
  screen.world.RegisterTemplate("item排行榜", BuildRowTemplate);

  Node& cmNode = screen.canvas.AddChild("ConnectManager");
  auto& cm = cmNode.Add<ConnectManager>();
  cm.address = screen.config.GetString("leaderboard.host", "127.0.0.1");
  cm.port = screen.config.GetInt("leaderboard.port", 10001);
  cm.tls = screen.config.GetBool("leaderboard.tls", false);
  cm.tlsPin = screen.config.GetString("leaderboard.tls_pin", "");
  // Each time the tab is switched on, the player's record goes up and the ranking comes back.
  screen.bottom.on排行榜Tab = [&cm] { cm.Upload排行榜(); };

  auto& ctl = page.Add<排行榜Ctl>();
  cm.排行榜Ctl = &ctl;
  ctl.connection = &cm;
  ctl.listSprite = screen.sprites.Collection("Medals");

  for (const Column& c : kColumns)
    ui::Label(page, std::string("Head") + c.child, c.head, {{20 + c.x, 16}, {c.width, 56}}, 32.0f, c.align,
              ui::palette::Gold);

  Node& list = ui::Panel(page, "Tf排行榜", {{20, 76}, {kListWidth, 640}}, ui::palette::Panel).node();
  list.Add<ScrollView>();
  auto& rows = list.Add<VerticalList>();
  rows.spacing = 6.0f;
  rows.padding = 4.0f;
  ctl.tf排行榜 = &list;

  ctl.btLevel = &ui::MakeButton(page, "BtLevel", "等级排行", {{1660, 96}, {230, 84}}, Colors::White, 32.0f);
  ctl.btMoTa = &ui::MakeButton(page, "BtMoTa", "魔塔排行", {{1660, 200}, {230, 84}}, Colors::White, 32.0f);
  ctl.btVip = &ui::MakeButton(page, "BtVip", "VIP排行", {{1660, 304}, {230, 84}}, Colors::White, 32.0f);
  for (Button* b : {ctl.btLevel, ctl.btMoTa, ctl.btVip}) ui::LabelOf(b->node())->color = Colors::Black;

  ctl.text我的名次 = &ui::Label(page, "Text我的名次", "我的名次: --", {{40, 734}, {600, 64}}, 36.0f, Align::Left,
                               ui::palette::Gold);
  // The name stays the player's identity, so say what it means for the ranking.
  ctl.text名字已被使用 = &ui::Label(page, "Text名字已被使用", "名字已被使用:其他玩家先用了这个名字,你的成绩没有上榜",
                                   {{560, 734}, {1340, 64}}, 32.0f,
                                   Align::Left, Color{1.0f, 0.45f, 0.35f, 1.0f});
  ctl.text名字已被使用->node().SetActive(false);

  Image& load = ui::Overlay(page, "PanelLoad", Color{0.0f, 0.0f, 0.0f, 0.75f});
  ctl.textLoad = &ui::Label(load.node(), "Text", "加载中...", {{0, -40}, {1400, 80}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 44.0f,
                            Align::Centre, ui::palette::TextLight);
  ctl.btRetry = &ui::MakeButton(load.node(), "BtRetry", "重试", {{0, 80}, {260, 90}, {0.5f, 0.5f}, {0.5f, 0.5f}},
                                Colors::White, 36.0f);
  ui::LabelOf(ctl.btRetry->node())->color = Colors::Black;
  ctl.btRetry->node().SetActive(false);
  ctl.panelLoad = &load.node();
}
