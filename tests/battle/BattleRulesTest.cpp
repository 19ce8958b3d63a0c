// The battle's numbers with exact rolls: hits, skills, rewards, team experience, set-up.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "battle/CombatRules.h"
#include "battle/MoveAuto.h"
#include "battle/RewardRules.h"
#include "battle/SetupRules.h"
#include "battle/TargetRules.h"
#include "support/ShippedContent.h"

namespace {

// Returns the queued results in order; a draw beyond them fails the test.
class QueuedRng : public Rng {
 public:
  // Left implicit so a test can write its rolls in braces; they are handed out from left to right.
  QueuedRng(std::initializer_list<int> v) : ints_(v) {}
  explicit QueuedRng(const std::vector<int>& v) : ints_(v.begin(), v.end()) {}
  // Each queued value is returned as it is, without a check against the bounds, and the bounds are
  // kept in draws so a test can inspect them afterwards. On an empty queue the failure is
  // non-fatal: min is returned, nothing is recorded and the test runs on.
  int Range(int min, int maxExclusive) override {
    if (ints_.empty()) {
      ADD_FAILURE() << "unexpected draw from " << min << " to " << maxExclusive;
      return min;
    }
    int v = ints_.front();
    ints_.pop_front();
    draws.push_back({min, maxExclusive});
    return v;
  }
  // Float draws neither use up a queued roll nor appear in draws.
  float Range(float min, float) override { return min; }
  std::size_t Left() const { return ints_.size(); }
  std::vector<std::pair<int, int>> draws;

 private:
  std::deque<int> ints_;
};

// A combat record with the nine totals in index order.
DataCha Record(std::vector<int> totals) {
  // A value's position in the vector becomes its attribute index, so the order of the totals
  // decides their meaning.
  auto list = MakeList<DataAttribute>();
  for (int i = 0; i < static_cast<int>(totals.size()); ++i) list->push_back(std::make_shared<DataAttribute>(i, totals[i]));
  return DataCha(1.0f, 2.0f, list);
}
// health, attack, defence, crit, crit resist, accuracy, dodge, block-break, block
DataCha Attacker() { return Record({100, 120, 0, 20, 0, 15, 0, 5, 0}); }
// Against Attacker this gives round margins: dodge 25 - 15 = 10, block 15 - 5 = 10, critical 20 -
// 5 = 15, and damage 120 - 40 = 80, or 160 when critical.
DataCha Target() { return Record({100, 0, 40, 0, 5, 0, 25, 0, 15}); }

TEST(Hit, WorkedExampleAtEachThreshold) {
  struct Case {
    std::vector<int> rolls;
    int damage;
    const char* outcome;
  };
  // Each threshold is inclusive and is tried at its last success and first failure: a first roll
  // of 10 dodges and 11 does not, a second roll of 10 blocks and 11 does not, a third roll of 15
  // is critical and 16 is not.
  const Case cases[] = {
      {{10, 100}, 0, "闪避"},       {{11, 10}, 0, "格挡"},       {{11, 11, 15}, 160, "暴击"},
      {{11, 11, 16}, 80, ""},      {{100, 100, 100}, 80, ""},
  };
  for (const auto& c : cases) {
    QueuedRng rng(c.rolls);
    HitResult r = ResolveHit(Attacker(), Target(), rng);
    EXPECT_EQ(r.damage, c.damage) << c.rolls[0];
    EXPECT_EQ(r.outcome, c.outcome) << c.rolls[0];
    // Catches too few draws; one too many already fails inside QueuedRng.
    EXPECT_EQ(rng.Left(), 0u) << "every roll drawn, none more";
    // The upper bound is exclusive, so each roll is a percentage from 1 to 100.
    for (auto [lo, hi] : rng.draws) EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(1, 101));
  }
}

TEST(Hit, DodgeAndBlockAreBothDrawnBeforeTheDodgeTest) {
  QueuedRng rng({1, 1});  // no third draw: the critical roll is only for hits that land
  // The second 1 would be enough for a block as well, so this also pins that a dodge takes
  // precedence over a block.
  EXPECT_EQ(ResolveHit(Attacker(), Target(), rng).outcome, "闪避");
  EXPECT_EQ(rng.draws.size(), 2u);
}

TEST(Hit, EqualAccuracyAndDodgeNeverDodges_LargeGapAlwaysDodges) {
  // Accuracy 10 against dodge 10 leaves a chance of 0, which even the lowest roll, 1, exceeds.
  DataCha a = Record({100, 10, 0, 0, 0, 10, 0, 0, 0});
  DataCha d = Record({100, 0, 0, 0, 0, 0, 10, 0, 0});
  QueuedRng once({1, 100, 100});
  EXPECT_EQ(ResolveHit(a, d, once).outcome, "");
  // Dodge 150 against accuracy 30 leaves 120, so even the highest roll, 100, is a dodge.
  DataCha nimble = Record({100, 0, 0, 0, 0, 0, 150, 0, 0});
  DataCha clumsy = Record({100, 10, 0, 0, 0, 30, 0, 0, 0});
  QueuedRng top({100, 100});
  EXPECT_EQ(ResolveHit(clumsy, nimble, top).outcome, "闪避");
}

TEST(Damage, SmallAndNegativeDifferences) {
  struct Case {
    int attack, defence, plain, critical, whirlwind, sweep;
  };
  // A critical doubles the difference before the minimum of 1 applies: 50 against 50 gives 0
  // doubled, raised to 1, not 2. Sweep multiplies by five after the minimum, so the same pair
  // gives 5. Whirlwind equals the plain hit.
  const Case cases[] = {
      {50, 50, 1, 1, 1, 5}, {51, 50, 1, 2, 1, 5}, {52, 50, 2, 4, 2, 10}, {10, 50, 1, 1, 1, 5}, {150, 50, 100, 200, 100, 500},
  };
  for (const auto& c : cases) {
    // Accuracy and block-break of 100 against zeros rule out dodge and block, so only the damage
    // is under test.
    DataCha a = Record({100, c.attack, 0, 100, 0, 100, 0, 100, 0});
    DataCha d = Record({100, 0, c.defence, 0, 0, 0, 0, 0, 0});
    QueuedRng plain({100, 100, 100});
    QueuedRng crit({100, 100, 1});
    // The same attacker without any critical chance; with a chance of 100 the plain rolls would
    // end in a critical too, as 100 is within the threshold.
    DataCha soft = Record({100, c.attack, 0, 0, 0, 100, 0, 100, 0});
    EXPECT_EQ(ResolveHit(soft, d, plain).damage, c.plain) << c.attack << " vs " << c.defence;
    EXPECT_EQ(ResolveHit(a, d, crit).damage, c.critical) << c.attack << " vs " << c.defence;
    EXPECT_EQ(WhirlwindDamage(a, d), c.whirlwind);
    EXPECT_EQ(SweepDamage(a, d), c.sweep);
  }
}

TEST(Damage, HugeNumbersSaturateInsteadOfWrapping) {
  // Subtracting a defence of -10 from INT_MAX already leaves the int range, before any doubling or
  // multiplying by five.
  DataCha a = Record({100, INT_MAX, 0, 100, 0, 100, 0, 100, 0});
  DataCha d = Record({100, 0, -10, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(SweepDamage(a, d), INT_MAX);
  QueuedRng crit({100, 100, 1});
  EXPECT_EQ(ResolveHit(a, d, crit).damage, INT_MAX);
  // The true result, -2147483652, lies four below INT_MIN, so it must stop there and not wrap
  // round to a positive health.
  EXPECT_EQ(AfterDamage(-5, INT_MAX), INT_MIN);
  EXPECT_EQ(AfterDamage(100, 30), 70);
  EXPECT_EQ(AfterHeal(INT_MAX - 1, 100, INT_MAX), INT_MAX);
}

TEST(Heal, ThirtyPercentCappedAtMaximum) {
  DataCha healer = Record({100, 0, 0, 0, 0, 0, 0, 0, 0});
  // The amount comes from the healer's own health total; the cap in AfterHeal is the separate
  // maximum passed as its third argument.
  EXPECT_EQ(HealAmount(healer), 30);
  EXPECT_EQ(AfterHeal(95, HealAmount(healer), 100), 100);
  EXPECT_EQ(HealAmount(Record({7, 0, 0, 0, 0, 0, 0, 0, 0})), 2);  // 2.1 truncated
}

TEST(AttackDecision, ByTagSkillAndRoll) {
  auto skilled = [](const char* skill, const char* kind) {
    DataCha g = Record({100, 1, 1, 1, 1, 1, 1, 1, 1});
    g.type攻击类型 = kind;
    g.listSkill = MakeList<DataGoods>();
    // A null skill adds an empty slot rather than an empty list, so the decision has to cope with
    // a null entry.
    if (skill) g.listSkill->push_back(std::make_shared<DataGoods>("主动技能", false, 1, skill, 0, 0, ""));
    else g.listSkill->push_back(nullptr);
    return g;
  };
  struct Case {
    const char* tag;
    const char* skill;
    const char* kind;
    std::vector<int> rolls;
    const char* trigger;
  };
  // A roll of 20 or less uses the skill and 21 falls back to the plain attack, "Attack" for 近战 and
  // "Attack2" for 远程. Rows with no rolls must not draw: an empty skill slot, or a tag other than
  // Player and BOSS. Player军团 gets "Attack" even when 远程. An unknown skill whose roll succeeds
  // gives an empty trigger, not a plain attack.
  const Case cases[] = {
      {"Player", "旋风斩", "近战", {20}, "旋风斩"},  {"Player", "横扫千军", "近战", {1}, "横扫千军"},
      {"BOSS", "命疗术", "远程", {20}, "命疗术"},    {"Player", "旋风斩", "近战", {21}, "Attack"},
      {"Player", "旋风斩", "远程", {21}, "Attack2"}, {"Player", nullptr, "远程", {}, "Attack2"},
      {"Player", "神秘技", "近战", {5}, ""},         {"Player军团", "旋风斩", "远程", {}, "Attack"},
      {"Enemy", "旋风斩", "近战", {}, "Attack"},
  };
  for (const auto& c : cases) {
    QueuedRng rng(c.rolls);
    EXPECT_EQ(AttackTrigger(ShippedContent(), c.tag, skilled(c.skill, c.kind), rng), c.trigger) << c.tag << " " << (c.skill ? c.skill : "-");
    EXPECT_EQ(rng.Left(), 0u);
  }
}

TEST(Rewards, ByFloor) {
  struct Case {
    int floor, reward, chance, grade;
  };
  // Bands start on their round floor: 199 is still in the first and 200 opens the second. Floor
  // 10000 is the last with a reward; beyond it the reward and chance are 0 and the grade is -1.
  const Case cases[] = {{1, 1, 10, 0},   {199, 1, 10, 0},  {200, 2, 5, 1},   {499, 2, 5, 1},    {500, 3, 5, 2},
                        {1000, 4, 5, 3}, {1499, 4, 5, 3},  {1500, 5, 5, 4},  {10000, 5, 5, 4}, {10001, 0, 0, -1}};
  for (const auto& c : cases) {
    FloorReward r = RewardForFloor(ShippedContent(), c.floor);
    EXPECT_EQ(r.reward, c.reward) << c.floor;
    EXPECT_EQ(r.chestChance, c.chance) << c.floor;
    EXPECT_EQ(r.chestGrade, c.grade) << c.floor;
  }
}

TEST(Rewards, ChestRollThenKind) {
  const std::vector<std::string> kinds = {"剑", "刀", "斧"};
  // Floor 12 has a chest chance of 10, so a roll of 10 just succeeds; the 2 is then a zero-based
  // index and picks the third kind.
  QueuedRng hit({10, 2});
  Ref<DataGoods> chest = RollChest(RewardForFloor(ShippedContent(), 12), kinds, hit);
  ASSERT_TRUE(chest);
  EXPECT_EQ(chest->type类型, "宝箱");
  EXPECT_EQ(chest->type种类, "斧");
  EXPECT_EQ(chest->name, "宝箱0");
  EXPECT_TRUE(chest->isStackable);
  EXPECT_EQ(chest->amount, 1);
  EXPECT_EQ(hit.draws[1], std::make_pair(0, 3));

  // One above the chance. No second roll is queued, so drawing a kind after a miss would fail the
  // test.
  QueuedRng miss({11});
  EXPECT_FALSE(RollChest(RewardForFloor(ShippedContent(), 12), kinds, miss));
  QueuedRng grade4({5, 0});
  EXPECT_EQ(RollChest(RewardForFloor(ShippedContent(), 1500), kinds, grade4)->品阶, 4);
  // Even the lowest roll is above a chance of 0; the result must be null whether or not the roll
  // is drawn.
  QueuedRng none({1});
  EXPECT_FALSE(RollChest(RewardForFloor(ShippedContent(), 10001), kinds, none)) << "no chest above floor 10000";
}

TEST(TeamExperience, LevelsUpOnceAndCarriesTheSurplus) {
  struct Case {
    int level, exp, gain, levelAfter, expAfter;
  };
  // The rows fix what a level costs: 5 at level 1, 20 at 4, 50 at 5, 1000 at 10. From 999, a gain
  // of 2 makes 1001, which pays 1000 and carries 1. Reaching the cost exactly levels up with 0
  // left. Level 100 is the top, where a gain is dropped and the stored 7 stays.
  const Case cases[] = {
      {4, 19, 1, 5, 0},      {4, 18, 1, 4, 19},        {5, 49, 1, 6, 0},        {10, 999, 2, 11, 1},
      {25, 0, 5000, 26, 0},  {90, 0, 100000, 91, 10000}, {99, 0, 99000, 100, 0}, {100, 7, 50, 100, 7},
      {1, 0, 100, 2, 95},  // one level per call however much arrives
  };
  for (const auto& c : cases) {
    DataPlayer p;
    p.levelTeam = c.level;
    p.exp = c.exp;
    UpdateTeamLefel(ShippedContent(), p, c.gain);
    EXPECT_EQ(p.levelTeam, c.levelAfter) << c.level << "+" << c.gain;
    EXPECT_EQ(p.exp, c.expAfter) << c.level << "+" << c.gain;
    // Read back from the record, as the sweep's summary counts it: all of it, or none at the top.
    EXPECT_EQ(ExperienceGained(ShippedContent(), c.level, c.exp, p), c.level > 99 ? 0 : c.gain) << c.level << "+" << c.gain;
  }
}

TEST(Setup, SoldiersStandInTwoRowsBehindTheGeneral) {
  // The three results fit ten plus a tenth of the argument, rounded down: 9 gives 10, 10 gives 11
  // and 100 gives 20.
  EXPECT_EQ(SoldierCount(ShippedContent().soldiers, 9), 10);
  EXPECT_EQ(SoldierCount(ShippedContent().soldiers, 10), 11);
  EXPECT_EQ(SoldierCount(ShippedContent().soldiers, 100), 20);
  struct Case {
    int k;
    float x, z;
  };
  // With the general at x 0, z -3, the first ten stand one step behind and the next ten two steps
  // behind. The front row runs from -5 to 5 but skips 0: k 4 is at -1 and k 5 at 1.
  const Case cases[] = {{0, -5, -4}, {4, -1, -4}, {5, 1, -4}, {9, 5, -4}, {10, -5, -5}, {11, -4, -5}, {19, 5, -5}};
  for (const auto& c : cases) {
    glm::vec3 p = SoldierPosition(0, -3, c.k);
    EXPECT_EQ(p, glm::vec3(c.x, 0, c.z)) << c.k;
  }
  // The slots are offsets from the general: 22 - 5 = 17 and 0 - 2 = -2.
  EXPECT_EQ(SoldierPosition(22, 0, 10), glm::vec3(17, 0, -2));
}

TEST(Setup, EnemyCountAndLines) {
  // Up to floor 199 the last argument counts for 20 enemies each, so 2 gives 40 and 5 gives 100.
  // At floor 200 a 1 already gives 100.
  EXPECT_EQ(EnemyCount(ShippedContent().enemies, 12, 2), 40);
  EXPECT_EQ(EnemyCount(ShippedContent().enemies, 199, 5), 100);
  EXPECT_EQ(EnemyCount(ShippedContent().enemies, 199, 4), 80);
  EXPECT_EQ(EnemyCount(ShippedContent().enemies, 200, 1), 100);
  EXPECT_EQ(EnemyCount(ShippedContent().enemies, 5, 0), 0);
  // A row holds up to 80 and is centred on its own size: 40 enemies start at -20, 80 end at 39. Of
  // 100, the last 20 form a second row at z 16, from -10 to 9.
  EXPECT_EQ(EnemyPosition(0, 40), glm::vec3(-20, 0, 15));
  EXPECT_EQ(EnemyPosition(39, 40), glm::vec3(19, 0, 15));
  EXPECT_EQ(EnemyPosition(79, 80), glm::vec3(39, 0, 15));
  EXPECT_EQ(EnemyPosition(79, 100), glm::vec3(39, 0, 15));
  EXPECT_EQ(EnemyPosition(80, 100), glm::vec3(-10, 0, 16));
  EXPECT_EQ(EnemyPosition(99, 100), glm::vec3(9, 0, 16));
  int ranged = 0;
  // Only the number of ranged enemies among the first forty is pinned, not which ones they are.
  for (int i = 0; i < 40; ++i) ranged += IsRangedEnemy(ShippedContent().enemies, i);
  EXPECT_EQ(ranged, 14);
}

TEST(Setup, EnemyAttributesGrowWithTheFloor) {
  auto at = [](int floor) {
    std::vector<int> v;
    auto list = EnemyAttributes(ShippedContent().enemies, floor);  // the range-for must not outlive the list it walks
    for (auto& a : *list) v.push_back(a->attribute);
    return v;
  };
  // These are the amounts per floor; floor 12 multiplies each by twelve, and at INT_MAX the
  // product stops at INT_MAX.
  EXPECT_EQ(at(1), (std::vector<int>{10, 2, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(at(12), (std::vector<int>{120, 24, 12, 12, 12, 12, 12, 12, 12}));
  EXPECT_EQ(at(INT_MAX)[0], INT_MAX);
  auto list = EnemyAttributes(ShippedContent().enemies, 3);
  for (int j = 0; j < 9; ++j) EXPECT_EQ((*list)[j]->attributeIndex, j);
}

TEST(Nearest, TiesKeepListOrderAndAbsentEntriesAreSkipped) {
  const std::vector<glm::vec3> pos = {{9, 0, 0}, {3, 0, 0}, {-3, 0, 0}, {1, 0, 0}};
  std::vector<bool> present = {true, true, true, false};
  // Captures by reference, so reassigning present changes what the next run sees. The bool()
  // matters because vector<bool> yields a proxy object rather than a plain bool.
  auto run = [&] {
    return NearestIndex(glm::vec3(0), pos.size(), [&](std::size_t i) { return bool(present[i]); },
                        [&](std::size_t i) { return pos[i]; });
  };
  // Entries 1 and 2 are both 3 away; entry 3 is closer but absent.
  EXPECT_EQ(run(), 1) << "equal distances: the earlier entry";
  present = {false, false, true, false};
  EXPECT_EQ(run(), 2);
  present = {false, false, false, false};
  EXPECT_EQ(run(), -1);
  present = {true, true, true, true};
  EXPECT_EQ(run(), 3);
}

// The grid must give the plain search's answer for every asker: points on whole numbers
// (many equal distances), a tight throng, one far straggler, heights that differ, absent
// entries, and askers inside, between and far outside the points.
TEST(Nearest, TheGridGivesThePlainSearchesAnswers) {
  struct Case {
    const char* what;
    int count;
    float spreadX, spreadZ;
    bool whole;
  };
  const Case cases[] = {{"whole-number arena", 300, 96, 50, true}, {"throng", 200, 4, 3, false},
                        {"line", 80, 60, 0, true},                  {"few", 3, 10, 10, true},
                        {"one", 1, 0, 0, false},                     {"arena", 1600, 96, 50, false}};
  // A fixed seed, so a difference shows up again on the next run.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    std::uniform_real_distribution<float> ux(-c.spreadX / 2, c.spreadX / 2), uz(-c.spreadZ / 2, c.spreadZ / 2);
    std::vector<glm::vec3> pos;
    std::vector<char> present;
    for (int i = 0; i < c.count; ++i) {
      glm::vec3 p(ux(rng), (i % 7 == 0) ? 0.5f : 0.0f, uz(rng));
      if (c.whole) p = glm::round(p);
      pos.push_back(p);
      // Every fifth entry is absent, starting with index 3. The straggler is the last index, which
      // leaves remainder 4 in each of the large cases, so it is present.
      present.push_back(i % 5 != 3);
    }
    if (c.count > 10) pos.back() = {200.0f, 0.0f, -90.0f};  // a straggler far off
    NearestGrid grid;
    auto isThere = [&](std::size_t i) { return bool(present[i]); };
    auto at = [&](std::size_t i) { return pos[i]; };
    // The grid must be built from the same predicate and positions as the plain search, otherwise
    // the two answers are not comparable.
    grid.Build(pos.size(), isThere, at);
    std::uniform_real_distribution<float> ask(-120.0f, 120.0f);
    int differing = 0;
    for (int q = 0; q < 500; ++q) {
      // The first 100 askers stand exactly on a point, absent ones included; the rest spread over
      // x ±120 and z ±60, well past the arena.
      glm::vec3 self = q < 100 && !pos.empty() ? pos[static_cast<std::size_t>(q) % pos.size()] : glm::vec3(ask(rng), 0, ask(rng) / 2);
      if (c.whole && q % 2) self = glm::round(self);
      // Compares indices, not distances, so the grid must also settle ties in favour of the
      // earlier entry.
      differing += grid.Nearest(self) != NearestIndex(self, pos.size(), isThere, at);
    }
    EXPECT_EQ(differing, 0) << c.what;
  }
  NearestGrid empty;
  empty.Build(0, [](std::size_t) { return true; }, [](std::size_t) { return glm::vec3(0); });
  EXPECT_EQ(empty.Nearest(glm::vec3(1)), -1);
}

TEST(Facing, AgreesWithTheMeasuredAngleRightAcrossTheLimit) {
  // Angles in steps of a millionth of a degree across the 0.1-degree limit, both ways round,
  // from forwards of several headings and lengths: the quick test must answer as the
  // measured angle does, including the cases only the arc cosine tells apart.
  const glm::vec3 forwards[] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {-3, 0, 4}, {0.001f, 0, -0.002f}};
  int differing = 0, facing = 0, tried = 0;
  for (const glm::vec3& f : forwards) {
    // Heading is measured from +z towards +x, which is why x takes the sine and z the cosine when
    // the direction is built below.
    const float heading = std::atan2(f.x, f.z);
    for (int k = -1000; k <= 1000; ++k)
      for (float side : {-1.0f, 1.0f}) {
        // Runs from 0.099 to 0.101 degrees, computed in double so that the tiny steps are not lost
        // before the conversion to float.
        const double degrees = 0.1 + k * 1e-6;
        const float a = heading + side * static_cast<float>(degrees / 57.29578);
        const glm::vec3 d = glm::vec3(std::sin(a), 0, std::cos(a)) * 2.5f;
        const bool expected = AngleBetween(d, f) < 0.1f;
        differing += Facing(d, f) != expected;
        facing += expected;
        ++tried;
      }
  }
  EXPECT_EQ(differing, 0);
  // The sweep straddles the limit (the float directions blur the angle by a few hundredths).
  EXPECT_GT(facing, tried / 20);
  // Of 4 x 2001 x 2 = 16008 tries, more than 800 must fall on each side of the limit; otherwise a
  // constant answer could pass unnoticed.
  EXPECT_LT(facing, tried - tried / 20);
  // Cases far from the limit, plus a zero vector on either side, which has no heading and counts
  // as facing.
  const struct {
    glm::vec3 d, f;
    bool facing;
  } plain[] = {{{0, 0, 0}, {0, 0, 1}, true},      // nothing to turn to
               {{0, 0, 1}, {0, 0, 0}, true},
               {{0, 0, 1}, {0, 0, 1}, true},
               {{1, 0, 0}, {0, 0, 1}, false},
               {{0, 0, -1}, {0, 0, 1}, false},    // behind
               {{0.01f, 0, 1}, {0, 0, 1}, false}};  // about 0.57 degrees
  for (const auto& c : plain) EXPECT_EQ(Facing(c.d, c.f), c.facing) << c.d.x << "," << c.d.z;
}

}  // namespace
