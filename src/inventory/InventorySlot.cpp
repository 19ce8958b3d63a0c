/*
 * Binds one grid cell to an entry of a goods list and handles a press on it, which opens a chest
 * or passes the item on to its details. For a chest, control runs from OnButtonClick through a
 * single or whole-stack opening to 获得技能还是装备, which draws a skill book or a piece of equipment.
 * Both kinds of result end in GiveForChest, the one place where a chest is used up. The record is
 * looked up again through list and index at each stage, because an opening can empty or replace
 * the entry. result品阶 carries the grade of the last success to the effect.
 */
#include "inventory/InventorySlot.h"

#include <map>

#include "inventory/ChestRules.h"
#include "inventory/InventoryItem.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventoryRules.h"
#include "inventory/InventoryScreen.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/Game.h"

namespace {

constexpr float kChestEffectSeconds = 1.2f;
constexpr const char* kBrokenChestTip = "宝箱已损坏,无法打开";

// Without a player the rolls run as for VIP 0.
int PlayerVip() { return game::HasPlayer() ? game::Player().vip : 0; }

}  // namespace

void InventorySlot::OnCreate() {
  if (button) button->AddListener([this] { OnButtonClick(); });
}

void InventorySlot::SetData(int tempIndex, ListRef<DataGoods> tempList) {
  index = tempIndex;
  list = std::move(tempList);
  // The item view gets the member, since the argument has already been moved from.
  if (item) item->SetData(index, list);
}

void InventorySlot::RefreshSlotUI(const std::string& tempSprite) {
  if (imageBg) imageBg->sprite = tempSprite;
}

void InventorySlot::RefreshItemUI() {
  if (!item) return;
  // Goods that arrive or change while the filter is open show only when it lets them through.
  if (manager && manager->inventoryScreen && manager->inventoryScreen->node().ActiveInHierarchy())
    manager->inventoryScreen->ShowFiltered(*this);
  else
    item->RefreshUI();
}

// Gives nullptr for a missing list, an index out of range or an empty entry. The pointer is only
// borrowed: it must not be used after the entry has been replaced.
DataGoods* InventorySlot::Entry() const {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
  return (*list)[index].get();
}

void InventorySlot::OnButtonClick() {
  DataGoods* g = Entry();
  // An item the filter has hidden doesn't react to a press on its slot.
  if (!g || (item && !item->node().activeSelf())) return;
  if (inventory::IsChest(*g)) {
    // A refused opening has already sounded its error.
    if (!(manager && manager->open全部 ? ChestOpenAll逻辑() : ChestOpen逻辑())) return;
  } else if (manager && manager->onOpenItem) {
    manager->onOpenItem(list, index, "Inventory");
  }
  game::Click();
}

bool InventorySlot::ChestOpen逻辑() {
  std::string won;
  if (!获得技能还是装备(&won)) return false;
  StartRoutine(Effect(result品阶, won));
  return true;
}

// The name is taken by value because the routine goes on after ChestOpen逻辑 has returned and its
// local string is gone.
Routine InventorySlot::Effect(int grade, std::string won) {
  InventoryManager* im = manager;
  Node* effect = nullptr;
  if (im && grade >= 0 && grade < static_cast<int>(im->list宝箱Effect.size()) && im->panelChestEffect)
    effect = &world().Spawn(im->list宝箱Effect[grade], im->panelChestEffect);
  // The grade alone says little: the effect also names the piece or book the chest gave.
  if (Node* line = effect ? effect->Find("TextGoods") : nullptr)
    if (auto* t = line->Get<Text>()) t->text = "获得 " + won;
  if (im && im->panelChestEffect) im->panelChestEffect->SetActive(true);
  co_await wait(kChestEffectSeconds);
  if (effect) world().Destroy(*effect);
  // Another opening may still be showing its effect on the same overlay.
  if (im && im->panelChestEffect) {
    Node* overlay = im->panelChestEffect;
    bool others = false;
    // Running effects are recognised by the node name prefix "宝箱Effect"; this routine's own effect
    // and those already destroyed don't count.
    for (const auto& child : overlay->children())
      if (child.get() != effect && !child->Destroyed() && child->name.rfind("宝箱Effect", 0) == 0) others = true;
    if (!others) overlay->SetActive(false);
  }
}

bool InventorySlot::ChestOpenAll逻辑() {
  std::map<std::string, int> got;
  std::vector<std::string> order;
  int opened = 0;
  bool full = false;
  // Entry is read anew each round. For a stack of 3, two rounds lower the amount and the third
  // frees the entry, which is then empty or may hold the result, so the loop ends.
  while (DataGoods* g = Entry()) {
    if (!inventory::IsChest(*g)) break;
    std::string name;
    if (!获得技能还是装备(&name)) {
      full = true;
      break;
    }
    ++opened;
    // The map sorts by name, so this list keeps the order in which the names were first won.
    if (!got.count(name)) order.push_back(name);
    ++got[name];
  }
  InventoryManager* im = manager;
  // False keeps OnButtonClick from playing the click sound when no chest was opened.
  if (opened == 0) return false;
  if (!im || !im->panel开箱结果) return true;
  std::string summary = "打开了" + std::to_string(opened) + "个宝箱:\n";
  int n = 0;
  // Four names go on a line: the fourth and eighth are followed by a line break, the others by two
  // spaces.
  for (const std::string& name : order) summary += name + "×" + std::to_string(got[name]) + (++n % 4 ? "  " : "\n");
  // After 4 or 8 names the line is already broken; after 6, n % 4 is 2 and a break is added first.
  if (full) summary += std::string(n % 4 ? "\n" : "") + "背包满了,其余宝箱留在背包里";
  if (im->text开箱结果) im->text开箱结果->text = summary;
  im->panel开箱结果->SetActive(true);
  return true;
}

bool InventorySlot::获得技能还是装备(std::string* gotName) {
  DataGoods* chest = Entry();
  if (!chest) return false;
  // The chest's kind counts as known when a grade 0 template exists for it.
  const bool kindKnown = chest->type种类 && game::EquipTemplate(0, *chest->type种类) != nullptr;
  if (!inventory::ChestOpenable(chest->品阶, chest->amount, kindKnown)) {
    game::Refuse(kBrokenChestTip);
    return false;
  }
  return inventory::RollSkill(chest->品阶, Rng::Engine()) ? Skill总逻辑(gotName) : Equip总逻辑(gotName);
}

bool InventorySlot::Skill总逻辑(std::string* gotName) {
  Ref<DataGoods> skill = game::AnySkill();
  if (!skill) return false;
  if (!GiveForChest(skill)) return false;
  // Set only after the book was stored, so a refused opening leaves the previous grade in place.
  result品阶 = 4;
  if (gotName) *gotName = skill->name.value_or("");
  return true;
}

bool InventorySlot::Equip总逻辑(std::string* gotName) {
  DataGoods* chest = Entry();
  if (!chest || !game::Data()) return false;
  // The grade is drawn once and kept, so the template, the piece and the reported grade agree.
  const int grade = GetEquip品阶(chest->品阶);
  Ref<DataGoods> templ = game::EquipTemplate(grade, chest->type种类.value_or(""));
  if (!templ) return false;
  Ref<DataGoods> piece = inventory::CreateNewEquip(*templ);
  if (!GiveForChest(piece)) return false;
  result品阶 = grade;
  if (gotName) *gotName = piece->name.value_or("");
  return true;
}

int InventorySlot::GetEquip品阶(int 品阶) { return inventory::RollEquipGrade(品阶, PlayerVip(), Rng::Engine()); }

bool InventorySlot::GiveForChest(const Ref<DataGoods>& result) {
  InventoryManager* im = manager;
  // This reference keeps the chest alive while its entry is empty, so it can be put back.
  Ref<DataGoods> chest = (*list)[index];
  if (!im || !chest) return false;
  // With amount 1 the result can use the chest's own entry even when the rest of the bag is full.
  // With amount 3 the chest stays where it is and the amount drops to 2 once the result is stored.
  const bool last = chest->amount <= 1;
  if (last) (*list)[index] = nullptr;  // the last chest frees its own entry for the result
  if (!im->GoodsToInventory总逻辑(result)) {
    if (last) (*list)[index] = chest;
    return false;
  }
  if (!last) --chest->amount;
  game::Send(Notice::Bag(index));
  return true;
}

void InventorySlot::Reflect(Fields& f) {
  f("button", button)("imageBg", imageBg)("item", item)("index", index)("result品阶", result品阶);
}
