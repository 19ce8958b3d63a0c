// The engine-wide random source. Every random draw of the game goes through it, so a seed
// reproduces a run and tests can queue the exact results of the next draws.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <random>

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

 private:
  static std::mt19937_64& Engine();
  static std::deque<double>& Pending();
};
