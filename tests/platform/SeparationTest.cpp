#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/nav/Separation.h"

namespace {

// A floor 20 by 10 from (-10, -5) in cells of 2, as the navigation lays it out for agents of
// radius up to 1.
Separation Floor() { return Separation(-10.0f, -5.0f, 2.0f, 11, 6); }

TEST(SeparationTest, TwoPressedTogetherArePushedApartByHalfTheOverlapEach) {
  struct Case {
    const char* what;
    SeparationBody a, b;
    float first;  // the first one's push along x; the second gets the opposite
  };
  const Case cases[] = {
      // Radii 0.5 and 0.5: 0.9 apart is allowed; 0.4 apart leaves 0.5, a quarter each.
      {"inside one cell", {1.2f, 0.5f, 0.5f}, {1.6f, 0.5f, 0.5f}, -0.25f},
      {"across a cell line", {-0.2f, 0.5f, 0.5f}, {0.2f, 0.5f, 0.5f}, -0.25f},
      {"across two cell lines", {0.2f, 0.1f, 0.5f}, {-0.2f, 0.1f, 0.5f}, 0.25f},
      {"touching as allowed", {-0.45f, 0.5f, 0.5f}, {0.45f, 0.5f, 0.5f}, 0.0f},
      // Nothing tells them apart but their order: the first goes towards +x.
      {"on top of each other", {0.3f, 0.3f, 0.5f}, {0.3f, 0.3f, 0.5f}, 0.45f},
  };
  Separation s = Floor();
  for (const Case& c : cases) {
    std::vector<glm::vec2> push;
    const bool any = s.Push({c.a, c.b}, push);
    EXPECT_EQ(any, c.first != 0.0f) << c.what;
    ASSERT_EQ(push.size(), 2u);
    EXPECT_NEAR(push[0].x, c.first, 1e-5f) << c.what;
    EXPECT_NEAR(push[1].x, -c.first, 1e-5f) << c.what;
    EXPECT_EQ(push[0].y, 0.0f) << c.what;
  }
}

// The crowd steps with the sorted way; the counted one is the plain grid it must match, pair for
// pair and in the same order, or a fight comes out different.
TEST(SeparationTest, SortedAndCountedGiveTheSamePushesToTheBit) {
  std::mt19937 dice(7);
  for (int n : {2, 3, 5, 8, 16, 31, 32, 33, 60, 150}) {
    for (int round = 0; round < 40; ++round) {
      // A throng round a point near a cell corner, some of it off the floor's edge.
      std::uniform_real_distribution<float> around(-1.5f, 1.5f), radius(0.3f, 1.0f);
      const float cx = round % 2 ? 0.0f : 9.5f, cz = round % 3 ? 0.0f : -4.5f;
      std::vector<SeparationBody> bodies;
      for (int i = 0; i < n; ++i) bodies.push_back({cx + around(dice), cz + around(dice), radius(dice)});
      Separation sorted = Floor(), counted = Floor();
      std::vector<glm::vec2> a, b;
      EXPECT_EQ(sorted.Push(bodies, a, Separation::Way::Sorted), counted.Push(bodies, b, Separation::Way::Counted));
      ASSERT_EQ(a.size(), b.size());
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a[i].x), std::bit_cast<std::uint32_t>(b[i].x)) << n << " body " << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a[i].y), std::bit_cast<std::uint32_t>(b[i].y)) << n << " body " << i;
      }
    }
  }
}

}  // namespace
