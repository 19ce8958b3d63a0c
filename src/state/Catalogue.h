// The fixed game content as the data owner holds it (attribute names, equipment kinds, the
// legion templates, the equipment of the five grades, the active skills) and the look-ups
// the rules make on it, all built from the content file (state/Content.h).
//
// The tables live in the data owner and are indexed by position all over the game, so their
// order is part of the game: attribute index = position in listAttributeType, grade = position
// in listEquip_All, recruitment button = position in list军团Data.
#pragma once

#include <string>

#include "state/Records.h"

class Content;
class DataManager;
class Sprites;

// Appends every catalogue table to dm, in the order icon set, attribute names, equipment
// kinds, legion templates, grade lists D to S, listEquip_All, skills; the legion templates
// and the skills are the content's, in its order (the developer legions only when
// `developer` is set: they come last, so a template's position stays its button's). The icon set is the "Goods" collection of
// sprites (none without sprites). DataManager::InitDataNoSave calls it once; a second call
// would append everything again.
void BuildCatalogue(DataManager& dm, const Sprites* sprites, const Content& content, bool developer = false);

// The attribute's display name ("生命" for 0); "" outside 0..8.
const std::string& AttributeName(const DataManager& dm, int attributeIndex);

// The catalogue entry of a grade (0 D .. 4 S) and kind ("剑", "腰带", ...): the first entry of
// that grade's list whose kind matches. Null for an unknown grade or kind. The entry itself
// must not be handed out: items are fresh copies of it.
Ref<DataGoods> CatalogueEquip(const DataManager& dm, int 品阶, const std::string& kind);

// A uniform index into listEquipType种类 (0 to 12), drawn from the engine's random source.
int RandomEquipKindIndex(const DataManager& dm);

// A uniform pick from listSkill, drawn from the engine's random source; null if it is empty.
// Skill objects are handed out as they are, never copied.
Ref<DataGoods> RandomSkill(const DataManager& dm);

// The first skill of listSkill with this name; null if none.
Ref<DataGoods> SkillByName(const DataManager& dm, const std::string& name);

// The legion template behind recruitment button index; null outside the table.
Ref<DataCha> LegionTemplate(const DataManager& dm, int index);

// The item icon's sprite name: the first name of the icon set equal to the item's name,
// or null when there is none (the caller then shows kUnknownGoodsSprite).
const std::string* GoodsIcon(const DataManager& dm, const OptStr& itemName);
// The picture of goods the catalogue has none for (a damaged or foreign record).
inline constexpr const char* kUnknownGoodsSprite = "未知物品";
