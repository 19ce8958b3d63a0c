// The bag page: the grid of 130 slots on the left; the tab buttons, the filter and the
// open-all switch on the right. The inventory manager sits on the canvas, so the pending
// loot enters the bag and the developer key works while any page is shown.
#include "inventory/InventoryContainer.h"
#include "inventory/InventoryItem.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventorySlot.h"
#include "platform/core/World.h"
#include "platform/ui/Sprites.h"
#include "screens/MainScreen.h"
#include "screens/Ui.h"
#include "state/GameManager.h"

namespace {

constexpr float kSlotSize = 112.0f;
constexpr int kColumns = 11;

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
  item.imageIcon = &ui::Picture(view, "ImageIcon", "", {{8, 8}, {kSlotSize - 16, kSlotSize - 16}});
  item.imageIcon->blocksInput = false;
  item.imageLevel = &ui::Picture(view, "ImageLevel", "", {{-4, 4}, {32, 32}, {1, 0}, {1, 0}});
  item.imageLevel->blocksInput = false;
  item.textType = &ui::Label(view, "TextType", "", {{6, 2}, {70, 32}}, 22.0f, Align::Left, ui::palette::Gold);
  item.textAmount = &ui::Label(view, "TextAmount", "", {{-6, -2}, {80, 32}, {1, 1}, {1, 1}}, 24.0f, Align::Right);
  slot.item = &item;
  view.SetActive(false);
}

}  // namespace

void Build背包Page(Node& page, MainScreen& screen) {
  screen.world.RegisterTemplate("InventorySlot", BuildSlotTemplate);

  auto& im = screen.canvas.AddChild("InventoryManager").Add<InventoryManager>();
  for (int g = 0; g < 5; ++g) im.listSprite.push_back("格子" + std::to_string(g));

  Node& grid = ui::Panel(page, "TfInventory", {{20, 20}, {kColumns * (kSlotSize + 8) + 16, 780}}, ui::palette::Panel).node();
  grid.Add<ScrollView>();
  auto& cells = grid.Add<GridList>();
  cells.columns = kColumns;
  cells.cellSize = {kSlotSize, kSlotSize};
  cells.spacing = {8, 8};
  cells.padding = 8;
  auto& container = grid.Add<InventoryContainer>();
  container.tfInventory = &grid;
  im.container = &container;
}
