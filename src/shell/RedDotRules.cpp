/*
 * Turns a DotState snapshot into the flags behind the red dots, and does the counting behind the
 * dot for new goods. ComputeRedDots leaves one entry per unit, VIP row or candidate, so a position
 * in a result is the position in its source. The bag flag is only passed through: it rests on
 * OwnedGoods and HasNewGoods, with the seen counts carried as text by GoodsCountText and
 * ParseGoodsCount. Nothing is kept between calls.
 */
#include "shell/RedDotRules.h"

#include <algorithm>
#include <sstream>

#include "roster/RecruitRules.h"
#include "rewards/RewardRules.h"
#include "roster/UpgradeRules.h"

namespace {

bool Any(const std::vector<UnitDots>& units) {
  return std::any_of(units.begin(), units.end(), [](const UnitDots& u) { return u.Any(); });
}

bool Any(const std::vector<bool>& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); }

template <typename Rule>
std::vector<UnitDots> PerUnit(const List<DataCha>* roster, const DataPlayer& player, Rule rule) {
  std::vector<UnitDots> out;
  if (!roster) return out;
  out.reserve(roster->size());
  // An empty slot still gets a blank entry; skipping it would shift every later unit's dots by one
  // position.
  for (const auto& unit : *roster) out.push_back(unit ? rule(*unit, player) : UnitDots{});
  return out;
}

// A stack of 5 adds 5 and a stack with amount 0 still adds 1; two unstackable entries of one name
// add 2.
void Count(GoodsCount& counts, const List<DataGoods>* slots) {
  if (!slots) return;
  for (const auto& g : *slots)
    if (g && g->name) counts[*g->name] += g->isStackable ? std::max(g->amount, 1) : 1;
}

}  // namespace

bool RedDots::AnyGeneral() const { return Any(generals); }
bool RedDots::AnyLegion() const { return Any(legions); }
bool RedDots::AnyVip() const { return Any(vipRows); }
bool RedDots::AnyRecruit() const { return Any(recruitGenerals) || Any(recruitLegions); }

// A `shown` outside the list, such as -1, leaves no unit out.
bool RedDots::AnyOther(const std::vector<UnitDots>& units, int shown) {
  for (std::size_t i = 0; i < units.size(); ++i)
    if (static_cast<int>(i) != shown && units[i].Any()) return true;
  return false;
}

bool RecruitAffordable(const std::string& name, const List<DataCha>& roster, int priceMoney, int priceGem,
                       const DataPlayer& player) {
  if (RosterHas(roster, name)) return false;
  return player.money >= priceMoney || player.gem >= priceGem;
}

RedDots ComputeRedDots(const DotState& s) {
  RedDots dots;
  if (!s.player) return dots;
  const DataPlayer& p = *s.player;
  dots.generals = PerUnit(s.generals, p, GeneralDots);
  dots.legions = PerUnit(s.legions, p, LegionDots);
  if (s.vipRows)
    for (std::size_t i = 0; i < s.vipRows->size(); ++i) {
      const auto& row = (*s.vipRows)[i];
      dots.vipRows.push_back(row && VipRowStateOf(static_cast<int>(i), *row, p) == VipRowState::可领取);
    }
  // Stands in for a null roster, so that RosterHas has a list to search. It must outlive the two
  // references below, which may be bound to it.
  const List<DataCha> none;
  const List<DataCha>& generals = s.generals ? *s.generals : none;
  const List<DataCha>& legions = s.legions ? *s.legions : none;
  if (s.content) {
    // One price serves all generals, while a legion's price is worked out per legion in the loop
    // below.
    const RecruitPrice general = GeneralPrice(*s.content, s.freeGeneralUsed);
    for (const GeneralKind& c : s.content->generals)
      dots.recruitGenerals.push_back(RecruitAffordable(c.name, generals, general.money, general.gem, p));
    for (const LegionKind* c : s.content->RecruitableLegions(s.developer)) {
      const RecruitPrice price = LegionPrice(*s.content, *c, s.freeLegionUsed);
      dots.recruitLegions.push_back(RecruitAffordable(c->name, legions, price.money, price.gem, p));
    }
  }
  dots.bag = s.bagHasNew;
  return dots;
}

GoodsCount OwnedGoods(const List<DataGoods>& bag, const List<DataCha>& generals, const List<DataCha>& legions) {
  GoodsCount counts;
  Count(counts, &bag);
  for (const List<DataCha>* roster : {&generals, &legions})
    for (const auto& unit : *roster)
      if (unit) {
        Count(counts, unit->listEquip.get());
        Count(counts, unit->listSkill.get());
      }
  return counts;
}

// A name absent from `seen` counts as 0, and names only in `seen` are not looked at. Seen 2 and
// now 3 is new; seen 2 and now 1 is not.
bool HasNewGoods(const GoodsCount& now, const GoodsCount& seen) {
  for (const auto& [name, n] : now) {
    auto it = seen.find(name);
    if (n > (it == seen.end() ? 0 : it->second)) return true;
  }
  return false;
}

std::string GoodsCountText(const GoodsCount& counts) {
  std::string out;
  for (const auto& [name, n] : counts) out += name + "\t" + std::to_string(n) + "\n";
  return out;
}

GoodsCount ParseGoodsCount(const std::string& text) {
  GoodsCount counts;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Splitting at the last tab keeps a name that itself holds a tab.
    const auto tab = line.rfind('\t');
    if (tab == std::string::npos || tab == 0) continue;
    try {
      std::size_t used = 0;
      const int n = std::stoi(line.substr(tab + 1), &used);
      // The number must fill the rest of the line, so "3x" is dropped; text that is no number, or
      // too large for an int, throws and is dropped below.
      if (used != line.size() - tab - 1 || n < 0) continue;
      counts[line.substr(0, tab)] = n;
    } catch (const std::exception&) {
    }
  }
  return counts;
}
