// The random source the battle rules draw from: every roll of a battle goes through the one
// engine generator, so a seed reproduces a battle and tests can queue exact results.
#pragma once

#include "platform/core/Random.h"

class BattleRng {
 public:
  virtual ~BattleRng() = default;
  // A uniform integer from min up to maxExclusive - 1.
  virtual int Range(int min, int maxExclusive) = 0;
  virtual float Range(float min, float max) = 0;
};

// The engine generator, queued results included.
class EngineBattleRng final : public BattleRng {
 public:
  int Range(int min, int maxExclusive) override { return Random::Range(min, maxExclusive); }
  float Range(float min, float max) override { return Random::Range(min, max); }
};

inline BattleRng& EngineRng() {
  static EngineBattleRng rng;
  return rng;
}

// A percentage roll: 1 to 100.
inline int Roll(BattleRng& rng) { return rng.Range(1, 101); }
