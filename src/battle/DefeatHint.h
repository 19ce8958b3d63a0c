// After a lost floor: one line on the likeliest way to get stronger, chosen from what the
// player can do right now, most immediate first.
#pragma once

#include <string>

#include "state/Records.h"

struct DefeatFacts {
  const DataPlayer* player = nullptr;
  const List<DataCha>* generals = nullptr;
  const List<DataCha>* legions = nullptr;
  bool chestsWon = false;  // chests won are, or will be, in the bag to open (not waiting for room)
};

inline constexpr const char* kHintPoints = "武将还有未分配的属性点:回主城在「队伍」页加点";
inline constexpr const char* kHintChests = "打开刚获得的宝箱,在「背包」页给武将和军团穿上新装备";
inline constexpr const char* kHintGeneralLevel = "回主城在「队伍」页为武将升级";
inline constexpr const char* kHintLegion = "回主城在「军团」页为军团升级或进阶";
inline constexpr const char* kHintLowerFloors = "先挑战较低的楼层,积累经验与银两,提升队伍等级";

std::string DefeatHint(const DefeatFacts& facts);
