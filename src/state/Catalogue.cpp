#include "state/Catalogue.h"

#include <array>

#include "platform/core/Random.h"
#include "platform/ui/Sprites.h"
#include "state/Content.h"
#include "state/DataManager.h"

namespace {

constexpr std::array<const char*, 9> kAttributeNames = {"生命", "攻击", "防御", "暴击", "抗暴",
                                                        "命中", "闪避", "破击", "格挡"};

// The kind table: position = kind index; each kind's equipment slot is its attribute index.
struct Kind {
  const char* name;
  const char* category;
  int slot;
};
constexpr std::array<Kind, 13> kKinds = {{
    {"腰带", "腰带", 0},
    {"剑", "武器", 1},
    {"刀", "武器", 1},
    {"斧", "武器", 1},
    {"枪", "武器", 1},
    {"弓", "武器", 1},
    {"盔甲", "盔甲", 2},
    {"护手", "护手", 3},
    {"头盔", "头盔", 4},
    {"戒指", "戒指", 5},
    {"靴子", "靴子", 6},
    {"项链", "项链", 7},
    {"盾牌", "盾牌", 8},
}};

// Per grade: name prefix and the main value per enhancement level from grade / from quality.
struct Grade {
  const char* prefix;
  int weaponBase, weaponQuality;
  int beltBase, beltQuality;
  int otherBase, otherQuality;
};
constexpr std::array<Grade, 5> kGrades = {{
    {"黑铁", 10, 2, 50, 10, 5, 1},
    {"青铜", 12, 4, 60, 12, 6, 2},
    {"白银", 14, 6, 70, 14, 7, 3},
    {"铂金", 16, 8, 80, 16, 8, 4},
    {"黄金", 20, 10, 100, 20, 10, 5},
}};

struct Weapon {
  const char* kind;
  float attackSpeed, attackDistance;
  const char* specialType;
  std::array<float, 5> specialByGrade;
};
constexpr std::array<Weapon, 5> kWeapons = {{
    {"剑", 1.0f, 2.0f, "攻速", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}},
    {"刀", 1.0f, 2.0f, "暴击", {5, 10, 15, 20, 30}},
    {"斧", 1.0f, 2.0f, "破击", {5, 10, 15, 20, 30}},
    {"枪", 1.0f, 3.0f, "命中", {5, 10, 15, 20, 30}},
    {"弓", 1.0f, 10.0f, "攻击距离", {10, 10, 10, 10, 10}},
}};

// Within a grade list: the weapons first, then the other kinds in slot order.
constexpr std::array<const char*, 8> kArmourKinds = {"腰带", "盔甲", "护手", "头盔", "戒指", "靴子", "项链", "盾牌"};

const Kind& KindNamed(const char* name) {
  for (const Kind& k : kKinds)
    if (std::string_view(k.name) == name) return k;
  return kKinds[0];  // unreachable: every table above names kinds of kKinds
}

ListRef<DataGoods> GradeList(int grade) {
  const Grade& g = kGrades[static_cast<std::size_t>(grade)];
  auto list = MakeList<DataGoods>();
  for (const Weapon& w : kWeapons) {
    list->push_back(std::make_shared<DataGoods>(
        "武器", w.kind, true, 1, std::string(g.prefix) + w.kind, 1, grade, 0, g.weaponBase, g.weaponQuality,
        KindNamed(w.kind).slot, 0, w.attackSpeed, w.attackDistance, w.specialType,
        w.specialByGrade[static_cast<std::size_t>(grade)], nullptr));
  }
  for (const char* kind : kArmourKinds) {
    const Kind& k = KindNamed(kind);
    bool belt = k.slot == 0;
    list->push_back(std::make_shared<DataGoods>(k.category, k.name, true, 1, std::string(g.prefix) + k.name, 1, grade,
                                                0, belt ? g.beltBase : g.otherBase,
                                                belt ? g.beltQuality : g.otherQuality, k.slot, 0, nullptr));
  }
  return list;
}

}  // namespace

void BuildCatalogue(DataManager& dm, const Sprites* sprites, const Content& content, bool developer) {
  if (sprites) {
    const auto& goods = sprites->Collection("Goods");
    dm.arraySpriteGoods.insert(dm.arraySpriteGoods.end(), goods.begin(), goods.end());
  }
  for (const char* name : kAttributeNames) dm.listAttributeType.emplace_back(name);
  for (const Kind& k : kKinds) dm.listEquipType种类.emplace_back(k.name);
  for (const LegionKind* t : content.RecruitableLegions(developer))
    dm.list军团Data->push_back(std::make_shared<DataCha>(t->name, t->hp, t->attack, t->defence, t->attackDistance));

  ListRef<DataGoods>* grades[] = {&dm.listEquip_D, &dm.listEquip_C, &dm.listEquip_B, &dm.listEquip_A,
                                  &dm.listEquip_S};
  for (int g = 0; g < 5; ++g) {
    auto built = GradeList(g);
    (*grades[g])->insert((*grades[g])->end(), built->begin(), built->end());
  }
  for (auto* list : grades) dm.listEquip_All.push_back(*list);

  for (const SkillKind& k : content.skills)
    dm.listSkill->push_back(std::make_shared<DataGoods>("主动技能", false, 1, k.name, k.chance, k.value, k.description));
}

const std::string& AttributeName(const DataManager& dm, int attributeIndex) {
  static const std::string none;
  if (attributeIndex < 0 || static_cast<std::size_t>(attributeIndex) >= dm.listAttributeType.size()) return none;
  return dm.listAttributeType[static_cast<std::size_t>(attributeIndex)];
}

Ref<DataGoods> CatalogueEquip(const DataManager& dm, int 品阶, const std::string& kind) {
  if (品阶 < 0 || static_cast<std::size_t>(品阶) >= dm.listEquip_All.size()) return nullptr;
  const auto& grade = dm.listEquip_All[static_cast<std::size_t>(品阶)];
  if (!grade) return nullptr;
  for (const auto& e : *grade)
    if (e && e->type种类 == kind) return e;
  return nullptr;
}

int RandomEquipKindIndex(const DataManager& dm) {
  return Random::Range(0, static_cast<int>(dm.listEquipType种类.size()));
}

Ref<DataGoods> RandomSkill(const DataManager& dm) {
  if (!dm.listSkill || dm.listSkill->empty()) return nullptr;
  int i = Random::Range(0, static_cast<int>(dm.listSkill->size()));
  if (i < 0 || static_cast<std::size_t>(i) >= dm.listSkill->size()) return nullptr;
  return (*dm.listSkill)[static_cast<std::size_t>(i)];
}

Ref<DataGoods> SkillByName(const DataManager& dm, const std::string& name) {
  if (!dm.listSkill) return nullptr;
  for (const auto& s : *dm.listSkill)
    if (s && s->name == name) return s;
  return nullptr;
}

Ref<DataCha> LegionTemplate(const DataManager& dm, int index) {
  if (!dm.list军团Data || index < 0 || static_cast<std::size_t>(index) >= dm.list军团Data->size()) return nullptr;
  return (*dm.list军团Data)[static_cast<std::size_t>(index)];
}

const std::string* GoodsIcon(const DataManager& dm, const OptStr& itemName) {
  if (!itemName) return nullptr;
  for (const auto& name : dm.arraySpriteGoods)
    if (name == *itemName) return &name;
  return nullptr;
}
