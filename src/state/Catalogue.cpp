/*
 * Copies the content's tables into the data owner and answers look-ups on them. BuildCatalogue
 * appends in a fixed order, because the other functions take positions in those lists as
 * identities. The look-ups either check an index against the list's size or scan for the first
 * match, and give null or an empty name when nothing fits.
 */
#include "state/Catalogue.h"

#include "platform/core/Random.h"
#include "platform/ui/Sprites.h"
#include "state/Content.h"
#include "state/DataManager.h"

namespace {

// One grade's list: the weapons first, then the other kinds, each kind once.
ListRef<DataGoods> GradeList(const Content& content, int grade) {
  // The grade picks the name prefix and also the element of each per-grade array, so the caller
  // must keep it below content.grades.size().
  const std::size_t g = static_cast<std::size_t>(grade);
  const std::string& prefix = content.grades[g].prefix;
  auto list = MakeList<DataGoods>();
  for (const EquipmentKind* k : content.EquipmentInGradeOrder()) {
    // Only weapons carry attack speed, distance and a special; the other kinds use the shorter
    // constructor.
    if (k->weapon())
      list->push_back(std::make_shared<DataGoods>(k->category, k->name, true, 1, prefix + k->name, 1, grade, 0,
                                                  k->gradeBase[g], k->qualityBase[g], k->slot, 0, k->attackSpeed,
                                                  k->attackDistance, k->special, k->specialByGrade[g], nullptr));
    else
      list->push_back(std::make_shared<DataGoods>(k->category, k->name, true, 1, prefix + k->name, 1, grade, 0,
                                                  k->gradeBase[g], k->qualityBase[g], k->slot, 0, nullptr));
  }
  return list;
}

}  // namespace

void BuildCatalogue(DataManager& dm, const Sprites* sprites, const Content& content, bool developer) {
  if (sprites) {
    const auto& goods = sprites->Collection("Goods");
    dm.arraySpriteGoods.insert(dm.arraySpriteGoods.end(), goods.begin(), goods.end());
  }
  dm.listAttributeType.insert(dm.listAttributeType.end(), content.attributeNames.begin(), content.attributeNames.end());
  for (const EquipmentKind& k : content.equipment) dm.listEquipType种类.emplace_back(k.name);
  for (const LegionKind* t : content.RecruitableLegions(developer))
    dm.list军团Data->push_back(std::make_shared<DataCha>(t->name, t->hp, t->attack, t->defence, t->attackDistance));

  // The array order gives a grade its number: D is 0 and S is 4.
  ListRef<DataGoods>* grades[] = {&dm.listEquip_D, &dm.listEquip_C, &dm.listEquip_B, &dm.listEquip_A,
                                  &dm.listEquip_S};
  // Content with fewer than five grades leaves the remaining lists without new entries.
  for (int g = 0; g < 5 && g < static_cast<int>(content.grades.size()); ++g) {
    auto built = GradeList(content, g);
    (*grades[g])->insert((*grades[g])->end(), built->begin(), built->end());
  }
  // All five lists are added even when the content had fewer grades, so position 4 still means S.
  for (auto* list : grades) dm.listEquip_All.push_back(*list);

  for (const SkillKind& k : content.skills)
    dm.listSkill->push_back(std::make_shared<DataGoods>("主动技能", false, 1, k.name, k.chance, k.value, k.description));
}

const std::string& AttributeName(const DataManager& dm, int attributeIndex) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string none;
  if (attributeIndex < 0 || static_cast<std::size_t>(attributeIndex) >= dm.listAttributeType.size()) return none;
  return dm.listAttributeType[static_cast<std::size_t>(attributeIndex)];
}

Ref<DataGoods> CatalogueEquip(const DataManager& dm, int 品阶, const std::string& kind) {
  // The index is tested for being negative before the cast, which would turn -1 into a huge
  // unsigned number.
  if (品阶 < 0 || static_cast<std::size_t>(品阶) >= dm.listEquip_All.size()) return nullptr;
  const auto& grade = dm.listEquip_All[static_cast<std::size_t>(品阶)];
  if (!grade) return nullptr;
  // The scan skips null entries and stops at the first match, so a later entry of the same kind is
  // never returned.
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
  // The drawn index is checked again before use, so a draw outside the list gives null instead of
  // a bad access.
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
  // The returned pointer refers into arraySpriteGoods, so it must not be kept across a change to
  // that list.
  for (const auto& name : dm.arraySpriteGoods)
    if (name == *itemName) return &name;
  return nullptr;
}
