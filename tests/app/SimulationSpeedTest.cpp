/*
 * Checks how real time becomes simulation steps, and how speed and pause change that in a running
 * game. The first test drives a stepper directly with frame lengths. The others start a harness
 * game whose Battle scene holds one counter on a unit and one under a canvas, then compare counts
 * before and after shown frames. The chosen speed lives in the world's clock, outlasts a scene
 * change and is read back after a restart, so the tests work with differences and not absolute
 * counts.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/core/SimulationClock.h"
#include "platform/store/PrefStore.h"
#include "platform/ui/Widgets.h"
#include "support/Harness.h"

namespace {

// Both vectors run in parallel, one entry a frame, and are compared whole, so they must have the
// same length.
struct StepperCase {
  const char* what;
  std::vector<double> frames;  // real seconds of each shown frame
  std::vector<int> steps;      // simulation steps due after each
};

TEST(FixedStepper, CutsRealTimeIntoSixtiethsWhateverTheDisplayRate) {
  const double s = 1.0 / 60.0;
  const StepperCase cases[] = {
      {"60 Hz with timer jitter", {s * 1.04, s * 0.96, s * 0.97, s * 1.03, s}, {1, 1, 1, 1, 1}},
      {"30 Hz", {2 * s, 2 * s, 2 * s}, {2, 2, 2}},
      {"120 Hz", {s / 2, s / 2, s / 2, s / 2}, {0, 1, 0, 1}},
      {"a stall of 0.1 s", {0.1}, {6}},
      {"nothing", {0.0, 0.0}, {0, 0}},
  };
  for (const auto& c : cases) {
    // A fresh stepper for each case, because time left over from one frame counts towards the
    // next: at 120 Hz two half steps give 0, then 1.
    FixedStepper stepper(s);
    std::vector<int> got;
    for (double f : c.frames) got.push_back(stepper.Advance(f));
    EXPECT_EQ(got, c.steps) << c.what;
  }
  // Over a long run nothing is gained or lost, at any rate.
  for (double hz : {30.0, 59.94, 60.0, 75.0, 144.0}) {
    FixedStepper stepper(s);
    long total = 0;
    // 100 seconds of frames, 3000 at 30 Hz, must give 100 x 60 = 6000 steps; the tolerance of 1
    // covers a remainder still held at the end.
    const int frames = static_cast<int>(hz * 100);
    for (int i = 0; i < frames; ++i) total += stepper.Advance(1.0 / hz);
    EXPECT_NEAR(static_cast<double>(total), 6000.0, 1.0) << hz;
  }
}

// Counts the world frames it gets: a battle unit on its own, or a button under a canvas.
class Counter : public Component {
  LEGIONS_COMPONENT(Counter)
 public:
  int frames = 0;
  void OnFrame(float) override { ++frames; }
};

void RegisterScenes(GameApp& app) {
  World& w = app.world();
  w.RegisterScene("Battle", [](World& world) {
    // Only Battle turns scaling on; Menu leaves it off, which the one-step check after the scene
    // change relies on.
    world.Clock().SetSceneScaled(true);
    world.CreateRoot("Unit").Add<Counter>();
    Node& canvas = world.CreateRoot("Canvas");
    canvas.Add<Rect>().stretch = true;
    canvas.AddChild("SpeedButton").Add<Counter>();
  });
  w.RegisterScene("Menu", [](World& world) { world.CreateRoot("Unit").Add<Counter>(); });
}

HarnessOptions Options() {
  HarnessOptions o;
  o.registerScenes = RegisterScenes;
  o.firstScene = "Battle";
  return o;
}

int UnitFrames(World& w) { return w.FindNode("Unit")->Get<Counter>()->frames; }
int ButtonFrames(World& w) { return w.FindNode("Canvas/SpeedButton")->Get<Counter>()->frames; }

TEST(BattleSpeed, RunsOneTwoOrFourStepsAShownFrameOnlyInTheBattle) {
  GameHarness h(Options());
  SimulationClock& clock = h.world().Clock();
  // The order matters: 3 and 0 come after 4, so a refused value shows as the 4 that was set before
  // it.
  const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {4, 4}, {3, 4}, {0, 4}};  // 3 and 0 are no speeds
  for (auto [asked, runs] : cases) {
    clock.SetSpeed(asked);
    int before = UnitFrames(h.world());
    h.app().Step(h.app().FixedStep());
    EXPECT_EQ(UnitFrames(h.world()) - before, runs) << asked;
  }
  // The main screen (any other scene) keeps one step a frame; the speed waits for the battle.
  h.world().LoadScene("Menu");
  h.app().Step(h.app().FixedStep());
  int before = UnitFrames(h.world());
  h.app().Step(h.app().FixedStep());
  EXPECT_EQ(UnitFrames(h.world()) - before, 1);
  EXPECT_EQ(clock.Speed(), 4);
}

TEST(BattleSpeed, IsRememberedForTheNextLaunchAndAStoredNonsenseIsIgnored) {
  GameHarness h(Options());
  EXPECT_EQ(h.world().Clock().Speed(), 1);
  h.world().Clock().SetSpeed(2);
  EXPECT_EQ(h.value("prefs.battleSpeed"), "2");
  h.restart();
  EXPECT_EQ(h.world().Clock().Speed(), 2);
  // 7 is stored over the valid 2, so getting 1 after the restart proves a fall back to the
  // default, not a kept value.
  ASSERT_TRUE(h.run("set prefs.battleSpeed 7").ok);
  h.restart();
  EXPECT_EQ(h.world().Clock().Speed(), 1);
}

TEST(BattlePause, StopsTheBattleWhileItsButtonsStillRun) {
  GameHarness h(Options());
  SimulationClock& clock = h.world().Clock();
  clock.SetSpeed(4);
  clock.SetPaused(true);
  int unit = UnitFrames(h.world()), button = ButtonFrames(h.world());
  double time = h.world().Time();
  h.frames(10);
  EXPECT_EQ(UnitFrames(h.world()), unit);
  EXPECT_EQ(ButtonFrames(h.world()) - button, 10);  // one frame a shown frame, not four
  EXPECT_EQ(h.world().Time(), time);
  clock.SetPaused(false);
  h.frames(1);
  EXPECT_EQ(UnitFrames(h.world()) - unit, 4);
}

TEST(BattleSpeed, ScriptSecondsAreGameSecondsAtAnySpeedAndAPauseDoesNotHangThem) {
  GameHarness h(Options());
  SimulationClock& clock = h.world().Clock();
  const double step = h.app().FixedStep();
  for (int speed : {1, 2, 4}) {
    clock.SetSpeed(speed);
    double t = h.world().Time();
    int button = ButtonFrames(h.world());
    h.seconds(1.0);
    EXPECT_NEAR(h.world().Time() - t, 1.0, step * speed) << speed;
    // At speed 4 a game second is 15 shown frames of 4 steps, and the button gets a frame in each
    // step: 60 / 4 * 4 = 60.
    EXPECT_EQ(ButtonFrames(h.world()) - button, static_cast<int>(60 / speed * speed)) << speed;
  }
  clock.SetPaused(true);
  double t = h.world().Time();
  int button = ButtonFrames(h.world());
  h.seconds(0.5);
  EXPECT_EQ(h.world().Time(), t);
  EXPECT_EQ(ButtonFrames(h.world()) - button, 30);
}

}  // namespace
