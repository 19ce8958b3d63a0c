#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Random.h"

namespace {

// What a rule function looks like: it draws only from the source it is given.
int RollTwice(Rng& rng) { return rng.Range(1, 101) * 1000 + rng.Range(1, 101); }

TEST(Rng, TheEngineSourceIsTheOneGeneratorQueueAndSeedIncluded) {
  Random::Seed(7);
  Random::Queue({42, 0.25});
  Rng& rng = Rng::Engine();
  EXPECT_EQ(rng.Range(1, 101), 42);
  EXPECT_FLOAT_EQ(rng.Range(0.0f, 1.0f), 0.25f);
  EXPECT_EQ(Random::Queued(), 0u);

  // Without a queue, the same seed gives the same draws whether a rule asks the interface
  // or the engine directly, and the two share one sequence.
  Random::Seed(99);
  std::vector<int> direct{Random::Range(0, 1000), Random::Range(0, 1000), Random::Range(0, 1000)};
  Random::Seed(99);
  std::vector<int> through{rng.Range(0, 1000), rng.Range(0, 1000)};
  through.push_back(Random::Range(0, 1000));
  EXPECT_EQ(through, direct);

  Random::Queue({5, 7});
  EXPECT_EQ(RollTwice(rng), 5007);
}

}  // namespace
