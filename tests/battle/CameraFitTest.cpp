// The framed overview's numbers: from the fitted eye every point is inside the view, the
// tighter axis touches its edge, and the orientation is never changed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/CameraFit.h"
#include "platform/core/Transform.h"
#include "platform/scene/Camera.h"
#include "platform/core/World.h"

namespace {

struct Case {
  const char* name;
  std::vector<glm::vec3> points;
};

// The arena camera's orientation: from the overview point towards the middle of the field.
glm::quat ArenaRotation() { return Transform::LookRotation(glm::vec3{0, 0, 7} - glm::vec3{0, 18, -10}); }

TEST(CameraFit, EveryPointIsInsideAndTheTighterAxisTouchesItsMargin) {
  const std::vector<Case> cases = {
      {"a line of battle off to the left", {{-40, 0, 0}, {-20, 0, 2}, {-30, 2.5f, -5}, {-25, 0, 10}}},
      {"two far corners", {{-45, 0, -18}, {45, 0, 28}}},
      {"a wide flat front", {{-30, 0, 5}, {30, 0, 5}, {0, 2.5f, 5}}},
      {"a deep column", {{0, 0, -18}, {0, 0, 28}, {1, 2.5f, 0}}},
      {"one unit", {{3, 0, 4}, {3, 2.5f, 4}}},
  };
  World world;
  Node& n = world.CreateRoot("cam");
  n.rotation = ArenaRotation();
  Camera& cam = n.Add<Camera>();
  ViewShape shape;
  for (const Case& c : cases) {
    auto eye = FitEye(n.rotation, shape, c.points);
    ASSERT_TRUE(eye) << c.name;
    n.position = *eye;
    float edge = 0.0f;  // how close the nearest point comes to the screen's edge, in margins
    for (const glm::vec3& p : c.points) {
      auto s = cam.WorldToScreen(p);
      ASSERT_TRUE(s) << c.name;
      const float x = std::abs(s->x - 960.0f) / 960.0f, y = std::abs(s->y - 540.0f) / 540.0f;
      EXPECT_LE(x, 1.0f - shape.margin + 1e-3f) << c.name;
      EXPECT_LE(y, 1.0f - shape.margin + 1e-3f) << c.name;
      edge = std::max({edge, x, y});
    }
    EXPECT_NEAR(edge, 1.0f - shape.margin, 1e-3f) << c.name << ": the view is larger than it needs";
  }
}

TEST(CameraFit, NoPointsNoEyeAndTheLookPointRoundTrips) {
  EXPECT_FALSE(FitEye(ArenaRotation(), ViewShape{}, {}));
  const glm::vec3 eye{0, 18, -10};
  auto look = GroundPoint(eye, ArenaRotation());
  ASSERT_TRUE(look);
  EXPECT_NEAR(look->x, 0.0f, 1e-4f);
  EXPECT_NEAR(look->y, 0.0f, 1e-4f);
  EXPECT_NEAR(look->z, 7.0f, 1e-4f);
  const glm::vec3 back = EyeFor(*look, ArenaRotation(), glm::length(eye - *look));
  EXPECT_NEAR(glm::length(back - eye), 0.0f, 1e-4f);
  // Looking level never meets the ground.
  EXPECT_FALSE(GroundPoint(eye, Transform::LookRotation({0, 0, 1})));
  // The look point is held to the arena.
  const glm::vec3 held = Clamp({-100, 0, 100}, GroundBounds{});
  EXPECT_EQ(held, glm::vec3(-40, 0, 30));
}

}  // namespace
