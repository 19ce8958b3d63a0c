/*
 * Computes the nine attribute totals of a unit and formats them for the panels. The two Compute
 * functions drive everything: they repair and zero the list, write the base values, then add
 * points and worn items on top. Steps that set a total must run before those that add to it. Sums
 * are formed in 64 bits and cut to 32 when stored.
 */
#include "roster/AttributeRules.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// 32-bit two's-complement arithmetic without undefined overflow.
int Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// Widened before adding, so the sum itself cannot overflow: 2147483647 + 1 is stored as
// -2147483648.
int Add(int a, std::int64_t b) { return Wrap(static_cast<std::int64_t>(a) + b); }
std::int64_t Mul(int a, int b) { return static_cast<std::int64_t>(a) * b; }

// Checks the index but not the list, so EnsureTotals must have run. An index outside 0 to 8 gives
// nullptr, and AddTo and SetTo then do nothing.
DataAttribute* Entry(DataCha& c, int index) {
  if (index < 0 || index >= kAttributeCount) return nullptr;
  return (*c.listAttribute)[index].get();
}

void AddTo(DataCha& c, int index, std::int64_t amount) {
  if (DataAttribute* e = Entry(c, index)) e->attribute = Add(e->attribute, amount);
}
void SetTo(DataCha& c, int index, std::int64_t amount) {
  if (DataAttribute* e = Entry(c, index)) e->attribute = Wrap(amount);
}

// What the special does is the kind's, whatever the item says its special is.
void WeaponStep(const Content& content, DataCha& g, const DataGoods& w) {
  // Set before the kind is looked up, so a weapon of unknown kind still gives its speed and range,
  // only without a special.
  g.attackSpeed = w.attackSpeed;
  g.attackDistance = w.attackDistance;
  const EquipmentKind* kind = content.Equipment(w.type种类.value_or(""));
  if (!kind) return;
  switch (kind->specialEffect) {
    case SpecialEffect::Faster:
      g.attackSpeed -= w.attribute特殊;  // a shorter interval attacks faster
      break;
    case SpecialEffect::Attribute:
      AddTo(g, kind->specialAttribute, Truncate特殊(w.attribute特殊));
      break;
    case SpecialEffect::None:  // a bow's range arrives through its attackDistance
      break;
  }
}

}  // namespace

// One missing or misplaced entry replaces the whole list with nine zeros, so the old totals are
// lost; the Compute functions recalculate them straight after.
void EnsureTotals(DataCha& c) {
  bool sound = c.listAttribute && c.listAttribute->size() == kAttributeCount;
  for (int i = 0; sound && i < kAttributeCount; ++i) {
    const auto& e = (*c.listAttribute)[i];
    sound = e && e->attributeIndex == i;
  }
  if (sound) return;
  auto fresh = MakeList<DataAttribute>();
  for (int i = 0; i < kAttributeCount; ++i) fresh->push_back(std::make_shared<DataAttribute>(i, 0));
  c.listAttribute = fresh;
}

void ZeroTotals(DataCha& c) {
  for (auto& e : *c.listAttribute) e->attribute = 0;
}

void GeneralBase(const Content& content, DataCha& g) {
  SetTo(g, 0, Mul(g.level, content.general.hpGrowth));
  SetTo(g, 1, Mul(g.level, content.general.attackGrowth));
  SetTo(g, 2, Mul(g.level, content.general.defenceGrowth));
}

void General点数(const Content& content, DataCha& g) {
  // The order matters: entry k is paired with content.points[k], so constitution, strength and
  // endurance must stand in the same order there.
  const int given[kContentPointKinds] = {g.体质, g.力量, g.耐力};
  for (int k = 0; k < kContentPointKinds; ++k) {
    const PointRule& rule = content.points[static_cast<std::size_t>(k)];
    AddTo(g, rule.attribute, Mul(given[k], rule.perPoint));
  }
}

void General特殊(const Content& content, DataCha& g) {
  const GeneralKind* kind = content.General(g.name.value_or(""));
  if (!kind) return;
  // Integer division: with one point every 5 levels, level 12 gives 2 and level 4 gives 0.
  const int bonus = g.level / content.general.specialEvery;
  // Overwrites the total instead of adding to it, so running this after EquipTotals would wipe out
  // what the items gave.
  for (int attribute : kind->specialGrowth) SetTo(g, attribute, bonus);
}

void LegionBase(DataCha& l) {
  SetTo(l, 0, Mul(l.currentHP成长, l.level));
  SetTo(l, 1, Mul(l.currentAT成长, l.level));
  SetTo(l, 2, Mul(l.currentDF成长, l.level));
}

void EquipTotals(DataCha& c) {
  if (!c.listEquip) return;
  for (std::size_t slot = 0; slot < c.listEquip->size(); ++slot) {
    const DataGoods* item = (*c.listEquip)[slot].get();
    if (!item) continue;
    AddTo(c, item->attributeIndex, item->attribute);
    // The main value counts once, the extras once per level: an extra of 4 on a level 3 item adds
    // 12, and at level 0 it adds nothing.
    if (item->listAttribute附加)
      for (const auto& extra : *item->listAttribute附加)
        if (extra) AddTo(c, extra->attributeIndex, Mul(extra->attribute, item->level));
  }
}

void WeaponTotals(const Content& content, DataCha& g) {
  if (const DataGoods* w = WornWeapon(g)) WeaponStep(content, g, *w);
}

void ComputeGeneralTotals(const Content& content, DataCha& g) {
  EnsureTotals(g);
  ZeroTotals(g);
  // The unarmed values go in first and stay when the weapon slot is empty; WeaponTotals overwrites
  // them otherwise.
  g.attackSpeed = content.general.unarmedAttackSpeed;
  g.attackDistance = content.general.unarmedAttackDistance;
  GeneralBase(content, g);
  General点数(content, g);
  General特殊(content, g);
  EquipTotals(g);
  WeaponTotals(content, g);
}

void ComputeLegionTotals(DataCha& l) {
  EnsureTotals(l);
  ZeroTotals(l);
  LegionBase(l);
  EquipTotals(l);  // a legion keeps the speed and range it was recruited with
}

int Truncate特殊(float v) {
  if (std::isnan(v)) return 0;
  // Converting a float outside the int range is undefined in C++, so both ends are caught before
  // the cast. 2147483648 is compared because the largest int has no exact float. Inside the range,
  // -2.9 becomes -2.
  if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

std::string ShortFloat(float v) {
  if (v == 0.0f) return "0";  // also for -0
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return std::to_string(v);
  // to_chars writes no terminating zero, so the end of the text has to come from r.ptr.
  return std::string(buf, r.ptr);
}

std::string LevelText(int level) { return "等级:" + std::to_string(level); }

std::string AttributeText(const std::vector<std::string>& names, const DataAttribute& a) {
  // An index without a name leaves the name blank but keeps the value, as in ":5".
  const bool known = a.attributeIndex >= 0 && a.attributeIndex < static_cast<int>(names.size());
  return (known ? names[a.attributeIndex] : std::string()) + ":" + std::to_string(a.attribute);
}

std::string AttackSpeedText(float seconds) { return "攻速:" + ShortFloat(seconds) + "/秒"; }
std::string AttackDistanceText(float range) { return "攻距:" + ShortFloat(range) + "米"; }

std::string SpecialText(const DataGoods* weapon) {
  if (!weapon) return "特殊:无";
  return "特殊: " + weapon->attribute特殊Type.value_or("") + "+" + ShortFloat(weapon->attribute特殊);
}

const DataGoods* WornWeapon(const DataCha& c) {
  // The list needs at least two entries for slot 1 to exist; a shorter one counts as unarmed.
  if (!c.listEquip || c.listEquip->size() <= kWeaponSlot) return nullptr;
  return (*c.listEquip)[kWeaponSlot].get();
}
