/*
 * Runs ordered checks over the player's generals, chests and legions and returns the first hint
 * that applies, so an earlier check hides later ones.
 */
#include "battle/DefeatHint.h"

#include "roster/UpgradeRules.h"

namespace {

template <typename Offer>
bool AnyUnit(const List<DataCha>* roster, Offer offers) {
  // A missing roster counts as nobody qualifying, which lets the next check decide.
  if (!roster) return false;
  for (const auto& unit : *roster)
    if (unit && offers(*unit)) return true;
  return false;
}

}  // namespace

std::string DefeatHint(const DefeatFacts& f) {
  if (!f.player) return kHintLowerFloors;
  const DataPlayer& p = *f.player;
  if (AnyUnit(f.generals, [&](const DataCha& g) { return GeneralDots(g, p).points; })) return kHintPoints;
  if (f.chestsWon) return kHintChests;
  if (AnyUnit(f.generals, [&](const DataCha& g) { return GeneralDots(g, p).levelUp; })) return kHintGeneralLevel;
  if (AnyUnit(f.legions, [&](const DataCha& l) { return LegionDots(l, p).Any(); })) return kHintLegion;
  return kHintLowerFloors;
}
