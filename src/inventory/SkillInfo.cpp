/*
 * Fills the skill card's name and description from the bound record, leaving the old text when
 * there is none.
 */
#include "inventory/SkillInfo.h"

#include "platform/ui/Layout.h"
#include "state/Game.h"

void SkillInfo::RefreshUI() {
  const DataGoods* g = game::ItemAt(list, index);
  if (!g) return;
  ui::SetText(textName, g->name.value_or(""));
  ui::SetText(text描述, g->描述.value_or(""));
}

void SkillInfo::Reflect(Fields& f) { f("textName", textName)("text描述", text描述)("index", index); }
