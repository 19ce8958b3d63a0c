/*
 * Steers the on-screen joystick with pointer calls and held keys, and reads the result from the
 * world's input, where up and right are positive. Pointer moves show in the reading at once, while
 * key changes are read after a Frame. Positions are taken from the laid-out rectangle, so Layout
 * must run before a pointer is aimed at the stick. The last test drives the same input through the
 * script command "stick" in a full harness.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/World.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiSystem.h"
#include "support/Harness.h"

namespace {

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.RegisterScene("Battle", [this](World& w) {
      Node& canvas = w.CreateRoot("Canvas");
      canvas.Add<Rect>().stretch = true;
      // The scene's builder hands the stick out to the fixture, so the pointer is null until the
      // scene has been built.
      stick = &Joystick::Build(canvas, 300.0f, {60.0f, 60.0f});
    });
    world.LoadScene("Battle");
    world.Frame(1.0f / 60);
    ui.Layout();
    // Read after Layout, which fills in the screen rectangle; the pointer positions on the stick
    // are offsets from this point.
    centre = stick->node().Get<Rect>()->screen.Centre();
  }
  glm::vec2 Reading() { return {world.input().joystickHorizontal, world.input().joystickVertical}; }

  World world;
  UiSystem ui{world};
  Joystick* stick = nullptr;
  glm::vec2 centre{0.0f};
};

// A macro, so that a failure names the line of the test that used it. Commas in the argument must
// sit inside parentheses: glm::vec2(0, 0) works, while a bare braced pair would be split in two.
#define EXPECT_READING(expected)                      \
  do {                                                \
    glm::vec2 got_ = Reading();                       \
    EXPECT_NEAR(got_.x, (expected).x, 1e-4) << #expected; \
    EXPECT_NEAR(got_.y, (expected).y, 1e-4) << #expected; \
  } while (0)

TEST_F(JoystickTest, SitsAtTheBottomLeft) {
  const ScreenRect& r = stick->node().Get<Rect>()->screen;
  EXPECT_FLOAT_EQ(r.x, 60.0f);
  // y grows downwards, so the lower edge is y + h, and it lies 60 units above the bottom of the
  // reference screen.
  EXPECT_FLOAT_EQ(r.y + r.h, kReferenceHeight - 60.0f);
}

TEST_F(JoystickTest, ADragReadsTheOffsetOverTheRadiusUpPositiveAndAtMostOne) {
  const float r = stick->radius;
  struct Case {
    glm::vec2 offset;  // from the centre, in reference units (y down)
    glm::vec2 reading;
  };
  // An offset of 3r down would read -3 and is cut to -1. The diagonal (r, -r) has length 1.414 and
  // is scaled back to 1, giving 0.7071 on both axes. It must stay last, because the knob checks
  // after the loop rely on where it leaves the drag.
  const Case cases[] = {
      {{r, 0}, {1, 0}},
      {{-r / 2, 0}, {-0.5f, 0}},
      {{0, -r}, {0, 1}},        // up the screen is up the stick
      {{0, 3 * r}, {0, -1}},    // beyond the rim: held at the rim
      {{r, -r}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
  };
  ui.PointerDown(centre.x, centre.y);
  EXPECT_TRUE(stick->Dragging());
  EXPECT_READING(glm::vec2(0, 0));
  for (const auto& c : cases) {
    ui.PointerMove(centre.x + c.offset.x, centre.y + c.offset.y);
    EXPECT_READING(c.reading);
  }
  // The knob shows the reading.
  const Rect* knob = stick->knob->Get<Rect>();
  EXPECT_NEAR(knob->position.x, r * std::sqrt(0.5f), 1e-3);
  // The knob is placed in UI units with y down, so its sign is the opposite of the vertical
  // reading.
  EXPECT_NEAR(knob->position.y, -r * std::sqrt(0.5f), 1e-3);
  // The drag keeps its reading over frames, and letting go anywhere ends it.
  world.Frame(1.0f / 60);
  EXPECT_READING(glm::vec2(std::sqrt(0.5f), std::sqrt(0.5f)));
  ui.PointerUp(1500, 200);
  EXPECT_FALSE(stick->Dragging());
  EXPECT_READING(glm::vec2(0, 0));
}

TEST_F(JoystickTest, KeysSteerWhenNoPointerDoesAndDiagonalsAreNotFaster) {
  Input& in = world.input();
  struct Case {
    std::vector<int> held;
    glm::vec2 reading;
  };
  // Left and up add to (-1, 1), of length 1.414; scaled to length 1, each part is 0.7071.
  const float d = std::sqrt(0.5f);
  const Case cases[] = {
      {{'W'}, {0, 1}},
      {{Input::kDown}, {0, -1}},
      {{'a', Input::kUp}, {-d, d}},  // letters in either case
      {{'D', Input::kRight}, {1, 0}},  // the same direction twice is no faster
      {{'A', 'D'}, {0, 0}},
      {{}, {0, 0}},
  };
  for (const auto& c : cases) {
    // Clears the keys of the previous case, which would otherwise add to this one.
    in.ReleaseKeys();
    for (int k : c.held) in.SetKeyHeld(k, true);
    world.Frame(1.0f / 60);
    EXPECT_READING(c.reading);
  }
  // A drag wins over the keys while it lasts.
  in.SetKeyHeld('W', true);
  ui.PointerDown(centre.x + stick->radius, centre.y);
  world.Frame(1.0f / 60);
  EXPECT_READING(glm::vec2(1, 0));
  ui.PointerUp(centre.x, centre.y);
  world.Frame(1.0f / 60);
  EXPECT_READING(glm::vec2(0, 1));
}

TEST_F(JoystickTest, AHiddenOrLockedStickSteersNothing) {
  ui.PointerDown(centre.x + stick->radius, centre.y);
  EXPECT_READING(glm::vec2(1, 0));
  stick->node().SetActive(false);
  // No frame has run since the stick was hidden: hiding it must clear the reading by itself.
  EXPECT_READING(glm::vec2(0, 0));
  ui.PointerMove(centre.x, centre.y - stick->radius);  // the drag went with it
  EXPECT_READING(glm::vec2(0, 0));
  ui.PointerUp(centre.x, centre.y);

  stick->node().SetActive(true);
  // Shown again but locked, the stick must ignore both ways of steering, the pointer and the held
  // W.
  stick->interactable = false;
  world.input().SetKeyHeld('W', true);
  ui.Layout();
  ui.PointerDown(centre.x + stick->radius, centre.y);
  world.Frame(1.0f / 60);
  EXPECT_FALSE(stick->Dragging());
  EXPECT_READING(glm::vec2(0, 0));
}

void StickScenes(GameApp& app) {
  app.world().RegisterScene("Battle", [](World& w) {
    Node& canvas = w.CreateRoot("Canvas");
    canvas.Add<Rect>().stretch = true;
    Joystick::Build(canvas);
  });
  // A scene without a joystick, for the case where the command has nothing to hold.
  app.world().RegisterScene("Result", [](World& w) { w.CreateRoot("Panel").Add<Rect>(); });
}

TEST(StickCommand, HoldsTheStickUntilReleasedAndNeedsAShownStickToHold) {
  HarnessOptions o;
  o.registerScenes = StickScenes;
  o.firstScene = "Battle";
  GameHarness h(o);
  Input& in = h.world().input();
  ASSERT_TRUE(h.run("stick 0.5 -1").ok);
  // (0.5, -1) has length sqrt(1.25), and 0.5 / sqrt(1.25) is sqrt(0.2), about 0.447; the vertical
  // part is twice that and negative.
  EXPECT_FLOAT_EQ(in.joystickHorizontal, std::sqrt(0.2f));  // held at the rim: length 1
  EXPECT_FLOAT_EQ(in.joystickVertical, -2 * std::sqrt(0.2f));
  h.frames(30);
  EXPECT_FLOAT_EQ(in.joystickHorizontal, std::sqrt(0.2f));
  ASSERT_TRUE(h.run("stick 0 0").ok);
  EXPECT_FLOAT_EQ(in.joystickHorizontal, 0.0f);
  EXPECT_FLOAT_EQ(in.joystickVertical, 0.0f);

  ASSERT_TRUE(h.run("scene Result").ok);
  ScriptResult r = h.run("stick 1 0");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("there is no shown joystick"), std::string::npos) << r.message;
  // Letting go is accepted even where no stick is shown; a push is not.
  EXPECT_TRUE(h.run("stick 0 0").ok);
  // In order: a value beyond 1, too few values, words in place of numbers, and too many values.
  for (const char* bad : {"stick 1.5 0", "stick 0", "stick a b", "stick 0 0 0"}) {
    ScriptResult p = h.run(bad);
    EXPECT_FALSE(p.ok) << bad;
  }
}

}  // namespace
