/*
 * Filters the bag grid by item type and grade, and switches between the full grid and the filtered
 * one. A press on a filter button updates the current choice and its marks, then Screen逻辑 runs
 * every slot through ShowFiltered, which asks PassesFilter about the slot's record. The selected
 * index and the value it stands for are kept side by side and must change together, with -1 or an
 * empty type meaning no choice. InventoryButton drives the same grid from the two tabs: one hides
 * the filter panel and refreshes everything, the other shows the panel and applies the choices.
 */
#include "inventory/InventoryScreen.h"

#include "inventory/InventoryButton.h"
#include "inventory/InventoryContainer.h"
#include "inventory/InventoryItem.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventorySlot.h"
#include "platform/ui/Layout.h"
#include "state/Game.h"

namespace {

constexpr Color kChosen = Colors::White;
constexpr Color kOther{0.5f, 0.5f, 0.5f, 1};
constexpr Color kActiveTab{0, 1, 0, 1};

// Tints the child "Type" text or "Level" picture and shows the "Icon" marker of a button.
void Mark(Button* b, bool chosen) {
  if (!b) return;
  Node& n = b->node();
  // Each child is optional, so one function serves the type buttons and the grade buttons alike.
  if (Node* t = n.Find("Type"))
    if (auto* text = t->Get<Text>()) text->color = chosen ? kChosen : kOther;
  if (Node* l = n.Find("Level"))
    if (auto* img = l->Get<Image>()) img->color = chosen ? kChosen : kOther;
  if (Node* icon = n.Find("Icon")) ui::SetActive(icon, chosen);
}

void SetTabColour(Button* b, Color c) {
  if (!b) return;
  if (Node* label = b->node().Find("Text"))
    if (auto* t = label->Get<Text>()) t->color = c;
}

}  // namespace

// The skill button's name differs from the record's type, so it is translated before comparing.
// With type "技能" and level -1, a record of type "主动技能" passes whatever its grade; with no type and
// level 2, only records whose 品阶 is 2 pass.
bool PassesFilter(const DataGoods& g, const OptStr& type, int level) {
  const bool typeChosen = type.has_value();
  const bool levelChosen = level != -1;
  if (!typeChosen && !levelChosen) return false;
  if (typeChosen) {
    const bool match = *type == InventoryScreen::kSkillButton ? g.type类型 == "主动技能" : g.type类型 == *type;
    if (!match) return false;
  }
  return !levelChosen || g.品阶 == level;
}

void InventoryScreen::OnCreate() {
  ui::SetActive(&node(), false);
  currentType.reset();
  currentIndexType = currentIndexLevel = currentLevel = -1;
  for (int i = 0; i < static_cast<int>(listScreenType.size()); ++i) {
    Mark(listScreenType[i], false);
    // The position is captured by value, so each handler keeps its own i after the loop has moved
    // on.
    if (listScreenType[i]) listScreenType[i]->AddListener([this, i] { OnButtonScreenType(i); });
  }
  for (int i = 0; i < static_cast<int>(listScreenLevel.size()); ++i) {
    Mark(listScreenLevel[i], false);
    if (listScreenLevel[i]) listScreenLevel[i]->AddListener([this, i] { OnButtonScreenLevel(i); });
  }
}

void InventoryScreen::OnShow() {
  if (node().ActiveInHierarchy()) Screen逻辑();
}

void InventoryScreen::OnButtonScreenType(int tempIndex) {
  // All marks are cleared first, so at most the newly chosen button ends up marked.
  for (Button* b : listScreenType) Mark(b, false);
  // Pressing the chosen type again withdraws the choice.
  if (tempIndex == currentIndexType) {
    currentType.reset();
    currentIndexType = -1;
    ui::SetActive(panelLevel, true);
  } else if (tempIndex >= 0 && tempIndex < static_cast<int>(listScreenType.size())) {
    currentIndexType = tempIndex;
    // The node's name is the value PassesFilter compares with type类型, so renaming a button node
    // changes what it selects.
    currentType = listScreenType[tempIndex]->node().name;
    Mark(listScreenType[tempIndex], true);
    if (*currentType == kSkillButton) {
      // Skill books have no grade to choose.
      ui::SetActive(panelLevel, false);
      // A grade left over from before would go on filtering the books while its buttons are
      // hidden, so the value, the mark and the grid background are all reset.
      currentLevel = -1;
      if (currentIndexLevel != -1) {
        Mark(listScreenLevel[currentIndexLevel], false);
        currentIndexLevel = -1;
        if (manager && manager->container) manager->container->SlotChangeBg(0);
      }
    } else {
      ui::SetActive(panelLevel, true);
    }
  }
  Screen逻辑();
  game::Click();
}

void InventoryScreen::OnButtonScreenLevel(int tempIndex) {
  for (Button* b : listScreenLevel) Mark(b, false);
  // Background 0 serves both for no grade and for grade 0.
  int background = 0;
  if (tempIndex == currentIndexLevel) {
    currentIndexLevel = -1;
    currentLevel = -1;
  } else if (tempIndex >= 0 && tempIndex < static_cast<int>(listScreenLevel.size())) {
    // A grade button's position is itself the grade: the button at position 3 selects 品阶 3 and
    // background 3.
    currentIndexLevel = currentLevel = background = tempIndex;
    Mark(listScreenLevel[tempIndex], true);
  }
  if (manager && manager->container) manager->container->SlotChangeBg(background);
  Screen逻辑();
  game::Click();
}

void InventoryScreen::Screen逻辑() {
  InventoryManager* im = manager;
  if (!im || !im->container) return;
  for (InventorySlot* slot : im->container->listGo)
    if (slot) ShowFiltered(*slot);
}

void InventoryScreen::ShowFiltered(InventorySlot& slot) const {
  if (!slot.item) return;
  const DataGoods* g = game::ItemAt(slot.list, slot.index);
  // An entry without a record counts as not passing, so its item view is hidden.
  const bool show = g && PassesFilter(*g, currentType, currentLevel);
  // The view is refreshed before it is shown, so a slot whose record changed while hidden doesn't
  // reappear with its old content.
  if (show) slot.item->RefreshUI();
  ui::SetActive(&slot.item->node(), show);
}

void InventoryScreen::Reflect(Fields& f) {
  f("panelLevel", panelLevel)("listScreenType", listScreenType)("listScreenLevel", listScreenLevel)(
      "currentIndexType", currentIndexType)("currentIndexLevel", currentIndexLevel)("currentType", currentType)(
      "currentLevel", currentLevel);
}

// --- the tab buttons -------------------------------------------------------------------------

void InventoryButton::OnCreate() {
  if (btAll) btAll->AddListener([this] { OnButtonAll(); });
  if (btScreen) btScreen->AddListener([this] { OnButtonScreen(); });
  SetTabColour(btAll, kActiveTab);
  SetTabColour(btScreen, kOther);
}

void InventoryButton::OnButtonAll() {
  InventoryManager* im = manager;
  // The panel is hidden before the grid refresh because InventorySlot::RefreshItemUI still applies
  // the filter while the filter's node is active.
  if (im) ui::SetActive(im->panelScreen, false);
  if (im && im->container) {
    im->container->SlotChangeBg(0);
    im->container->RefreshAll();
  }
  SetTabColour(btAll, kActiveTab);
  SetTabColour(btScreen, kOther);
  game::Click();
}

void InventoryButton::OnButtonScreen() {
  InventoryManager* im = manager;
  if (im) ui::SetActive(im->panelScreen, true);
  SetTabColour(btScreen, kActiveTab);
  SetTabColour(btAll, kOther);
  // The choices made earlier are kept, so coming back to this tab applies them again.
  if (im && im->inventoryScreen) im->inventoryScreen->Screen逻辑();
  game::Click();
}

void InventoryButton::Reflect(Fields& f) { f("btAll", btAll)("btScreen", btScreen); }
