// Recruitment: what a recruit costs and the record it starts with. Who can be recruited
// and what the panel shows of them is the content's (state/Content.h).
//
// Prices depend on whether the free recruit of the candidate's kind has been used; the
// caller reads that from the preference store and passes it in.
#pragma once

#include <string>
#include <vector>

#include "state/Content.h"
#include "state/Records.h"

// The preference keys that mark the free recruit of each kind as used.
inline constexpr const char* kFirstGeneralKey = "首次招募武将";
inline constexpr const char* kFirstLegionKey = "首次招募军团";

struct RecruitPrice {
  int money = 0;
  int gem = 0;
  // The silver figure shown: 0 for a free recruit, otherwise the content's figure in units
  // of ten thousand (50 or 30), not the price divided down.
  int shownMoney = 0;
  bool shownIn万 = false;
};

// The costs are the content's [recruit] figures.
RecruitPrice GeneralPrice(const Content& content, bool freeRecruitUsed);
// A premium legion is never free: it costs what a general costs.
RecruitPrice LegionPrice(const Content& content, const LegionKind& kind, bool freeRecruitUsed);

// "需银两: 50万" / "需银两: 0" and "需宝石: 500".
std::string RecruitMoneyText(const RecruitPrice& p);
std::string RecruitGemText(const RecruitPrice& p);

// A freshly recruited general: level 1, five unspent points, unarmed, nine zero totals,
// nine empty equipment slots and one empty skill slot.
Ref<DataCha> NewGeneral(const std::string& name);
// A freshly recruited legion built from a template: level 1, grade 0, current growth equal
// to the template's, nine zero totals and nine empty slots.
Ref<DataCha> NewLegion(const DataCha& legionTemplate);

// Whether a roster already holds a record of this name (each can be recruited once).
bool RosterHas(const List<DataCha>& roster, const std::string& name);
