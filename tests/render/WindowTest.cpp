// The real window: drawing, pointer, keys, text entry, focus and screenshots. These need a
// display (CI runs them under Xvfb) and are skipped without one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiSystem.h"
#include "render/Letterbox.h"
#include "render/Presenter.h"
#include "support/TempDir.h"
#include "support/Window.h"

namespace {

// Keeps each OnPause value in order, so a repeated pause shows up as an extra entry instead of
// vanishing into a flag.
class PauseRecorder : public Component {
  LEGIONS_COMPONENT(PauseRecorder)
 public:
  std::vector<bool> pauses;
  void OnPause(bool p) override { pauses.push_back(p); }
};

struct Rgb {
  int r, g, b;
};

// Tests push synthetic SDL events in reference coordinates, call Step, then read the world's state
// or a screenshot's pixels. Reference points are in the 1920x1080 space with y growing downwards.
class WindowTest : public ::testing::Test {
 protected:
  // 800x600 letterboxes the 1920x1080 picture: scale 5/12, bars of 75 above and below.
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    // A skip leaves SetUp here but TearDown still runs, so TearDown has to cope with a null
    // presenter and a world that loaded no scene.
    if (!display || !*display) GTEST_SKIP() << "no display";
    WindowSettings s;
    s.width = kWidth;
    s.height = kHeight;
    std::string error;
    presenter = CreateSdlPresenter(s, error);
    ASSERT_TRUE(presenter) << error;
    PinGlDriver();
    // The world gets a bare pointer to audio the presenter owns, which is why TearDown shuts the
    // world down first.
    world.Provide<AudioBackend>(&presenter->Audio());
    world.RegisterScene("T", [this](World& w) { Build(w); });
    world.LoadScene("T");
    world.Frame(1.0f / 60);
    // The window manager (if any) settles focus and size before the test acts.
    for (int i = 0; i < 3; ++i) Step();
    // Opening the window can itself bring focus changes; they are dropped so that a test sees just
    // the pauses it causes.
    recorder->pauses.clear();
  }

  void TearDown() override {
    // The order matters: the world may still use the presenter's audio while it shuts down. Left
    // to the destructors it would be reversed, as presenter is declared after world.
    world.Shutdown();
    presenter.reset();
  }

  // Builds the scene the tests probe. Later children are drawn over earlier ones, so the
  // background comes first. Moving or recolouring a node means updating the reference points and
  // colours written into the tests.
  void Build(World& w) {
    Node& root = w.CreateRoot("Canvas");
    root.Add<Rect>().stretch = true;
    recorder = &root.Add<PauseRecorder>();
    // Anchor and pivot at {0, 0} make x and y the node's top left corner in reference units, so
    // the numbers below can be compared directly with the points the tests click and probe.
    auto place = [](Node& n, float x, float y, float wd, float h) {
      auto& r = n.Add<Rect>();
      r.anchor = r.pivot = {0, 0};
      r.position = {x, y};
      r.size = {wd, h};
    };
    Node& bg = root.AddChild("Background");
    place(bg, 0, 0, 1920, 1080);
    bg.Add<Image>().color = Color{0.2f, 0.2f, 0.2f, 1};

    Node& red = root.AddChild("Red");
    place(red, 100, 100, 400, 200);
    red.Add<Image>().color = Color{1, 0, 0, 1};

    Node& half = root.AddChild("Half");
    place(half, 100, 400, 400, 100);
    auto& hi = half.Add<Image>();
    hi.color = Color{0, 0, 1, 1};
    // Fills the left half, x 100..300; the rest of the node, up to 500, lets the background
    // through.
    hi.fillAmount = 0.5f;

    Node& hidden = root.AddChild("Hidden");
    place(hidden, 600, 100, 200, 200);
    hidden.Add<Image>().color = Color{0, 1, 0, 1};
    // Bright green if it were drawn, so a probe at its place tells whether inactive nodes are left
    // out.
    hidden.SetActive(false);

    Node& bt = root.AddChild("Button");
    place(bt, 1000, 100, 300, 100);
    bt.Add<Image>().color = Color{0.6f, 0.4f, 0.1f, 1};
    button = &bt.Add<Button>();
    button->AddListener([this] { ++clicks; });
    Node& label = bt.AddChild("Text");
    label.Add<Rect>().stretch = true;
    auto& t = label.Add<Text>();
    t.text = "开始招募";
    t.fontSize = 40;
    t.color = Colors::White;

    Node& in = root.AddChild("Input");
    place(in, 1000, 400, 600, 80);
    in.Add<Image>().color = Color{0.95f, 0.93f, 0.88f, 1};
    field = &in.Add<InputField>();
    // Counted in characters, not bytes: three Chinese characters and one letter fit, though they
    // take ten bytes in UTF-8.
    field->characterLimit = 4;
    field->AddEndEditListener([this](const std::string& s) { ended.push_back(s); });

    Node& sl = root.AddChild("Slider");
    place(sl, 100, 800, 600, 60);
    slider = &sl.Add<Slider>();

    Node& icon = root.AddChild("Icon");
    place(icon, 1500, 700, 160, 160);
    icon.Add<Image>().sprite = "icon";

    // Bottom right here, clear of the slider: x 1700..1900, y 860..1060.
    stick = &Joystick::Build(root, 200.0f, {1700.0f, 20.0f});
  }

  // One turn of the main loop. Events come first so the frame acts on them, and drawing comes last
  // so a screenshot taken afterwards shows the result.
  void Step() {
    presenter->PumpEvents(world, ui);
    world.Frame(1.0f / 60);
    presenter->Draw(world, ui, sprites);
  }

  // Turns a reference point into a window pixel: (300, 200) becomes (300 * 5/12, 200 * 5/12 + 75),
  // about (125, 158). It assumes the starting window size, so it does not hold after a resize.
  glm::vec2 WindowPoint(float refX, float refY) const {
    return Letterbox::Fit(kWidth, kHeight).ToWindow({refX, refY});
  }

  // Only queues the event; nothing reacts until the next PumpEvents. The position is cut to whole
  // pixels, which can shift a reference coordinate by up to 2.4 units.
  void PushMouse(Uint32 type, float refX, float refY) {
    glm::vec2 p = WindowPoint(refX, refY);
    SDL_Event e{};
    e.type = type;
    e.button.windowID = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    SDL_PushEvent(&e);
  }

  // A key counts as held until its release is pushed as well, so tests that press the same key
  // twice push the release in between.
  void PushKey(SDL_Keycode sym, SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }

  void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the last byte is never written, so the text stays terminated.
    // Longer text is cut at the buffer's end, possibly inside a character.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }

  // The screenshot, top-down RGB.
  std::vector<std::uint8_t> Shot(int& w, int& h) {
    // Every shot overwrites the same file. Earlier shots stay usable because their pixels were
    // already read into memory.
    std::string path = dir.File("shot.png"), error;
    EXPECT_TRUE(presenter->SaveScreenshot(path, error)) << error;
    return ReadPngRgb(path, w, h);
  }

  // Three bytes per pixel, row after row: with w = 800, pixel (125, 158) starts at (158 * 800 +
  // 125) * 3 = 379575. There is no bounds check, so the point must lie inside the shot and w must
  // be that shot's width.
  static Rgb At(const std::vector<std::uint8_t>& px, int w, int x, int y) {
    std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {px[i], px[i + 1], px[i + 2]};
  }

  TempDir dir;
  World world;
  // Built from world, so it has to stay declared after it.
  UiSystem ui{world};
  Sprites sprites;
  std::unique_ptr<Presenter> presenter;
  // This pointer and the four below refer to components in the world's nodes. Build sets them, and
  // they must not be used after the world shuts down.
  PauseRecorder* recorder = nullptr;
  Button* button = nullptr;
  InputField* field = nullptr;
  Slider* slider = nullptr;
  Joystick* stick = nullptr;
  int clicks = 0;
  std::vector<std::string> ended;
};

TEST_F(WindowTest, ScreenshotShowsTheTreeLetterboxed) {
  // Image nodes refer to a sprite by name, so adding "icon" now is enough for the node built in
  // SetUp to show it in the next Step.
  sprites.Add("icons", "icon", SpriteDesc{{0, 0.5f, 0, 1}, {1, 1, 0, 1}, "将", Colors::White, true});
  Step();
  int w = 0, h = 0;
  auto px = Shot(w, h);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  struct Probe {
    const char* what;
    float refX, refY;  // reference point; a negative y is in the bar above
    Rgb expected;
  };
  // Expected values are the node colours times 255: the background's 0.2 gives 51, and the
  // sprite's 0.5 gives 127.5, taken as 128. The bar probe at y = -40 lands on window row 58,
  // inside the 75 rows of the bar. The sprite probe sits 60 units above the icon's centre, inside
  // its circle of radius 80.
  const std::vector<Probe> probes = {
      {"bar above", 960, -40, {0, 0, 0}},
      {"background", 700, 700, {51, 51, 51}},
      {"red panel", 300, 200, {255, 0, 0}},
      {"filled half", 150, 450, {0, 0, 255}},
      {"unfilled half", 450, 450, {51, 51, 51}},
      {"hidden node", 700, 200, {51, 51, 51}},
      {"round sprite", 1580, 720, {0, 128, 0}},
  };
  for (const auto& p : probes) {
    glm::vec2 wp = WindowPoint(p.refX, p.refY);
    Rgb c = At(px, w, static_cast<int>(wp.x), static_cast<int>(wp.y));
    // A tolerance of 2 absorbs rounding, such as 127.5 stored as either 127 or 128.
    EXPECT_NEAR(c.r, p.expected.r, 2) << p.what;
    EXPECT_NEAR(c.g, p.expected.g, 2) << p.what;
    EXPECT_NEAR(c.b, p.expected.b, 2) << p.what;
  }
  // The label is drawn: white glyph pixels (blended at their edges) on the button's brown,
  // whose blue is low.
  glm::vec2 a = WindowPoint(1000, 100), b = WindowPoint(1300, 200);
  // The button covers about 125x42 pixels. Its own blue is 0.1 * 255, about 26, so a value over
  // 120 has to come from the label.
  int light = 0;
  for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
    for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x)
      if (At(px, w, x, y).b > 120) ++light;
  EXPECT_GT(light, 40);
}

TEST_F(WindowTest, RareNameCharactersAreAddedToTheAtlasOnce) {
  auto added = [] {
    int n = 0;
    for (auto& l : Log::History()) n += l.find("characters added") != std::string::npos;
    return n;
  };
  Log::ClearHistory();
  // 曹 and 吕 are not in the common set; U+A000 is in no font of ours.
  button->node().Find("Text")->Get<Text>()->text = "曹操吕布\uA000";
  // Several frames are needed: a character that no font has would otherwise be asked for again on
  // every one of them.
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(added(), 1) << "one rebuild, not one per frame";
}

TEST_F(WindowTest, DisabledButtonIsDrawnDarker) {
  int w = 0, h = 0;
  // Ten units in from the button's corner, away from the centred label, so the button's own colour
  // is measured and not a glyph.
  glm::vec2 corner = WindowPoint(1010, 110);
  Step();
  auto before = Shot(w, h);
  button->interactable = false;
  Step();
  auto after = Shot(w, h);
  Rgb on = At(before, w, static_cast<int>(corner.x), static_cast<int>(corner.y));
  Rgb off = At(after, w, static_cast<int>(corner.x), static_cast<int>(corner.y));
  EXPECT_LT(off.r, on.r - 40);
}

TEST_F(WindowTest, ClickPressesTheButtonUnderIt) {
  PushMouse(SDL_MOUSEBUTTONDOWN, 1150, 150);
  // Press and release wait in the queue together, so a single pump has to handle both and still
  // count one click.
  PushMouse(SDL_MOUSEBUTTONUP, 1150, 150);
  Step();
  EXPECT_EQ(clicks, 1);
  // A click in the bar above the picture reaches nothing.
  PushMouse(SDL_MOUSEBUTTONDOWN, 1150, -50);
  PushMouse(SDL_MOUSEBUTTONUP, 1150, -50);
  Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, DraggingMovesTheSlider) {
  PushMouse(SDL_MOUSEBUTTONDOWN, 150, 830);
  // All the moves are handled in one Step, so the slider must end at the last position and not at
  // the first. Pixel rounding turns 550 into about 549.6, a value of 0.749, well within the
  // tolerance.
  for (float x : {250.0f, 400.0f, 550.0f}) {
    glm::vec2 p = WindowPoint(x, 830);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = static_cast<int>(p.x);
    e.motion.y = static_cast<int>(p.y);
    SDL_PushEvent(&e);
  }
  PushMouse(SDL_MOUSEBUTTONUP, 550, 830);
  Step();
  EXPECT_NEAR(slider->Value(), 0.75f, 0.01f);  // 550 is three quarters along 100..700
}

TEST_F(WindowTest, TheJoystickFollowsADragAndTheArrowKeysAndIsDrawnWhereItPoints) {
  // The centre of the square given in Build: x 1700..1900, y 860..1060.
  const float cx = 1800, cy = 960, r = stick->radius;
  PushMouse(SDL_MOUSEBUTTONDOWN, cx, cy);
  glm::vec2 p = WindowPoint(cx + 2 * r, cy);  // past the rim: held at it
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.state = SDL_BUTTON_LMASK;
  e.motion.x = static_cast<int>(p.x);
  e.motion.y = static_cast<int>(p.y);
  SDL_PushEvent(&e);
  Step();
  EXPECT_NEAR(world.input().joystickHorizontal, 1.0f, 0.02f);
  EXPECT_NEAR(world.input().joystickVertical, 0.0f, 0.02f);
  // The knob is drawn at the rim to the right, not at the centre.
  int w = 0, h = 0;
  auto px = Shot(w, h);
  glm::vec2 knob = WindowPoint(cx + r, cy), centre = WindowPoint(cx, cy);
  // The knob is light and the base dark, so the two pixels show which of them is drawn at each
  // place.
  EXPECT_GT(At(px, w, static_cast<int>(knob.x), static_cast<int>(knob.y)).r, 180);
  EXPECT_LT(At(px, w, static_cast<int>(centre.x), static_cast<int>(centre.y)).r, 120);
  PushMouse(SDL_MOUSEBUTTONUP, cx + 2 * r, cy);
  Step();
  EXPECT_EQ(world.input().joystickHorizontal, 0.0f);

  PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
  // An arrow and a letter together: both key sets feed the same stick.
  PushKey(SDLK_a, SDL_SCANCODE_A, true);
  Step();
  Step();
  // Left and up together give (-1, 1), scaled to length 1: 1 / sqrt(2) = 0.7071 on each axis, so a
  // diagonal is no stronger than a straight push.
  EXPECT_NEAR(world.input().joystickHorizontal, -0.7071f, 0.001f);
  EXPECT_NEAR(world.input().joystickVertical, 0.7071f, 0.001f);
  PushKey(SDLK_UP, SDL_SCANCODE_UP, false);
  PushKey(SDLK_a, SDL_SCANCODE_A, false);
  Step();
  Step();
  EXPECT_EQ(world.input().joystickVertical, 0.0f);
  EXPECT_EQ(world.input().joystickHorizontal, 0.0f);
}

TEST_F(WindowTest, ResizedWindowRedrawsAtTheNewScale) {
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1280, 720);
  // The resize arrives as window events, so a few frames pass before the picture is checked.
  for (int i = 0; i < 3; ++i) Step();
  int w = 0, h = 0;
  auto px = Shot(w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 720);
  // 1280x720 fills the window without bars: reference (300, 200) is at (200, 133).
  Rgb red = At(px, w, 200, 133);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  // The label still draws after the atlas was rebuilt for the new size.
  int light = 0;
  // The button's area at the new scale of 2/3: y 100..200 becomes 67..133 and x 1000..1300 becomes
  // 667..867.
  for (int y = 67; y < 133; ++y)
    for (int x = 667; x < 867; ++x)
      if (At(px, w, x, y).b > 120) ++light;
  EXPECT_GT(light, 40);
}

TEST_F(WindowTest, LetterKeysReachTheGameOnlyWhenNoFieldIsEdited) {
  PushKey(SDLK_d, SDL_SCANCODE_D, true);
  presenter->PumpEvents(world, ui);
  world.Frame(1.0f / 60);
  EXPECT_TRUE(world.input().GetKeyDown('D'));
  // Released before the field is focused, so the next D is a fresh press that GetKeyDown would
  // report if it got through.
  PushKey(SDLK_d, SDL_SCANCODE_D, false);

  ui.Focus(field);
  Step();
  PushKey(SDLK_d, SDL_SCANCODE_D, true);
  presenter->PumpEvents(world, ui);
  world.Frame(1.0f / 60);
  EXPECT_FALSE(world.input().GetKeyDown('D'));
}

TEST_F(WindowTest, TypedTextGoesIntoTheFocusedFieldAndEnterEndsTheEdit) {
  PushMouse(SDL_MOUSEBUTTONDOWN, 1200, 440);
  PushMouse(SDL_MOUSEBUTTONUP, 1200, 440);
  Step();  // the press focuses the field
  ASSERT_EQ(ui.Focused(), field);
  EXPECT_TRUE(SDL_IsTextInputActive());

  // IME and keyboard text alike arrive as text input; the limit of 4 characters holds.
  PushText("诸葛");
  Step();
  // Five characters in total against a limit of four: the "a" still fits and the "b" is dropped.
  PushText("亮ab");
  Step();
  Step();
  EXPECT_EQ(field->TextValue(), "诸葛亮a");

  PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true);
  Step();
  PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false);
  Step();
  EXPECT_EQ(field->TextValue(), "诸葛亮");

  PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
  Step();
  PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
  Step();
  Step();
  EXPECT_EQ(ui.Focused(), nullptr);
  // One entry means the edit ended once, with the text as it stood after the Backspace.
  EXPECT_EQ(ended, std::vector<std::string>{"诸葛亮"});
  // Typed text is heard while a field is on screen (so keys right after a click into it are
  // text), and no longer once none is.
  EXPECT_TRUE(SDL_IsTextInputActive());
  field->node().SetActive(false);
  Step();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowTest, ClickingElsewhereEndsTheEdit) {
  ui.Focus(field);
  Step();
  Step();
  PushText("甲");
  Step();
  // Lands on the red panel, which has no button or field: pressing something that takes no input
  // still ends the edit.
  PushMouse(SDL_MOUSEBUTTONDOWN, 300, 200);
  PushMouse(SDL_MOUSEBUTTONUP, 300, 200);
  Step();
  Step();
  EXPECT_EQ(ui.Focused(), nullptr);
  EXPECT_EQ(ended, std::vector<std::string>{"甲"});
}

TEST_F(WindowTest, FocusLossPausesAndRegainResumes) {
  auto focus = [&](Uint8 ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    // The real window's id, so the event looks like one SDL sent for this window.
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&e);
  };
  focus(SDL_WINDOWEVENT_FOCUS_LOST);
  focus(SDL_WINDOWEVENT_FOCUS_LOST);  // a repeat is no second pause
  // No frame is run in this test, so the pause has to reach the components during the pump itself.
  presenter->PumpEvents(world, ui);
  focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  presenter->PumpEvents(world, ui);
  EXPECT_EQ(recorder->pauses, (std::vector<bool>{true, false}));
}

TEST_F(WindowTest, QuitEndsTheEventPump) {
  EXPECT_TRUE(presenter->PumpEvents(world, ui));
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(presenter->PumpEvents(world, ui));
}

TEST_F(WindowTest, ControlQClosesLikeTheWindowButtonAndPlainQIsAGameKey) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_q;
  SDL_PushEvent(&e);
  EXPECT_TRUE(presenter->PumpEvents(world, ui));
  // SDL copies an event when it is pushed, so the same struct can be changed and sent again.
  e.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&e);
  EXPECT_FALSE(presenter->PumpEvents(world, ui));
}

// A menu that does not change is not rendered again (most of the cost of a frame with a
// software renderer); any change of the picture, or a window event, is.
TEST_F(WindowTest, AnUnchangedPictureIsNotRenderedAgain) {
  // The first Step may still draw something left over from SetUp; the second has nothing new and
  // must be skipped.
  Step();
  Step();
  EXPECT_FALSE(presenter->Rendered());
  // The colour is simply assigned, without asking for a redraw, so the presenter has to notice the
  // change itself.
  world.FindNode("Canvas/Red")->Get<Image>()->color = Color{0, 1, 0, 1};
  Step();
  EXPECT_TRUE(presenter->Rendered());
  Step();
  EXPECT_FALSE(presenter->Rendered());
  // The screenshot shows the last picture, rendered or not.
  int w = 0, h = 0;
  auto px = Shot(w, h);
  glm::vec2 p = WindowPoint(300, 200);
  Rgb c = At(px, w, static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_LT(c.r, 30);
  EXPECT_GT(c.g, 220);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  // The picture is the same, but an exposed window may have lost what it showed, so it must be
  // drawn again.
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
  Step();
  EXPECT_TRUE(presenter->Rendered());
}

TEST_F(WindowTest, F11SwitchesFullscreenBothWays) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_TRUE(window);
  PushKey(SDLK_F11, SDL_SCANCODE_F11, true);
  Step();
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  PushKey(SDLK_F11, SDL_SCANCODE_F11, false);
  // The release just before makes this a second press and not a held key, which is what switches
  // back.
  PushKey(SDLK_F11, SDL_SCANCODE_F11, true);
  Step();
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_TRUE(presenter->Visible());
}

TEST_F(WindowTest, EscapePressesTheCloseButtonOfTheTopmostPanel) {
  int closedBack = 0, closedFront = 0;
  // Adds a panel with its own close button. Closing hides the panel, so the next Escape has to
  // find the one beneath. The listener keeps a reference to the caller's counter, which must
  // outlive the button.
  auto panel = [&](const char* name, float x, int& closed) {
    Node& p = world.FindNode("Canvas")->AddChild(name);
    auto& r = p.Add<Rect>();
    r.position = {x, 300};
    r.size = {500, 400};
    p.Add<Image>().color = Color{0.3f, 0.3f, 0.3f, 1};
    Node& close = p.AddChild("BtClose");
    auto& cr = close.Add<Rect>();
    cr.position = {400, 0};
    cr.size = {100, 100};
    close.Add<Image>();
    close.Add<Button>().AddListener([&closed, &p] {
      ++closed;
      p.SetActive(false);
    });
  };
  panel("Back", 500, closedBack);
  panel("Front", 600, closedFront);
  Step();
  PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
  Step();
  Step();
  // The front panel covers the back one's close button: only the front one closes.
  EXPECT_EQ(closedFront, 1);
  EXPECT_EQ(closedBack, 0);
  PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
  PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
  Step();
  Step();
  EXPECT_EQ(closedBack, 1);
}

TEST_F(WindowTest, ScreenshotToAnUnwritablePlaceFails) {
  Step();
  // A regular file stands where the path needs a folder, so the folder cannot be created whatever
  // rights the user has.
  TempDir::WriteBytes(dir.File("file"), "x");
  std::string error;
  EXPECT_FALSE(presenter->SaveScreenshot(dir.File("file/shot.png"), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
