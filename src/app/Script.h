// The automation driver: line scripts that play the game as a player would and check what
// it shows. docs/automation.md is the reference for the grammar; scripts written outside
// this repository rely on it, so a change here is a change there.
//
// A whole script is read and checked before its first command runs, so a typo on the last
// line does not cost a long run. The first command that fails stops the script.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/Targets.h"

class GameApp;

struct ScriptCommand {
  int line = 0;
  std::string text;               // the command as written, for messages
  std::string verb;               // "press", "expect", ...
  std::vector<std::string> args;  // words; a trailing text or VALUE is one argument
};

struct Script {
  std::string file;  // shown in messages as FILE:LINE
  std::vector<ScriptCommand> commands;

  // Reads the grammar; on a mistake returns nothing and sets error to "FILE:LINE: ...".
  static std::optional<Script> Parse(const std::string& text, const std::string& file, std::string& error);
  // Reads a script file; error says why it could not be read.
  static bool ReadFile(const std::string& path, std::string& text, std::string& error);
};

struct ScriptResult {
  bool ok = true;
  std::string message;  // on failure: "FILE:LINE: <command>: <reason>"
};

class ScriptRunner {
 public:
  // print writes to out.
  ScriptRunner(GameApp& app, std::ostream& out);

  ScriptResult Run(const Script& script);
  // Runs one command; a failure message carries no FILE:LINE prefix.
  ScriptResult Execute(const ScriptCommand& command);

  const Targets& targets() const { return targets_; }

 private:
  void Frames(long n);
  void Seconds(double s);
  void Press(const std::string& target);
  void Type(const std::string& target, const std::string& text);
  void ToggleTo(const std::string& target, bool on);
  void Slide(const std::string& target, float value);
  void Stick(float x, float y);
  void Expect(const ScriptCommand& c);
  void Dump(const std::string& file);
  void Screenshot(const std::string& file);

  GameApp& app_;
  std::ostream& out_;
  Targets targets_;
};

// How expect compares: numbers numerically (a text that reads as a number counts as one for
// < <= > >=), texts as texts, booleans and null as themselves, contains for texts.
// Returns whether `actual OP expected` holds; throws Targets::Error for an unknown OP.
bool CompareValues(const nlohmann::json& actual, const std::string& op, const Literal& expected);
