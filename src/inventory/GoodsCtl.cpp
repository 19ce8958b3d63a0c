/*
 * Binds one details panel to a list entry and routes its buttons to the sub-panels or to actions
 * on that entry. The item is looked up afresh through list and index for each action, so an
 * emptied slot simply makes the action do nothing. Where the panel was opened from decides between
 * assigning and taking off. Changes to the entry are followed by notices, through RefreshWearer
 * for a wearer and RedrawBagSlot for the bag.
 */
#include "inventory/GoodsCtl.h"

#include "inventory/EquipInfo.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventoryRules.h"
#include "inventory/JingZhu.h"
#include "inventory/QiangHua.h"
#include "inventory/SkillInfo.h"
#include "inventory/分离.h"
#include "inventory/附魔.h"
#include "platform/ui/Layout.h"
#include "roster/AssignRules.h"
#include "roster/分配军团.h"
#include "roster/分配武将.h"
#include "state/Game.h"
#include "state/GameManager.h"

namespace {

// This helper and the two below accept null, so a layout lacking a widget still works.
void Wire(Button* b, std::function<void()> fn) {
  if (b) b->AddListener(std::move(fn));
}
void ShowButton(Button* b, bool on) {
  if (b) ui::SetActive(&b->node(), on);
}
template <class C>
void ShowPanel(C* c, bool on) {
  if (c) ui::SetActive(&c->node(), on);
}

}  // namespace

// Either condition is enough: five pieces of grade 0 ask first, a single piece of grade 2 doesn't.
bool DestroyNeedsConfirmation(const DataGoods& g) { return g.品阶 >= 3 || g.amount > 1; }

void GoodsCtl::OnCreate() {
  Wire(bt强化, [this] { OnButton强化(); });
  Wire(bt精铸, [this] { OnButton精铸(); });
  Wire(bt附魔, [this] { OnButton附魔(); });
  Wire(bt分配, [this] { OnButton分配(); });
  Wire(bt脱下, [this] { OnButton脱下(); });
  Wire(bt出售, [this] { OnButton出售(); });
  Wire(btClose, [this] { OnButtonClose(); });
  Wire(bt确认, [this] {
    // Moved out and cleared before it runs, because the action may call Close, which resets
    // pendingConfirm_; resetting it while it was executing would destroy the running closure.
    // Hiding the question first also lets an action ask another one.
    auto action = std::move(pendingConfirm_);
    pendingConfirm_ = nullptr;
    if (panel确认) panel确认->SetActive(false);
    if (action) action();
  });
  Wire(bt取消, [this] {
    pendingConfirm_ = nullptr;
    if (panel确认) panel确认->SetActive(false);
    game::Click();
  });
}

DataGoods* GoodsCtl::Item() const { return game::ItemAt(list, index); }
bool GoodsCtl::FromBag() const { return game::IsBag(list); }

void GoodsCtl::Open(ListRef<DataGoods> tempList, int tempIndex, const std::string& from) {
  ui::SetActive(&node(), true);
  SetData(tempIndex, std::move(tempList), from);
}

void GoodsCtl::SetData(int tempIndex, ListRef<DataGoods> tempList, const std::string& from) {
  index = tempIndex;
  list = std::move(tempList);
  type从哪点击的 = from;
  // Closes any sub-panel still open for the previous item, which would otherwise stay bound to the
  // old entry.
  RefreshUI(false, false, false, false, false);
  if (panel确认) panel确认->SetActive(false);
  根据传递进来的物品进行相关的页界展示();
}

void GoodsCtl::根据传递进来的物品进行相关的页界展示() {
  DataGoods* g = Item();
  if (!g) return;
  // Skills are excluded, so a skill record with amount 5 still gets the skill card and not the
  // split panel.
  const bool stack = !inventory::IsSkill(*g) && g->amount >= 2;
  ShowPanel(panel分离, stack);
  ui::SetActive(panelInfo, !stack);
  if (inventory::IsSkill(*g)) {
    ShowPanel(panelEquipInfo, false);
    ui::SetActive(panelEquip附加, false);
    ShowPanel(panelSkillInfo, true);
    if (panelSkillInfo) {
      panelSkillInfo->index = index;
      panelSkillInfo->list = list;
      panelSkillInfo->RefreshUI();
    }
    for (Button* b : {bt强化, bt精铸, bt附魔}) ShowButton(b, false);
  } else if (stack) {
    if (panel分离) panel分离->SetData(index, list);
  } else {
    ShowPanel(panelEquipInfo, true);
    ui::SetActive(panelEquip附加, true);
    ShowPanel(panelSkillInfo, false);
    if (panelEquipInfo) panelEquipInfo->SetData(index, list);
    for (Button* b : {bt强化, bt精铸, bt附魔}) ShowButton(b, true);
  }
  // The origin strings are compared literally, so callers must pass one of these three; any other
  // value leaves both buttons as they were.
  if (type从哪点击的 == "Inventory") {
    ShowButton(bt分配, true);
    ShowButton(bt脱下, false);
  } else if (type从哪点击的 == "队伍" || type从哪点击的 == "军团") {
    ShowButton(bt分配, false);
    ShowButton(bt脱下, true);
  }
}

// Sets all five sub-panels in one call, so opening one closes the others. Assigning is the case
// where two can be open together.
void GoodsCtl::RefreshUI(bool 强化, bool 精铸, bool 附魔_, bool 武将, bool 军团) {
  ShowPanel(panel强化, 强化);
  ShowPanel(panel精铸, 精铸);
  ShowPanel(panel附魔, 附魔_);
  ShowPanel(panel分配武将, 武将);
  ShowPanel(panel分配军团, 军团);
}

void GoodsCtl::OnButton强化() {
  if (!Item() || !panel强化) return;
  // The sub-panel keeps its own index and list, so both must be set before its refresh reads them.
  // The refine and enchant handlers follow the same order.
  panel强化->index = index;
  panel强化->list = list;
  panel强化->UpdateMoney();
  RefreshUI(true, false, false, false, false);
  game::Click();
}

void GoodsCtl::OnButton精铸() {
  if (!Item() || !panel精铸) return;
  panel精铸->index = index;
  panel精铸->list = list;
  panel精铸->Update资源();
  RefreshUI(false, true, false, false, false);
  game::Click();
}

void GoodsCtl::OnButton附魔() {
  if (!Item() || !panel附魔) return;
  panel附魔->index = index;
  panel附魔->list = list;
  panel附魔->Update资源();
  RefreshUI(false, false, true, false, false);
  game::Click();
}

void GoodsCtl::OnButton分配() {
  DataGoods* g = Item();
  if (!g) return;
  // Ranged equipment and skill books can go to generals but not to legions, so the legion panel
  // stays closed and unbound for them.
  const bool generalsOnly = game::GameContent().Ranged(*g) || inventory::IsSkill(*g);
  RefreshUI(false, false, false, true, !generalsOnly);
  if (panel分配武将) panel分配武将->SetData(index, list);
  if (!generalsOnly && panel分配军团) panel分配军团->SetData(index, list);
  game::Click();
}

void GoodsCtl::OnButton脱下() {
  // Held as a Ref so the item outlives the clearing of its slot. The slot is emptied only after
  // the bag has accepted the item; the other way round, a full bag would lose it.
  Ref<DataGoods> item = list && index >= 0 && index < static_cast<int>(list->size()) ? (*list)[index] : nullptr;
  InventoryManager* im = InventoryManager::Instance;
  if (!item || !im) return;
  // A full bag keeps the item on its wearer; the manager says why.
  if (!im->GoodsToInventory(item)) return;
  (*list)[index] = nullptr;
  // Must follow the clearing of the slot, so that the attack type is worked out without the
  // removed item.
  RefreshWearer();
  Close();
  game::EquipSound();
}

// Does nothing when the list has no wearer. The attack type is recalculated for a general but not
// for a legion, while the redraw notice goes out for both.
void GoodsCtl::RefreshWearer() {
  DataCha* wearer = game::WearerOf(list);
  if (!wearer) return;
  // Taking off or selling a weapon changes how a general fights.
  if (type从哪点击的 == "队伍") wearer->type攻击类型 = roster::AttackTypeFor(game::GameContent(), *wearer);
  game::Send(Notice::Unit(*wearer));
}

void GoodsCtl::OnButton出售() {
  DataGoods* g = Item();
  if (!g) return;
  // Captures the panel rather than the item pointer, since confirmation may come later; the entry
  // is looked up again and an empty one ends the sale.
  auto sell = [this] {
    if (!Item()) return;
    (*list)[index] = nullptr;
    // A sold worn item no longer counts towards its wearer.
    RefreshWearer();
    Close();
    // Works after Close because closing keeps list and index.
    RedrawBagSlot();
    game::Click();
  };
  if (DestroyNeedsConfirmation(*g)) {
    Confirm("确定出售" + g->name.value_or("") + "?", sell);
    game::Click();
  } else {
    sell();
  }
}

void GoodsCtl::OnButtonClose() {
  Close();
  game::Click();
}

void GoodsCtl::Confirm(const std::string& text, std::function<void()> action) {
  // One action is held at a time, so a new question replaces an unanswered one.
  pendingConfirm_ = std::move(action);
  ui::SetText(text确认, text);
  if (panel确认) panel确认->SetActive(true);
}

void GoodsCtl::Close() {
  RefreshUI(false, false, false, false, false);
  // Drops the unanswered action, so a later confirmation can't run it against whatever item is
  // bound by then.
  pendingConfirm_ = nullptr;
  if (panel确认) panel确认->SetActive(false);
  ui::SetActive(&node(), false);
}

void GoodsCtl::物品改变后() {
  RefreshWearer();
  // An altered piece no longer matches others of its kind, so it is barred from stacking.
  if (DataGoods* g = Item()) g->isStackable = false;
  RedrawBagSlot();
}

void GoodsCtl::RedrawBagSlot() const {
  // Worn items are skipped here; their view is redrawn by the notice from RefreshWearer.
  if (FromBag()) game::Send(Notice::Bag(index));
}

void GoodsCtl::Reflect(Fields& f) {
  f("panel分离", panel分离)("panelInfo", panelInfo)("panelEquipInfo", panelEquipInfo)("panelEquip附加", panelEquip附加)(
      "panelSkillInfo", panelSkillInfo)("panel强化", panel强化)("panel精铸", panel精铸)("panel附魔", panel附魔)(
      "panel分配武将", panel分配武将)("panel分配军团", panel分配军团)("bt强化", bt强化)("bt精铸", bt精铸)(
      "bt附魔", bt附魔)("bt分配", bt分配)("bt脱下", bt脱下)("bt出售", bt出售)("btClose", btClose)(
      "panel确认", panel确认)("text确认", text确认)("bt确认", bt确认)("bt取消", bt取消)("index", index)(
      "type从哪点击的", type从哪点击的);
}
