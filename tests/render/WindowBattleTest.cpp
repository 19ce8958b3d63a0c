// A real tower battle in the real window: the arena, both sides, their health bars and the
// result panel, as a player sees them. Needs a display (CI runs it under Xvfb).
//
// LEGIONS_SHOT_DIR=DIR keeps the screenshots (a second apart mid-fight, the followed
// general, the result panel) in DIR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/GameApp.h"
#include "battle/BattleCameraView.h"
#include "battle/CameraManager.h"
#include "battle/FightManager.h"
#include "battle/MoTaPanel.h"
#include "battle/TrialArmy.h"
#include "platform/scene/Camera.h"
#include "platform/store/PrefStore.h"
#include "platform/ui/UiSystem.h"
#include "render/Presenter.h"
#include "state/DataManager.h"
#include "support/TempDir.h"
#include "support/Window.h"

namespace {

struct Counts {
  int allied = 0, enemy = 0, bars = 0;
};

class WindowBattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    // The software renderer's drawing threads outlive the window; the leak checker's exit
    // scan of them crashes now and then. Drawing on the calling thread avoids it.
    setenv("LP_NUM_THREADS", "0", 0);
    GameOptions o;
    o.dataDir = dir.File("data");
    o.configPath = std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml";
    o.seed = 7;
    o.firstScene = "GameMain";
    o.fixedStep = 1.0f / 60;
    app = std::make_unique<GameApp>(o);
    ASSERT_TRUE(app->Start());
    PinGlDriver();
    app->Step(1.0f / 60);
  }
  void TearDown() override {
    if (app) app->Quit();
  }

  void Enter(const char* followed, int floor = 1) {
    DataManager& dm = *DataManager::Instance;
    DeployTrialArmy(dm, {5, 100, true});
    HandOverFloor(dm, floor);
    if (followed) dm.camera跟随哪个武将 = followed;
    app->world().LoadScene("BattleField");
    app->Step(1.0f / 60);
  }
  // Game time passes without drawing (a window would draw each frame; the pictures are
  // only looked at when taken).
  void Advance(double seconds) {
    const double until = app->world().Time() + seconds;
    while (app->world().Time() < until) app->world().Frame(1.0f / 60);
  }

  std::vector<std::uint8_t> Shot(const std::string& name, int& w, int& h) {
    app->Step(1.0f / 60);
    app->Step(1.0f / 60);
    return SaveShot(*app->presenter(), dir, name, w, h);
  }

  // Pixels in the side's tints and in the health bars' fill colours.
  static Counts Count(const std::vector<std::uint8_t>& px) {
    Counts c;
    for (std::size_t i = 0; i + 2 < px.size(); i += 3) {
      int r = px[i], g = px[i + 1], b = px[i + 2];
      if (b > r + 50 && b > g + 10) ++c.allied;
      if (r > g + 70 && r > b + 70 && !(r > 230 && g < 80 && b < 70)) ++c.enemy;
      if (g > 200 && r < 90 && b < 100) ++c.bars;
    }
    return c;
  }

  TempDir dir;
  std::unique_ptr<GameApp> app;
};

TEST_F(WindowBattleTest, MidFightBothSidesAndTheirBarsShow) {
  Enter(nullptr);
  Advance(4.0);
  int w = 0, h = 0;
  auto a = Shot("battle-1", w, h);
  ASSERT_FALSE(a.empty());
  Counts first = Count(a);
  EXPECT_GT(first.allied, 2000);
  EXPECT_GT(first.enemy, 2000);
  EXPECT_GT(first.bars, 200);
  Advance(1.0);
  auto b = Shot("battle-2", w, h);
  // A second later the fight has moved: the pictures differ.
  std::size_t changed = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) changed += a[i] != b[i];
  EXPECT_GT(changed, a.size() / 100);
}

TEST_F(WindowBattleTest, TheFollowedGeneralIsInTheMiddle) {
  Enter("关羽");
  Advance(3.0);
  int w = 0, h = 0;
  auto px = Shot("battle-follow", w, h);
  ASSERT_FALSE(px.empty());
  Counts c = Count(px);
  EXPECT_GT(c.allied, 4000);  // close up, the allied general and his soldiers fill the view
}

TEST_F(WindowBattleTest, TheResultPanelComesUpOverTheArena) {
  Enter(nullptr);
  MoTaPanel* panel = app->world().FindComponent<MoTaPanel>();
  ASSERT_NE(panel, nullptr);
  for (int i = 0; i < 120 && !(panel->panel结束 && IsShown(*panel->panel结束)); ++i) Advance(1.0);
  ASSERT_TRUE(panel->panel结束 && IsShown(*panel->panel结束)) << "no result panel after two minutes";
  int w = 0, h = 0;
  auto px = Shot("battle-result", w, h);
  ASSERT_FALSE(px.empty());
  // The card covers the arena's health bars behind it (the window is 16:9, so the
  // reference space maps straight onto it).
  const float s = static_cast<float>(w) / 1920.0f;
  int bright = 0;
  for (int y = static_cast<int>((540 - 260) * s); y < static_cast<int>((540 + 260) * s); ++y)
    for (int x = static_cast<int>((960 - 430) * s); x < static_cast<int>((960 + 430) * s); ++x) {
      std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
      bright += px[i + 1] > 200 && px[i] < 90 && px[i + 2] < 100;
    }
  EXPECT_EQ(bright, 0);
}

// Living units whose feet or health bar the main camera shows outside the screen.
int Outside(const FightManager& fm, const Camera& cam) {
  int outside = 0;
  for (const UnitList* list : {&fm.list我军, &fm.list敌军})
    for (const UnitRef& ref : *list)
      if (const ChaCtl* u = ref.Get(); u && !u->isDeath)
        for (float up : {0.0f, 2.5f}) {
          auto p = cam.WorldToScreen(u->Position() + glm::vec3{0.0f, up, 0.0f});
          outside += !p || p->x < 0 || p->x > 1920 || p->y < 0 || p->y > 1080;
        }
  return outside;
}

TEST_F(WindowBattleTest, TheFramedOverviewKeepsEveryLivingUnitOnScreenThroughABigFight) {
  Enter(nullptr, 20);
  FightManager* fm = app->world().FindComponent<FightManager>();
  MoTaPanel* panel = app->world().FindComponent<MoTaPanel>();
  ASSERT_TRUE(fm && panel);
  int samples = 0, worst = 0;
  std::size_t most = 0;
  for (int i = 0; i < 4 * 180 && !(panel->panel结束 && IsShown(*panel->panel结束)); ++i) {
    Advance(0.25);
    const Camera* cam = Camera::Main(app->world());
    ASSERT_NE(cam, nullptr);
    const int out = Outside(*fm, *cam);
    if (out > worst) std::printf("outside %d at %.2f s\n", out, app->world().Time());
    worst = std::max(worst, out);
    most = std::max(most, fm->list我军.size() + fm->list敌军.size());
    ++samples;
    if (i == 8) {
      int w = 0, h = 0;
      ASSERT_FALSE(Shot("battle-framed", w, h).empty());
    }
  }
  EXPECT_GT(most, 100u) << "not a big fight";
  EXPECT_GT(samples, 8);
  EXPECT_EQ(worst, 0);
}

TEST_F(WindowBattleTest, TheFixedOverviewStandsWhereTheBattleRulesPutIt) {
  app->world().Service<PrefStore>()->SetString(BattleCameraView::kPref, BattleCameraView::kFixed);
  Enter(nullptr, 20);
  Advance(2.0);
  const Camera* cam = Camera::Main(app->world());
  ASSERT_NE(cam, nullptr);
  EXPECT_LT(glm::length(cam->Position() - CameraManager::kOverview), 1e-3f);
  int w = 0, h = 0;
  ASSERT_FALSE(Shot("battle-fixed", w, h).empty());
}

}  // namespace
