/*
 * Clamps the loaded player's figures in place, then those of each general and legion, with Hold
 * doing and logging each clamp.
 */
#include "state/SavedRanges.h"

#include <climits>
#include <string>

#include "platform/core/Log.h"
#include "state/DataManager.h"

namespace {

constexpr int kMaxTeamLevel = 100;
constexpr int kMaxVip = 20;
constexpr int kMaxGrade = 4;

void Hold(int& value, int lo, int hi, const std::string& where, const char* name) {
  if (value >= lo && value <= hi) return;
  // The value is outside the range here, so one not below lo is above hi: level 150 becomes 100.
  const int held = value < lo ? lo : hi;
  Log::Warn("saved {}.{} {} is held to {} ({} to {})", where, name, value, held, lo, hi);
  value = held;
}

void HoldUnit(DataCha& c, const std::string& where, bool general) {
  Hold(c.level, 1, kMaxTeamLevel, where, "level");
  if (general) {
    Hold(c.体质, 0, INT_MAX, where, "体质");
    Hold(c.力量, 0, INT_MAX, where, "力量");
    Hold(c.耐力, 0, INT_MAX, where, "耐力");
    Hold(c.剩余点数, 0, INT_MAX, where, "剩余点数");
  } else {
    Hold(c.品阶, 0, kMaxGrade, where, "品阶");
  }
}

void HoldUnits(const ListRef<DataCha>& list, const char* key, bool general) {
  if (!list) return;
  // Empty entries are skipped but counted, so the logged index is the list position.
  for (std::size_t i = 0; i < list->size(); ++i)
    if (auto& c = (*list)[i]) HoldUnit(*c, std::string(key) + "[" + std::to_string(i) + "]", general);
}

}  // namespace

void HoldSavedRanges(DataManager& dm) {
  DataPlayer& p = dm.Player();
  const std::string where = "listPlayer[0]";
  Hold(p.money, 0, INT_MAX, where, "money");
  Hold(p.gem, 0, INT_MAX, where, "gem");
  Hold(p.levelTeam, 1, kMaxTeamLevel, where, "levelTeam");
  Hold(p.exp, 0, INT_MAX, where, "exp");
  Hold(p.moTa最高层, 1, INT_MAX, where, "moTa最高层");
  // The highest floor must be held first, since it is the upper bound here and has to be at least
  // 1: a saved highest of 0 and current of 5 both become 1.
  Hold(p.moTa当前层, 1, p.moTa最高层, where, "moTa当前层");
  Hold(p.vip, 0, kMaxVip, where, "vip");
  Hold(p.广告次数, 0, INT_MAX, where, "广告次数");
  HoldUnits(dm.listTeam, "listTeam", true);
  HoldUnits(dm.list军团, "list军团", false);
}
