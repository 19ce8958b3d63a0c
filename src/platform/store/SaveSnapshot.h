// One save as the game hands it out (to the cloud copy, to a backup file): the six lists'
// texts and the preferences kept with them, with the save's number, date and team level.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/PrefValue.h"

struct SaveSnapshot {
  std::int64_t version = 0;  // the game's count of its saves; 0: none counted
  std::string date;          // "YYYY-MM-DD HH:MM:SS", local time; "" when unknown
  int teamLevel = 1;
  std::vector<std::pair<std::string, std::string>> lists;  // key and text, in save order
  PrefMap prefs;
};

// "YYYY-MM-DD HH:MM:SS" in local time: what a player reads as the time of a save.
inline std::string LocalTimeText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}
