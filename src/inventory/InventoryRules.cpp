/*
 * Decides where goods land in the bag and makes fresh records. AddWithStacking merges into a
 * matching stack or falls back on Place, and the Placement it returns tells the caller which slots
 * to redraw. Waiting loot goes through the same add after its large piles are cut into stacks.
 * Nothing is remembered between calls: the functions change only the lists and records handed to
 * them.
 */
#include "inventory/InventoryRules.h"

#include <algorithm>
#include <climits>

#include "state/DataManager.h"

namespace inventory {

int FirstEmpty(const List<DataGoods>& bag) {
  for (std::size_t i = 0; i < bag.size(); ++i)
    if (!bag[i]) return static_cast<int>(i);
  return -1;
}

int MatchingStack(const List<DataGoods>& bag, const DataGoods& goods) {
  if (!goods.isStackable) return -1;
  for (std::size_t i = 0; i < bag.size(); ++i) {
    const DataGoods* e = bag[i].get();
    if (!e || !e->isStackable || e->amount > kStackLimit - 1 || e->name != goods.name) continue;
    // Chests of one grade but another kind are separate stacks.
    if (goods.type类型 == "宝箱" && e->type种类 != goods.type种类) continue;
    return static_cast<int>(i);
  }
  return -1;
}

namespace {
// Whether merging goods into entry `stack` leaves a remainder that needs an entry of its own.
bool LeavesRemainder(const List<DataGoods>& bag, int stack, const DataGoods& goods) {
  // Summed as long long, since a waiting pile may be near the int limit. 95 + 4 fits exactly; 95 +
  // 5 leaves one over.
  return static_cast<long long>(bag[stack]->amount) + goods.amount > kStackLimit;
}
}  // namespace

bool HasRoomFor(const List<DataGoods>& bag, const DataGoods& goods) {
  const int stack = MatchingStack(bag, goods);
  if (stack >= 0 && !LeavesRemainder(bag, stack, goods)) return true;
  // Serves both cases: goods without a stack and the remainder of a merge each need one empty
  // entry.
  return FirstEmpty(bag) >= 0;
}

Placement Place(List<DataGoods>& bag, const Ref<DataGoods>& goods) {
  Placement p;
  if (!goods) return p;
  const int free = FirstEmpty(bag);
  if (free < 0) return p;
  bag[free] = goods;
  p.stored = true;
  p.changed.push_back(free);
  return p;
}

Placement AddWithStacking(List<DataGoods>& bag, const Ref<DataGoods>& goods) {
  Placement p;
  if (!goods) return p;
  const int stack = MatchingStack(bag, *goods);
  if (stack < 0) return Place(bag, goods);
  DataGoods& entry = *bag[stack];
  if (!LeavesRemainder(bag, stack, *goods)) {
    entry.amount += goods->amount;
    p.stored = true;
    p.changed.push_back(stack);
    return p;
  }
  // Checked before either amount is touched, so a refusal leaves both records as they were.
  if (FirstEmpty(bag) < 0) return p;  // the merge waits with the rest
  // Must come before the entry is set to 99: with 95 and 10 this gives 95 + 10 - 99 = 6. The
  // incoming record itself becomes the remainder.
  goods->amount = entry.amount + goods->amount - kStackLimit;
  entry.amount = kStackLimit;
  p = Place(bag, goods);
  // Place returned a new list holding only its own entry, so the filled stack is added afterwards.
  p.changed.insert(p.changed.begin(), stack);
  return p;
}

namespace {
// Whether two goods are one kind of pile: what MatchingStack merges, without its limit.
bool SamePile(const DataGoods& a, const DataGoods& b) {
  return a.isStackable && b.isStackable && a.name == b.name && (a.type类型 != "宝箱" || a.type种类 == b.type种类);
}

// Moves stacks of 99 off a pile larger than a cell holds while the bag takes them whole.
void MoveFullStacks(List<DataGoods>& bag, DataGoods& pile, std::vector<int>& changed) {
  // A pile of 250 gives two stacks and keeps 52; a pile of exactly 99 is left to the caller.
  while (pile.amount > kStackLimit) {
    // Each stack needs a record of its own, because the bag keeps the record it is given.
    auto part = std::make_shared<DataGoods>(pile);
    part->amount = kStackLimit;
    Placement p = AddWithStacking(bag, part);
    if (!p.stored) return;
    // Reduced only after the stack is stored, so a refusal loses nothing.
    pile.amount -= kStackLimit;
    changed.insert(changed.end(), p.changed.begin(), p.changed.end());
  }
}
}  // namespace

void StackWaiting(List<DataGoods>& pending) {
  List<DataGoods> piles;
  for (Ref<DataGoods>& goods : pending) {
    if (!goods) continue;
    // Points into piles, so it is good for this pass only: a push_back may move the elements. The
    // scan does not stop at the first match, so once a pile has reached the int range the newer
    // one takes the goods.
    Ref<DataGoods>* pile = nullptr;
    for (auto& p : piles)
      if (SamePile(*p, *goods)) pile = &p;
    if (!pile) {
      piles.push_back(std::move(goods));
      continue;
    }
    const long long sum = static_cast<long long>((*pile)->amount) + goods->amount;
    if (sum > INT_MAX) {
      piles.push_back(std::move(goods));  // a pile beyond the int range: a second one
      continue;
    }
    (*pile)->amount = static_cast<int>(sum);
  }
  pending = std::move(piles);
}

std::vector<int> MovePending(List<DataGoods>& bag, List<DataGoods>& pending) {
  std::vector<int> changed;
  List<DataGoods> waiting;
  for (Ref<DataGoods>& goods : pending) {
    if (!goods) continue;
    MoveFullStacks(bag, *goods, changed);
    // Still above 99 means a full stack was refused; the pile waits whole, since the add below
    // could put it into a single entry.
    if (goods->amount > kStackLimit) {
      waiting.push_back(std::move(goods));
      continue;
    }
    Placement p = AddWithStacking(bag, goods);
    if (p.stored)
      changed.insert(changed.end(), p.changed.begin(), p.changed.end());
    else
      waiting.push_back(std::move(goods));
  }
  pending = std::move(waiting);
  return changed;
}

std::vector<int> MovePendingIntoBag(DataManager& dm) {
  if (!dm.listInventory || !dm.listDataGoods临时) return {};
  return MovePending(*dm.listInventory, *dm.listDataGoods临时);
}

std::vector<int> KeepPendingLoot(DataManager& dm) {
  // Moving comes first, so only what found no room is gathered.
  std::vector<int> changed = MovePendingIntoBag(dm);
  if (dm.listDataGoods临时) StackWaiting(*dm.listDataGoods临时);
  return changed;
}

Ref<DataGoods> CreateNewEquip(const DataGoods& t) {
  // The enchant places are a new list for each piece, so pieces of one template do not share them.
  auto g = std::make_shared<DataGoods>(t.type类型, t.type种类, t.isStackable, t.amount, t.name, t.level, t.品阶,
                                       t.品质, t.attributeBase品阶, t.attributeBase品质, t.attributeIndex,
                                       t.attribute, MakeList<DataAttribute>(kExtraAttributePlaces));
  if (t.type类型 == "武器") {
    g->attackSpeed = t.attackSpeed;
    g->attackDistance = t.attackDistance;
    g->attribute特殊Type = t.attribute特殊Type;
    g->attribute特殊 = t.attribute特殊;
  }
  return g;
}

Ref<DataGoods> MakeChest(const std::string& kind, int 品阶) {
  // The grade is part of the name, and stacks match by name, so "宝箱2" never merges with "宝箱3".
  return std::make_shared<DataGoods>("宝箱", kind, true, 1, "宝箱" + std::to_string(品阶), 品阶);
}

bool IsChest(const DataGoods& g) { return g.type类型 == "宝箱"; }
bool IsSkill(const DataGoods& g) { return g.type类型 == "主动技能"; }
bool IsWeapon(const DataGoods& g) { return g.type类型 == "武器"; }
bool IsShield(const DataGoods& g) { return g.type种类 == "盾牌"; }
int GradeIndex(int value) { return std::clamp(value, 0, kGrades - 1); }

}  // namespace inventory
