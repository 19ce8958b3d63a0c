// Recruitment: who can be recruited, what it costs, and the record a recruit starts with.
//
// Prices depend on whether the free recruit of the candidate's kind has been used; the
// caller reads that from the preference store and passes it in.
#pragma once

#include <string>
#include <vector>

#include "state/Records.h"

// What the information panel shows for a general. Every general has the same growth,
// speeds and role; only the special attribute differs.
struct GeneralCandidate {
  std::string name;
  std::string 特殊成长;
};

// What the information panel shows for a legion. The figures equal the legion template at
// the same position; the move speed is shown only.
struct LegionCandidate {
  std::string name;
  int hp成长 = 0;
  int at成长 = 0;
  int df成长 = 0;
  int attackSpeed = 0;
  int attackDistance = 0;
  int moveSpeed = 0;
  std::string 定位;
};

// The general buttons, in button order.
const std::vector<GeneralCandidate>& RecruitGenerals();
// The legion buttons, in the order of the legion templates: a button's position selects its
// template.
const std::vector<LegionCandidate>& RecruitLegions();
// The figures every general shows.
inline constexpr int kGeneralHp成长 = 100;
inline constexpr int kGeneralAt成长 = 20;
inline constexpr int kGeneralDf成长 = 10;
inline constexpr int kGeneralAttackSpeed = 1;
inline constexpr int kGeneralAttackDistance = 2;
inline constexpr int kGeneralMoveSpeed = 4;
inline constexpr const char* kGeneral定位 = "武将";

// The preference keys that mark the free recruit of each kind as used.
inline constexpr const char* kFirstGeneralKey = "首次招募武将";
inline constexpr const char* kFirstLegionKey = "首次招募军团";

// The premium legions are never free.
bool IsPremiumLegion(const std::string& name);

struct RecruitPrice {
  int money = 0;
  int gem = 0;
  // The silver figure shown: 0 for a free recruit, otherwise a fixed figure in units of
  // ten thousand (50 or 30), not the price divided down.
  int shownMoney = 0;
  bool shownIn万 = false;
};

RecruitPrice GeneralPrice(bool freeRecruitUsed);
RecruitPrice LegionPrice(const std::string& name, bool freeRecruitUsed);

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
