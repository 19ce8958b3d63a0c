/*
 * Turns each call of a test into a line of script, which is parsed and executed by a ScriptRunner
 * on a headless GameApp. Reads go through the runner's targets instead. A restart replaces the app
 * and the runner, while the data folder, the options and the printed output carry over.
 */
#include "support/Harness.h"

#include <stdexcept>

namespace {

// JSON encoding adds the quotes and escapes inner quotes and line breaks, so the text stays on one
// script line.
std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// "X" becomes "X.text", while "X.text" is returned unchanged. The size check comes first because
// the subtraction would wrap for a target shorter than the suffix.
std::string WithProp(const std::string& target, const std::string& prop) {
  const std::string suffix = "." + prop;
  if (target.size() >= suffix.size() && target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0)
    return target;
  return target + suffix;
}

}  // namespace

GameHarness::GameHarness(HarnessOptions options) : options_(std::move(options)) {
  temp_ = std::make_unique<TempDir>("legions-harness");
  dataDir_ = options_.dataDir.empty() ? temp_->File("data") : options_.dataDir;
  Launch();
}

// The runner was built on *app_, so it goes first. app_ is null if constructing the new game threw
// during a restart.
GameHarness::~GameHarness() {
  runner_.reset();
  if (app_) app_->Quit();
  app_.reset();
}

void GameHarness::Launch() {
  GameOptions o;
  o.headless = true;
  o.dataDir = dataDir_;
  o.configPath = options_.configPath.empty() ? std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml"
                                             : options_.configPath;
  o.seed = options_.seed;
  o.firstScene = options_.firstScene;
  o.registerScenes = options_.registerScenes;
  app_ = std::make_unique<GameApp>(std::move(o));
  if (!app_->Start()) throw std::runtime_error("the test game did not start (see stderr)");
  runner_ = std::make_unique<ScriptRunner>(*app_, out_);
  // Tests begin where a script does: after the first scene's first frame.
  app_->Step(app_->FixedStep());
}

void GameHarness::restartWithConfig(const std::string& configPath) {
  options_.configPath = configPath;
  restart();
}

void GameHarness::restart() {
  runner_.reset();
  app_->Quit();
  app_.reset();
  Launch();
}

// Stops at the first command that fails; the effects of earlier ones remain.
testing::AssertionResult GameHarness::Line(const std::string& line) {
  std::string error;
  auto script = Script::Parse(line, "harness", error);
  if (!script) return testing::AssertionFailure() << error;
  for (auto& c : script->commands) {
    ScriptResult r = runner_->Execute(c);
    if (!r.ok) return testing::AssertionFailure() << r.message;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult GameHarness::press(const std::string& target) { return Line("press " + target); }

testing::AssertionResult GameHarness::type(const std::string& target, const std::string& text) {
  return Line("type " + target + " " + Quoted(text));
}

testing::AssertionResult GameHarness::toggle(const std::string& target, bool on) {
  return Line("toggle " + target + (on ? " on" : " off"));
}

testing::AssertionResult GameHarness::key(char letter) { return Line(std::string("key ") + letter); }

testing::AssertionResult GameHarness::slide(const std::string& target, float value) {
  return Line("slide " + target + " " + FormatNumber(value));
}

void GameHarness::frames(int n) { EXPECT_TRUE(Line("frames " + std::to_string(n))); }

void GameHarness::seconds(double s) { EXPECT_TRUE(Line("seconds " + FormatNumber(s))); }

std::string GameHarness::value(const std::string& ref) {
  try {
    return ValueText(runner_->targets().Read(ref));
  } catch (const std::exception& e) {
    ADD_FAILURE() << ref << ": " << e.what();
    return "";
  }
}

std::string GameHarness::text(const std::string& target) { return value(WithProp(target, "text")); }

// An unresolved reference reads as "", hence false, but value() has already recorded a failure, so
// EXPECT_FALSE on a mistyped name still fails the test.
bool GameHarness::visible(const std::string& target) { return value(WithProp(target, "visible")) == "true"; }

// A script that does not parse runs none of its commands and returns the parse error as a failed
// result.
ScriptResult GameHarness::run(const std::string& scriptText) {
  std::string error;
  auto script = Script::Parse(scriptText, "script", error);
  if (!script) return ScriptResult{false, error};
  return runner_->Run(*script);
}
