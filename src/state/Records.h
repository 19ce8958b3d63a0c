// The plain records that carry every piece of game state and catalogue content.
//
// Records hold data only. Texts may be absent (std::nullopt), lists may be absent
// (nullptr) and list entries may be empty (nullptr): all three are meaningful and
// survive a save and load. Records are shared by reference, so an item moved from the
// bag into an equipment slot is the same object in both places.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

template <class T>
using Ref = std::shared_ptr<T>;
template <class T>
using List = std::vector<Ref<T>>;   // entries may be empty
template <class T>
using ListRef = Ref<List<T>>;       // the list itself may be absent

using OptStr = std::optional<std::string>;

// The slots a new general or legion gets: equipment by the goods' attributeIndex and, for a
// general only, the skill.
inline constexpr std::size_t kEquipSlots = 9;
inline constexpr std::size_t kSkillSlots = 1;

template <class T>
ListRef<T> MakeList(std::size_t emptyEntries = 0) {
  return std::make_shared<List<T>>(emptyEntries);
}

struct DataPlayer {
  int money = 0;
  int gem = 0;
  int levelTeam = 0;
  int exp = 0;
  int moTa最高层 = 0;
  int moTa当前层 = 0;
  int vip = 0;
  int 广告次数 = 0;

  DataPlayer() = default;
  // The current floor comes before the highest one here, the reverse of the field order.
  DataPlayer(int money, int gem, int levelTeam, int exp, int moTa当前层, int moTa最高层, int vip,
             int 广告次数)
      : money(money), gem(gem), levelTeam(levelTeam), exp(exp), moTa最高层(moTa最高层),
        moTa当前层(moTa当前层), vip(vip), 广告次数(广告次数) {}
};

struct DataAttribute {
  int attributeIndex = 0;
  int attribute = 0;
  int attributeLevel = 0;  // an enchant's quality step; meaningless elsewhere

  DataAttribute() = default;
  DataAttribute(int attributeIndex, int attribute) : attributeIndex(attributeIndex), attribute(attribute) {}
  DataAttribute(int attributeIndex, int attribute, int attributeLevel)
      : attributeIndex(attributeIndex), attribute(attribute), attributeLevel(attributeLevel) {}
};

struct DataGoods {
  OptStr type类型;
  OptStr type种类;
  bool isStackable = false;
  int amount = 0;
  OptStr name;
  int level = 0;
  int 品阶 = 0;
  int 品质 = 0;
  int attributeIndex = 0;
  int attributeBase品阶 = 0;
  int attributeBase品质 = 0;
  int attribute = 0;
  int price = 0;
  float attackSpeed = 0;
  float attackDistance = 0;
  OptStr attribute特殊Type;
  float attribute特殊 = 0;
  ListRef<DataAttribute> listAttribute附加;
  int 触发百分比 = 0;
  int 伤害百分比 = 0;
  OptStr 描述;

  DataGoods() = default;

  // A chest.
  DataGoods(OptStr type类型, OptStr type种类, bool isStackable, int amount, OptStr name, int 品阶)
      : type类型(std::move(type类型)), type种类(std::move(type种类)), isStackable(isStackable),
        amount(amount), name(std::move(name)), 品阶(品阶) {}

  // A weapon.
  DataGoods(OptStr type类型, OptStr type种类, bool isStackable, int amount, OptStr name, int level,
            int 品阶, int 品质, int attributeBase品阶, int attributeBase品质, int attributeIndex,
            int attribute, float attackSpeed, float attackDistance, OptStr attribute特殊Type,
            float attribute特殊, ListRef<DataAttribute> listAttribute附加)
      : type类型(std::move(type类型)), type种类(std::move(type种类)), isStackable(isStackable),
        amount(amount), name(std::move(name)), level(level), 品阶(品阶), 品质(品质),
        attributeIndex(attributeIndex), attributeBase品阶(attributeBase品阶),
        attributeBase品质(attributeBase品质), attribute(attribute), attackSpeed(attackSpeed),
        attackDistance(attackDistance), attribute特殊Type(std::move(attribute特殊Type)),
        attribute特殊(attribute特殊), listAttribute附加(std::move(listAttribute附加)) {}

  // Any other piece of equipment.
  DataGoods(OptStr type类型, OptStr type种类, bool isStackable, int amount, OptStr name, int level,
            int 品阶, int 品质, int attributeBase品阶, int attributeBase品质, int attributeIndex,
            int attribute, ListRef<DataAttribute> listAttribute附加)
      : type类型(std::move(type类型)), type种类(std::move(type种类)), isStackable(isStackable),
        amount(amount), name(std::move(name)), level(level), 品阶(品阶), 品质(品质),
        attributeIndex(attributeIndex), attributeBase品阶(attributeBase品阶),
        attributeBase品质(attributeBase品质), attribute(attribute),
        listAttribute附加(std::move(listAttribute附加)) {}

  // An active skill.
  DataGoods(OptStr type类型, bool isStackable, int amount, OptStr name, int 触发百分比, int 伤害百分比,
            OptStr 描述)
      : type类型(std::move(type类型)), isStackable(isStackable), amount(amount), name(std::move(name)),
        触发百分比(触发百分比), 伤害百分比(伤害百分比), 描述(std::move(描述)) {}
};

// A general, a legion, a legion template or the combat values of one spawned unit; each role
// uses its own subset of the fields.
struct DataCha {
  OptStr name;
  int level = 0;
  int 体质 = 0;
  int 力量 = 0;
  int 耐力 = 0;
  int 剩余点数 = 0;
  float attackSpeed = 0;     // seconds between attacks; smaller is faster
  float attackDistance = 0;  // arena units
  OptStr type攻击类型;
  ListRef<DataAttribute> listAttribute;
  ListRef<DataGoods> listEquip;
  ListRef<DataGoods> listSkill;
  bool is布阵 = false;
  int x = 0;
  int z = 0;
  bool is军团 = false;
  OptStr name军团;
  int 品阶 = 0;
  int baseHP = 0;
  int baseAT = 0;
  int baseDF = 0;
  int currentHP成长 = 0;
  int currentAT成长 = 0;
  int currentDF成长 = 0;
  bool isChose = false;

  DataCha() = default;

  // A general.
  DataCha(OptStr name, int level, int 体质, int 力量, int 耐力, int 剩余点数, float attackSpeed,
          float attackDistance, OptStr type攻击类型, ListRef<DataAttribute> listAttribute,
          ListRef<DataGoods> listEquip, ListRef<DataGoods> listSkill, bool is布阵, int x, int z,
          bool is军团, OptStr name军团)
      : name(std::move(name)), level(level), 体质(体质), 力量(力量), 耐力(耐力), 剩余点数(剩余点数),
        attackSpeed(attackSpeed), attackDistance(attackDistance), type攻击类型(std::move(type攻击类型)),
        listAttribute(std::move(listAttribute)), listEquip(std::move(listEquip)),
        listSkill(std::move(listSkill)), is布阵(is布阵), x(x), z(z), is军团(is军团),
        name军团(std::move(name军团)) {}

  // A legion.
  DataCha(OptStr name, int level, int 品阶, int baseHP, int baseAT, int baseDF, int currentHP成长,
          int currentAT成长, int currentDF成长, float attackSpeed, float attackDistance,
          ListRef<DataAttribute> listAttribute, ListRef<DataGoods> listEquip, bool isChose)
      : name(std::move(name)), level(level), attackSpeed(attackSpeed), attackDistance(attackDistance),
        listAttribute(std::move(listAttribute)), listEquip(std::move(listEquip)), 品阶(品阶),
        baseHP(baseHP), baseAT(baseAT), baseDF(baseDF), currentHP成长(currentHP成长),
        currentAT成长(currentAT成长), currentDF成长(currentDF成长), isChose(isChose) {}

  // A legion template; its attack speed stays 0.
  DataCha(OptStr name, int baseHP, int baseAT, int baseDF, float attackDistance)
      : name(std::move(name)), attackDistance(attackDistance), baseHP(baseHP), baseAT(baseAT),
        baseDF(baseDF) {}

  // The combat values of a spawned unit: keeps the attribute list itself, not a copy.
  DataCha(float attackSpeed, float attackDistance, ListRef<DataAttribute> listAttribute)
      : attackSpeed(attackSpeed), attackDistance(attackDistance), listAttribute(std::move(listAttribute)) {}
};

struct DataVip {
  int vip = 0;
  int count = 0;
  OptStr type种类;
  bool isAttribute = false;
  bool is已领取 = false;

  DataVip() = default;
  DataVip(int vip, int count, OptStr type种类, bool isAttribute, bool is已领取)
      : vip(vip), count(count), type种类(std::move(type种类)), isAttribute(isAttribute), is已领取(is已领取) {}
};

// One leaderboard row; never saved.
struct Data排行榜 {
  OptStr name;
  int level = 0;
  int moTa层数 = 0;
  int vip = 0;
  bool is有过记录 = false;

  Data排行榜() = default;
  Data排行榜(OptStr name, int level, int moTa层数, int vip, bool is有过记录)
      : name(std::move(name)), level(level), moTa层数(moTa层数), vip(vip), is有过记录(is有过记录) {}
};
