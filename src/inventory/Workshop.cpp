// The four workshop panels inside the item details. Each changes the item in place; an
// enhance, refine or enchant makes the piece unique for good.
#include "inventory/EquipInfo.h"
#include "inventory/GoodsCtl.h"
#include "inventory/InventoryManager.h"
#include "inventory/InventoryRules.h"
#include "inventory/JingZhu.h"
#include "inventory/QiangHua.h"
#include "inventory/WorkshopRules.h"
#include "inventory/分离.h"
#include "inventory/附魔.h"
#include "platform/core/Random.h"
#include "platform/ui/Layout.h"
#include "roster/AttributeRules.h"
#include "state/Catalogue.h"
#include "state/Game.h"

namespace {

// A panel without details still works on its item; only the refresh of the card is skipped.
EquipInfo* Card(GoodsCtl* details) { return details ? details->panelEquipInfo : nullptr; }

void Wire(Button* b, std::function<void()> fn) {
  if (b) b->AddListener(std::move(fn));
}
void ShowButton(Button* b, bool on) {
  if (b) ui::SetActive(&b->node(), on);
}
void AfterChange(GoodsCtl* details) {
  if (details) details->物品改变后();
}

}  // namespace

// --- enhance ---------------------------------------------------------------------------------

void QiangHua::OnCreate() {
  Wire(btMoney, [this] { OnButtonMoney(); });
}

void QiangHua::UpdateMoney() {
  const DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  // The price is stored as well as shown, and OnButtonMoney charges the stored one. It depends on
  // level and grade, so this has to run after each change of either or of the bound item.
  upgradeMoney = inventory::EnhanceCost(g->level, g->品阶);
  ui::SetText(textMoney, inventory::CostMoneyText(upgradeMoney));
  // At the top level the button disappears, which also makes the price tint see 0.
  ShowButton(btMoney, g->level < inventory::kMaxItemLevel);
}

void QiangHua::OnButtonMoney() {
  DataGoods* g = game::ItemAt(list, index);
  if (!g || g->level >= inventory::kMaxItemLevel) return;
  // An item may reach the team level but not pass it: with a team at 20, an item at 19 can go to
  // 20 and one at 20 is refused.
  if (g->level >= game::Player().levelTeam) return game::Refuse("不能超过队伍等级");
  // Paying comes after all the checks, so a refused press costs nothing, and a failed payment
  // leaves the level as it was.
  if (!game::SpendMoney(upgradeMoney)) return;
  ++g->level;
  // The next press is charged from the new level, so the price is renewed at once.
  UpdateMoney();
  // The level line and the extra attributes (which grow with the level) change with it.
  if (EquipInfo* card = Card(details)) card->SetData(card->index, card->list);
  AfterChange(details);
  game::ChangedSound();
}

void QiangHua::Reflect(Fields& f) {
  f("textMoney", textMoney)("btMoney", btMoney)("index", index)("upgradeMoney", upgradeMoney);
}

// --- refine ----------------------------------------------------------------------------------

void JingZhu::OnCreate() {
  Wire(btMoney, [this] { OnButtonMoney(); });
  Wire(btGem, [this] { OnButtonGem(); });
}

void JingZhu::Update资源() {
  const DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  // Both prices follow the grade, not the quality, so a successful refine doesn't change them.
  upgradeMoney = inventory::RefineMoneyCost(g->品阶);
  upgradeGem = inventory::RefineGemCost(g->品阶);
  // The limits are inclusive: a piece exactly at the limit can still be refined, and one above it
  // shows the limit text and loses that button. Silver and gems are judged separately.
  const bool moneyOpen = g->品质 <= inventory::kRefineMoneyTopQuality;
  const bool gemOpen = g->品质 <= inventory::kRefineGemTopQuality;
  ui::SetText(textMoney, moneyOpen ? inventory::CostMoneyText(upgradeMoney) : inventory::kLimitText);
  ui::SetText(textGem, gemOpen ? inventory::CostGemText(upgradeGem) : inventory::kLimitText);
  ShowButton(btMoney, moneyOpen);
  ShowButton(btGem, gemOpen);
  const int vip = game::Player().vip;
  // The gem chances are read for the current VIP level, the same value OnButtonGem passes to its
  // draw.
  ui::SetText(text几率, "银两精铸几率:\n" + inventory::RefineChanceText(inventory::RefineMoneyChances()) +
                                "\n宝石精铸几率 (VIP" + std::to_string(vip) + "):\n" +
                                inventory::RefineChanceText(inventory::RefineGemChances(vip)));
}

void JingZhu::OnButtonMoney() {
  const DataGoods* g = game::ItemAt(list, index);
  // The limit is tested again before paying, so the rule doesn't rest on the button being hidden.
  if (!g || g->品质 > inventory::kRefineMoneyTopQuality) return;
  if (!game::SpendMoney(upgradeMoney)) return;
  Apply(inventory::RollRefineMoney(Rng::Engine()));
}

void JingZhu::OnButtonGem() {
  const DataGoods* g = game::ItemAt(list, index);
  if (!g || g->品质 > inventory::kRefineGemTopQuality) return;
  if (!game::SpendGem(upgradeGem)) return;
  Apply(inventory::RollRefineGem(game::Player().vip, Rng::Engine()));
}

// Keeps the better quality. A piece at 2 that draws 3 becomes 3; one that draws 1 or 2 stays at 2,
// and the price is spent either way.
void JingZhu::Apply(int candidate) {
  DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  if (candidate > g->品质) {
    g->品质 = candidate;
    game::LevelUpSound();
  } else {
    game::ChangedSound();
  }
  // The base value is worked out from the quality that was kept, so it must follow the comparison
  // above.
  g->attributeBase品质 = inventory::GetEquipAttributeBase品质(g->attributeIndex, g->品阶, g->品质);
  精铸完后的逻辑();
}

void JingZhu::精铸完后的逻辑() {
  // The prices and buttons come first, since the new quality may have passed a limit.
  Update资源();
  if (EquipInfo* card = Card(details)) {
    card->UpdateAttribute();
    // The quality mark changed too.
    card->SetData(card->index, card->list);
  }
  AfterChange(details);
}

void JingZhu::Reflect(Fields& f) {
  f("textMoney", textMoney)("textGem", textGem)("text几率", text几率)("btMoney", btMoney)("btGem", btGem)(
      "index", index)("upgradeMoney", upgradeMoney)("upgradeGem", upgradeGem);
}

// --- enchant ---------------------------------------------------------------------------------

void 附魔::OnCreate() {
  Wire(btMoney, [this] { OnButtonMoney(); });
}

void 附魔::Update资源() {
  const DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  upgradeMoney = inventory::EnchantCost(g->品阶);
  ui::SetText(textMoney, inventory::CostMoneyText(upgradeMoney));
}

void 附魔::OnButtonMoney() {
  DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  // Nothing is drawn until the payment has gone through.
  if (!game::SpendMoney(upgradeMoney)) return;
  Update资源();
  // The number of attribute names is handed over with the generator, so the draw follows the
  // catalogue's size.
  inventory::Enchant(*g, static_cast<int>(game::AttributeNames().size()), Rng::Engine());
  AfterChange(details);
  // Only the extra attributes are redrawn on the card.
  if (EquipInfo* card = Card(details)) card->Refresh附加属性();
  game::ChangedSound();
}

void 附魔::Reflect(Fields& f) { f("textMoney", textMoney)("btMoney", btMoney)("index", index)("upgradeMoney", upgradeMoney); }

// --- split and destroy -----------------------------------------------------------------------

void 分离::OnCreate() {
  Wire(bt分离, [this] { OnButton分离(); });
  Wire(bt销毁, [this] { OnButton销毁(); });
}

namespace {

// What every piece of a stack is: a stack holds untouched copies of one template.
std::string StackStatsText(const DataGoods& g) {
  // The letters stand in the order of the grade index: 0 gives "D" and 4 gives "S". A further
  // grade would need an entry here.
  static const char* kGrades[] = {"D", "C", "B", "A", "S"};
  std::string out = "等级: " + std::to_string(g.level) + "\n";
  out += game::AttributeName(g.attributeIndex) + ": " + std::to_string(inventory::ItemAttribute(g));
  out += std::string("\n品阶: ") + kGrades[inventory::GradeIndex(g.品阶)] + "    品质: " +
         kGrades[inventory::GradeIndex(g.品质)];
  // Speed, distance and the special attribute are listed for weapons only.
  if (inventory::IsWeapon(g))
    out += "\n攻击速度: " + ShortFloat(g.attackSpeed) + "    攻击距离: " + ShortFloat(g.attackDistance) + "\n特殊: " +
           g.attribute特殊Type.value_or("") + " +" + ShortFloat(g.attribute特殊);
  return out;
}

}  // namespace

void 分离::SetData(int tempIndex, ListRef<DataGoods> tempList) {
  // The binding is stored before the record is looked up, so the buttons act on the new entry even
  // when it is empty and the texts stay as they were.
  index = tempIndex;
  list = std::move(tempList);
  const DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  ui::SetText(textName, g->name.value_or("") + " ×" + std::to_string(g->amount));
  ui::SetText(textStats, StackStatsText(*g));
}

void 分离::OnButton分离() {
  DataGoods* stack = game::ItemAt(list, index);
  InventoryManager* im = InventoryManager::Instance;
  // A single piece has nothing to be split from, so at least two are needed.
  if (!stack || stack->amount < 2 || !im) return;
  Ref<DataGoods> piece = inventory::CreateNewEquip(*stack);
  // Both fields are set before the piece goes to the bag, which thus receives one unstackable
  // piece and not a copy carrying the stack's amount.
  piece->isStackable = false;
  piece->amount = 1;
  // The piece needs an empty entry; without one the stack stays whole.
  if (!im->GoodsToInventory(piece)) return;
  // The stack shrinks only after the piece was stored: 5 become 4 and one single piece.
  --stack->amount;
  // The notice carries a position in the bag, so it is sent only when the list is the bag itself.
  if (game::IsBag(list)) game::Send(Notice::Bag(index));
  if (details) details->Close();
  game::Click();
}

void 分离::OnButton销毁() {
  const DataGoods* stack = game::ItemAt(list, index);
  GoodsCtl* d = details;
  if (!stack) return;
  // This may run later, after the player has confirmed, so it looks the entry up again and does
  // nothing if it has become empty. It uses the panel's own fields through this, so the panel has
  // to exist until then.
  auto destroy = [this] {
    if (!game::ItemAt(list, index)) return;
    (*list)[index] = nullptr;
    if (game::IsBag(list)) game::Send(Notice::Bag(index));
    if (details) details->Close();
    game::Click();
  };
  if (d) {
    d->Confirm("确定销毁" + stack->name.value_or("") + " ×" + std::to_string(stack->amount) + "?", destroy);
    game::Click();
  } else {
    // Without a details panel there is nowhere to ask, so the stack is destroyed at once.
    destroy();
  }
}

void 分离::Reflect(Fields& f) { f("textName", textName)("textStats", textStats)("bt分离", bt分离)("bt销毁", bt销毁)("index", index); }
