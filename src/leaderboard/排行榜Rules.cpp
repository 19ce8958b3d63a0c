/*
 * Writes the upload text, turns server JSON into rows and sorts them. Both readers parse without
 * exceptions and share RowsOf, where one malformed member rejects the whole array. A text cannot
 * pass both readers, since one needs an array at the top and the other an object, so Peer can try
 * the compact form first and fall back to rows.
 */
#include "leaderboard/排行榜Rules.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

std::string Upload排行榜Text(const std::string& name, const DataPlayer& player) {
  return name + "|" + std::to_string(player.levelTeam) + "|" + std::to_string(player.moTa最高层) + "|" +
         std::to_string(player.vip);
}

namespace {

// An int member, or nothing if present with another type or out of int range.
bool ReadInt(const nlohmann::json& row, const char* key, int& out) {
  // Missing or null leaves out untouched, so the row's default stands and the read counts as a
  // success.
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  // Read as 64 bits before narrowing, so 3000000000 is refused instead of becoming a wrong int.
  const auto v = it->get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

namespace {

std::optional<std::vector<Data排行榜>> RowsOf(const nlohmann::json& doc) {
  if (!doc.is_array()) return std::nullopt;
  std::vector<Data排行榜> rows;
  rows.reserve(doc.size());
  for (const nlohmann::json& e : doc) {
    if (!e.is_object()) return std::nullopt;
    Data排行榜 row;
    if (auto it = e.find("name"); it != e.end() && !it->is_null()) {
      if (!it->is_string()) return std::nullopt;
      row.name = it->get<std::string>();
    }
    if (!ReadInt(e, "level", row.level) || !ReadInt(e, "moTa层数", row.moTa层数) || !ReadInt(e, "vip", row.vip))
      return std::nullopt;
    if (auto it = e.find("is有过记录"); it != e.end() && !it->is_null()) {
      if (!it->is_boolean()) return std::nullopt;
      row.is有过记录 = it->get<bool>();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::optional<std::vector<Data排行榜>> Read排行榜Rows(std::string_view json) {
  // Text that fails to parse becomes a discarded value, which is not an array, so RowsOf returns
  // nothing.
  return RowsOf(nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false));
}

std::optional<排行榜Compact> Read排行榜Compact(std::string_view json) {
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  排行榜Compact c;
  // The order matches currentIndex on the page: top[1] holds the byFloor rows.
  const char* lists[] = {"byLevel", "byFloor", "byVip"};
  for (std::size_t k = 0; k < 3; ++k) {
    auto it = doc.find(lists[k]);
    if (it == doc.end()) return std::nullopt;
    std::optional<std::vector<Data排行榜>> rows = RowsOf(*it);
    if (!rows) return std::nullopt;
    c.top[k] = std::move(*rows);
  }
  auto mine = doc.find("myRanks");
  if (mine != doc.end() && !mine->is_null()) {
    if (!mine->is_array() || mine->size() != 3) return std::nullopt;
    for (std::size_t k = 0; k < 3; ++k) {
      const nlohmann::json& r = (*mine)[k];
      // Ranks count from 1, so [4,0,2] rejects the whole answer, its lists included.
      if (!r.is_number_integer() || r.get<std::int64_t>() < 1 || r.get<std::int64_t>() > std::numeric_limits<int>::max())
        return std::nullopt;
      c.my名次[k] = static_cast<int>(r.get<std::int64_t>());
    }
  }
  return c;
}

std::vector<Data排行榜> Rank排行榜(const std::vector<Data排行榜>& rows, int currentIndex) {
  int Data排行榜::*key = nullptr;
  switch (currentIndex) {
    case 0: key = &Data排行榜::level; break;
    case 1: key = &Data排行榜::moTa层数; break;
    case 2: key = &Data排行榜::vip; break;
    default: return {};
  }
  // Sorting a copy leaves the caller's rows in arrival order, which then settles ties under each
  // key: levels 5, 9, 5 give 9, the first 5, the second 5.
  std::vector<Data排行榜> ranked = rows;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [key](const Data排行榜& a, const Data排行榜& b) { return a.*key > b.*key; });
  return ranked;
}
