// The engine-wide random source. Every random draw of the game goes through it, so a seed
// reproduces a run and tests can queue the exact results of the next draws.
//
// Rule functions take their source as a parameter, `Rng&`, and components pass
// `Rng::Engine()`, the one engine generator seen through that interface: a queued result
// (the script's `rolls`, Random::Queue in tests) reaches the rule exactly as a draw would.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <random>

class Rng {
 public:
  virtual ~Rng() = default;
  // A uniform integer from min up to maxExclusive - 1 (min when the range is empty).
  virtual int Range(int min, int maxExclusive) = 0;
  // A uniform float from min to max, both ends included.
  virtual float Range(float min, float max) = 0;

  // The engine generator (Random below, with its seed and its queue).
  static Rng& Engine();
};

// A generator of its own, seeded: what one battle draws from, so that battles on other
// threads never touch the engine generator and a seed replays a battle exactly. Draws
// exactly as Random does. When takesQueued is set (the window's battle), results queued on
// the engine generator (the script's `rolls`, Random::Queue in tests) come first.
class SeededRng final : public Rng {
 public:
  explicit SeededRng(std::uint64_t seed, bool takesQueued = false) : engine_(seed), takesQueued_(takesQueued) {}
  int Range(int min, int maxExclusive) override;
  float Range(float min, float max) override;

 private:
  std::mt19937_64 engine_;
  bool takesQueued_;
};

class Random {
 public:
  // A uniform integer from min up to maxExclusive - 1 (min when the range is empty).
  static int Range(int min, int maxExclusive);
  // A uniform float from min to max, both ends included.
  static float Range(float min, float max);

  static void Seed(std::uint64_t seed);
  // The next draws return these values in order, whatever their ranges.
  static void Queue(std::initializer_list<double> values);
  static void Queue(double value);
  static void ClearQueue();
  static std::size_t Queued();
  // A seed for a generator of its own, drawn from the engine generator past any queued
  // results (a seeded run hands the same seeds out in the same order).
  static std::uint64_t NextSeed();

  // The drawing itself, for any generator of this kind.
  static int Draw(std::mt19937_64& engine, int min, int maxExclusive);
  static float Draw(std::mt19937_64& engine, float min, float max);

 private:
  static std::mt19937_64& Engine();
  static std::deque<double>& Pending();
};
