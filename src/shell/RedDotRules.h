// The red dots: where something can be done right now. Each rule is a function of the state
// only, so the tab bar and the pages merely show what these say, and a dot goes away the
// moment the state no longer calls for it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "roster/UpgradeRules.h"
#include "state/Content.h"
#include "state/Records.h"


// What the rules read, gathered by the caller so that the rules stay free of any store.
struct DotState {
  const DataPlayer* player = nullptr;
  const List<DataCha>* generals = nullptr;
  const List<DataCha>* legions = nullptr;
  const List<DataVip>* vipRows = nullptr;
  const Content* content = nullptr;  // who can be recruited
  bool developer = false;            // developer keys on: the developers' legions too
  bool freeGeneralUsed = false;  // the first-recruit preference keys
  bool freeLegionUsed = false;
  bool bagHasNew = false;  // from HasNewGoods
};

struct RedDots {
  std::vector<UnitDots> generals;  // by roster position
  std::vector<UnitDots> legions;
  std::vector<bool> vipRows;         // claimable, by row position
  std::vector<bool> recruitGenerals;  // by candidate, in the content's order
  std::vector<bool> recruitLegions;   // by candidate, in Content::RecruitableLegions order
  bool bag = false;

  bool AnyGeneral() const;
  bool AnyLegion() const;
  bool AnyVip() const;
  bool AnyRecruit() const;
  // Whether a unit other than the one at `shown` offers anything (the paging arrows' dot).
  static bool AnyOther(const std::vector<UnitDots>& units, int shown);
};

// Not recruited yet, and either price can be paid.
bool RecruitAffordable(const std::string& name, const List<DataCha>& roster, int priceMoney, int priceGem,
                       const DataPlayer& player);

RedDots ComputeRedDots(const DotState& state);

// --- "new in the bag since it was last opened" ------------------------------------------------
// What the player owns, counted by name: the bag's entries (a stack counts its amount) and
// everything worn by generals and legions, so that taking a piece off or putting it on never
// reads as new.
using GoodsCount = std::map<std::string, int>;
GoodsCount OwnedGoods(const List<DataGoods>& bag, const List<DataCha>& generals, const List<DataCha>& legions);
// True when some name is owned more often than when the bag was last seen.
bool HasNewGoods(const GoodsCount& now, const GoodsCount& seen);
// The seen counts as a preference text ("name\tcount" lines) and back; unreadable lines are
// skipped, so a damaged value only shows a dot too many.
std::string GoodsCountText(const GoodsCount& counts);
GoodsCount ParseGoodsCount(const std::string& text);
