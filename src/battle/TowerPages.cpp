// The tower page (floors, the general to steer, the two ways in) and the formation page
// (three rows of five slots facing the enemy, and the locked ambush and raid rows).
#include "battle/TowerPages.h"

#include "battle/布阵.h"
#include "battle/魔塔Ctl.h"
#include "battle/扫荡Ctl.h"
#include "battle/回放Ctl.h"
#include "platform/ui/Layout.h"
#include "shell/BottomCtl.h"
#include "shell/MainScreen.h"

namespace {

constexpr int kGeneralButtons = 5;  // one per roster position: the roster holds five

// Builds the left panel and fills pointers for two controllers: the challenge widgets belong to
// 魔塔Ctl, while the forecast label at the bottom is handed to 扫荡Ctl, whose RefreshForecast writes
// it.
void BuildFloorColumn(Node& page, 魔塔Ctl& ctl, 扫荡Ctl& sweep) {
  // BuildReplays looks this panel up by the name "Floors" and dereferences the result unchecked,
  // so the two strings must stay the same.
  Node& panel = ui::Panel(page, "Floors", {{60, 40}, {820, 740}}, ui::palette::Panel).node();
  ui::Label(panel, "Title", "魔塔", {{0, 30}, {820, 80}}, 60.0f, Align::Centre, ui::palette::Gold);

  ui::Label(panel, "Label当前层", "当前层", {{80, 170}, {240, 70}}, 38.0f);
  ctl.input当前层 = &ui::MakeInput(panel, "Input当前层", "层数", {{330, 170}, {220, 70}});
  ctl.input当前层->integerOnly = true;
  ctl.input当前层->characterLimit = 11;
  ctl.bt当前层 = &ui::MakeButton(panel, "Bt当前层", "挑战当前层", {{570, 170}, {200, 70}}, ui::palette::Button, 30.0f);

  ui::Label(panel, "Label最高层", "最高层", {{80, 300}, {240, 70}}, 38.0f);
  ctl.text最高层 = &ui::Label(panel, "Text最高层", "", {{330, 300}, {220, 70}}, 38.0f, Align::Centre, ui::palette::Gold);
  ctl.bt最高层 = &ui::MakeButton(panel, "Bt最高层", "挑战最高层", {{570, 300}, {200, 70}}, ui::palette::Button, 30.0f);

  ui::Label(panel, "Hint", "胜利后可挑战下一层,最高层随之提升", {{0, 410}, {820, 50}}, 28.0f, Align::Centre,
            ui::palette::TextDim);
  ctl.toggle自动下一层 = &ui::MakeToggle(panel, "Toggle自动下一层", "胜利后自动挑战下一层", {{80, 480}, {660, 60}}, nullptr, 30.0f);
  sweep.text预测 = &ui::Label(panel, "Text预测", "", {{20, 580}, {780, 60}}, 30.0f, Align::Centre, ui::palette::Gold);
}

void BuildControlColumn(Node& page, 魔塔Ctl& ctl) {
  // The name "Control" is the key by which BuildSweep finds this panel to add its own widgets in
  // the lower part, so renaming it means changing both places.
  Node& panel = ui::Panel(page, "Control", {{940, 40}, {920, 740}}, ui::palette::Panel).node();
  ui::Label(panel, "Title", "操控武将", {{0, 30}, {920, 80}}, 48.0f, Align::Centre, ui::palette::Gold);
  ui::Label(panel, "Hint", "选择一名上阵武将亲自操控,或交给自动战斗", {{0, 110}, {920, 50}}, 28.0f, Align::Centre,
            ui::palette::TextDim);
  // Buttons are 150 wide at a step of 164, which leaves gaps of 14. The fifth starts at 60 + 4 *
  // 164 = 716 and ends at 866, inside the panel's 920; a sixth would not fit.
  for (int i = 0; i < kGeneralButtons; ++i) {
    Button& b = ui::MakeButton(panel, "Bt武将" + std::to_string(i), "", {{60 + i * 164.0f, 220}, {150, 90}},
                               ui::palette::ButtonAlt, 32.0f);
    // Each button starts hidden with an empty label, so nothing is offered here until other code
    // activates it. List order is roster position order.
    b.node().SetActive(false);
    ctl.listBt武将.push_back(&b);
  }
  ctl.btAuto = &ui::MakeButton(panel, "BtAuto", "自动战斗", {{310, 400}, {300, 90}}, ui::palette::Button, 36.0f);
  if (Text* label = ui::LabelOf(ctl.btAuto->node())) label->color = Color{0, 1, 0, 1};
}

// Under the control choice: the floor and count to sweep, the progress and what it paid.
void BuildSweep(Node& page, 扫荡Ctl& sweep) {
  // BuildControlColumn must have run on this page before, as the lookup is dereferenced without a
  // check.
  Node& panel = *page.Find("Control");
  ui::Label(panel, "Label扫荡", "扫荡", {{30, 520}, {110, 64}}, 34.0f, Align::Left, ui::palette::Gold);
  sweep.input层数 = &ui::MakeInput(panel, "Input扫荡层数", "层数", {{140, 520}, {150, 64}});
  sweep.input层数->integerOnly = true;
  sweep.input层数->characterLimit = 11;
  sweep.bt1次 = &ui::MakeButton(panel, "Bt扫荡1次", "1次", {{305, 520}, {110, 64}}, ui::palette::ButtonAlt, 28.0f);
  sweep.bt10次 = &ui::MakeButton(panel, "Bt扫荡10次", "10次", {{425, 520}, {110, 64}}, ui::palette::ButtonAlt, 28.0f);
  sweep.btMax = &ui::MakeButton(panel, "Bt扫荡最大", "最大", {{545, 520}, {110, 64}}, ui::palette::ButtonAlt, 28.0f);
  // OnButtonCount recolours the three count labels only when one is pressed, so the starting
  // choice has to be painted green here.
  if (Text* label = ui::LabelOf(sweep.bt1次->node())) label->color = Color{0, 1, 0, 1};
  sweep.bt扫荡 = &ui::MakeButton(panel, "Bt扫荡", "开始扫荡", {{670, 520}, {220, 64}}, ui::palette::Button, 30.0f);
  // Start and cancel share one rectangle. RefreshSweep activates exactly one of them, depending on
  // whether a sweep is running, so they must keep the same place and size.
  sweep.bt取消 = &ui::MakeButton(panel, "Bt取消扫荡", "取消", {{670, 520}, {220, 64}}, ui::palette::ButtonAlt, 30.0f);
  Image& back = ui::Panel(panel, "Progress", {{30, 604}, {860, 44}}, Color{0, 0, 0, 0.45f});
  back.blocksInput = false;
  Image& fill = ui::Panel(back.node(), "Fill", {{0, 0}, {860, 44}}, Color{0.30f, 0.62f, 0.30f, 1});
  fill.blocksInput = false;
  // The bar starts empty; RefreshSweep sets the fill to the paid share of the sweep, for example 3
  // of 10 fights gives 0.3.
  fill.fillAmount = 0;
  sweep.imageProgress = &fill;
  sweep.textProgress = &ui::Label(back.node(), "Text", "", {{0, 0}, {860, 44}}, 26.0f, Align::Centre, ui::palette::TextLight);
  sweep.text结果 = &ui::Label(panel, "Text扫荡结果", "", {{30, 660}, {860, 56}}, 28.0f, Align::Centre, ui::palette::TextLight);
}

// "回放" under the forecast, and the list it opens over the page.
void BuildReplays(Node& page, 回放Ctl& replays) {
  // Needs the "Floors" panel from BuildFloorColumn. The button spans 652 to 722 in a panel 740
  // high, just under the forecast label that ends at 640.
  Node& floors = *page.Find("Floors");
  replays.bt回放 = &ui::MakeButton(floors, "Bt回放", "回放", {{260, 652}, {300, 70}}, ui::palette::ButtonAlt, 32.0f);
  // The overlay is not hidden here: 回放Ctl::OnCreate switches it off through panel回放, and Open and
  // Close toggle it from then on.
  Image& overlay = ui::Overlay(page, "Panel回放");
  Node& card = ui::Panel(overlay.node(), "Card", {{0, 10}, {1780, 790}, {0.5f, 0.0f}, {0.5f, 0.0f}}).node();
  ui::Label(card, "Title", "最近的战斗", {{0, 14}, {1780, 70}}, 44.0f, Align::Centre, ui::palette::Gold);
  ui::Label(card, "Hint", "回放与原战斗完全相同,可以加速和暂停,不发放任何奖励", {{0, 78}, {1780, 40}}, 24.0f,
            Align::Centre, ui::palette::TextDim);
  replays.text说明 = &ui::Label(card, "Text说明", "", {{0, 300}, {1780, 120}}, 32.0f, Align::Centre, ui::palette::TextLight);
  // One row per battle the store keeps. Text and button are pushed together, so index i names the
  // same row in both lists; 回放Ctl::Open relies on that when it walks the buttons and indexes the
  // texts.
  for (int i = 0; i < ReplayStore::kKept; ++i) {
    const float y = 128.0f + i * 58.0f;
    Image& row = ui::Panel(card, "Row" + std::to_string(i), {{30, y}, {1720, 52}}, i % 2 ? ui::palette::Panel : ui::palette::PanelLight);
    row.blocksInput = false;
    // The label must stay a direct child of the row, because 回放Ctl::Open shows or hides a whole
    // row through the parent of its text node.
    replays.listText.push_back(&ui::Label(row.node(), "Text", "", {{16, 0}, {1480, 52}}, 26.0f));
    replays.listBt回放.push_back(
        &ui::MakeButton(row.node(), "Bt回放", "回放", {{1540, 4}, {170, 44}}, ui::palette::Button, 26.0f));
  }
  replays.btClose = &ui::MakeButton(card, "BtClose", "关闭", {{0, -14}, {240, 64}, {0.5f, 1.0f}, {0.5f, 1.0f}},
                                    ui::palette::ButtonAlt, 30.0f);
  replays.panel回放 = &overlay.node();
}

}  // namespace

// The controllers are added first so that the builders can fill their pointers, and their OnCreate
// must run after that, since it attaches listeners to the buttons it finds. The floor and control
// columns come before the sweep and the replays, which look those panels up by name.
void Build魔塔Page(Node& page, MainScreen& screen) {
  auto& ctl = page.Add<魔塔Ctl>();
  auto& sweep = page.Add<扫荡Ctl>();
  BuildFloorColumn(page, ctl, sweep);
  BuildControlColumn(page, ctl);
  BuildSweep(page, sweep);
  BuildReplays(page, page.Add<回放Ctl>());
  screen.bottom.魔塔Ctl = &ctl;
  // The callback refers to the controller without owning it, so it must not be called once the
  // page is destroyed.
  screen.bottom.on魔塔Tab = [&ctl] { ctl.Refresh控制(); };
}

void Build布阵Page(Node& page, MainScreen& screen) {
  auto& formation = page.Add<布阵>();
  screen.pages.formation = &formation;
  // Listening starts before any slot exists. A notice arriving that early does no harm to the
  // page, as RefreshUI stops at the shorter of the formation and the button list.
  formation.ListenForChanges();
  ui::Label(page, "Title", "布阵", {{60, 20}, {600, 70}}, 48.0f, Align::Left, ui::palette::Gold);
  Node& grid = ui::Panel(page, "Grid", {{60, 100}, {1120, 690}}, ui::palette::Panel).node();
  ui::Label(grid, "Enemy", "敌军方向", {{0, 10}, {1120, 50}}, 30.0f, Align::Centre, ui::palette::TextDim);
  const char* rows[] = {"前排", "中排", "后排"};
  for (int r = 0; r < 3; ++r) {
    ui::Label(grid, std::string("Row") + rows[r], rows[r], {{20, 100.0f + r * 200 + 50}, {100, 60}}, 30.0f,
              Align::Left, ui::palette::TextDim);
    for (int c = 0; c < 5; ++c) {
      // Slots are numbered row by row from the front: row 1, column 2 is slot 7. Buttons are
      // pushed in the same order, so list布阵[s] is slot s, which OnCreate and RefreshUI depend on.
      const int s = r * 5 + c;
      Button& slot = ui::MakeButton(grid, "Slot" + std::to_string(s), "", {{130 + c * 196.0f, 90.0f + r * 200}, {180, 170}},
                                    ui::palette::PanelLight, 32.0f);
      formation.list布阵.push_back(&slot);
    }
  }

  Node& locked = ui::Panel(page, "Locked", {{1220, 100}, {640, 690}}, ui::palette::Panel).node();
  // Adds a title and three buttons below it at y + 80, and appends the buttons to the given list.
  // With y = 360 they span 440 to 590, inside the panel's 690.
  auto lockedRow = [&](const char* title, const char* name, float y, std::vector<Button*>& into) {
    ui::Label(locked, std::string("Title") + name, title, {{0, y}, {640, 60}}, 36.0f, Align::Centre, ui::palette::Gold);
    for (int i = 0; i < 3; ++i)
      into.push_back(&ui::MakeButton(locked, std::string(name) + std::to_string(i), "100级解锁",
                                     {{40 + i * 195.0f, y + 80}, {170, 150}}, ui::palette::ButtonAlt, 26.0f));
  };
  lockedRow("伏兵", "伏兵", 30, formation.list伏兵);
  lockedRow("突袭", "突袭", 360, formation.list突袭);
}
