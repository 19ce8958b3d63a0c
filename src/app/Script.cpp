/*
 * Turns a script's text into commands and plays them against the running game. Parsing checks the
 * whole text first and refuses it at the first bad line, so a misspelt last command is found
 * before anything has run. Running then takes the commands in order and stops at the first
 * failure. Widget commands find their target, check that a player could use it, post the action to
 * the world and run one frame for it to take effect. Failures travel as exceptions inside both
 * halves and leave as messages naming the file and line.
 */
#include "app/Script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/GameApp.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "render/Presenter.h"

using nlohmann::json;
using Error = Targets::Error;

// --- reading the grammar -----------------------------------------------------------------

namespace {

// No newline here, because lines are already split; the '\r' lets files with Windows line ends
// pass.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// '#' starts a comment at the start of a line or after a blank, outside quotes; elsewhere
// it belongs to the word ("Class#2.field").
std::string_view StripComment(std::string_view s) {
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      // Skips the escaped character, so \" does not end the quoted part.
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '#' && (i == 0 || IsSpace(s[i - 1]))) {
      // In `print A#2.b # note` the first '#' follows a letter and stays; the second follows a
      // blank and cuts the line.
      return s.substr(0, i);
    }
  }
  return s;
}

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& rest) {
  // Trimmed before and after the word, so an empty word means the line has run out and an empty
  // rest means nothing follows. ParseLine relies on both.
  rest = Trim(rest);
  std::size_t end = 0;
  while (end < rest.size() && !IsSpace(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest = Trim(rest.substr(end));
  return word;
}

// Thrown while a line is read and caught in Script::Parse, which adds the file, line number and
// text.
struct ParseError {
  std::string why;
};

// The whole word must be the number: "12x" stops early and is refused, and so is a value too large
// for T. For a double, "inf" and "nan" do pass, which is why callers check the range or finiteness
// themselves.
template <class T>
T Number(std::string_view word, const char* what) {
  T v{};
  auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size())
    throw ParseError{std::string(what) + " must be a number, not \"" + std::string(word) + "\""};
  return v;
}

// A TEXT or FILE: "quoted" with JSON escapes, or the rest of the line as it is.
std::string TextArg(std::string_view rest, const char* what) {
  if (rest.empty()) throw ParseError{std::string(what) + " is missing"};
  if (rest.front() != '"') return std::string(rest);
  // Parses without exceptions; a bad text comes back as discarded. Anything after the closing
  // quote also fails, since the rest must be one JSON text.
  json j = json::parse(rest, nullptr, false);
  if (j.is_discarded() || !j.is_string())
    throw ParseError{std::string(what) + " starts with a quote but is not one quoted text (use \\\" for a quote inside)"};
  return j.get<std::string>();
}

// How deep a VALUE's lists and objects may nest: far beyond any record of the game, and
// shallow enough that showing one in a failure cannot run out of stack.
constexpr int kMaxNesting = 64;
// The longest wait one command may ask for: a day of game time.
constexpr double kMaxSeconds = 86400.0;
// The same day counted in frames of 1/60 s: 5184000.
constexpr long kMaxFrames = 86400L * 60;

// Counts brackets in the raw text, leaving out those inside quotes, so the depth is known before a
// value is built. `[[1],{"a":"["}]` gives 2.
int NestingOf(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inText = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (c == '\\') ++i;
      else if (c == '"') inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Checks a VALUE without converting it. A text that does not start with a quote passes as it
// stands, and Literal::Parse reads it when the command runs.
void CheckValue(std::string_view rest) {
  if (rest.empty()) throw ParseError{"VALUE is missing"};
  if (const int depth = NestingOf(rest); depth > kMaxNesting)
    throw ParseError{"VALUE nests " + std::to_string(depth) + " lists or objects deep; at most " +
                     std::to_string(kMaxNesting) + " are allowed"};
  if (rest.front() == '"') {
    json j = json::parse(rest, nullptr, false);
    if (j.is_discarded() || !j.is_string()) throw ParseError{"VALUE starts with a quote but is not one quoted text"};
  }
}

// A new operator needs its entry here and its branch in CompareValues.
const std::vector<std::string>& Ops() {
  static const std::vector<std::string> ops{"==", "!=", "<", "<=", ">", ">=", "contains"};
  return ops;
}

// Checks one trimmed, non-empty line and keeps its arguments as text, in the order Execute indexes
// them. Execute converts them again without checks of its own, so a limit loosened here reaches
// the game directly.
ScriptCommand ParseLine(std::string_view line) {
  ScriptCommand c;
  c.text = std::string(line);
  std::string_view rest = line;
  c.verb = std::string(NextWord(rest));
  // Takes the next word or fails, saying what the command needs; `end` below then refuses anything
  // left over.
  auto word = [&](const char* what) {
    std::string_view w = NextWord(rest);
    if (w.empty()) throw ParseError{c.verb + " needs " + what};
    return std::string(w);
  };
  auto end = [&] {
    if (!rest.empty()) throw ParseError{"unexpected \"" + std::string(rest) + "\" at the end"};
  };
  const std::string& v = c.verb;
  if (v == "scene" || v == "press" || v == "print") {
    c.args.push_back(word(v == "scene" ? "a scene NAME" : v == "press" ? "a TARGET" : "a REF"));
    end();
  } else if (v == "frames") {
    std::string n = word("a number of frames");
    const long frames = Number<long>(n, "N");
    if (frames < 0) throw ParseError{"N must not be negative"};
    if (frames > kMaxFrames)
      throw ParseError{"N must be at most " + std::to_string(kMaxFrames) + " frames (a day of game time)"};
    c.args.push_back(n);
    end();
  } else if (v == "seconds" || v == "wait") {
    std::string s = word("a number of seconds");
    double d = Number<double>(s, "S");
    // Written as !(d >= 0) because every comparison with NaN is false, so NaN is refused together
    // with negative numbers.
    if (!(d >= 0) || !std::isfinite(d)) throw ParseError{"S must be a number of seconds, 0 or more"};
    if (d > kMaxSeconds) throw ParseError{"S must be at most 86400 seconds (a day of game time)"};
    c.args.push_back(s);
    end();
  } else if (v == "type") {
    c.args.push_back(word("a TARGET and a TEXT"));
    c.args.push_back(TextArg(rest, "TEXT"));
  } else if (v == "toggle") {
    c.args.push_back(word("a TARGET and on or off"));
    std::string state = word("on or off after the TARGET");
    if (state != "on" && state != "off") throw ParseError{"toggle takes on or off, not \"" + state + "\""};
    c.args.push_back(state);
    end();
  } else if (v == "slide") {
    c.args.push_back(word("a TARGET and a VALUE"));
    std::string value = word("a VALUE after the TARGET");
    double d = Number<double>(value, "VALUE");
    if (!std::isfinite(d)) throw ParseError{"VALUE must be a finite number"};
    c.args.push_back(value);
    end();
  } else if (v == "key") {
    std::string k = word("a LETTER");
    // Enter is stored as its one-character key code, since Execute reads just the first character.
    // The others must be printable ASCII other than the blank, so a letter of several UTF-8 bytes
    // is refused.
    if (k == "Enter") k = std::string(1, static_cast<char>(Input::kEnter));
    else if (k.size() != 1 || static_cast<unsigned char>(k[0]) < 0x21 || static_cast<unsigned char>(k[0]) > 0x7e)
      throw ParseError{"key takes one letter or digit, not \"" + k + "\""};
    c.args.push_back(k);
    end();
  } else if (v == "stick") {
    for (const char* axis : {"X", "Y"}) {
      std::string n = word("a reading X Y, each from -1 to 1");
      double d = Number<double>(n, axis);
      // The negated form refuses NaN as well.
      if (!(d >= -1.0 && d <= 1.0)) throw ParseError{std::string(axis) + " must be from -1 to 1"};
      c.args.push_back(n);
    }
    end();
  } else if (v == "rolls") {
    if (rest.empty()) throw ParseError{"rolls needs at least one number"};
    // Takes words until the line is empty; the rolls are queued in the order written.
    while (!rest.empty()) {
      std::string n(NextWord(rest));
      double d = Number<double>(n, "each roll");
      if (!std::isfinite(d)) throw ParseError{"each roll must be a finite number"};
      c.args.push_back(n);
    }
  } else if (v == "seed") {
    std::string n = word("a number");
    // Called for its check alone: a minus sign or a number beyond 64 bits throws.
    Number<std::uint64_t>(n, "the seed");
    c.args.push_back(n);
    end();
  } else if (v == "set") {
    c.args.push_back(word("a TARGET and a VALUE"));
    CheckValue(rest);
    // The rest of the line is the value, so it may contain blanks without quotes.
    c.args.emplace_back(rest);
  } else if (v == "unset") {
    std::string key = word("prefs.KEY");
    // "prefs." is 6 characters long; a name of just that length has no key after the dot.
    if (!key.starts_with("prefs.") || key.size() == 6)
      throw ParseError{"unset only deletes a preference: unset prefs.KEY"};
    c.args.push_back(key);
    end();
  } else if (v == "expect") {
    c.args.push_back(word("REF OP VALUE"));
    std::string op = word("an OP after the REF (== != < <= > >= contains)");
    if (std::find(Ops().begin(), Ops().end(), op) == Ops().end())
      throw ParseError{"unknown OP \"" + op + "\" (== != < <= > >= contains)"};
    c.args.push_back(op);
    CheckValue(rest);
    c.args.emplace_back(rest);
  } else if (v == "dump" || v == "screenshot") {
    c.args.push_back(TextArg(rest, "FILE"));
  } else {
    throw ParseError{"unknown command \"" + v +
                     "\" (scene frames seconds wait press type toggle slide key stick rolls seed set unset expect print dump "
                     "screenshot)"};
  }
  return c;
}

}  // namespace

std::optional<Script> Script::Parse(const std::string& text, const std::string& file, std::string& error) {
  Script s;
  s.file = file;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines count too, so the numbers match those of an editor.
    ++lineNo;
    std::string_view line = Trim(StripComment(raw));
    if (line.empty()) continue;
    try {
      ScriptCommand c = ParseLine(line);
      c.line = lineNo;
      s.commands.push_back(std::move(c));
    } catch (const ParseError& e) {
      // Reads like `a.txt:3: frames x: N must be a number, not "x"`.
      error = file + ":" + std::to_string(lineNo) + ": " + std::string(line) + ": " + e.why;
      return std::nullopt;
    }
  }
  return s;
}

bool Script::ReadFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read script " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// --- comparing -----------------------------------------------------------------------------

namespace {

// A number, or a text that reads wholly as one ("10000", "-3.5").
std::optional<double> AsNumber(const json& v) {
  // A real number is taken directly; a text must be a number from its first character to its last,
  // so "10 gold" gives none.
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  double d = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return d;
}

bool NumbersEqual(const json& a, const json& b) {
  // Integers are compared as integers because a double cannot tell 9007199254740993 from
  // 9007199254740992. With a fraction on either side both become doubles, so 1 equals 1.0.
  if (a.is_number_integer() && b.is_number_integer()) {
    if (a.is_number_unsigned() || b.is_number_unsigned()) return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    return a.get<std::int64_t>() == b.get<std::int64_t>();
  }
  return a.get<double>() == b.get<double>();
}

}  // namespace

// The kinds of the two sides choose the comparison: two numbers by value, a text or a quoted
// expectation by its characters, other kinds as JSON. So a number 5 equals 5.0, while expecting a
// quoted "5.0" compares the written texts.
bool CompareValues(const json& actual, const std::string& op, const Literal& expected) {
  const json& e = expected.value;
  if (op == "contains") return ValueText(actual).find(expected.text) != std::string::npos;
  if (op == "==" || op == "!=") {
    bool eq;
    if (actual.is_number() && e.is_number())
      eq = NumbersEqual(actual, e);
    else if (actual.is_string() || expected.quoted)
      eq = ValueText(actual) == expected.text;  // texts as texts: "1.50" is not "1.5"
    else
      eq = actual == e;  // booleans, null, records
    return op == "==" ? eq : !eq;
  }
  // Ordering is by number even for texts: "10" < 9 is false, although it would be true letter by
  // letter. When either side is no number, every ordering is false, so both < and >= fail.
  auto a = AsNumber(actual), b = AsNumber(e);
  if (!a || !b) return false;
  if (op == "<") return *a < *b;
  if (op == "<=") return *a <= *b;
  if (op == ">") return *a > *b;
  if (op == ">=") return *a >= *b;
  throw Error("unknown OP " + op);
}

// --- running ------------------------------------------------------------------------------

namespace {

// The game was closed (window, SIGINT, SIGTERM) while the script was running.
struct Closed {};

}  // namespace

ScriptRunner::ScriptRunner(GameApp& app, std::ostream& out) : app_(app), out_(out), targets_(app) {}

// Execute has already put the command's text before the reason; the file and line go in front of
// that.
ScriptResult ScriptRunner::Run(const Script& script) {
  for (const auto& c : script.commands) {
    ScriptResult r = Execute(c);
    if (!r.ok) {
      r.message = script.file + ":" + std::to_string(c.line) + ": " + r.message;
      return r;
    }
  }
  return {};
}

// Looks for a quit before each frame, so a long wait ends soon after the game is closed. A quit
// during the last frame is noticed by the next command.
void ScriptRunner::Frames(long n) {
  for (long i = 0; i < n; ++i) {
    if (app_.QuitRequested()) throw Closed{};
    app_.Step(app_.FixedStep());
  }
}

void ScriptRunner::Seconds(double s) {
  // Game time, also in a battle running at x2 or x4 (fewer frames then). A paused battle's
  // frames pass no game time; they count as one step each, so the script goes on. The small
  // allowance keeps 1 s at 60 frames of 1/60 s although float steps add up to 0.99999.
  const double step = app_.FixedStep();
  // With a step of 1/60 s, 1 second takes 60 frames at normal speed and 15 at x4, where each frame
  // advances 4/60 s. For 0 seconds the goal lies below zero and no frame runs.
  const double want = s - step * 1e-4;
  for (double done = 0.0; done < want;) {
    const double before = app_.world().Time();
    Frames(1);
    const double advanced = app_.world().Time() - before;
    done += advanced > 0.0 ? advanced : step;
  }
}

void ScriptRunner::Press(const std::string& target) {
  Targets::Found f = targets_.Resolve(target);
  // Buttons and toggles are both pressed through Pressable, so either can be the target.
  auto* w = dynamic_cast<Pressable*>(Targets::Widget<Button, Toggle>(f));
  if (!w) throw Error("not found: " + f.where + " is not a button or a toggle");
  // A widget the player could not press fails the command, with the UI's own reason.
  if (std::string why = app_.ui().WhyNotPressable(*w); !why.empty()) throw Error(why);
  // The press is posted rather than made here. The handle is asked again when it runs, as the
  // widget may be gone by then.
  app_.world().Post([h = MakeHandle(*w)] {
    if (Pressable* live = h.Get()) live->OnPress();
  });
  Frames(1);
}

// Focus, text and loss of focus happen in one posted call, so the edit is complete before the next
// command.
void ScriptRunner::Type(const std::string& target, const std::string& text) {
  Targets::Found f = targets_.Resolve(target);
  auto* field = dynamic_cast<InputField*>(Targets::Widget<InputField>(f));
  if (!field) throw Error("not found: " + f.where + " is not an input field");
  if (std::string why = app_.ui().WhyNotPressable(*field); !why.empty()) throw Error(why);
  UiSystem& ui = app_.ui();
  app_.world().Post([field, text, &ui] {
    if (!field->Alive()) return;
    ui.Focus(field);
    field->SetTextAsTyped(text);
    ui.Focus(nullptr);  // ends the edit, as leaving the field does
  });
  Frames(1);
}

void ScriptRunner::ToggleTo(const std::string& target, bool on) {
  Targets::Found f = targets_.Resolve(target);
  auto* t = dynamic_cast<Toggle*>(Targets::Widget<Toggle>(f));
  if (!t) throw Error("not found: " + f.where + " is not a toggle");
  // Nothing to press, but a frame still runs, so the command takes one frame in either case.
  if (t->IsOn() == on) {
    Frames(1);
    return;
  }
  if (std::string why = app_.ui().WhyNotPressable(*t); !why.empty()) throw Error(why);
  app_.world().Post([t] {
    if (t->Alive()) t->Press();
  });
  Frames(1);
  // The press may have rebuilt the page: look the toggle up again.
  Targets::Found after = targets_.Resolve(target);
  auto* now = dynamic_cast<Toggle*>(Targets::Widget<Toggle>(after));
  // A target that no longer is a toggle counts as off.
  bool isOn = now && now->IsOn();
  if (isOn != on) throw Error(std::string("expected ") + (on ? "on" : "off") + ", actual " + (isOn ? "on" : "off"));
}

// Unlike ToggleTo, it does not read the result back; a script that cares about the value the
// slider took needs an expect after it.
void ScriptRunner::Slide(const std::string& target, float value) {
  Targets::Found f = targets_.Resolve(target);
  auto* s = dynamic_cast<Slider*>(Targets::Widget<Slider>(f));
  if (!s) throw Error("not found: " + f.where + " is not a slider");
  if (std::string why = app_.ui().WhyNotPressable(*s); !why.empty()) throw Error(why);
  app_.world().Post([s, value] {
    if (s->Alive()) s->SetValue(value, true);
  });
  Frames(1);
}

void ScriptRunner::Stick(float x, float y) {
  Input& input = app_.world().input();
  if (x == 0.0f && y == 0.0f) {
    input.ReleaseStick();  // letting go needs no stick: the battle may be over
  } else {
    // One joystick that a player could use is enough; without any the command fails, as a player
    // could not steer either.
    bool shown = false;
    app_.world().ForEachComponent([&](Component& c) {
      if (auto* j = dynamic_cast<Joystick*>(&c)) shown = shown || IsInteractable(*j);
    });
    if (!shown) throw Error("there is no shown joystick a player could hold");
    input.HoldStick({x, y});
  }
  Frames(1);
}

// Reads the value as it is now and runs no frame to wait for it.
void ScriptRunner::Expect(const ScriptCommand& c) {
  json actual = targets_.Read(c.args[0]);
  const std::string& op = c.args[1];
  Literal expected = Literal::Parse(c.args[2]);
  if (CompareValues(actual, op, expected)) return;
  // An unquoted text is shown as it was written in the script. "==" is left out of the message:
  // "expected 5, actual 3", but "expected >= 5, actual 3".
  json shown = expected.quoted || !expected.value.is_string() ? expected.value : json(expected.text);
  throw Error("expected " + (op == "==" ? std::string() : op + " ") + ValueShown(shown) + ", actual " +
              ValueShown(actual));
}

void ScriptRunner::Dump(const std::string& file) {
  // The text is built before the file is opened, so a failure while reading the state leaves an
  // older file untouched. Invalid UTF-8 is replaced, where the default would throw.
  std::string text = targets_.StateJson().dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw Error("cannot write " + file + ": " + std::strerror(errno));
  out << text;
  // Closing writes out what is still buffered, so a full disk shows in the check after it.
  out.close();
  if (!out) throw Error("cannot write " + file + ": " + std::strerror(errno));
}

void ScriptRunner::Screenshot(const std::string& file) {
  Presenter* p = app_.presenter();
  if (!p) throw Error("screenshot needs a window, and this run is headless");
  std::string error;
  if (!p->SaveScreenshot(file, error)) throw Error("cannot save the screenshot " + file + ": " + error);
}

// Runs one command and turns whatever it throws into a failed result. The order of the handlers
// matters for the wording: the script's own errors keep their plain text, and other exceptions are
// marked as raised by the game.
ScriptResult ScriptRunner::Execute(const ScriptCommand& c) {
  ScriptResult r;
  auto fail = [&](const std::string& why) {
    r.ok = false;
    r.message = c.text + ": " + why;
  };
  try {
    // A quit left over from the previous command stops the script here, also before commands that
    // run no frame.
    if (app_.QuitRequested()) throw Closed{};
    const std::string& v = c.verb;
    const auto& a = c.args;
    if (v == "scene") {
      // Checked first, so a misspelt name fails with a clear message instead of reaching
      // LoadScene.
      if (!app_.world().HasScene(a[0])) throw Error("there is no scene named " + a[0]);
      app_.world().LoadScene(a[0]);
      // Outside a frame the scene is built at once; this frame is its first.
      Frames(1);
    } else if (v == "frames") {
      Frames(std::stol(a[0]));
    } else if (v == "seconds") {
      Seconds(std::stod(a[0]));
    } else if (v == "wait") {
      // Real time, frames paced as the game loop paces them: an idle player.
      if (!app_.RunFor(std::stod(a[0]))) throw Closed{};
    } else if (v == "press") {
      Press(a[0]);
    } else if (v == "type") {
      Type(a[0], a[1]);
    } else if (v == "toggle") {
      ToggleTo(a[0], a[1] == "on");
    } else if (v == "slide") {
      Slide(a[0], std::stof(a[1]));
    } else if (v == "key") {
      app_.world().input().PressKey(a[0][0]);
      Frames(1);
    } else if (v == "stick") {
      Stick(std::stof(a[0]), std::stof(a[1]));
    } else if (v == "rolls") {
      // Runs no frame, so the queued numbers are in place before the next command moves the game;
      // the same goes for seed.
      for (auto& n : a) Random::Queue(std::stod(n));
    } else if (v == "seed") {
      Random::Seed(std::stoull(a[0]));
    } else if (v == "set") {
      // The prefix picks the place to write: saved state, preferences or, without either, a target
      // in the world. Both prefixes are 6 characters long, hence substr(6).
      Literal value = Literal::Parse(a[1]);
      if (a[0].starts_with("state."))
        targets_.SetState(std::string_view(a[0]).substr(6), value);
      else if (a[0].starts_with("prefs."))
        targets_.SetPref(a[0].substr(6), value);
      else
        targets_.Write(a[0], value);
    } else if (v == "unset") {
      targets_.UnsetPref(a[0].substr(6));
    } else if (v == "expect") {
      Expect(c);
    } else if (v == "print") {
      std::string value = ValueText(targets_.Read(a[0]));
      // std::endl flushes, so the line is out even if a later command ends the program.
      out_ << a[0] << " = " << value << std::endl;
    } else if (v == "dump") {
      Dump(a[0]);
    } else if (v == "screenshot") {
      Screenshot(a[0]);
    } else {
      // ParseLine refuses unknown verbs, so this answers a verb accepted there but given no branch
      // here.
      throw Error("unknown command " + v);
    }
  } catch (const Closed&) {
    fail("the game was closed before the script ended");
  } catch (const Error& e) {
    fail(e.what());
  } catch (const std::exception& e) {
    fail(std::string("the game raised an error: ") + e.what());
  }
  return r;
}
