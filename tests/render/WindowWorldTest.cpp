// The world pass in the real window: the arena drawn under the widgets, with depth, and
// the widgets of units kept over them. Needs a display (CI runs it under Xvfb).
//
// LEGIONS_SHOT_DIR=DIR keeps the screenshots the tests take, to look at them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/audio/Audio.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/WorldAnchor.h"
#include "render/ArenaScene.h"
#include "render/Letterbox.h"
#include "render/Presenter.h"
#include "support/TempDir.h"
#include "support/Window.h"

namespace {

struct Rgb {
  int r, g, b;
};

class WindowWorldTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    // The software renderer's drawing threads outlive the window; the leak checker's exit
    // scan of them crashes now and then. Drawing on the calling thread avoids it.
    setenv("LP_NUM_THREADS", "0", 0);
    WindowSettings s;
    s.width = kWidth;
    s.height = kHeight;
    std::string error;
    presenter = CreateSdlPresenter(s, error);
    ASSERT_TRUE(presenter) << error;
    PinGlDriver();
    world.Provide<AudioBackend>(&presenter->Audio());
  }

  void TearDown() override {
    world.Shutdown();
    presenter.reset();
  }

  void Load(std::function<void(World&)> build) {
    world.RegisterScene("T", std::move(build));
    world.LoadScene("T");
    world.Frame(1.0f / 60);
    for (int i = 0; i < 2; ++i) Step();
  }

  void Step() {
    presenter->PumpEvents(world, ui);
    world.Frame(1.0f / 60);
    presenter->Draw(world, ui, sprites);
  }

  std::vector<std::uint8_t> Shot(const std::string& name) {
    int w = 0, h = 0;
    auto px = SaveShot(*presenter, dir, name, w, h);
    if (px.empty()) return px;
    EXPECT_EQ(w, kWidth);
    return px;
  }

  // The pixel under a reference-space point.
  static Rgb At(const std::vector<std::uint8_t>& px, glm::vec2 ref) {
    glm::vec2 p = Letterbox::Fit(kWidth, kHeight).ToWindow(ref);
    std::size_t i = (static_cast<std::size_t>(p.y) * kWidth + static_cast<std::size_t>(p.x)) * 3;
    return {px[i], px[i + 1], px[i + 2]};
  }

  glm::vec2 Screen(glm::vec3 p) { return *Camera::Main(world)->WorldToScreen(p); }

  TempDir dir;
  World world;
  UiSystem ui{world};
  Sprites sprites;
  std::unique_ptr<Presenter> presenter;
};

TEST_F(WindowWorldTest, TheArenaShowsEveryModel) {
  Load([](World& w) { arena::Build(w); });
  auto px = Shot("arena");
  ASSERT_FALSE(px.empty());
  // The ground fills the middle; the units stand out from it in their side's colours.
  Rgb ground = At(px, Screen({0.8f, 0, 0.5f}));
  EXPECT_GT(ground.g, ground.b) << "ground " << ground.r << "," << ground.g << "," << ground.b;
  int bluish = 0, reddish = 0;
  for (std::size_t i = 0; i < arena::BodyModels().size(); ++i) {
    float x = -8.8f + 1.6f * static_cast<float>(i);
    for (float y : {0.5f, 0.8f, 1.1f}) {
      Rgb a = At(px, Screen({x, y, -1.5f}));
      Rgb e = At(px, Screen({x, y, 2.5f}));
      bluish += a.b > a.r + 20;
      reddish += e.r > e.b + 20;
    }
  }
  EXPECT_GE(bluish, 18);
  EXPECT_GE(reddish, 18);
}

// One big unit in front of the camera, a second one behind it, and a health bar.
class WindowWorldProbe : public WindowWorldTest {
 protected:
  void SetUp() override {
    WindowWorldTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Load([this](World& w) {
      // The screen's canvas comes first, as in the battle; its panel starts hidden.
      Node& canvas = w.CreateRoot("Canvas");
      canvas.Add<Rect>().stretch = true;
      panel = &canvas.AddChild("Panel");
      Rect& pr = panel->Add<Rect>();
      pr.size = {900, 600};
      panel->Add<Image>().color = Color{0.2f, 0.1f, 0.05f, 1};
      panel->SetActive(false);
      arena::AddCamera(w, {0, 2, -6}, {0, 1, 0});
      arena::AddVisual(w.CreateRoot("Ground"), "ground", glm::vec4(1), 20);
      front = &arena::AddUnit(w, "slime", {0, 0, 0}, {1, 0, 0, 1});
      front->Get<Visual>()->size = 1.5f;
      // Drawn after the near one in the same batch and overlapping it: only depth keeps it behind.
      back = &arena::AddUnit(w, "slime", {1.5f, 0, 4}, {0, 0, 1, 1});
      back->Get<Visual>()->size = 3.0f;
      Node& bar = front->AddChild("Canvas_HealthBar");
      Rect& r = bar.Add<Rect>();
      r.size = {160, 24};
      bar.Add<WorldAnchor>().offset = {0, 2.2f, 0};
      Image& img = bar.Add<Image>();
      img.color = Color{0, 1, 0, 1};
      img.blocksInput = false;
    });
  }
  Node* front = nullptr;
  Node* back = nullptr;
  Node* panel = nullptr;
};

TEST_F(WindowWorldProbe, NearerModelsHideFartherOnesAndWidgetsDrawOnTop) {
  auto px = Shot("probe");
  ASSERT_FALSE(px.empty());
  Rgb body = At(px, Screen({0.3f, 0.6f, 0}));
  EXPECT_GT(body.r, body.b + 60) << body.r << "," << body.g << "," << body.b;
  Rgb behind = At(px, Screen({2.7f, 0.8f, 4}));  // the far one shows beside the near one
  EXPECT_GT(behind.b, behind.r + 60) << behind.r << "," << behind.g << "," << behind.b;
  Rgb bar = At(px, Screen({0, 2.2f, 0}));
  EXPECT_EQ(bar.g, 255);
  EXPECT_LT(bar.r, 10);
}

TEST_F(WindowWorldProbe, AScreenPanelCoversTheArenasWidgets) {
  panel->SetActive(true);
  Step();
  auto px = Shot("probe-panel");
  Rgb bar = At(px, Screen({0, 2.2f, 0}));
  EXPECT_EQ(bar.r, 51);
  EXPECT_EQ(bar.g, 26);
}

TEST_F(WindowWorldProbe, HiddenAndInvisibleModelsAreNotDrawn) {
  front->Get<Visual>()->visible = false;
  Step();
  auto px = Shot("probe-hidden");
  Rgb gone = At(px, Screen({0.3f, 0.6f, 0}));
  EXPECT_LT(gone.r, gone.g + 30) << gone.r << "," << gone.g << "," << gone.b;
  Rgb still = At(px, Screen({2.7f, 0.8f, 4}));
  EXPECT_GT(still.b, still.r + 60) << still.r << "," << still.g << "," << still.b;
  back->SetActive(false);
  Step();
  px = Shot("probe-ground");
  Rgb ground = At(px, Screen({2.7f, 0.8f, 4}));
  EXPECT_GT(ground.g, ground.b) << ground.r << "," << ground.g << "," << ground.b;
}

TEST_F(WindowWorldProbe, WithoutACameraTheWorldIsNotDrawn) {
  glm::vec2 where = Screen({0, 0.6f, 0});
  world.Destroy(Camera::Main(world)->node());
  Step();
  auto px = Shot("no-camera");
  Rgb c = At(px, where);
  EXPECT_EQ(c.r + c.g + c.b, 0);
}

}  // namespace
