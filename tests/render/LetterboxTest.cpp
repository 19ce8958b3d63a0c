#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/Letterbox.h"

namespace {

TEST(Letterbox, FitsTheReferenceSpaceAndCentresIt) {
  struct Case {
    float w, h;
    float scale, offsetX, offsetY;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 1.0f, 0, 0},       // the reference itself
      {960, 540, 0.5f, 0, 0},         // same aspect, smaller
      {3840, 2160, 2.0f, 0, 0},       // same aspect, larger
      {1600, 1200, 1600.0f / 1920, 0, (1200 - 1080 * (1600.0f / 1920)) / 2},  // taller: bars above and below
      {2560, 1080, 1.0f, 320, 0},     // wider: bars left and right
      {1080, 1920, 1080.0f / 1920, 0, (1920 - 1080 * (1080.0f / 1920)) / 2},  // a phone held upright
  };
  for (const auto& c : cases) {
    Letterbox lb = Letterbox::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(lb.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(lb.offsetX, c.offsetX) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(lb.offsetY, c.offsetY) << c.w << "x" << c.h;
    // The reference corners land on the viewport, inside the window.
    ScreenRect v = lb.Viewport();
    EXPECT_GE(v.x, 0.0f);
    EXPECT_GE(v.y, 0.0f);
    EXPECT_LE(v.x + v.w, c.w + 0.01f);
    EXPECT_LE(v.y + v.h, c.h + 0.01f);
  }
}

TEST(Letterbox, WindowAndReferenceCoordinatesRoundTrip) {
  Letterbox lb = Letterbox::Fit(1600, 1200);
  for (glm::vec2 p : {glm::vec2{0, 0}, glm::vec2{1920, 1080}, glm::vec2{960, 540}, glm::vec2{13.5f, 1000}}) {
    glm::vec2 back = lb.ToReference(lb.ToWindow(p));
    EXPECT_NEAR(back.x, p.x, 1e-3f);
    EXPECT_NEAR(back.y, p.y, 1e-3f);
  }
  // A click on the bar above the picture is above the reference space, so it hits nothing.
  EXPECT_LT(lb.ToReference({800, 10}).y, 0.0f);
  // The window centre is the reference centre.
  glm::vec2 c = lb.ToReference({800, 600});
  EXPECT_NEAR(c.x, 960, 1e-3f);
  EXPECT_NEAR(c.y, 540, 1e-3f);
}

TEST(Letterbox, MinimisedWindowStillMapsToFiniteNumbers) {
  Letterbox lb = Letterbox::Fit(0, 0);
  glm::vec2 p = lb.ToReference({0, 0});
  EXPECT_GT(lb.scale, 0.0f);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
