/*
 * Answers questions about days, counts and VIP rows from the arguments alone, leaving stored state
 * to the callers.
 */
#include "rewards/RewardRules.h"

#include <cstdio>

std::string RewardCountText(int count, int limit) {
  return "次数:" + std::to_string(count) + "/" + std::to_string(limit);
}

std::optional<NetDay> NetDayOf(const std::string& httpDate) {
  const std::optional<std::time_t> t = ParseHttpDate(httpDate);
  if (!t) return std::nullopt;
  const CivilDate d = LocalDate(*t);
  char dd[8], date[16];
  // Zero padding gives day 5 as "05", so days can be compared as text.
  std::snprintf(dd, sizeof dd, "%02d", d.day);
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
  return NetDay{dd, date};
}

bool IsNewDay(const std::optional<std::string>& storedDay, const std::optional<std::string>& storedDate,
              const NetDay& today) {
  if (storedDate) return *storedDate != today.date;
  if (!storedDay) return true;
  return *storedDay != today.dd;
}

VipRowState VipRowStateOf(int rowIndex, const DataVip& row, const DataPlayer& player) {
  if (row.is已领取) return VipRowState::已领取;
  // Rows count from 0: at level 3, rows 0 to 2 can be claimed and row 3 is not reached.
  return rowIndex < player.vip ? VipRowState::可领取 : VipRowState::未达到;
}
