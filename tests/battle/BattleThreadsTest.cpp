// Battles in worlds of their own: two on two threads give exactly what the same two give
// one after the other, and neither touches the records it was handed a snapshot of. Built
// also under ThreadSanitizer (legions_tsan_tests), which fails on any shared write.
#include <gtest/gtest.h>

#include <thread>

#include "battle/BattleRun.h"
#include "battle/TrialArmy.h"
#include "state/Catalogue.h"
#include "state/DataManager.h"
#include "state/StateJson.h"
#include "support/TrialRecords.h"

namespace {

struct Order {
  TrialArmy army;
  int floor;
  std::uint64_t seed;
};

BattleRecords RecordsFor(const Order& o, DataManager& dm) { return TrialRecords(dm, o.army, o.floor); }

std::string Result(const FloorOutcome& o) { return SummaryLine(o) + "\n" + StatsJson(o.stats); }

TEST(BattleThreads, TwoBattlesAtOnceGiveWhatTheyGiveOneAfterTheOther) {
  const Order orders[2] = {{{1, 10, true}, 3, 11}, {{2, 20, true}, 8, 12}};
  DataManager owners[2];
  BattleRecords records[2] = {RecordsFor(orders[0], owners[0]), RecordsFor(orders[1], owners[1])};
  const std::string before = CharsToText(records[0].listTeam) + CharsToText(records[1].listTeam);

  std::string alone[2], together[2];
  for (int i = 0; i < 2; ++i) alone[i] = Result(FightAlone(Snapshot(records[i]), orders[i].seed));
  std::thread other([&] { together[1] = Result(FightAlone(Snapshot(records[1]), orders[1].seed)); });
  together[0] = Result(FightAlone(Snapshot(records[0]), orders[0].seed));
  other.join();

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(together[i], alone[i]);
    EXPECT_EQ(alone[i].rfind("winner=我军 ", 0), 0u) << alone[i];
  }
  EXPECT_NE(alone[0], alone[1]);
  EXPECT_EQ(CharsToText(records[0].listTeam) + CharsToText(records[1].listTeam), before)
      << "a battle never writes the records it fights with";
}

TEST(BattleThreads, ABattlePaysIntoTheRecordsItWasHanded) {
  DataManager dm;
  BattleRecords r = RecordsFor({{2, 10, true}, 5, 3}, dm);
  const Ref<DataPlayer> player = r.player;
  const ListRef<DataGoods> chests = r.listDataGoods临时;
  const FloorOutcome o = FightAlone(r, 3);
  ASSERT_TRUE(o.decided);
  EXPECT_EQ(player->money, o.silver);
  EXPECT_EQ(static_cast<int>(chests->size()), o.chests);
  EXPECT_EQ(o.silver, o.enemiesKilled) << "floor 5 pays 1 a kill";
  // The statistics add up: every enemy killed is a kill of some allied row.
  int kills = 0;
  for (const UnitStats& s : o.stats.rows)
    if (s.kind != "敌军") kills += s.kills;
  EXPECT_EQ(kills, o.enemiesKilled);
  ASSERT_FALSE(o.stats.rows.empty());
  EXPECT_EQ(o.stats.rows[0].kind, "武将");
  EXPECT_EQ(o.stats.rows.back().kind, "敌军");
}

}  // namespace
