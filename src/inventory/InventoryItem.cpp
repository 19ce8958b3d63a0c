/*
 * Fills one slot's item view from the bag entry at its index. SetData stores the list and the
 * index, and RefreshUI reads the entry anew on each call, so a redraw needs no goods passed in. An
 * empty entry hides the whole view; otherwise each part is set or hidden by what the goods are.
 */
#include "inventory/InventoryItem.h"

#include "inventory/InventoryRules.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Widgets.h"
#include "state/Catalogue.h"
#include "state/Game.h"

namespace {
void Show(Component* c, bool on) {
  if (c && c->node().activeSelf() != on) c->node().SetActive(on);
}
}  // namespace

void InventoryItem::SetData(int tempIndex, ListRef<DataGoods> tempList) {
  index = tempIndex;
  list = std::move(tempList);
  RefreshUI();
}

void InventoryItem::RefreshUI() {
  // A missing list or an index outside it counts as an empty entry.
  const DataGoods* g = list && index >= 0 && index < static_cast<int>(list->size()) ? (*list)[index].get() : nullptr;
  if (!g) {
    if (node().activeSelf()) node().SetActive(false);
    return;
  }
  if (!node().activeSelf()) node().SetActive(true);
  const bool chest = inventory::IsChest(*g);
  if (imageIcon && game::Data()) {
    // Never the picture this slot showed before: unknown goods get a picture of their own.
    const std::string* icon = game::ItemIcon(g->name);
    imageIcon->sprite = icon ? *icon : kUnknownSprite;
    // A chest shows the picture of its grade and kind where there is one.
    if (chest && g->name && g->type种类) {
      const std::string kindPicture = *g->name + *g->type种类;
      // Looked up first, so a missing picture leaves the plain icon: "宝箱2" of kind "戒指" asks for
      // "宝箱2戒指".
      if (auto* sprites = world().Service<Sprites>(); sprites && sprites->Find(kindPicture)) imageIcon->sprite = kindPicture;
    }
  }
  Show(textType, chest);
  if (chest && textType) textType->text = g->type种类.value_or("?");
  Show(textAmount, g->isStackable);
  if (g->isStackable && textAmount) textAmount->text = std::to_string(g->amount);
  const bool graded = !inventory::IsSkill(*g) && !chest;
  Show(imageLevel, graded);
  // GradeIndex holds the grade to 0..4, so a stored 7 reads entry 4.
  if (graded && imageLevel && !game::GradeIcons().empty())
    imageLevel->sprite = game::GradeIcons()[inventory::GradeIndex(g->品阶)];
}

void InventoryItem::Reflect(Fields& f) {
  f("imageIcon", imageIcon)("textType", textType)("textAmount", textAmount)("imageLevel", imageLevel)("index", index);
}
