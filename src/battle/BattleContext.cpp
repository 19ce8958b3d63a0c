/*
 * Builds the records and random source a battle runs on, in three ways: given directly, taken from
 * the data owner at set-up, or copied from a kept replay. The same object then collects the
 * statistics and either records the stick or plays it back. HandOverOf shares the owner's lists,
 * while Snapshot cuts those ties.
 */
#include "battle/BattleContext.h"

#include <nlohmann/json.hpp>

#include "battle/BattleReplay.h"
#include "platform/core/World.h"
#include "state/Game.h"
#include "state/StateJson.h"

BattleRecords HandOverOf(const DataManager& dm) {
  BattleRecords r;
  r.type征途魔塔 = dm.type征途魔塔;
  r.层数 = dm.层数;
  r.camera跟随哪个武将 = dm.camera跟随哪个武将;
  r.listTeam = dm.listTeam;
  r.list军团 = dm.list军团;
  // Shared, not copied, so payments reach the owner's own record. The list must hold at least one
  // player.
  r.player = (*dm.listPlayer)[0];
  r.listDataGoods临时 = dm.listDataGoods临时;
  r.listEquipType种类 = dm.listEquipType种类;
  r.content = dm.content;
  return r;
}

BattleRecords Snapshot(const BattleRecords& r) {
  BattleRecords s;
  s.type征途魔塔 = r.type征途魔塔;
  s.层数 = r.层数;
  s.camera跟随哪个武将 = r.camera跟随哪个武将;
  // Through the records' text: every list and entry is fresh, as a load makes them.
  s.listTeam = CharsFromText(CharsToText(r.listTeam));
  s.list军团 = CharsFromText(CharsToText(r.list军团));
  s.player = std::make_shared<DataPlayer>(*r.player);
  s.listEquipType种类 = r.listEquipType种类;
  s.content = r.content;
  return s;
}

// Gives an index rather than a pointer because a later push_back may move the rows.
int BattleStats::RowFor(const std::string& name, const std::string& kind) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == name && rows[i].kind == kind) return static_cast<int>(i);
  rows.push_back({name, kind});
  return static_cast<int>(rows.size()) - 1;
}

std::string StatsJson(const BattleStats& stats) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const UnitStats& s : stats.rows)
    rows.push_back({{"name", s.name},     {"kind", s.kind},     {"dealt", s.dealt},   {"taken", s.taken},
                    {"heals", s.heals},   {"kills", s.kills},   {"dodges", s.dodges}, {"blocks", s.blocks}});
  return nlohmann::ordered_json{{"rows", rows}}.dump();
}

BattleContext::BattleContext(BattleRecords r, std::uint64_t seed)
    : records(std::move(r)), rng_(std::make_unique<SeededRng>(seed)), seed_(seed) {}

// The random source stays null here until TakeHandOver makes it, so Dice() must not be used before
// that.
std::unique_ptr<BattleContext> BattleContext::ForWindow() {
  std::unique_ptr<BattleContext> c(new BattleContext());
  c->window_ = true;
  return c;
}

std::unique_ptr<BattleContext> BattleContext::ForReplay(const BattleReplay& replay, const Content* content) {
  auto c = std::make_unique<BattleContext>(Snapshot(replay.records), replay.seed);
  // Snapshot carried over the replay's own content pointer; the caller's replaces it.
  c->records.content = content;
  c->window_ = true;
  c->replay_ = std::make_shared<const BattleReplay>(replay);
  c->stick = replay.stick;
  return c;
}

void BattleContext::StickAt(int step, float& horizontal, float& vertical) {
  if (replay_) {
    while (stickAt_ < stick.size() && stick[stickAt_].step <= step) ++stickAt_;
    const StickSample held = stickAt_ > 0 ? stick[stickAt_ - 1] : StickSample{};
    horizontal = held.horizontal;
    vertical = held.vertical;
    return;
  }
  if (!window_) return;
  const StickSample last = stick.empty() ? StickSample{} : stick.back();
  // Only changes are stored. An empty list counts as a centred stick, so a battle in which nobody
  // touches it records nothing.
  if (last.horizontal != horizontal || last.vertical != vertical) stick.push_back({step, horizontal, vertical});
}

void BattleContext::TakeHandOver() {
  // A replay must keep the records and seed it was built with, or it would fight a different
  // battle.
  if (!window_ || replay_) return;
  if (const DataManager* dm = game::Data()) records = HandOverOf(*dm);
  seed_ = Random::NextSeed();
  rng_ = std::make_unique<SeededRng>(seed_, true);
}

BattleContext* BattleOf(const World& world) { return world.Service<BattleContext>(); }
