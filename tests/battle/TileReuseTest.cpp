// A tile that a cut or a fill brings back to a layout of cells built before takes that build
// again, in this battle or any earlier one on the same arena. On seeded battles every build
// taken again is also made anew and must be the same bytes; a single byte off would move
// some walker, which the pinned seeded outcomes would show only as a changed hash.
#include <gtest/gtest.h>

#include "battle/BattleRun.h"
#include "battle/BattleScreen.h"
#include "platform/core/World.h"
#include "platform/nav/NavWorld.h"
#include "support/TrialRecords.h"

namespace {

struct Order {
  TrialArmy army;
  int floor;
  std::uint64_t seed;
  const char* pinned;  // what the fight gave before any build was taken again, if pinned
};

TEST(TileReuse, BuildsTakenAgainAreTheBytesABuildAnewGives) {
  // The full floor twice (the second fight meets many of the first one's layouts) and a small one.
  const Order orders[] = {
      {{5, 100, true}, 1, 4, "winner=我军 seconds=9.08 kills=100/0 silver=100 exp=100 chests=15 hash=a9b1c6e7efc209ac"},
      {{5, 100, true}, 1, 7, nullptr},
      {{2, 10, true}, 5, 2, "winner=我军 seconds=23.37 kills=40/0 silver=40 exp=40 chests=2 hash=84a8c212a2d2da48"},
  };
  long checked = 0, built = 0;
  for (const Order& o : orders) {
    DataManager dm;
    World world;
    auto battle = std::make_unique<BattleContext>(TrialRecords(dm, o.army, o.floor), o.seed);
    world.RegisterScene("BattleField", [&battle](World& w) { BuildBattleField(w, std::move(battle)); });
    world.LoadScene("BattleField");
    NavWorld& nav = *world.Service<NavWorld>();
    nav.CheckReusedTiles(true);
    const FloorOutcome outcome = FightFloor(world, kFightStep, kFightCapSeconds);
    const NavWorld::TileBuildCounts counts = nav.TileBuilds();
    world.Shutdown();
    EXPECT_EQ(counts.differed, 0) << "floor " << o.floor << " seed " << o.seed;
    EXPECT_EQ(counts.checked, counts.reused + counts.differed);
    checked += counts.checked;
    built += counts.built;
    if (o.pinned) { EXPECT_EQ(SummaryLine(outcome), o.pinned); }
  }
  EXPECT_GT(built, 0);
  EXPECT_GT(checked, built / 4) << "the repeated floor meets many layouts again";
}

}  // namespace
