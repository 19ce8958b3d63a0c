/*
 * Fights a battle without a viewer and boils its end down to figures that two runs can be compared
 * by. FightFloor steps a world its caller has loaded, while FightAlone builds a world and shuts it
 * down; both go through Fight. That runs frames until the manager is set up, then until a list is
 * empty, the time is up or the stop flag is set. Totals and hash are read while the units still
 * exist, so the shutdown comes last.
 */
#include "battle/BattleRun.h"

#include <cmath>
#include <cstdio>

#include "battle/BattleScreen.h"
#include "battle/ChaAttack.h"
#include "battle/FightManager.h"
#include "battle/MoTaPanel.h"
#include "platform/core/Node.h"
#include "platform/core/World.h"

namespace {

// Mixes byte by byte, xor and then multiply, in the manner of FNV-1a. Numbers go in as eight
// bytes, lowest first, taken by shifts, so the machine's byte order does not matter.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Add(std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<std::uint8_t>(v >> (8 * i));
      h *= 1099511628211ull;
    }
  }
  void Add(const std::string& s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    // The length closes the string: without it "ab" then "c" would hash like "a" then "bc".
    Add(static_cast<std::int64_t>(s.size()));
  }
};

void AddUnits(Fnv& f, const UnitList& list) {
  f.Add(static_cast<std::int64_t>(list.size()));
  for (const UnitRef& u : list) {
    const ChaCtl* c = u.Get();
    if (!c) {
      // A marker for a reference with no unit behind it, so that it still counts in the list
      // order.
      f.Add(-1);
      continue;
    }
    f.Add(c->node().name);
    f.Add(c->chaAttack ? c->chaAttack->currentHP : 0);
    const glm::vec3 p = c->Position();
    // Rounded to whole thousandths: 1.2344 goes in as 1234, so smaller differences mostly vanish.
    for (float v : {p.x, p.y, p.z}) f.Add(std::llround(static_cast<double>(v) * 1000.0));
  }
}

}  // namespace

std::uint64_t BattleStateHash(const World& world) {
  Fnv f;
  const BattleContext* battle = BattleOf(world);
  if (!battle) return f.h;
  const BattleRecords& r = battle->records;
  const DataPlayer& p = *r.player;
  for (int v : {p.money, p.gem, p.levelTeam, p.exp, p.moTa最高层, p.moTa当前层}) f.Add(v);
  // The size counts empty entries too, though the loop below skips them.
  f.Add(static_cast<std::int64_t>(r.listDataGoods临时->size()));
  for (const auto& g : *r.listDataGoods临时)
    if (g) f.Add(g->name.value_or("") + g->type种类.value_or(""));
  if (const FightManager* fm = battle->fight) {
    AddUnits(f, fm->list我军);
    AddUnits(f, fm->list敌军);
  }
  return f.h;
}

namespace {

// The wait for the set-up is bound neither by maxSeconds nor by stop, so a battle scene must be
// loaded or due when this is called.
FloorOutcome Fight(World& world, float step, double maxSeconds, const std::atomic<bool>* stop) {
  FloorOutcome o;
  // The set-up runs at the manager's first frame (a scene change may still be due).
  auto manager = [&world]() -> FightManager* {
    const BattleContext* battle = BattleOf(world);
    return battle && battle->fight && battle->fight->SetUp() ? battle->fight : nullptr;
  };
  while (!manager()) world.Frame(step);
  FightManager& fm = *manager();
  const std::size_t allies = fm.list我军.size(), enemies = fm.list敌军.size();
  // Taken after the set-up, so the frames spent waiting for it count neither as fight time nor
  // against maxSeconds.
  const double start = world.Time();
  auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  while (!fm.list我军.empty() && !fm.list敌军.empty() && world.Time() - start < maxSeconds && !stopped())
    world.Frame(step);
  o.seconds = world.Time() - start;
  o.decided = fm.list我军.empty() || fm.list敌军.empty();
  o.winner = !o.decided ? "未分胜负" : fm.list敌军.empty() ? "我军" : "敌军";
  // Losses are the shrinkage of each list: 100 at the start and 97 left make 3.
  o.alliesKilled = static_cast<int>(allies - fm.list我军.size());
  o.enemiesKilled = static_cast<int>(enemies - fm.list敌军.size());
  if (const MoTaPanel* panel = fm.moTaPanel) {
    o.silver = panel->money;
    o.exp = panel->exp;
    o.chests = panel->chest;
  }
  o.hash = BattleStateHash(world);
  o.stats = fm.Battle().stats;
  return o;
}

}  // namespace

FloorOutcome FightFloor(World& world, float step, double maxSeconds) { return Fight(world, step, maxSeconds, nullptr); }

FloorOutcome FightAlone(BattleRecords records, std::uint64_t seed, double maxSeconds, const std::atomic<bool>* stop,
                        float step) {
  World world;
  auto battle = std::make_unique<BattleContext>(std::move(records), seed);
  // The scene function moves the battle out of the local pointer, so this scene can be built just
  // once.
  world.RegisterScene("BattleField", [&battle](World& w) { BuildBattleField(w, std::move(battle)); });
  world.LoadScene("BattleField");
  FloorOutcome o = Fight(world, step, maxSeconds, stop);
  world.Shutdown();
  return o;
}

std::string SummaryLine(const FloorOutcome& o) {
  char buf[256];
  // Only numbers go through the fixed buffer; the winner's name is joined on as a string. The hash
  // is padded to 16 hex digits.
  std::snprintf(buf, sizeof buf, "seconds=%.2f kills=%d/%d silver=%d exp=%d chests=%d hash=%016llx", o.seconds,
                o.enemiesKilled, o.alliesKilled, o.silver, o.exp, o.chests, static_cast<unsigned long long>(o.hash));
  return "winner=" + o.winner + " " + buf;
}
