#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace {

class UiSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.RegisterScene("A", [](World&) {});
    world.LoadScene("A");
  }
  Button& MakeButton(Node& parent, const char* name, glm::vec2 pos, int* clicks) {
    Node& n = parent.AddChild(name);
    Rect& r = n.Add<Rect>();
    r.position = pos;
    r.size = {100, 100};
    Button& b = n.Add<Button>();
    b.AddListener([clicks] { ++*clicks; });
    return b;
  }
  World world;
  UiSystem ui{world};
};

TEST_F(UiSystemTest, AWidgetBelowAPlainSceneNodeIsStillLaidOutAndPressed) {
  // A unit: no Rect of its own, its health bar below it, a plain child beside.
  Node& unit = world.CreateRoot("Unit");
  Node& plain = unit.AddChild("Weapon");
  int clicks = 0;
  MakeButton(unit, "Bar", {300, 0}, &clicks);
  Node& later = plain.AddChild("Later");  // gets its widget after the tree is live
  EXPECT_TRUE(unit.HasWidgets());
  EXPECT_FALSE(plain.HasWidgets());
  later.Add<Rect>().size = {10, 10};
  EXPECT_TRUE(plain.HasWidgets());
  EXPECT_FALSE(world.CreateRoot("Arrow").HasWidgets());

  ui.Layout();
  // Placed inside the whole screen, as a widget under a rect-less node always was.
  EXPECT_FLOAT_EQ(unit.Find("Bar")->Get<Rect>()->screen.x, kReferenceWidth / 2 + 300 - 50);
  EXPECT_FLOAT_EQ(later.Get<Rect>()->screen.x, kReferenceWidth / 2 - 5);
  glm::vec2 c = unit.Find("Bar")->Get<Rect>()->screen.Centre();
  ui.PointerDown(c.x, c.y);
  ui.PointerUp(c.x, c.y);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiSystemTest, APressCompletesOnlyOverTheSameLiveWidget) {
  Node& canvas = world.CreateRoot("Canvas");
  canvas.Add<Rect>().stretch = true;
  int a = 0, b = 0;
  Button& ba = MakeButton(canvas, "A", {-200, 0}, &a);
  Button& bb = MakeButton(canvas, "B", {200, 0}, &b);
  ui.Layout();
  glm::vec2 ca = ba.node().Get<Rect>()->screen.Centre(), cb = bb.node().Get<Rect>()->screen.Centre();

  ui.PointerDown(ca.x, ca.y);
  ui.PointerUp(cb.x, cb.y);  // let go over another button: nothing
  EXPECT_EQ(a + b, 0);

  ui.PointerDown(ca.x, ca.y);
  ba.interactable = false;  // locked while held
  ui.PointerUp(ca.x, ca.y);
  EXPECT_EQ(a, 0);
  ba.interactable = true;

  // The button goes while held (a page rebuilt by a tick): the release touches nothing.
  ui.PointerDown(ca.x, ca.y);
  world.Destroy(ba.node());
  world.Frame(0.1f);
  ui.PointerMove(ca.x + 1, ca.y);
  ui.PointerUp(ca.x, ca.y);
  EXPECT_EQ(a, 0);

  ui.PointerDown(cb.x, cb.y);
  ui.PointerUp(cb.x, cb.y);
  EXPECT_EQ(b, 1);
}

TEST_F(UiSystemTest, ASliderFollowsTheDragAndAFieldTakesTheFocusUntilSomethingElseIsPressed) {
  Node& canvas = world.CreateRoot("Canvas");
  canvas.Add<Rect>().stretch = true;
  Node& sn = canvas.AddChild("Slider");
  Rect& sr = sn.Add<Rect>();
  sr.size = {400, 40};
  Slider& s = sn.Add<Slider>();
  Node& fn = canvas.AddChild("Field");
  Rect& fr = fn.Add<Rect>();
  fr.position = {0, 200};
  fr.size = {300, 60};
  InputField& f = fn.Add<InputField>();
  int ends = 0;
  f.AddEndEditListener([&](const std::string&) { ++ends; });
  ui.Layout();

  ui.PointerDown(sr.screen.x + 100, sr.screen.y + 20);
  EXPECT_FLOAT_EQ(s.Value(), 0.25f);
  ui.PointerMove(sr.screen.x + 1000, sr.screen.y + 20);
  EXPECT_FLOAT_EQ(s.Value(), 1.0f);
  ui.PointerUp(0, 0);
  ui.PointerMove(sr.screen.x, sr.screen.y + 20);  // no longer held
  EXPECT_FLOAT_EQ(s.Value(), 1.0f);

  glm::vec2 fc = fr.screen.Centre();
  ui.PointerDown(fc.x, fc.y);
  ui.PointerUp(fc.x, fc.y);
  EXPECT_EQ(ui.Focused(), &f);
  ui.PointerDown(sr.screen.x, sr.screen.y + 20);
  EXPECT_EQ(ui.Focused(), nullptr);
  EXPECT_EQ(ends, 1);
  ui.PointerUp(sr.screen.x, sr.screen.y + 20);

  // A focused field that is destroyed is no longer focused, and nothing ends its edit.
  ui.PointerDown(fc.x, fc.y);
  ui.PointerUp(fc.x, fc.y);
  world.Destroy(fn);
  world.Frame(0.1f);
  EXPECT_EQ(ui.Focused(), nullptr);
  ui.Focus(nullptr);
  EXPECT_EQ(ends, 1);
}

}  // namespace

namespace {

// What typing (or pasting) a text leaves in a one-line field.
TEST(InputFieldFilter, KeepsPrintableUtf8AndAppliesTheFieldsLimits) {
  struct Case {
    const char* what;
    std::string typed;
    bool integerOnly;
    int limit;
    std::string kept;
  };
  const Case cases[] = {
      {"plain name", "赵子龙", false, 12, "赵子龙"},
      {"pasted newline and tab", "赵\n子\t龙\r", false, 0, "赵子龙"},
      {"NUL inside", std::string("a\0b", 3), false, 0, "ab"},
      {"escape and DEL", "a\x1b[2Jb\x7f", false, 0, "a[2Jb"},
      {"C1 control (U+0085)", "a\xc2\x85" "b", false, 0, "ab"},
      {"no-break space stays (U+00A0)", "a\xc2\xa0" "b", false, 0, "a\xc2\xa0" "b"},
      {"stray continuation byte", "a\x80" "b", false, 0, "ab"},
      {"truncated sequence at the end", "ab\xe5\xad", false, 0, "ab"},
      {"overlong slash", "a\xc0\xaf" "b", false, 0, "ab"},
      {"UTF-16 surrogate", "a\xed\xa0\x80" "b", false, 0, "ab"},
      {"beyond U+10FFFF", "a\xf4\x90\x80\x80" "b", false, 0, "ab"},
      {"four-byte character stays", "a\xf0\x9f\x8f\xaf", false, 0, "a\xf0\x9f\x8f\xaf"},
      {"limit counts what is kept", "\n\n\n名字名字名字", false, 4, "名字名字"},
      {"digits with a newline", "1\n2", true, 11, "12"},
      {"minus only in front", "-3-4", true, 0, "-34"},
  };
  for (const Case& c : cases) {
    InputField f;
    f.integerOnly = c.integerOnly;
    f.characterLimit = c.limit;
    EXPECT_EQ(f.Filtered(c.typed), c.kept) << c.what;
    f.SetTextAsTyped(c.typed);
    EXPECT_EQ(f.TextValue(), c.kept) << c.what;
  }
}

}  // namespace

namespace {

// Typing at the caret keeps the field's rules without losing what follows the caret: the
// limit cuts the typed text, a minus sign counts only in front, a refused character leaves
// a selection in place.
TEST(InputFieldEdit, TypingAtTheCaretKeepsTheRulesAndTheTextAfterIt) {
  struct Case {
    const char* what;
    std::string start;
    std::size_t caret, anchor;  // the selection before typing
    std::string typed;
    bool integerOnly;
    int limit;
    std::string text;
    std::size_t caretAfter;
  };
  const Case cases[] = {
      {"into the middle", "赵龙", 3, 3, "子", false, 0, "赵子龙", 6},
      {"over a selection", "abcdef", 1, 4, "X", false, 0, "aXef", 2},
      {"the limit cuts the typed text, not the rest", "abcd", 1, 1, "XYZ", false, 5, "aXbcd", 2},
      {"a full field takes nothing", "abcd", 4, 4, "e", false, 4, "abcd", 4},
      {"minus in front", "12", 0, 0, "-", true, 0, "-12", 1},
      {"minus inside is refused", "12", 1, 1, "-", true, 0, "12", 1},
      {"a refused character keeps the selection", "12", 0, 2, "x", true, 0, "12", 0},
  };
  for (const Case& c : cases) {
    InputField f;
    f.integerOnly = c.integerOnly;
    f.characterLimit = c.limit;
    f.SetText(c.start);
    f.MoveCaretTo(c.anchor, false);
    f.MoveCaretTo(c.caret, true);
    f.Insert(c.typed);
    EXPECT_EQ(f.TextValue(), c.text) << c.what;
    EXPECT_EQ(f.Caret(), c.caretAfter) << c.what;
  }
}

// Backspace, Delete and the arrows step over whole characters (three bytes for 赵), by word
// with Ctrl.
TEST(InputFieldEdit, KeysStepOverWholeCharactersAndWords) {
  InputField f;
  f.SetText("赵子龙 ab cd");
  f.Erase(false, true);  // Ctrl+Backspace: "cd"
  EXPECT_EQ(f.TextValue(), "赵子龙 ab ");
  f.MoveCaret(-1, true, false);  // Ctrl+Left: before "ab"
  f.MoveCaret(-1, false, false);
  f.Erase(false, false);  // the 龙
  EXPECT_EQ(f.TextValue(), "赵子 ab ");
  f.MoveCaretTo(0, false);
  f.Erase(true, false);
  EXPECT_EQ(f.TextValue(), "子 ab ");
  f.MoveCaret(1, false, true);  // Shift+Right selects the 子
  EXPECT_EQ(f.SelectedText(), "子");
  f.MoveCaret(-1, false, false);  // an arrow first drops the selection at its side
  EXPECT_EQ(f.Caret(), 0u);
  EXPECT_FALSE(f.HasSelection());
}

// Tab visits the shown, editable, uncovered fields top to bottom, left to right, and round.
TEST_F(UiSystemTest, TabGoesThroughTheFieldsInScreenOrder) {
  Node& canvas = world.CreateRoot("Canvas");
  canvas.Add<Rect>().stretch = true;
  auto field = [&](const char* name, glm::vec2 pos) -> InputField& {
    Node& n = canvas.AddChild(name);
    Rect& r = n.Add<Rect>();
    r.position = pos;
    r.size = {200, 60};
    return n.Add<InputField>();
  };
  // Built out of screen order on purpose.
  InputField& low = field("Low", {0, 300});
  InputField& right = field("Right", {300, 0});
  InputField& left = field("Left", {-300, 0});
  field("Locked", {0, 150}).editable = false;
  ui.Layout();
  using K = UiSystem::FieldKey;
  EXPECT_TRUE(ui.FieldKeyDown(K::Tab, false, false));
  EXPECT_EQ(ui.Focused(), &left);
  ui.FieldKeyDown(K::Tab, false, false);
  EXPECT_EQ(ui.Focused(), &right);
  ui.FieldKeyDown(K::Tab, false, false);
  EXPECT_EQ(ui.Focused(), &low);
  ui.FieldKeyDown(K::Tab, false, false);
  EXPECT_EQ(ui.Focused(), &left);
  ui.FieldKeyDown(K::Tab, true, false);
  EXPECT_EQ(ui.Focused(), &low);
}

}  // namespace
