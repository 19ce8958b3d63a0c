// What one battle needs and where it pays: the records it was handed, its random source and
// its own statistics, one per battle world (a scene service, BattleOf(world)). Nothing of
// the battle reaches process-wide state, so battles run side by side on threads (sweep,
// forecast, replays) and a seed with a snapshot of the records fights the same battle again.
//
// The window's battle takes its hand-over from the data owner when it is set up, pays into
// the data owner's own records and is the one the Parts' Instance fields point at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "state/Records.h"

class Content;
class DataManager;
class FightManager;
class World;

// The hand-over of one battle: mode, floor, followed general, the combat records of the
// generals and legions (by reference: the battle never writes them), the player record that
// silver and experience are paid into and the list where won chests wait.
struct BattleRecords {
  OptStr type征途魔塔;
  int 层数 = 0;
  OptStr camera跟随哪个武将;
  ListRef<DataCha> listTeam = MakeList<DataCha>();
  ListRef<DataCha> list军团 = MakeList<DataCha>();
  Ref<DataPlayer> player = std::make_shared<DataPlayer>();
  ListRef<DataGoods> listDataGoods临时 = MakeList<DataGoods>();
  std::vector<std::string> listEquipType种类;
  // The game's content the battle is made of (enemies, rewards, templates, clips); read-only,
  // so battles on several threads share one.
  const Content* content = nullptr;
};

// The data owner's hand-over fields and its own lists, shared.
BattleRecords HandOverOf(const DataManager& dm);
// A copy that shares nothing with the original, for a battle on another thread while the
// main screen goes on changing its own records; the pending chests start empty.
BattleRecords Snapshot(const BattleRecords& records);

// One row of the statistics: a general, a legion (all its soldiers) or the enemy side.
struct UnitStats {
  std::string name;
  std::string kind;  // "武将", "军团" or "敌军"
  std::int64_t dealt = 0, taken = 0, heals = 0;
  int kills = 0, dodges = 0, blocks = 0;
};

struct BattleStats {
  std::vector<UnitStats> rows;  // generals in spawn order, then legions, then the enemies
  // The row of that name and kind, made at its first use.
  int RowFor(const std::string& name, const std::string& kind);
  UnitStats* At(int row) { return row >= 0 && row < static_cast<int>(rows.size()) ? &rows[row] : nullptr; }
};

// {"rows":[{"name":"关羽","kind":"武将","dealt":..,"taken":..,"heals":..,"kills":..,"dodges":..,"blocks":..},..]}
std::string StatsJson(const BattleStats& stats);

// The stick reading a steered general walked by, from this simulation step on (steps
// counted by the general itself from its first one).
struct StickSample {
  int step = 0;
  float horizontal = 0.0f, vertical = 0.0f;
};

struct BattleReplay;

class BattleContext {
 public:
  // A battle of its own: these records, dice seeded with seed.
  BattleContext(BattleRecords records, std::uint64_t seed);
  // The window's battle: records and a fresh seed from the engine at set-up (TakeHandOver);
  // results queued on the engine generator (scripts, tests) come before its own draws.
  static std::unique_ptr<BattleContext> ForWindow();
  // A kept battle fought again in the window: its records (a fresh copy: it pays into that,
  // never into the player's), its seed, its stick readings, the game's content.
  static std::unique_ptr<BattleContext> ForReplay(const BattleReplay& replay, const Content* content);

  // At set-up: the window's battle takes the data owner's hand-over now.
  void TakeHandOver();

  bool Window() const { return window_; }
  // A replay: the window shows it, nothing it pays reaches the player, it does not restart.
  bool Replay() const { return replay_ != nullptr; }
  const BattleReplay* Replayed() const { return replay_.get(); }
  std::uint64_t Seed() const { return seed_; }
  Rng& Dice() { return *rng_; }

  BattleRecords records;
  FightManager* fight = nullptr;  // the battle's manager, once it exists
  BattleStats stats;
  // The stick readings of the steered general: recorded by the window's battle as they
  // change, played back by a replay.
  std::vector<StickSample> stick;
  // The reading the steered general walks by at its step: a replay's recorded one, else the
  // live one (which the window's battle records).
  void StickAt(int step, float& horizontal, float& vertical);
  // A replay of a battle the player left before it was decided has reached that moment.
  bool replayEnded = false;

 private:
  BattleContext() = default;
  std::unique_ptr<Rng> rng_;
  std::uint64_t seed_ = 0;
  bool window_ = false;
  std::shared_ptr<const BattleReplay> replay_;
  std::size_t stickAt_ = 0;  // where a replay's stick readings have got to
};

// The battle of this world, or null (a world without a battle).
BattleContext* BattleOf(const World& world);
