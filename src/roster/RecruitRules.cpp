/*
 * Prices a recruit from its kind and the free-recruit flag, words that price for the panel, and
 * builds a recruit's first record. Nothing here charges the price, sets the flag or adds the
 * record to a roster; those steps are left to the caller.
 */
#include "roster/RecruitRules.h"

namespace {

constexpr RecruitPrice kFree{0, 0, 0, false};

RecruitPrice Paid(const RecruitCost& c) { return {c.money, c.gem, c.shown, true}; }

// Makes nine new entries on each call, indexed 0 to 8, so two recruits never share totals.
ListRef<DataAttribute> ZeroTotals() {
  auto list = MakeList<DataAttribute>();
  for (int i = 0; i < 9; ++i) list->push_back(std::make_shared<DataAttribute>(i, 0));
  return list;
}

}  // namespace

RecruitPrice GeneralPrice(const Content& content, bool freeRecruitUsed) {
  return freeRecruitUsed ? Paid(content.generalCost) : kFree;
}

RecruitPrice LegionPrice(const Content& content, const LegionKind& kind, bool freeRecruitUsed) {
  // Tested before the flag, so an unused free recruit does not make a premium legion free.
  if (kind.premium) return Paid(content.generalCost);
  return freeRecruitUsed ? Paid(content.legionCost) : kFree;
}

std::string RecruitMoneyText(const RecruitPrice& p) {
  return "需银两: " + std::to_string(p.shownMoney) + (p.shownIn万 ? "万" : "");
}

std::string RecruitGemText(const RecruitPrice& p) { return "需宝石: " + std::to_string(p.gem); }

Ref<DataCha> NewGeneral(const std::string& name) {
  return std::make_shared<DataCha>(name, 1, 0, 0, 0, 5, 1.0f, 2.0f, "近战", ZeroTotals(), MakeList<DataGoods>(kEquipSlots),
                                   MakeList<DataGoods>(kSkillSlots), false, 0, 0, false, std::nullopt);
}

Ref<DataCha> NewLegion(const DataCha& t) {
  return std::make_shared<DataCha>(t.name, 1, 0, t.baseHP, t.baseAT, t.baseDF, t.baseHP, t.baseAT, t.baseDF, 1.0f,
                                   t.attackDistance, ZeroTotals(), MakeList<DataGoods>(kEquipSlots), false);
}

bool RosterHas(const List<DataCha>& roster, const std::string& name) {
  for (const auto& c : roster)
    if (c && c->name == name) return true;
  return false;
}
