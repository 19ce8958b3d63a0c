// The leaderboard's rules over plain records: what an upload says, how a server answer
// becomes rows, and how rows are ranked. No widgets and no sockets here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/Records.h"

// The upload text: name, team level, highest floor and VIP level, separated by "|", the
// numbers in plain decimal ("测试|12|35|3"). An empty name gives a text that starts with "|".
std::string Upload排行榜Text(const std::string& name, const DataPlayer& player);

// The rows of a ranking answer: a JSON array of objects with the members "name", "level",
// "moTa层数", "vip" and "is有过记录", in array order. A member that is missing reads as its
// default. Nothing when the text is not such an array, so a broken answer cannot replace
// good rows with half of them.
std::optional<std::vector<Data排行榜>> Read排行榜Rows(std::string_view json);

// The compact answer: the first rows by each sort key, already ranked by the server, and
// the player's own rank by each (-1 where the answer has none).
struct 排行榜Compact {
  std::array<std::vector<Data排行榜>, 3> top;  // by team level, tower floor, VIP level
  std::array<int, 3> my名次{-1, -1, -1};
};
// Reads {"byLevel":[rows],"byFloor":[rows],"byVip":[rows],"myRanks":[l,f,v] or null}; nothing
// when the text is not such an object.
std::optional<排行榜Compact> Read排行榜Compact(std::string_view json);

// The rows ranked by one key, highest first; rows with equal values keep their order.
// currentIndex 0 ranks by team level, 1 by tower floor, 2 by VIP level; any other gives none.
std::vector<Data排行榜> Rank排行榜(const std::vector<Data排行榜>& rows, int currentIndex);
