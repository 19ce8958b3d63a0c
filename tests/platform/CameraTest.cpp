// The camera's projection into the UI's reference space, the main-camera lookup, and
// widgets kept over world points by WorldAnchor.
#include <gtest/gtest.h>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Visual.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/WorldAnchor.h"

namespace {

constexpr float kTol = 1e-2f;

// A world with one camera at the battle's overview point, looking at the arena centre.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.RegisterScene("S", [this](World& w) {
      camNode = &w.CreateRoot("Main Camera");
      camNode->position = {0, 18, -10};
      camNode->rotation = Transform::LookRotation(-camNode->position);
      cam = &camNode->Add<Camera>();
      Build(w);
    });
    world.LoadScene("S");
    world.Frame(1.0f / 60);
  }
  virtual void Build(World&) {}

  World world;
  Node* camNode = nullptr;
  Camera* cam = nullptr;
};

TEST_F(CameraTest, ProjectsTheLookedAtPointToTheCentreAndKeepsSidesTheRightWayRound) {
  auto centre = cam->WorldToScreen({0, 0, 0});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 960, kTol);
  EXPECT_NEAR(centre->y, 540, kTol);
  auto right = cam->WorldToScreen({3, 0, 0});
  auto above = cam->WorldToScreen({0, 3, 0});
  auto far = cam->WorldToScreen({0, 0, 8});
  ASSERT_TRUE(right && above && far);
  EXPECT_GT(right->x, 960);  // +x is on the right of a camera that faces +z
  EXPECT_LT(above->y, 540);  // screen y grows downwards
  EXPECT_LT(far->y, 540);    // the far side of the arena is higher up the screen
}

TEST_F(CameraTest, ScreenEdgesFollowTheFieldOfViewAndTheAspect) {
  camNode->position = {0, 0, 0};
  camNode->rotation = glm::quat(1, 0, 0, 0);
  cam->fieldOfView = 90;  // the top edge is 45 degrees up
  struct Case {
    glm::vec3 world;
    glm::vec2 screen;
  } cases[] = {
      {{0, 1, 1}, {960, 0}},
      {{0, -2, 2}, {960, 1080}},
      {{16.0f / 9.0f, 0, 1}, {1920, 540}},
      {{-16.0f / 9.0f, -1, 1}, {0, 1080}},
      {{0, 5, 1}, {960, 540 - 5 * 540}},  // in front but off the screen: outside the range
  };
  for (const Case& c : cases) {
    auto p = cam->WorldToScreen(c.world);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, c.screen.x, kTol);
    EXPECT_NEAR(p->y, c.screen.y, kTol);
  }
}

TEST_F(CameraTest, NothingBehindTheCameraOrAtItsEyeHasAScreenPoint) {
  EXPECT_FALSE(cam->WorldToScreen({0, 18, -10}));
  EXPECT_FALSE(cam->WorldToScreen({0, 20, -12}));    // straight behind
  EXPECT_FALSE(cam->WorldToScreen({50, 18, -10.5f}));  // beside and a little behind
  EXPECT_LT(cam->Depth({0, 20, -12}), 0);
}

TEST_F(CameraTest, APlacedCameraUnderAParentUsesItsWorldTransform) {
  Node& rig = world.CreateRoot("Rig");
  rig.position = {100, 0, 0};
  rig.rotation = Transform::LookRotation({1, 0, 0});  // faces +x
  Node& eye = rig.AddChild("Eye");
  eye.position = {0, 0, -5};  // 5 behind the rig along its forward: at x = 95
  Camera& c = eye.Add<Camera>();
  auto p = c.WorldToScreen({110, 0, 0});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 960, kTol);
  EXPECT_NEAR(p->y, 540, kTol);
  EXPECT_FALSE(c.WorldToScreen({90, 0, 0}));
  EXPECT_NEAR(c.Depth({110, 0, 0}), 15, kTol);
}

TEST_F(CameraTest, MainIsTheFirstCameraThatIsStillShown) {
  EXPECT_EQ(Camera::Main(world), cam);
  Node& second = world.CreateRoot("Second");
  Camera& other = second.Add<Camera>();
  EXPECT_EQ(Camera::Main(world), cam);
  camNode->SetActive(false);
  EXPECT_EQ(Camera::Main(world), &other);
  camNode->SetActive(true);
  world.Destroy(*camNode);  // a destroy request already counts
  EXPECT_EQ(Camera::Main(world), &other);
  world.Frame(1.0f / 60);
  EXPECT_EQ(Camera::Main(world), &other);
  world.Destroy(second);
  world.Frame(1.0f / 60);
  EXPECT_EQ(Camera::Main(world), nullptr);

  World elsewhere;  // a camera of another world is never this world's main camera
  elsewhere.CreateRoot("C").Add<Camera>();
  EXPECT_EQ(Camera::Main(world), nullptr);
  EXPECT_NE(Camera::Main(elsewhere), nullptr);
}

TEST_F(CameraTest, VisualsAreListedFromCreationUntilDestroyed) {
  Node& a = world.CreateRoot("A");
  a.Add<Visual>().model = "general";
  Node& b = world.CreateRoot("B");
  b.Add<Visual>().model = "arrow";
  World elsewhere;
  elsewhere.CreateRoot("C").Add<Visual>().model = "ground";
  auto models = [&] {
    std::vector<std::string> out;
    ForEachVisual(world, [&](Visual& v) { out.push_back(v.model); });
    return out;
  };
  EXPECT_EQ(models(), (std::vector<std::string>{"general", "arrow"}));
  world.Destroy(a);
  world.Frame(1.0f / 60);
  EXPECT_EQ(models(), (std::vector<std::string>{"arrow"}));
}

// A unit with a health bar over its head, the way the battle builds them.
class WorldAnchorTest : public CameraTest {
 protected:
  void Build(World& w) override {
    unit = &w.CreateRoot("Unit");
    Node& barNode = unit->AddChild("Canvas_HealthBar");
    bar = &barNode.Add<Rect>();
    bar->size = {120, 20};
    bar->anchor = {0, 0};  // ignored for an anchored widget
    anchor = &barNode.Add<WorldAnchor>();
    anchor->offset = {0, 2, 0};
    Node& fill = barNode.AddChild("Fill");
    auto& fr = fill.Add<Rect>();
    fr.stretch = true;
    fr.inset = 2;
    fill.Add<Image>();
    fillRect = &fr;
    Node& btNode = barNode.AddChild("Press");
    btNode.Add<Rect>().stretch = true;
    btNode.Add<Button>();
  }

  glm::vec2 Projected(glm::vec3 p) { return *cam->WorldToScreen(p); }

  UiSystem ui{world};
  Node* unit = nullptr;
  Rect* bar = nullptr;
  Rect* fillRect = nullptr;
  WorldAnchor* anchor = nullptr;
};

TEST_F(WorldAnchorTest, TheWidgetSitsOverItsPointAndFollowsTheUnit) {
  for (glm::vec3 at : {glm::vec3{0, 0, 0}, glm::vec3{-6, 0, 4}, glm::vec3{5, 0, -3}}) {
    unit->position = at;
    ui.Layout();
    glm::vec2 p = Projected(at + glm::vec3{0, 2, 0});
    EXPECT_TRUE(anchor->onScreen);
    EXPECT_NEAR(bar->screen.Centre().x, p.x, kTol);
    EXPECT_NEAR(bar->screen.Centre().y, p.y, kTol);
    EXPECT_NEAR(bar->screen.w, 120, kTol);
    // Children are placed inside it as in any widget.
    EXPECT_NEAR(fillRect->screen.x, bar->screen.x + 2, kTol);
    EXPECT_NEAR(fillRect->screen.w, 116, kTol);
    EXPECT_EQ(ui.HitTest(p.x, p.y), unit->Find("Canvas_HealthBar/Press"));
  }
}

TEST_F(WorldAnchorTest, PivotAndPositionShiftItInReferenceUnits) {
  bar->pivot = {0.5f, 1.0f};  // the bar's bottom edge on the point
  bar->position = {0, -10};   // and 10 units higher
  ui.Layout();
  glm::vec2 p = Projected({0, 2, 0});
  EXPECT_NEAR(bar->screen.y + bar->screen.h, p.y - 10, kTol);
  EXPECT_NEAR(anchor->screenPoint.y, p.y, kTol);
}

TEST_F(WorldAnchorTest, OutOfViewItIsLaidOutEmptyAndTakesNoPointer) {
  struct Case {
    const char* what;
    glm::vec3 unitAt;
    bool shown;
  } cases[] = {
      {"in view", {0, 0, 0}, true},
      {"behind the camera", {0, 18, -20}, false},
      {"far off to the side", {400, 0, 0}, false},
      {"at the edge, partly in view", {0, 0, 0}, true},  // moved below to straddle the edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unit->position = c.unitAt;
    if (std::string(c.what).starts_with("at the edge")) {
      // Find a point whose projection is just past the left edge by less than half the bar.
      for (float x = 0; x < 100; x += 0.05f) {
        unit->position = {-x, 0, 0};
        if (Projected({-x, 2, 0}).x < -30) break;
      }
    }
    ui.Layout();
    EXPECT_EQ(anchor->onScreen, c.shown);
    bool empty = bar->clip.w <= 0 || bar->clip.h <= 0;
    EXPECT_EQ(empty, !c.shown);
    EXPECT_EQ(fillRect->clip.w <= 0, !c.shown);
  }
  unit->position = {0, 18, -20};
  ui.Layout();
  EXPECT_EQ(ui.HitTest(960, 540), nullptr);
}

TEST_F(WorldAnchorTest, ScreenWidgetsTakeThePointerBeforeTheArenasOnes) {
  // The screen's canvas is built before the units are spawned, yet it stays on top.
  Node& canvas = world.CreateRoot("Canvas");
  world.Destroy(*unit);  // spawn the unit again after the canvas
  world.Frame(1.0f / 60);
  Build(world);
  Node& overlay = canvas.AddChild("Overlay");
  auto& r = overlay.Add<Rect>();
  r.anchor = r.pivot = {0, 0};
  r.size = {1920, 1080};
  overlay.Add<Image>();
  overlay.SetActive(false);
  ui.Layout();
  glm::vec2 p = anchor->screenPoint;
  EXPECT_EQ(ui.HitTest(p.x, p.y), unit->Find("Canvas_HealthBar/Press"));
  overlay.SetActive(true);
  ui.Layout();
  EXPECT_EQ(ui.HitTest(p.x, p.y), &overlay);
  // Among the arena's widgets the nearer one is on top.
  Node& near = world.CreateRoot("Near");
  near.position = camNode->position + 0.5f * (unit->WorldPosition() + glm::vec3(0, 2, 0) - camNode->position) -
                  glm::vec3(0, 2, 0);
  Node& nearBar = near.AddChild("Bar");
  nearBar.Add<Rect>().size = {120, 20};
  nearBar.Add<WorldAnchor>().offset = {0, 2, 0};
  nearBar.Add<Button>();
  overlay.SetActive(false);
  ui.Layout();
  EXPECT_EQ(ui.HitTest(p.x, p.y), &nearBar);
}

TEST_F(WorldAnchorTest, WithoutACameraNothingIsShown) {
  world.Destroy(*camNode);
  world.Frame(1.0f / 60);
  ui.Layout();
  EXPECT_FALSE(anchor->onScreen);
  EXPECT_LE(bar->clip.w, 0);
}

TEST_F(WorldAnchorTest, AFloatingNumberUnderAMovingAnchorFollowsBoth) {
  // Numbers are spawned under the unit's damage anchor and drift up on their own.
  Node& damagePos = unit->AddChild("DamagePos");
  damagePos.position = {0, 1.5f, 0};
  Node& number = damagePos.AddChild("Damage飘字");
  Rect& r = number.Add<Rect>();
  r.size = {80, 30};
  number.Add<WorldAnchor>();
  unit->position = {2, 0, 1};
  number.Translate({0, 0.5f, 0});
  ui.Layout();
  glm::vec2 p = Projected({2, 2.0f, 1});
  EXPECT_NEAR(r.screen.Centre().x, p.x, kTol);
  EXPECT_NEAR(r.screen.Centre().y, p.y, kTol);
}

}  // namespace
