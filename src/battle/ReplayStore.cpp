/*
 * Keeps battles as text in a ring of slots in a preference file and starts one again on request.
 * Keep writes, List reads back and sorts, and PlayReplay hands a replay to the next battle screen
 * through the store's pending field.
 */
#include "battle/ReplayStore.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "state/Game.h"

namespace {
std::string TextKey(int slot) { return "replay." + std::to_string(slot); }
std::string SeqKey(int slot) { return "seq." + std::to_string(slot); }
constexpr const char* kNext = "next";
}  // namespace

ReplayStore::ReplayStore(std::unique_ptr<PrefStore> file) : file_(std::move(file)) {}
ReplayStore::~ReplayStore() = default;

std::unique_ptr<ReplayStore> ReplayStore::Open(const std::string& path) {
  return std::make_unique<ReplayStore>(PrefStore::Open(path));
}

bool ReplayStore::Keep(const BattleReplay& replay) {
  // The counter keeps growing while the slot wraps: with ten slots, number 12 goes to slot 2 over
  // number 2. A negative stored counter is raised to 0, since its remainder could give a negative
  // slot.
  const int seq = std::max(0, file_->GetInt(kNext, 0));
  const int slot = seq % kKept;
  file_->SetString(TextKey(slot), ReplayToText(replay));
  file_->SetInt(SeqKey(slot), seq);
  file_->SetInt(kNext, seq + 1);
  file_->Flush();
  if (!file_->Writable()) {
    Log::Warn("回放未能保存: 回放文件不可写");
    return false;
  }
  return true;
}

std::vector<ReplayStore::Entry> ReplayStore::List() {
  std::vector<Entry> entries;
  for (int slot = 0; slot < kKept; ++slot) {
    if (!file_->HasKey(TextKey(slot))) continue;
    Entry e;
    e.slot = slot;
    // Without a stored number the entry gets -1 and sorts last.
    e.seq = file_->GetInt(SeqKey(slot), -1);
    BattleReplay r;
    if (ReplayFromText(file_->GetString(TextKey(slot)), r, e.error))
      e.replay = std::move(r);
    else
      Log::Warn("回放 {} 无法读取: {}", slot, e.error);
    entries.push_back(std::move(e));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.seq > b.seq; });
  return entries;
}

std::vector<std::string> ReplayStore::MovedAside() const { return file_->MovedAside(); }

void PlayReplay(World& world, const BattleReplay& replay) {
  ReplayStore* store = world.Service<ReplayStore>();
  if (!store) return;
  // Set before LoadScene, so the replay is waiting when the battle screen is built.
  store->pending = replay;
  store->listAgain = true;
  game::FightMusic();
  world.LoadScene("BattleField");
}
