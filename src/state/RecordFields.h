// The fields of each saved record, in record order and named as in the record: one list per
// record that every reader and writer of the saved form walks, so that a field can never be
// written under one name and read under another.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>

#include "state/Records.h"

namespace record_fields {

template <class P, class V>
  requires std::same_as<std::remove_const_t<P>, DataPlayer>
void Visit(P& p, V& v) {
  v("money", p.money)("gem", p.gem)("levelTeam", p.levelTeam)("exp", p.exp)("moTa最高层", p.moTa最高层)(
      "moTa当前层", p.moTa当前层)("vip", p.vip)("广告次数", p.广告次数);
}

template <class A, class V>
  requires std::same_as<std::remove_const_t<A>, DataAttribute>
void Visit(A& a, V& v) {
  v("attributeIndex", a.attributeIndex)("attribute", a.attribute)("attributeLevel", a.attributeLevel);
}

template <class G, class V>
  requires std::same_as<std::remove_const_t<G>, DataGoods>
void Visit(G& g, V& v) {
  v("type类型", g.type类型)("type种类", g.type种类)("isStackable", g.isStackable)("amount", g.amount)("name", g.name)(
      "level", g.level)("品阶", g.品阶)("品质", g.品质)("attributeIndex", g.attributeIndex)(
      "attributeBase品阶", g.attributeBase品阶)("attributeBase品质", g.attributeBase品质)("attribute", g.attribute)(
      "price", g.price)("attackSpeed", g.attackSpeed)("attackDistance", g.attackDistance)(
      "attribute特殊Type", g.attribute特殊Type)("attribute特殊", g.attribute特殊)("listAttribute附加", g.listAttribute附加)(
      "触发百分比", g.触发百分比)("伤害百分比", g.伤害百分比)("描述", g.描述);
}

template <class C, class V>
  requires std::same_as<std::remove_const_t<C>, DataCha>
void Visit(C& c, V& v) {
  v("name", c.name)("level", c.level)("体质", c.体质)("力量", c.力量)("耐力", c.耐力)("剩余点数", c.剩余点数)(
      "attackSpeed", c.attackSpeed)("attackDistance", c.attackDistance)("type攻击类型", c.type攻击类型)(
      "listAttribute", c.listAttribute)("listEquip", c.listEquip)("listSkill", c.listSkill)("is布阵", c.is布阵)(
      "x", c.x)("z", c.z)("is军团", c.is军团)("name军团", c.name军团)("品阶", c.品阶)("baseHP", c.baseHP)(
      "baseAT", c.baseAT)("baseDF", c.baseDF)("currentHP成长", c.currentHP成长)("currentAT成长", c.currentAT成长)(
      "currentDF成长", c.currentDF成长)("isChose", c.isChose);
}

template <class D, class V>
  requires std::same_as<std::remove_const_t<D>, DataVip>
void Visit(D& d, V& v) {
  v("vip", d.vip)("count", d.count)("type种类", d.type种类)("isAttribute", d.isAttribute)("is已领取", d.is已领取);
}

template <class R, class V>
  requires std::same_as<std::remove_const_t<R>, Data排行榜>
void Visit(R& r, V& v) {
  v("name", r.name)("level", r.level)("moTa层数", r.moTa层数)("vip", r.vip)("is有过记录", r.is有过记录);
}

// What the rest of the game relies on in each saved list: it must be there, lists that
// stand for slots keep their length, and rosters and rows hold no empty entries. A file that
// breaks these would crash the game later, far from the cause; it is refused here instead.
struct Shape {
  std::size_t length = 0;  // 0: any length
  bool entriesRequired = false;
};

inline std::optional<Shape> ShapeOf(const std::string& key) {
  if (key == "listPlayer") return Shape{1, true};
  if (key == "listInventory") return Shape{130, false};
  if (key == "listTeam" || key == "list军团") return Shape{0, true};
  if (key == "list布阵") return Shape{15, false};
  if (key == "listVip") return Shape{20, true};
  return std::nullopt;
}

}  // namespace record_fields
