// The bag page: the grid of 130 slots on the left; the tab buttons, the filter and the
// open-all switch on the right. The inventory manager sits on the canvas, so the pending
// loot enters the bag and the developer key works while any page is shown.
#include "inventory/InventoryPage.h"

#include "inventory/ChestRules.h"
#include "inventory/GoodsCtl.h"
#include "inventory/InventoryButton.h"
#include "inventory/InventoryContainer.h"
#include "inventory/InventoryItem.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventoryScreen.h"
#include "inventory/InventorySlot.h"
#include "inventory/ItemDetailsPanel.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Sprites.h"
#include "shell/MainScreen.h"
#include "state/Game.h"

namespace {

constexpr float kSlotSize = 112.0f;
constexpr int kColumns = 11;

// The look of one bag cell: background, slot and button sit on the root, and the item view is a
// child that starts hidden. InventoryContainer spawns this by its template name and needs the
// InventorySlot on the root; SetData then shows the view where the entry holds goods.
void BuildSlotTemplate(Node& root) {
  auto& r = root.Add<Rect>();
  r.anchor = r.pivot = {0, 0};
  r.size = {kSlotSize, kSlotSize};
  auto& bg = root.Add<Image>();
  bg.sprite = "格子0";
  auto& slot = root.Add<InventorySlot>();
  slot.imageBg = &bg;
  slot.button = &root.Add<Button>();

  Node& view = ui::Fill(root, "ItemGoods");
  auto& item = view.Add<InventoryItem>();
  // The icon keeps a margin of 8 on each side: 112 - 16 leaves 96.
  item.imageIcon = &ui::Picture(view, "ImageIcon", "", {{8, 8}, {kSlotSize - 16, kSlotSize - 16}});
  // The icon lies over the slot, so it must let presses through to the button on the root.
  item.imageIcon->blocksInput = false;
  item.imageLevel = &ui::Picture(view, "ImageLevel", "", {{-4, 4}, {32, 32}, {1, 0}, {1, 0}});
  item.imageLevel->blocksInput = false;
  item.textType = &ui::Label(view, "TextType", "", {{6, 2}, {70, 32}}, 22.0f, Align::Left, ui::palette::Gold);
  item.textAmount = &ui::Label(view, "TextAmount", "", {{-6, -2}, {80, 32}, {1, 1}, {1, 1}}, 24.0f, Align::Right);
  slot.item = &item;
  view.SetActive(false);
}

// Indexed by result grade 0..4, in the same order as kGradeNames; the two must stay in step.
const Color kGradeGlow[5] = {
    {0.75f, 0.75f, 0.75f, 1}, {0.35f, 0.85f, 0.40f, 1}, {0.35f, 0.60f, 1.0f, 1},
    {0.80f, 0.45f, 1.0f, 1},  {1.0f, 0.80f, 0.20f, 1},
};
const char* kGradeNames[5] = {"D级", "C级", "B级", "A级", "S级"};
// Each text serves as node name and label of a filter button, and listScreenType keeps this order.
const char* kTypeButtons[] = {"武器", "腰带", "盔甲", "护手", "头盔", "戒指", "靴子", "项链", "盾牌", "宝箱", "技能"};

// The opening effect of a result grade: a burst in the grade's colour with its letter.
void BuildChestEffect(Node& root, int grade) {
  auto& r = root.Add<Rect>();
  r.stretch = true;
  Image& burst = ui::Panel(root, "Burst", {{0, 0}, {520, 520}, {0.5f, 0.5f}, {0.5f, 0.5f}}, kGradeGlow[grade]);
  burst.sprite = "宝箱" + std::to_string(grade);
  burst.blocksInput = false;
  ui::Label(root, "Text", kGradeNames[grade], {{0, 300}, {600, 90}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 72.0f,
            Align::Centre, kGradeGlow[grade]);
  // Left empty here because the template knows only the grade; the goods differ with each opening.
  ui::Label(root, "TextGoods", "", {{0, 390}, {1000, 70}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 48.0f, Align::Centre,
            ui::palette::TextLight);
}

// Builds the filter panel and links it both ways: the manager gets the panel and the screen, the
// screen gets the manager. The buttons go into the screen's two lists in the order they are made,
// so a position in listScreenLevel is the grade itself.
void BuildFilter(Node& side, InventoryManager& im) {
  Node& panel = ui::Panel(side, "PanelScreen", {{0, 100}, {520, 480}}, ui::palette::PanelLight).node();
  auto& screen = panel.Add<InventoryScreen>();
  im.panelScreen = &panel;
  im.inventoryScreen = &screen;
  screen.manager = &im;
  ui::Label(panel, "TitleType", "类型", {{20, 10}, {200, 44}}, 30.0f, Align::Left, ui::palette::Gold);
  int i = 0;
  for (const char* type : kTypeButtons) {
    // Three buttons to a row, by whole division: number 4 stands in column 1 and row 1, at 16 +
    // 166 = 182 and 60 + 68 = 128. Eleven buttons make four rows, the last from 264 to 324, clear
    // of the level box at 340. A thirteenth button would run into that box.
    Node& b = ui::Box(panel, type, {{16.0f + (i % 3) * 166, 60.0f + (i / 3) * 68}, {156, 60}});
    b.Add<Image>().color = ui::palette::Panel;
    screen.listScreenType.push_back(&b.Add<Button>());
    ui::Label(b, "Type", type, {{0, 0}, {156, 60}}, 30.0f, Align::Centre);
    ui::Panel(b, "Icon", {{0, -4}, {156, 6}, {0, 1}, {0, 1}}, Color{0, 1, 0, 1}).blocksInput = false;
    ++i;
  }
  Node& levels = ui::Box(panel, "PanelLevel", {{16, 340}, {500, 130}});
  screen.panelLevel = &levels;
  ui::Label(levels, "TitleLevel", "品阶", {{0, 0}, {200, 40}}, 30.0f, Align::Left, ui::palette::Gold);
  for (int g = 0; g < 5; ++g) {
    // Cells are 100 apart and 92 wide, so the fifth ends at 492 inside the box of 500.
    Node& b = ui::Box(levels, "Level" + std::to_string(g), {{g * 100.0f, 44}, {92, 72}});
    b.Add<Image>().color = ui::palette::Panel;
    screen.listScreenLevel.push_back(&b.Add<Button>());
    ui::Picture(b, "Level", "品阶" + std::to_string(g), {{18, 8}, {56, 56}}).blocksInput = false;
    ui::Panel(b, "Icon", {{0, -4}, {92, 6}, {0, 1}, {0, 1}}, Color{0, 1, 0, 1}).blocksInput = false;
  }
}

std::string ChancesText() {
  // Without a player the chances are those of VIP 0.
  const int vip = game::HasPlayer() ? game::Player().vip : 0;
  std::string s = "开箱几率 (VIP" + std::to_string(vip) + ")\n";
  for (int g = 0; g < 5; ++g) s += inventory::ChestChanceText(g, vip) + "\n";
  return s;
}

void BuildSide(Node& page, InventoryManager& im) {
  Node& side = ui::Box(page, "Side", {{1380, 20}, {520, 780}});
  Node& tabs = ui::Box(side, "InventoryButton", {{0, 0}, {520, 90}});
  auto& buttons = tabs.Add<InventoryButton>();
  // The tabs keep the manager rather than the filter, which is why the filter can be built after
  // them.
  buttons.manager = &im;
  buttons.btAll = &ui::MakeButton(tabs, "BtAll", "全部", {{0, 0}, {250, 80}}, ui::palette::Panel, 34.0f);
  buttons.btScreen = &ui::MakeButton(tabs, "BtScreen", "筛选", {{270, 0}, {250, 80}}, ui::palette::Panel, 34.0f);
  BuildFilter(side, im);

  Toggle& all = ui::MakeToggle(side, "Toggle全部打开", "宝箱全部打开", {{0, 600}, {520, 70}}, nullptr, 30.0f);
  // The listener holds the manager by reference, so the manager must live as long as this toggle
  // can be pressed.
  all.AddListener([&im](bool on) { im.open全部 = on; });
  im.toggle全部打开 = &all;
  Button& chances = ui::MakeButton(side, "Bt几率", "开箱几率", {{0, 690}, {250, 70}}, ui::palette::ButtonAlt, 30.0f);
  // Reaches left out of the side column, which starts at 1380: it spans 500 to 1880 on the page
  // and so lies over part of the grid.
  Image& panel = ui::Panel(side, "Panel几率", {{-880, 120}, {1380, 420}}, Color{0.05f, 0.04f, 0.03f, 1.0f});
  Text& text = ui::Label(panel.node(), "Text", "", {{30, 20}, {1320, 380}}, 30.0f, Align::Left);
  Button& close = ui::MakeButton(panel.node(), "BtClose", "X", {{-10, 10}, {64, 64}, {1, 0}, {1, 0}},
                                 ui::palette::ButtonAlt, 36.0f);
  Node* p = &panel.node();
  im.panelChances = p;
  im.bt几率 = &chances;
  // The text is made anew on each press, before the panel is shown, so a changed VIP level appears
  // the next time it is opened.
  chances.AddListener([p, &text] {
    text.text = ChancesText();
    p->SetActive(true);
  });
  close.AddListener([p] { p->SetActive(false); });
  panel.node().SetActive(false);
}

// Builds the hidden summary and hands the manager its cover and its text. The box is a child of
// the cover, so switching the cover on or off takes the whole summary with it.
void BuildOpenSummary(Node& canvas, InventoryManager& im) {
  Image& cover = ui::Overlay(canvas, "Panel开箱结果", Color{0, 0, 0, 0.6f});
  Node& box = ui::Panel(cover.node(), "Box", {{0, 0}, {1300, 640}, {0.5f, 0.5f}, {0.5f, 0.5f}}).node();
  ui::Label(box, "Title", "开箱结果", {{0, 20}, {1300, 60}}, 44.0f, Align::Centre, ui::palette::Gold);
  im.text开箱结果 = &ui::Label(box, "Text", "", {{40, 100}, {1220, 240}}, 30.0f, Align::Left);
  Button& ok = ui::MakeButton(box, "BtSure", "确定", {{520, 540}, {260, 76}}, ui::palette::Button, 34.0f);
  Node* n = &cover.node();
  ok.AddListener([n] { n->SetActive(false); });
  im.panel开箱结果 = n;
  n->SetActive(false);
}

void BuildChestOverlay(Node& canvas, World& world, InventoryManager& im) {
  for (int g = 0; g < 5; ++g) {
    const std::string name = "宝箱Effect" + std::to_string(g);
    // The grade is captured by value because the builder runs when an effect is spawned, long
    // after this loop has ended.
    world.RegisterTemplate(name, [g](Node& root) { BuildChestEffect(root, g); });
    im.list宝箱Effect.push_back(name);
  }
  // Presses wait while a chest opens, so the effect is never covered by a second one.
  Image& overlay = ui::Overlay(canvas, "PanelChestEffect", Color{0, 0, 0, 0.5f});
  im.panelChestEffect = &overlay.node();
  overlay.node().SetActive(false);
}

}  // namespace

// Builds the page and wires it to the manager. The slot template is registered here, ahead of the
// manager's first frame, which spawns the grid from it. The manager is made before the parts
// because they store pointers to it.
void Build背包Page(Node& page, MainScreen& screen) {
  screen.world.RegisterTemplate("InventorySlot", BuildSlotTemplate);

  auto& im = screen.canvas.AddChild("InventoryManager").Add<InventoryManager>();
  // Position g holds the background of grade g, which is what SlotChangeBg looks up.
  for (int g = 0; g < 5; ++g) im.listSprite.push_back("格子" + std::to_string(g));

  // The width is 11 * 120 + 24 = 1344. Eleven cells with ten gaps take 1312, and the rest goes to
  // padding and some spare room.
  Node& grid = ui::Panel(page, "TfInventory", {{20, 20}, {kColumns * (kSlotSize + 8) + 24, 780}}, ui::palette::Panel).node();
  grid.Add<ScrollView>();
  auto& cells = grid.Add<GridList>();
  cells.columns = kColumns;
  cells.cellSize = {kSlotSize, kSlotSize};
  cells.spacing = {8, 8};
  cells.padding = 8;
  auto& container = grid.Add<InventoryContainer>();
  // Listening may start before there are slots: a notice that comes early finds listGo empty and
  // draws nothing.
  container.ListenForChanges();
  container.tfInventory = &grid;
  container.manager = &im;
  // Without this link the manager's first frame would skip building the grid.
  im.container = &container;

  BuildSide(page, im);
  BuildOpenSummary(screen.canvas, im);
  BuildChestOverlay(screen.canvas, screen.world, im);

  // One details panel for the bag and the wearers' slots (the main screen links those).
  GoodsCtl& details = BuildGoodsCtl(screen.canvas);
  screen.pages.itemDetails = &details;
  // The hook holds the details panel by reference, so the panel must live as long as the manager
  // can call it.
  im.onOpenItem = [&details](ListRef<DataGoods> list, int index, const std::string& from) {
    details.Open(std::move(list), index, from);
  };
}
