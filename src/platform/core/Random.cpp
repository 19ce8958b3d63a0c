/*
 * Hands out random numbers from one shared engine with a fixed starting seed, unless results are
 * queued: then the oldest queued value is returned and no engine advances. Seeded generators keep
 * their own engine but share the Draw functions, so equal seeds and equal calls give equal
 * numbers.
 */
#include "platform/core/Random.h"

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 engine(20261222);
  return engine;
}

std::deque<double>& Random::Pending() {
  static std::deque<double> pending;
  return pending;
}

int Random::Range(int min, int maxExclusive) {
  if (!Pending().empty()) {
    double v = Pending().front();
    Pending().pop_front();
    // The range is not applied, and the fraction is cut off: a queued 2.9 comes back as 2.
    return static_cast<int>(v);
  }
  return Draw(Engine(), min, maxExclusive);
}

int Random::Draw(std::mt19937_64& engine, int min, int maxExclusive) {
  // An empty range uses up no engine output; it also keeps span from being zero in the remainders
  // below.
  if (maxExclusive <= min) return min;
  // Drawn by hand rather than with std::uniform_int_distribution so that a seed gives the
  // same run with every standard library.
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // A multiple of span: for 10 it is UINT64_MAX - 5. Draws from there up are repeated, so that
  // each remainder is equally likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t x;
  do x = engine(); while (x >= limit);
  return static_cast<int>(min + static_cast<std::int64_t>(x % span));
}

float Random::Draw(std::mt19937_64& engine, float min, float max) {
  // The top 53 bits fit a double exactly; dividing by the largest such value lets u reach both 0
  // and 1.
  double u = static_cast<double>(engine() >> 11) / static_cast<double>((1ull << 53) - 1);
  return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

std::uint64_t Random::NextSeed() { return Engine()(); }

int SeededRng::Range(int min, int maxExclusive) {
  if (takesQueued_ && Random::Queued()) return Random::Range(min, maxExclusive);
  return Random::Draw(engine_, min, maxExclusive);
}

float SeededRng::Range(float min, float max) {
  if (takesQueued_ && Random::Queued()) return Random::Range(min, max);
  return Random::Draw(engine_, min, max);
}

float Random::Range(float min, float max) {
  if (!Pending().empty()) {
    double v = Pending().front();
    Pending().pop_front();
    return static_cast<float>(v);
  }
  return Draw(Engine(), min, max);
}

void Random::Seed(std::uint64_t seed) {
  Engine().seed(seed);
  // Results still queued would otherwise come before the new seed's first draw.
  Pending().clear();
}

void Random::Queue(std::initializer_list<double> values) {
  for (double v : values) Pending().push_back(v);
}
void Random::Queue(double value) { Pending().push_back(value); }
void Random::ClearQueue() { Pending().clear(); }
std::size_t Random::Queued() { return Pending().size(); }

namespace {

class EngineRng final : public Rng {
 public:
  int Range(int min, int maxExclusive) override { return Random::Range(min, maxExclusive); }
  float Range(float min, float max) override { return Random::Range(min, max); }
};

}  // namespace

Rng& Rng::Engine() {
  static EngineRng engine;
  return engine;
}
