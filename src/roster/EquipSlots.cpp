/*
 * Draws one equipment slot from the item in it, switching between the empty label and the icon,
 * and tolerates a missing button, child or item at each step.
 */
#include "roster/EquipSlots.h"

#include "platform/core/Node.h"
#include "state/Catalogue.h"
#include "state/Game.h"

void ShowSlot(Button* slot, const DataGoods* item) {
  if (!slot) return;
  Node& n = slot->node();
  Node* text = n.Find("Text");
  Node* icon = n.Find("Icon");
  const bool worn = item != nullptr;
  // SetActive is called only on a real change, so redrawing an unchanged slot does not toggle its
  // nodes.
  if (text && text->activeSelf() == worn) text->SetActive(!worn);
  if (icon && icon->activeSelf() != worn) icon->SetActive(worn);
  if (!item || !icon || !game::Data()) return;
  if (auto* img = icon->Get<Image>()) {
    // Never the picture this slot showed before: unknown goods get a picture of their own.
    const std::string* picture = game::ItemIcon(item->name);
    img->sprite = picture ? *picture : kUnknownGoodsSprite;
  }
  const auto& grades = game::GradeIcons();
  Node* grade = icon->Find("Grade");
  if (!grade) return;
  // A grade outside the icon list hides the mark, which also keeps the index below in range.
  const bool graded = item->type类型 != "主动技能" && item->品阶 >= 0 && item->品阶 < static_cast<int>(grades.size());
  if (grade->activeSelf() != graded) grade->SetActive(graded);
  if (auto* img = grade->Get<Image>(); img && graded) img->sprite = grades[item->品阶];
}

const DataGoods* ItemAt(const ListRef<DataGoods>& list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
  return (*list)[index].get();
}
