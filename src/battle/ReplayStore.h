// The last battles fought in the window, kept to be watched again: a small ring in a file of
// its own (replays.db in the data folder, a preference file), never with the save. The save
// and its lists are the player's; a replay is a picture of one battle, and losing the file
// loses no game state.
//
// Each of the kKept slots holds one replay's text ("replay.N") and the number it was kept
// under ("seq.N"); the newest replaces the oldest. A slot that does not read as a replay is
// listed with why, and left as it is until the ring comes round to it.
//
// The world's service (Service<ReplayStore>()); it also carries the replay the next battle
// screen is to play.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/BattleReplay.h"

class PrefStore;
class World;

class ReplayStore {
 public:
  static constexpr int kKept = 10;

  explicit ReplayStore(std::unique_ptr<PrefStore> file);
  ~ReplayStore();
  // Opens (or creates) the file; a damaged one is moved aside and a fresh one begins.
  static std::unique_ptr<ReplayStore> Open(const std::string& path);

  // Keeps this battle as the newest, dropping the oldest beyond kKept; false (logged) when
  // the file cannot be written.
  bool Keep(const BattleReplay& replay);

  struct Entry {
    int slot = 0;
    std::int64_t seq = 0;
    std::optional<BattleReplay> replay;  // empty: the slot does not read as a replay
    std::string error;                   // why, for the log
  };
  // The kept battles, newest first.
  std::vector<Entry> List();
  // Where a damaged file was moved (full paths), for the player.
  std::vector<std::string> MovedAside() const;
  // The file underneath (tests damage single slots through it).
  PrefStore& File() { return *file_; }

  // The replay the battle screen builds next, taken when it does.
  std::optional<BattleReplay> pending;
  // A replay was watched: the tower page opens the list again when the player comes back.
  bool listAgain = false;

 private:
  std::unique_ptr<PrefStore> file_;
};

// Plays a kept battle in the window: loads the battle screen around it.
void PlayReplay(World& world, const BattleReplay& replay);
