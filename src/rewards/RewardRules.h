// The rules of the rewarded-video day: which day the network says it is, and whether the
// stored count belongs to another day.
#pragma once

#include <optional>
#include <string>

#include "platform/services/NetDate.h"
#include "state/Records.h"

inline constexpr int kReward限制 = 20;  // paid videos per day
inline constexpr int kRewardGem = 50;   // gems per paid video

// "次数:3/20"
std::string RewardCountText(int count, int limit);

// The network day: the two-digit day of month that the "day" preference keeps, and the whole
// date ("2026-12-24") that decides whether a new day has begun.
struct NetDay {
  std::string dd;
  std::string date;
};
// The local day of an HTTP "Date" header value; nothing when it is not a date.
std::optional<NetDay> NetDayOf(const std::string& httpDate);

// Whether the stored count belongs to another day than today. The whole stored date decides;
// a store written before the date was kept has only the day of month, which then decides.
bool IsNewDay(const std::optional<std::string>& storedDay, const std::optional<std::string>& storedDate,
              const NetDay& today);

// How a VIP row stands for the player: its level not reached yet, reached and waiting to be
// claimed, or claimed (a claimed row stays claimed whatever the level).
enum class VipRowState { 未达到, 可领取, 已领取 };
VipRowState VipRowStateOf(int rowIndex, const DataVip& row, const DataPlayer& player);
