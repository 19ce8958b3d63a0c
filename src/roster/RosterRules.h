// Paging through a roster, handing a legion to a general and placing a general in the
// formation: the rules behind the page buttons, free of any widget.
#pragma once

#include <string>
#include <vector>

#include "state/Records.h"

// The next index when paging: "left" goes one back, anything else one on; both wrap around.
// Returns 0 for an empty roster.
int PageIndex(int current, int count, const std::string& direction);

// The record at index, or nullptr when the index lies outside the roster or its entry is
// empty; every page handler starts from this.
DataCha* RosterAt(const ListRef<DataCha>& roster, int index);

// The general now leads the legion: the legion it led before (the first of that name) is
// freed, so that a legion is led by at most one general.
void HandLegionTo(DataCha& general, DataCha& legion, List<DataCha>& legions);

// How many soldiers a general's legion brings: level / 10 + 10.
int LegionSize(int level);
std::string CurrentLegionText(const DataCha& general);  // 当前军团:尖刺龟 / 当前军团:暂无
std::string LegionSizeText(const DataCha& general);     // 军团数量:12 / 军团数量: 0

inline constexpr int kFormationSlots = 15;
// Arena position of formation slot s: columns 11 apart from -22, rows at 0, -3 and -6.
int FormationX(int slot);
int FormationZ(int slot);
// Puts the general into slot s of the formation list and gives it the slot's position.
// A slot outside the list changes nothing and returns false.
bool PlaceInFormation(DataCha& general, std::vector<OptStr>& formation, int slot);
