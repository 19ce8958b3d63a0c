// The main screen: top bar, the page area with one page per tab, the tab bar, the tip line
// and the tutorial.
#include "screens/MainScreen.h"

#include <iterator>
#include <string>

#include "platform/config/Config.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Sprites.h"
#include "screens/PageLinks.h"
#include "screens/Pages.h"
#include "screens/RedDotMarks.h"
#include "shell/BottomCtl.h"
#include "shell/SettingsPage.h"
#include "shell/UnlockCtl.h"
#include "shell/新手Panel.h"
#include "state/FeedbackCtl.h"
#include "state/GameManager.h"
#include "state/TipsTextCtl.h"
#include "state/TopInfo.h"

namespace {

constexpr float kTopBarHeight = 120.0f;
constexpr float kTabBarHeight = 140.0f;
// The two bars take 260 units together and the pages get the rest, so a change to either height
// resizes the page area with it.
constexpr float kPageHeight = kReferenceHeight - kTopBarHeight - kTabBarHeight;

// The labels start empty. TopInfo gets a pointer to each of them, and the coordinator gets a
// pointer to TopInfo.
void BuildTopBar(Node& canvas, GameManager& gm) {
  Node& bar = ui::Panel(canvas, "TopInfo", {{0, 0}, {kReferenceWidth, kTopBarHeight}}, ui::palette::Panel).node();
  auto& top = bar.Add<TopInfo>();
  top.ListenForChanges();
  gm.topInfo = &top;
  ui::Picture(bar, "Portrait", "头像", {{24, 14}, {92, 92}});
  top.textName = &ui::Label(bar, "TextName", "", {{132, 14}, {360, 48}}, 34.0f, Align::Left, ui::palette::Gold);
  // The name box ends at 132 + 360 = 492, before the silver icon at 620. A longer name is
  // shortened instead of running on towards it.
  top.textName->ellipsis = true;
  top.textLevel = &ui::Label(bar, "TextLevel", "", {{132, 66}, {160, 40}}, 26.0f);
  top.textExp = &ui::Label(bar, "TextExp", "", {{300, 66}, {260, 40}}, 26.0f);
  ui::Picture(bar, "IconMoney", "银两", {{620, 34}, {52, 52}});
  top.textMoney = &ui::Label(bar, "TextMoney", "", {{684, 30}, {300, 60}}, 34.0f);
  ui::Picture(bar, "IconGem", "宝石", {{1000, 34}, {52, 52}});
  top.textGem = &ui::Label(bar, "TextGem", "", {{1064, 30}, {240, 60}}, 34.0f);
  top.textVip = &ui::Label(bar, "TextVip", "", {{1320, 30}, {220, 60}}, 36.0f, Align::Left, ui::palette::Gold);
}

// What shows over a locked page, and why it is locked.
std::string CoverText(const std::string& type) {
  // Only the legion page waits for a legion; 魔塔, 布阵 and 队伍 share the text about the first general.
  if (type == "军团") return "招募第一个军团后开启";
  return "招募第一个武将后开启";
}

// Added after the page's own content, and opaque, so that it hides what the builder made. The type
// is the tab's name: it selects the text and is stored in the UnlockCtl.
void AddCover(Node& page, const std::string& type) {
  Image& cover = ui::Overlay(page, "Unlock", Color{0.05f, 0.04f, 0.03f, 1.0f});
  auto& lock = cover.node().Add<UnlockCtl>();
  lock.type = type;
  ui::Picture(cover.node(), "Lock", "锁", {{0, -80}, {120, 120}, {0.5f, 0.5f}, {0.5f, 0.5f}});
  ui::Label(cover.node(), "Text", CoverText(type), {{0, 40}, {1200, 70}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 40.0f,
            Align::Centre, ui::palette::TextDim);
}

void BuildTipLine(Node& canvas, GameManager& gm) {
  Image& bg = ui::Panel(canvas, "TipsText", {{0, 300}, {900, 90}, {0.5f, 0}, {0.5f, 0}}, Color{0, 0, 0, 0.8f});
  // The line lies over the pages, so presses must pass through it to the buttons below.
  bg.blocksInput = false;
  auto& tips = bg.node().Add<TipsTextCtl>();
  tips.textContent = &ui::Label(bg.node(), "Text", "", {{0, 0}, {900, 90}}, 36.0f, Align::Centre,
                                Color{1.0f, 0.85f, 0.3f, 1.0f});
  bg.node().SetActive(false);
  gm.tipsTextCtl = &tips;
}

// Success in gold, below the tip line; it never takes a press.
void BuildFeedback(Node& canvas) {
  // The tip line ends at 300 + 90 = 390 and this box starts at 400, so both can show at once
  // without overlapping.
  Node& root = ui::Box(canvas, "Feedback", {{0, 400}, {900, 80}, {0.5f, 0}, {0.5f, 0}});
  // The component sits on the outer box, which stays active; only the inner box is hidden. The tip
  // line differs: there the hidden node carries the component itself.
  auto& feedback = root.Add<FeedbackCtl>();
  Image& bg = ui::Panel(root, "Box", {{0, 0}, {900, 80}}, Color{0.10f, 0.22f, 0.08f, 0.85f});
  bg.blocksInput = false;
  feedback.textContent = &ui::Label(bg.node(), "Text", "", {{0, 0}, {900, 80}}, 34.0f, Align::Centre,
                                    ui::palette::Gold);
  bg.node().SetActive(false);
}

void BuildTutorial(Node& canvas) {
  Image& overlay = ui::Overlay(canvas, "新手Panel", ui::palette::Overlay);
  auto& tutorial = overlay.node().Add<新手Panel>();
  Node& card = ui::Panel(overlay.node(), "Card", {{0, 0}, {1100, 640}, {0.5f, 0.5f}, {0.5f, 0.5f}}).node();
  ui::Label(card, "Title", "新手指引", {{0, 36}, {1100, 70}, {0.5f, 0}, {0.5f, 0}}, 48.0f, Align::Centre,
            ui::palette::Gold);
  const char* lines[] = {
      "1. 在「招募」页招募武将与军团,第一个武将和第一个军团免费。",
      "2. 在「队伍」页为武将升级、分配属性点,并让武将统领军团。",
      "3. 在「布阵」页把武将放上阵位,再到「魔塔」页挑战一层又一层。",
      "4. 战斗中击败敌人可获得银两、经验与宝箱。",
  };
  // The four lines start at 140, 220, 300 and 380, and the last ends at 440. A fifth would end at
  // 520, exactly where the button begins; a sixth would run into it.
  float y = 140;
  int i = 0;
  for (const char* line : lines) {
    ui::Label(card, "Line" + std::to_string(i++), line, {{70, y}, {960, 60}}, 32.0f);
    y += 80;
  }
  tutorial.btSure = &ui::MakeButton(card, "BtSure", "我知道了", {{0, 520}, {300, 80}, {0.5f, 0}, {0.5f, 0}},
                                    ui::palette::Button, 34.0f);
}

}  // namespace

// The order matters: the coordinator exists before the parts that register with it, and the pages
// and tabs exist before the links and red dots that refer to them. The tutorial comes last because
// its overlay has to cover the rest.
void BuildMainScreen(World& world, const Config& config, Sprites& sprites) {
  Node& canvas = world.CreateRoot("GameMain");
  canvas.Add<Rect>().stretch = true;
  ui::Overlay(canvas, "Background", Color{0.07f, 0.06f, 0.05f, 1.0f});
  auto& gm = canvas.Add<GameManager>();
  gm.developerKeys = config.GetBool("developer.developer_keys", false);

  BuildTopBar(canvas, gm);

  Node& pages = ui::Box(canvas, "Pages", {{0, kTopBarHeight}, {kReferenceWidth, kPageHeight}});
  Node& tabBar = ui::Panel(canvas, "BottomCtl", {{0, kReferenceHeight - kTabBarHeight}, {kReferenceWidth, kTabBarHeight}},
                           ui::palette::Panel)
                     .node();
  auto& bottom = tabBar.Add<BottomCtl>();
  auto& group = tabBar.Add<ToggleGroup>();

  MainScreen screen{world, config, sprites, gm, bottom, canvas, {}};
  constexpr int kTabs = static_cast<int>(std::size(kTabNames));
  // The row keeps 20 units free at each end. Every tab starts 6 units into its share and is 12
  // narrower than it, which leaves a gap of 12 between neighbours.
  const float tabWidth = (kReferenceWidth - 40.0f) / kTabs;
  for (int i = 0; i < kTabs; ++i) {
    const std::string name = kTabNames[i];
    Node& page = ui::Fill(pages, name);
    // The page node exists with or without a builder, so the tab's listener has something to
    // switch in both cases.
    if (PageBuilder build = PageFor(name)) {
      build(page, screen);
    } else {
      ui::Label(page, "Title", name, {{0, 0}, {600, 100}, {0.5f, 0.4f}, {0.5f, 0.5f}}, 64.0f, Align::Centre,
                ui::palette::TextDim);
    }
    if (name == "魔塔" || name == "布阵" || name == "队伍" || name == "军团") AddCover(page, name);

    Toggle& tab = ui::MakeToggle(tabBar, name, name, {{20 + i * tabWidth + 6, 18}, {tabWidth - 12, 104}}, &group,
                                 36.0f);
    // The screen shows a tab's page while the tab is on; the tab bar adds the rest.
    tab.AddListener([&page](bool on) { page.SetActive(on); });
    // BuildRedDots walks this list later and chooses each tab's condition by its node name, which
    // is the tab's name.
    bottom.listToggle.push_back(&tab);
    const bool first = i == 0;
    // Set without a notification, with the page switched by hand in the next line, so no tab
    // listener runs while later pages are still unbuilt. Only the first tab starts on.
    tab.SetIsOnWithoutNotify(first);
    page.SetActive(first);
  }

  // Runs after the loop because it reads the page pointers gathered in the screen record, and
  // skips the links of a page that is absent.
  LinkPages(screen);
  BuildRedDots(screen, pages);
  BuildTipLine(canvas, gm);
  BuildFeedback(canvas);
  // Found by the node name given in BuildTopBar. If that name changed, the settings would be left
  // out without an error.
  if (Node* bar = canvas.Find("TopInfo")) BuildSettings(canvas, *bar);
  BuildTutorial(canvas);
}
