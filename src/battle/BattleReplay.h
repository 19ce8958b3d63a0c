// A battle kept to be watched again: what fully decides it (the seed, the step, the records
// it was handed, snapshotted as the battle began, and the stick readings of a steered
// general, step by step) and, for the list, how it ended. The battle is a function of these:
// a replay fights it again in the window with the same dice and pays into the snapshot, so
// nothing reaches the player's own records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "battle/BattleContext.h"

struct ReplayOutcome {
  bool decided = false;  // one side was wiped out; otherwise the player left first
  std::string winner;    // "我军", "敌军" or "" when not decided
  int steps = 0;         // simulation steps from the set-up to the decision (or to leaving)
  int silver = 0, exp = 0, chests = 0;
};

struct BattleReplay {
  static constexpr int kVersion = 1;

  std::int64_t at = 0;  // when it was fought, seconds since 1970 (UTC)
  std::uint64_t seed = 0;
  float step = 1.0f / 60.0f;
  std::uint64_t content = 0;  // the fingerprint of the content it was fought with
  BattleRecords records;      // as the battle began; content and pending chests are not kept
  std::vector<StickSample> stick;
  ReplayOutcome outcome;

  // The names of the generals that fought, in roster order.
  std::vector<std::string> Generals() const;
};

// What a battle about to begin is kept as (its outcome is filled in when it ends).
BattleReplay ReplayOf(const BattleContext& battle, float step, std::int64_t at);

std::string ReplayToText(const BattleReplay& replay);
// Reads what ReplayToText wrote; false with a reason for the player's log when the text is
// not a replay of this game (not JSON, a missing or mistyped member, another version).
bool ReplayFromText(std::string_view text, BattleReplay& out, std::string& error);
