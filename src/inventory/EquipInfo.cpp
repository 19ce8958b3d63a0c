/*
 * Fills the equipment card from the record at an index of a shared list. SetData stores that
 * position first, because UpdateAttribute and Refresh附加属性 look the item up again through it.
 * Showing the card also writes to the item: its main value is recomputed and stored before being
 * displayed.
 */
#include "inventory/EquipInfo.h"

#include "inventory/InventoryRules.h"
#include "inventory/WorkshopRules.h"
#include "platform/ui/Layout.h"
#include "roster/AttributeRules.h"
#include "state/Catalogue.h"
#include "state/Game.h"

namespace {

// Grades past the last picture use the last one. The static empty string gives the returned
// reference something lasting to point to when there are no pictures.
const std::string& LevelSprite(int value) {
  static const std::string none;
  const auto& pictures = game::GradeIcons();
  if (pictures.empty()) return none;
  return pictures[std::min<std::size_t>(inventory::GradeIndex(value), pictures.size() - 1)];
}

void SetSprite(Image* image, const std::string& sprite) {
  if (image) image->sprite = sprite;
}

}  // namespace

void EquipInfo::SetData(int tempIndex, ListRef<DataGoods> tempList) {
  index = tempIndex;
  list = std::move(tempList);
  UpdateAttribute();
  const DataGoods* g = game::ItemAt(list, index);
  // With no item at that position the card keeps its earlier contents.
  if (!g) return;
  ui::SetText(textName, g->name.value_or(""));
  ui::SetText(textLevel, std::to_string(g->level));
  SetSprite(image品阶, LevelSprite(g->品阶));
  SetSprite(image品质, LevelSprite(g->品质));
  ui::SetText(textAttributeType, game::AttributeName(g->attributeIndex) + ":");
  const bool weapon = inventory::IsWeapon(*g);
  if (weapon) {
    ui::SetText(text攻击速度, ShortFloat(g->attackSpeed));
    ui::SetText(text攻击距离, ShortFloat(g->attackDistance));
    ui::SetText(text特殊, g->attribute特殊Type.value_or("") + " +" + ShortFloat(g->attribute特殊));
  }
  Refresh附加属性();
  // Switches the parent of each text, so anything else under that parent disappears with it for
  // items that aren't weapons.
  for (Text* t : {text攻击速度, text攻击距离, text特殊})
    if (t && t->node().parent()) ui::SetActive(t->node().parent(), weapon);
}

void EquipInfo::UpdateAttribute() {
  DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  g->attribute = inventory::ItemAttribute(*g);
  ui::SetText(textAttribute, std::to_string(g->attribute));
}

// Walks the rows, not the attributes: rows without an attribute are hidden, and attributes beyond
// the last row aren't shown. A missing item hides every row.
void EquipInfo::Refresh附加属性() {
  const DataGoods* g = game::ItemAt(list, index);
  for (std::size_t i = 0; i < listGo附加.size(); ++i) {
    Node* row = listGo附加[i];
    if (!row) continue;
    const DataAttribute* a = g && g->listAttribute附加 && i < g->listAttribute附加->size()
                                 ? (*g->listAttribute附加)[i].get()
                                 : nullptr;
    ui::SetActive(row, a != nullptr);
    if (!a) continue;
    // The bonus scales with item level: a stored 50 at level 3 shows as +150. Widening before the
    // multiplication keeps a large product from overflowing int.
    const long long shown = static_cast<long long>(a->attribute) * g->level;
    if (Node* t = row->Find("Text"))
      if (auto* text = t->Get<Text>())
        text->text = game::AttributeName(a->attributeIndex) + ": +" + std::to_string(shown);
    if (Node* icon = row->Find("Icon"))
      if (auto* image = icon->Get<Image>()) image->sprite = LevelSprite(a->attributeLevel);
  }
}

void EquipInfo::Reflect(Fields& f) {
  f("textName", textName)("textLevel", textLevel)("textAttributeType", textAttributeType)("textAttribute",
                                                                                         textAttribute)(
      "text攻击速度", text攻击速度)("text攻击距离", text攻击距离)("text特殊", text特殊)("image品阶", image品阶)(
      "image品质", image品质)("listGo附加", listGo附加)("index", index);
}
