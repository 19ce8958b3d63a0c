// The automation driver: every command against small scenes of our own.
#include <gtest/gtest.h>

#include <fstream>

#include "app/Script.h"
#include "state/StateJson.h"
#include "platform/core/Random.h"
#include "support/Harness.h"
#include "support/TempDir.h"
#include "TestScenes.h"

using testscenes::Options;

namespace {

// A pair of texts whose meaning depends on the test. `ref` is a bare reference where values are
// read and a whole command where refusals are checked; `value` is then the exact printed value or
// just a fragment of the error message.
struct RefCase {
  const char* ref;
  const char* value;
};

// Values come back as printed text, so a missing text reads as "null", a colour as four numbers
// joined by commas and a position as three.
TEST(ScriptRefs, ReadWhatThePlayerSees) {
  GameHarness h(Options());
  // Indices count from zero: plain Probe is the first live one and Probe#1 the second. An empty
  // slot still counts towards a list's length, so listItem has length 4 although listItem[3] is
  // null.
  const RefCase cases[] = {
      {"Probe.count", "0"},
      {"Probe.speed", "1.5"},
      {"Probe.flag", "false"},
      {"Probe.title", "标题"},
      {"Probe.note", "null"},
      {"Probe.count.value", "0"},
      {"Probe#1.count", "7"},
      {"Probe.textTitle.text", "标题文字"},
      {"Probe.textTitle.color", "1,0.922,0.016,1"},
      {"Text.text", "计数"},  // the first live Text in tree order is the Count button's label
      {"Probe.btCount.text", "计数"},
      {"Probe.btCount.color", "0.2,0.4,0.6,1"},
      {"Probe.btCount/Text.color", "1,1,1,1"},
      {"Probe.btCount.interactable", "true"},
      {"Probe.btDisabled.interactable", "false"},
      {"Probe.btCount.visible", "true"},
      {"Probe.btHidden.visible", "false"},
      {"Probe.btHidden/Text.visible", "false"},
      {"Probe.btCount.name", "Count"},
      {"Probe.listToggle.length", "3"},
      {"Probe.listToggle[0].isOn", "true"},
      {"Probe.listToggle[1].isOn", "false"},
      {"Probe.listToggle[1].text", "B"},
      {"Probe.listItem.length", "4"},
      {"Probe.listItem[1]/Text.text", "第2"},
      {"Probe.listItem[1].text", "第2"},
      {"Probe.listItem[1].sprite", "图标"},
      {"Probe.listItem[1].name", "Item1"},
      {"Probe.listItem[1].position", "10,20.5,0"},
      // Headless, in the window the config opens (1600x900: 5/6 of the 1920x1080 layout).
      {"Probe.btRoll.rect", "0,83,167,50"},
      {"Probe.listItem[3]", "null"},
      {"Probe.slider.value", "0.25"},
      {"Probe.inputName.text", ""},
      {"Probe.inputName.interactable", "true"},
      {"Probe.inputName.characterLimit", "4"},
      {"prefs.nothing", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.value(c.ref), c.value) << c.ref;
}

TEST(ScriptRefs, SayWhyAReferenceDoesNotResolve) {
  GameHarness h(Options());
  // Probe.nothing stands here twice because two separate fragments of its one message are checked.
  // An index past the end (listItem[9] of 4) and an empty slot within the list (listItem[3]) give
  // different messages.
  const RefCase cases[] = {
      {"Nobody.count", "there is no live Nobody"},
      {"Probe#5.count", "there is no live Probe#5 (there are 2)"},
      {"Probe.nothing", "not found: Probe has no field nothing"},
      {"Probe.nothing", "(it has: count, speed"},
      {"Probe.listItem[9]", "Probe.listItem[9] is outside the list (length 4)"},
      {"Probe.listItem[3]/Text", "Probe.listItem[3] is empty"},
      {"Probe.btCount/Nope.text", "Probe.btCount has no child Nope"},
      {"Probe.count.text", "Probe.count is a value, it has no text"},
      {"Probe.btCount", "Probe.btCount is a Button; read one of its properties"},
      {"Probe.listToggle", "Probe.listToggle is a list"},
      {"Probe.slider.isOn", "Probe.slider has no toggle"},
      {"Probe.[1]", "bad path"},
      {"state.listPlayer", "there is no live DataManager"},
  };
  for (const auto& c : cases) {
    // Goes through a print command instead of value(), since the reason for the failure is in the
    // ScriptResult.
    ScriptResult r = h.run(std::string("print ") + c.ref);
    EXPECT_FALSE(r.ok) << c.ref;
    EXPECT_NE(r.message.find(c.value), std::string::npos) << c.ref << " -> " << r.message;
  }
}

// A press advances the game by one frame, so two presses add exactly 2 to the counter. Reading a
// value in between runs no frame, or the last check would see more.
TEST(ScriptPress, PressesAButtonAndRunsOneFrame) {
  GameHarness h(Options());
  int frames = std::stoi(h.value("Probe.frames"));
  ASSERT_TRUE(h.press("Probe.btCount"));
  ASSERT_TRUE(h.press("Probe.btCount"));
  EXPECT_EQ(h.value("Probe.count"), "2");
  EXPECT_EQ(std::stoi(h.value("Probe.frames")), frames + 2);
}

TEST(ScriptPress, RefusesWhatAPlayerCouldNotPress) {
  GameHarness h(Options());
  // The first three targets are buttons in a state that blocks the press; the last two are no
  // pressable control at all. An empty slot falls into the second group, and is not reported as
  // empty here.
  const RefCase cases[] = {
      {"press Probe.btHidden", "press Probe.btHidden: it is hidden"},
      {"press Probe.btDisabled", "press Probe.btDisabled: it is not interactable"},
      {"press Probe.btCovered", "press Probe.btCovered: it is covered by Cover"},
      {"press Probe.textTitle", "Probe.textTitle is not a button or a toggle"},
      {"press Probe.listItem[3]", "Probe.listItem[3] is not a button or a toggle"},
  };
  for (const auto& c : cases) {
    ScriptResult r = h.run(c.ref);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.value), std::string::npos) << r.message;
  }
  // Refused presses must leave the counter where it started.
  EXPECT_EQ(h.value("Probe.count"), "0");
}

// The toggles share a group, so switching one on switches the previous one off. The steps build on
// each other: the selection moves from [0] to [1] and then to [2].
TEST(ScriptToggle, SwitchesAsAPlayerWould) {
  GameHarness h(Options());
  ASSERT_TRUE(h.toggle("Probe.listToggle[1]", true));
  EXPECT_EQ(h.value("Probe.listToggle[0].isOn"), "false");
  EXPECT_EQ(h.value("Probe.listToggle[1].isOn"), "true");
  // The group keeps its only toggle on, so a player cannot switch it off.
  testing::AssertionResult off = h.toggle("Probe.listToggle[1]", false);
  EXPECT_FALSE(off);
  // The command compares the state it reached with the one asked for, so a toggle that stays on is
  // reported as a failure and not passed over.
  EXPECT_NE(std::string(off.message()).find("expected off, actual on"), std::string::npos) << off.message();
  // Already on: nothing to press, nothing heard.
  int changes = std::stoi(h.value("Probe.toggleChanges"));
  // The count was read after the failed attempt above, so this compares just the effect of asking
  // for a state that already holds.
  EXPECT_TRUE(h.toggle("Probe.listToggle[1]", true));
  EXPECT_EQ(std::stoi(h.value("Probe.toggleChanges")), changes);
  // A plain press works on a toggle too, without naming the state wanted.
  ASSERT_TRUE(h.press("Probe.listToggle[2]"));
  EXPECT_EQ(h.value("Probe.listToggle[2].isOn"), "true");
  EXPECT_EQ(h.value("Probe.listToggle[1].isOn"), "false");
}

TEST(ScriptSlide, MovesTheSliderAndNotifies) {
  GameHarness h(Options());
  // The slider starts at 0.25, so 0.75 is a real change. Probe.slider.value shows the control's
  // own value and Probe.slid what the probe was told, so a silent move would fail the second
  // check.
  ASSERT_TRUE(h.slide("Probe.slider", 0.75f));
  EXPECT_EQ(h.value("Probe.slider.value"), "0.75");
  EXPECT_EQ(h.value("Probe.slid"), "0.75");
  EXPECT_FALSE(h.run("slide Probe.btCount 0.5").ok);
}

TEST(ScriptType, TypesIntoAFieldAndEndsTheEdit) {
  GameHarness h(Options());
  // The field takes 4 characters, counted as characters, not bytes.
  ASSERT_TRUE(h.type("Probe.inputName", "张飞abc"));
  // The typed text has 5 characters but 9 bytes in UTF-8. The first 4 characters stay; a limit of
  // 4 bytes would cut into the second Chinese character.
  EXPECT_EQ(h.text("Probe.inputName"), "张飞ab");
  EXPECT_EQ(h.value("Probe.typed"), "张飞ab");
  EXPECT_EQ(h.value("Probe.endEdits"), "1");

  // After C++ unescaping the script holds "a \"b", whose backslash keeps the inner quote from
  // ending the text. The result is a, space, quote and b: 4 characters, just within the limit, and
  // it replaces the earlier text instead of adding to it.
  ScriptResult quoted = h.run("type Probe.inputName \"a \\\"b\"");
  ASSERT_TRUE(quoted.ok) << quoted.message;
  EXPECT_EQ(h.value("Probe.typed"), "a \"b");

  // Being editable is part of being interactable for a field, so switching it off makes the next
  // type command fail before the text changes.
  ASSERT_TRUE(h.run("set Probe.inputName.editable false").ok);
  ScriptResult r = h.run("type Probe.inputName 关羽");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("it is not interactable"), std::string::npos) << r.message;
  EXPECT_EQ(h.value("Probe.typed"), "a \"b");
}

TEST(ScriptTime, FramesSecondsAndKeys) {
  GameHarness h(Options());
  int frames = std::stoi(h.value("Probe.frames"));
  // The later counts are measured from the same starting value: 5 frames here and 60 for the
  // second below make 65.
  h.frames(5);
  EXPECT_EQ(std::stoi(h.value("Probe.frames")), frames + 5);
  // 1 s of game time is 60 frames of 1/60 s, although 60 float steps add up to a hair less.
  h.seconds(1.0);
  EXPECT_EQ(std::stoi(h.value("Probe.frames")), frames + 65);
  // Zero seconds is valid and runs no frame at all, not a minimum of one.
  h.seconds(0);
  EXPECT_EQ(std::stoi(h.value("Probe.frames")), frames + 65);

  // The key command runs a frame itself, so the probe has already counted the key when it returns.
  ASSERT_TRUE(h.key('d'));
  EXPECT_EQ(h.value("Probe.keyD"), "1");
  h.frames(1);
  EXPECT_EQ(h.value("Probe.keyD"), "1");  // down for one frame only
}

TEST(ScriptRandom, RollsAreQueuedAndSeedsRepeat) {
  GameHarness h(Options());
  // Queued rolls are used up in order before the generator is asked: 42 and then 7. From there on
  // the seed decides, and setting 99 again must bring the same number back.
  ScriptResult r = h.run(
      "rolls 42 7\n"
      "press Probe.btRoll\n"
      "expect Probe.roll == 42\n"
      "press Probe.btRoll\n"
      "expect Probe.roll == 7\n"
      "seed 99\n"
      "press Probe.btRoll\n"
      "print Probe.roll\n"
      "seed 99\n"
      "press Probe.btRoll\n"
      "print Probe.roll\n");
  ASSERT_TRUE(r.ok) << r.message;
  // The output is two lines of equal form. `first` ends before the first line break, while
  // `second` still carries the closing one, which has to go before the two can be compared.
  std::string out = h.printed();
  auto first = out.substr(0, out.find('\n'));
  auto second = out.substr(out.find('\n') + 1);
  second.pop_back();
  EXPECT_EQ(first, second);
  // The queue belongs to Random and not to the harness, so a roll left over here could be drawn by
  // a later test.
  EXPECT_EQ(Random::Queued(), 0u);
}

// One successful assignment: `line` is run, then `ref` is read back and must print as `value`.
// Unlike in RefCase, the command and the reference are separate.
struct SetCase {
  const char* line;
  const char* ref;
  const char* value;
};

TEST(ScriptSet, WritesPlainFields) {
  GameHarness h(Options());
  // The rows run in order on one game, so later ones overwrite earlier ones. -2147483648 is the
  // lowest 32-bit integer, and 0.1 must not come back as the long decimal form of its nearest
  // binary value. Unquoted text runs to the end of the line, so "two words" needs no quotes, and
  // 123 stays a text because the field is one.
  const SetCase cases[] = {
      {"set Probe.count 5", "Probe.count", "5"},
      {"set Probe.count -2147483648", "Probe.count", "-2147483648"},
      {"set Probe.speed 2.25", "Probe.speed", "2.25"},
      {"set Probe.speed 0.1", "Probe.speed", "0.1"},
      {"set Probe.flag true", "Probe.flag", "true"},
      {"set Probe.title 关羽", "Probe.title", "关羽"},
      {"set Probe.title two words", "Probe.title", "two words"},
      {"set Probe.title \"\"", "Probe.title", ""},
      {"set Probe.title 123", "Probe.title", "123"},
      {"set Probe.note 文字", "Probe.note", "文字"},
      {"set Probe.note null", "Probe.note", "null"},
      {"set Probe#1.count 8", "Probe#1.count", "8"},
      {"set Probe.textTitle.text 新", "Probe.textTitle.text", "新"},
  };
  for (const auto& c : cases) {
    ScriptResult r = h.run(c.line);
    // Stops at the first refused assignment, since the rows after it share the same game.
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(h.value(c.ref), c.value) << c.line;
  }
}

TEST(ScriptSet, RefusesValuesThatDoNotFitAndKeepsTheOldOne) {
  GameHarness h(Options());
  // The type of the field decides what fits. 3000000000 is an integer but exceeds 2147483647, and
  // null is refused for title although note accepts it. Buttons and lists cannot be assigned at
  // all.
  const RefCase cases[] = {
      {"set Probe.count 1.5", "is an integer"},
      {"set Probe.count 3000000000", "out of its range"},
      {"set Probe.count abc", "is an integer"},
      {"set Probe.flag yes", "true or false"},
      {"set Probe.speed fast", "a number"},
      {"set Probe.title null", "a text"},
      {"set Probe.btCount 1", "not a plain field"},
      {"set Probe.listItem 1", "not a plain field"},
  };
  for (const auto& c : cases) {
    ScriptResult r = h.run(c.ref);
    EXPECT_FALSE(r.ok) << c.ref;
    EXPECT_NE(r.message.find(c.value), std::string::npos) << r.message;
  }
  // These fields still hold their starting values, so a refused value was not written in part, for
  // example 1.5 cut down to 1.
  EXPECT_EQ(h.value("Probe.count"), "0");
  EXPECT_EQ(h.value("Probe.flag"), "false");
  EXPECT_EQ(h.value("Probe.title"), "标题");
}

// One comparison without a game: `actual` is the typed value as read, `written` the right-hand
// side as it would stand in a script, and `holds` the expected outcome.
struct CompareCase {
  nlohmann::json actual;
  const char* op;
  const char* written;
  bool holds;
};

TEST(ScriptExpect, ComparesNumbersTextsBooleansAndNull) {
  using nlohmann::json;
  // The type of the actual value picks the rule. A number is compared by value, so 10000 equals
  // 10000.0. A text is compared by spelling for equality, so "1.5" differs from 1.50, but by
  // number for an ordering, so "100" is greater than 50. An object is compared once parsed, so the
  // extra space in the last row does not matter.
  const CompareCase cases[] = {
      {json(10000), "==", "10000", true},
      {json(10000), "==", "10000.0", true},
      {json(0.5), "==", "0.5", true},
      {json(3), "!=", "4", true},
      {json(3), "<", "4", true},
      {json(3), ">=", "3", true},
      {json(3), ">", "3", false},
      {json("10000"), "==", "10000", true},        // a text shown as a number
      {json("1.5"), "==", "1.50", false},          // texts as texts
      {json("100"), ">", "50", true},              // numerically, not as texts
      {json("abc"), "<", "5", false},              // not a number: an ordering never holds
      {json("等级:1"), "==", "等级:1", true},
      {json("hello world"), "==", "hello world", true},
      {json("hello world"), "==", "\"hello world\"", true},
      {json("hello"), "contains", "ell", true},
      {json("hello"), "contains", "xyz", false},
      {json(""), "==", "\"\"", true},
      {json(3), "==", "\"3\"", true},
      {json(true), "==", "true", true},
      {json(false), "==", "true", false},
      {json(nullptr), "==", "null", true},
      {json(nullptr), "!=", "0", true},
      {json("null"), "==", "null", true},           // a text compares as text
      {json::parse(R"({"a":1})"), "==", R"({"a": 1})", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareValues(c.actual, c.op, Literal::Parse(c.written)), c.holds)
        << c.actual.dump() << " " << c.op << " " << c.written;
}

TEST(ScriptExpect, AFailureNamesFileLineExpectedAndActual) {
  GameHarness h(Options());
  ScriptResult r = h.run(
      "frames 1\n"
      "# the button has not been pressed yet\n"
      "expect Probe.count == 0\n"
      "expect Probe.count >= 5   # a trailing comment\n"
      "expect Probe.count == 99\n");
  EXPECT_FALSE(r.ok);
  // The whole message is compared: the command is quoted back without its trailing comment, and
  // numbers stand without quotes.
  EXPECT_EQ(r.message, "script:4: expect Probe.count >= 5: expected >= 5, actual 0");

  // Line numbers start again at 1 for a new run. Texts are quoted in the message, which tells the
  // text "1" from the number 1; a colour counts as a text as well.
  r = h.run("expect Probe.title == 张飞");
  EXPECT_EQ(r.message, "script:1: expect Probe.title == 张飞: expected \"张飞\", actual \"标题\"");
  r = h.run("expect Probe.textTitle.color == 1,1,1,1");
  EXPECT_EQ(r.message,
            "script:1: expect Probe.textTitle.color == 1,1,1,1: expected \"1,1,1,1\", actual \"1,0.922,0.016,1\"");
  r = h.run("expect Probe.btHidden.visible == true");
  EXPECT_EQ(r.message, "script:1: expect Probe.btHidden.visible == true: expected true, actual false");
  // A reference that does not resolve has no actual value, so the reason takes the place of the
  // expected and actual pair.
  r = h.run("expect Nobody.count == 1");
  EXPECT_EQ(r.message, "script:1: expect Nobody.count == 1: not found: there is no live Nobody");
}

// No game exists in this test: parsing alone must find the mistakes, so that a script with an
// error further down does not run halfway.
TEST(ScriptParse, MistakesAreReportedBeforeAnythingRuns) {
  // The limits for time and frames agree: 86400 seconds at 60 frames a second are 5184000 frames.
  // The oversized rows are numbers that parse well, so it is the range check that must catch them.
  const RefCase cases[] = {
      {"jump 3", "script:2: jump 3: unknown command \"jump\""},
      {"frames x", "script:2: frames x: N must be a number"},
      {"frames -1", "N must not be negative"},
      {"seconds", "seconds needs a number of seconds"},
      {"press", "press needs a TARGET"},
      {"press A B", "unexpected \"B\" at the end"},
      {"toggle A maybe", "toggle takes on or off"},
      {"slide A much", "VALUE must be a number"},
      {"key DD", "key takes one letter"},
      {"rolls", "rolls needs at least one number"},
      {"rolls 1 x", "each roll must be a number"},
      {"seed -1", "the seed must be a number"},
      {"expect A ~ 3", "unknown OP \"~\""},
      {"expect A ==", "VALUE is missing"},
      {"expect A == \"abc", "VALUE starts with a quote"},
      {"type A", "TEXT is missing"},
      {"type A \"x", "TEXT starts with a quote"},
      {"set A", "VALUE is missing"},
      {"unset Probe.count", "unset only deletes a preference"},
      {"dump", "FILE is missing"},
      {"seconds 1e308", "S must be at most 86400 seconds"},
      {"wait 86400.5", "S must be at most 86400 seconds"},
      {"frames 9223372036854775807", "N must be at most 5184000 frames"},
  };
  for (const auto& c : cases) {
    std::string error;
    // A valid first line goes before the faulty one, so the reported line must be 2 and the parser
    // has to get past a good command first.
    auto s = Script::Parse(std::string("frames 1\n") + c.ref + "\n", "script", error);
    EXPECT_FALSE(s) << c.ref;
    EXPECT_NE(error.find(c.value), std::string::npos) << c.ref << " -> " << error;
  }
  // A value nested 100,000 deep is refused as it is read, before it could be shown.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Both commands that take a structured value are tried, because the depth limit has to hold
  // whether the value is to be stored or compared.
  for (const std::string& line : {"set state.listPlayer[0].money " + deep, "expect state.listPlayer == " + deep}) {
    std::string error;
    EXPECT_FALSE(Script::Parse(line + "\n", "script", error));
    EXPECT_NE(error.find("VALUE nests 100000 lists or objects deep; at most 64 are allowed"), std::string::npos)
        << error.substr(0, 200);
  }
  std::string error;
  EXPECT_TRUE(Script::Parse("set prefs.x \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"\n", "script", error))
      << "brackets inside a text are no nesting: " << error;
}

TEST(ScriptParse, CommentsBlankLinesAndHashInsideNames) {
  std::string error;
  auto s = Script::Parse(
      "# a comment\n"
      "\n"
      "   frames 2   # two frames\r\n"
      "expect Probe#1.count == 7\n"
      "type Probe.inputName \"# not a comment\"\n",
      "s", error);
  // Stops here if parsing failed, because the checks below dereference the result.
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->commands.size(), 3u);
  EXPECT_EQ(s->commands[0].line, 3);
  // The carriage return of the Windows line ending and the trailing comment are both gone from the
  // argument; a leftover would make it differ from "2".
  EXPECT_EQ(s->commands[0].args, std::vector<std::string>{"2"});
  // A # inside a word belongs to the word, which Probe#1 depends on. Inside quotes it is text as
  // well, and the quotes themselves are not part of the argument.
  EXPECT_EQ(s->commands[1].args, (std::vector<std::string>{"Probe#1.count", "==", "7"}));
  EXPECT_EQ(s->commands[2].args, (std::vector<std::string>{"Probe.inputName", "# not a comment"}));
}

TEST(ScriptScene, LoadsASceneAndRunsItsFirstFrame) {
  GameHarness h(Options());
  // There is no frames command here, so the count of 1 shows that loading a scene includes its
  // first frame and no more.
  ScriptResult r = h.run(
      "scene Other\n"
      "expect Marker.firstFrames == 1\n");
  ASSERT_TRUE(r.ok) << r.message;
  // The new scene replaces the old one, so references to objects of the first scene stop
  // resolving.
  r = h.run("print Probe.count");
  EXPECT_NE(r.message.find("there is no live Probe"), std::string::npos) << r.message;
  r = h.run("scene Nowhere");
  EXPECT_EQ(r.message, "script:1: scene Nowhere: there is no scene named Nowhere");
}

TEST(ScriptPrint, PrintsRefEqualsValue) {
  GameHarness h(Options());
  // A preference that was never set prints as null and does not fail, unlike an unknown field of
  // an object. Texts are printed without the quotes they get in failure messages.
  ScriptResult r = h.run("print Probe.count\nprint Probe.title\nprint Probe.textTitle.color\nprint prefs.none\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(h.printed(),
            "Probe.count = 0\nProbe.title = 标题\nProbe.textTitle.color = 1,0.922,0.016,1\nprefs.none = null\n");
}

TEST(ScriptScreenshot, NeedsAWindow) {
  GameHarness h(Options());
  // The headless run refuses the command with a reason, so a script cannot pass while the picture
  // it asked for is missing.
  ScriptResult r = h.run("screenshot shot.png");
  EXPECT_EQ(r.message, "script:1: screenshot shot.png: screenshot needs a window, and this run is headless");
}

TEST(ScriptPrefs, SetReadUnsetAndKeptAcrossARestart) {
  GameHarness h(Options());
  // The spelling of the value picks the kind stored: 5 becomes an integer, 0.5 a float and other
  // text a string. The typed getters further down check that kind, which the script's own
  // comparisons would not show.
  ScriptResult r = h.run(
      "set prefs.count 5\n"
      "set prefs.volume 0.5\n"
      "set prefs.name 曹操\n"
      "set prefs.gone 1\n"
      "unset prefs.gone\n"
      "expect prefs.count == 5\n"
      "expect prefs.volume == 0.5\n"
      "expect prefs.name == 曹操\n"
      "expect prefs.gone == null\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(h.app().prefs().GetInt("count"), 5);
  EXPECT_EQ(h.app().prefs().GetFloat("volume"), 0.5f);
  EXPECT_EQ(h.app().prefs().GetString("name"), "曹操");

  // Reads the values again after a restart, so they must have outlived the first session. The
  // deleted key must stay deleted as well.
  h.restart();
  EXPECT_EQ(h.value("prefs.count"), "5");
  EXPECT_EQ(h.value("prefs.volume"), "0.5");
  EXPECT_EQ(h.value("prefs.name"), "曹操");
  EXPECT_EQ(h.value("prefs.gone"), "null");

  // A preference has no boolean kind, 3000000000 is above the 32-bit maximum of 2147483647, and
  // assigning null is no way to delete a key.
  const RefCase refused[] = {
      {"set prefs.flag true", "a preference holds a text, an integer or a float"},
      {"set prefs.big 3000000000", "does not fit a 32-bit integer"},
      {"set prefs.none null", "unset prefs.KEY deletes one"},
  };
  for (const auto& c : refused) {
    r = h.run(c.ref);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.value), std::string::npos) << r.message;
  }
  // The refused assignment must not leave an empty or converted entry behind.
  EXPECT_FALSE(h.app().prefs().HasKey("flag"));
}

TEST(ScriptState, SetExpectDumpAndTheQuitSave) {
  GameHarness h(Options("WithData"));
  TempDir out;
  std::string dumpFile = out.File("state.json");
  // This needs a scene with a live DataManager, which state references resolve through. Items are
  // replaced by index from zero, and dump comes last so that the file holds both changes.
  ScriptResult r = h.run(
      "expect state.listPlayer.length == 1\n"
      "expect state.listPlayer[0].money == 10000\n"
      "expect state.listInventory.length == 130\n"
      "expect state.listInventory[0] == null\n"
      "set state.listPlayer[0].money 1234\n"
      "expect state.listPlayer[0].money == 1234\n"
      "set state.list布阵[2] 张飞\n"
      "expect state.list布阵[2] == 张飞\n"
      "dump " + dumpFile + "\n");
  ASSERT_TRUE(r.ok) << r.message;
  // Looks at the live objects directly, to show that set changed the game's own state and not just
  // what the script reads back. List slots are optional, so an empty slot would not match the
  // name.
  EXPECT_EQ(DataManager::Instance->Player().money, 1234);
  EXPECT_EQ((*DataManager::Instance->list布阵)[2], std::optional<std::string>("张飞"));

  std::ifstream in(dumpFile);
  nlohmann::json dumped = nlohmann::json::parse(in);
  EXPECT_EQ(dumped["listPlayer"][0]["money"], 1234);
  // The dump must hold the complete state, not just the two values changed above.
  EXPECT_EQ(dumped, StateToJson(*DataManager::Instance));

  // The player closes the game; the quit save keeps the change.
  h.restart();
  EXPECT_EQ(h.value("state.listPlayer[0].money"), "1234");
  EXPECT_EQ(h.value("state.list布阵[2]"), "张飞");
}

TEST(ScriptState, RefusedChangesLeaveTheStateAsItWas) {
  GameHarness h(Options("WithData"));
  // A snapshot of the complete state, so that a side effect outside the fields named below would
  // also be noticed.
  nlohmann::json before = StateToJson(*DataManager::Instance);
  // A misspelt field such as monye is refused and not added as a new one. An empty slot has no
  // fields to set, and a value of the wrong type is refused because the game could not load it
  // again.
  const RefCase cases[] = {
      {"set state.listPlayer[0].money rich", "the game cannot load state.listPlayer[0].money = \"rich\""},
      {"set state.listPlayer[0].monye 5", "state.listPlayer[0] has no field monye"},
      {"set state.listPlayer[3].money 5", "state.listPlayer[3] is outside the list (length 1)"},
      {"set state.listInventory[0].amount 5", "state.listInventory[0] is empty"},
      {"set state.listNothing 5", "state has no list listNothing"},
      {"set state.listTeam 5", "the game cannot load state.listTeam"},
      {"dump /nonexistent-dir/x.json", "cannot write /nonexistent-dir/x.json"},
  };
  for (const auto& c : cases) {
    ScriptResult r = h.run(c.ref);
    EXPECT_FALSE(r.ok) << c.ref;
    EXPECT_NE(r.message.find(c.value), std::string::npos) << r.message;
  }
  // Compared once after all the attempts: a single refused command that changed something would
  // make the two states differ.
  EXPECT_EQ(StateToJson(*DataManager::Instance), before);
}

}  // namespace
