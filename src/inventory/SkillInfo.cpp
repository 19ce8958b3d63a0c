#include "inventory/SkillInfo.h"

#include "inventory/ItemContext.h"

void SkillInfo::RefreshUI() {
  const DataGoods* g = inventory::ItemAt(list, index);
  if (!g) return;
  roster::SetText(textName, g->name.value_or(""));
  roster::SetText(text描述, g->描述.value_or(""));
}

void SkillInfo::Reflect(Fields& f) { f("textName", textName)("text描述", text描述)("index", index); }
