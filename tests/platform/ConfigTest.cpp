/*
 * Tests the config reader from two sides: the two real game files are compared with literal values
 * and with the declared key list, while short TOML texts probe parse errors, wrong types, ranges
 * and layering. Load and FromString report a failed parse through error(), after which the getters
 * hand back the caller's default. Check works on a config that did parse and returns its
 * complaints as a list of messages. Overlay and FillDefaults then build the final config, first
 * the player's changes, then the declared defaults for what is still absent.
 */
#include <gtest/gtest.h>

#include <variant>

#include "app/ConfigKeys.h"
#include "platform/config/Config.h"
#include "support/TempDir.h"

namespace {

// LEGIONS_TEST_DIR has to expand to a string literal, because it is joined to the text after it by
// literal concatenation.
const std::string kShipped = LEGIONS_TEST_DIR "/../config/game.toml";
const std::string kForTests = LEGIONS_TEST_DIR "/support/test-config.toml";

using Value = std::variant<int, float, bool, std::string>;

// Uses kind for its type alone: the alternative it holds picks the getter, and the value inside is
// ignored. Turning the result into text lets one string comparison serve all four types.
std::string Read(const Config& c, const std::string& key, const Value& kind) {
  // -12345 is none of the expected numbers, so a missing key or one of the wrong type shows up as
  // a mismatch instead of passing by luck.
  if (std::holds_alternative<int>(kind)) return std::to_string(c.GetInt(key, -12345));
  if (std::holds_alternative<float>(kind)) return std::to_string(c.GetFloat(key, -12345.0f));
  // A bool has no spare value to mark a missing key, so absence reads as "false" here. For the
  // shipped file, the caller's Has check tells the two apart.
  if (std::holds_alternative<bool>(kind)) return c.GetBool(key, false) ? "true" : "false";
  return c.GetString(key, "<default>");
}

TEST(ConfigTest, ShippedFileHoldsEveryValueTheGameReads) {
  // The alternative stored here decides which getter Read calls, so the types matter as much as
  // the values. Texts are wrapped in std::string because a bare literal is a pointer, which can
  // convert to bool.
  const std::vector<std::pair<std::string, Value>> expected = {
      {"new_game.money", 10000},       {"new_game.gem", 100},
      {"new_game.level_team", 1},      {"new_game.vip", 0},
      {"window.width", 1600},          {"window.height", 900},
      {"window.fullscreen", false},    {"developer.developer_keys", false},
      {"headless.step", 1.0f / 60.0f}, {"leaderboard.host", std::string("127.0.0.1")},
      {"leaderboard.port", 10001},     {"audio.sound_dir", std::string("assets/sounds")},
  };
  Config shipped = Config::Load(kShipped);
  Config forTests = Config::Load(kForTests);
  // ASSERT ends the test here, since after a failed load all keys would read as defaults and bury
  // the real message.
  ASSERT_EQ(shipped.error(), "");
  ASSERT_EQ(forTests.error(), "");
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(shipped.Has(key));
    // Must format just as Read does, or equal values would differ as text. std::to_string keeps
    // six decimals, so the step of 1/60 is compared as "0.016667" and a smaller difference goes
    // unnoticed.
    std::string want = std::visit(
        [](const auto& v) -> std::string {
          using T = std::decay_t<decltype(v)>;
          // The branches are chosen at compile time because std::to_string does not accept a
          // std::string. Bool needs its own branch, as to_string would turn true into "1".
          if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
          else if constexpr (std::is_same_v<T, std::string>) return v;
          else return std::to_string(v);
        },
        value);
    EXPECT_EQ(Read(shipped, key, value), want);
    // The tests' file differs only in turning the developer keys on and in naming no
    // leaderboard server, so that tests stay off the network unless they start one.
    if (key == "developer.developer_keys") EXPECT_TRUE(forTests.GetBool(key, false));
    else if (key == "leaderboard.host") EXPECT_EQ(forTests.GetString(key, "?"), "");
    else EXPECT_EQ(Read(forTests, key, value), want);
  }
}

TEST(ConfigTest, MissingOrMalformedFileExplainsAndDefaultsApply) {
  TempDir dir;
  TempDir::WriteBytes(dir.File("broken.toml"), "[new_game]\nmoney = 10000\ngem = = 3\n");
  struct Case {
    Config config;
    // A fragment to look for in the error, so the rest of the wording is free to change.
    std::string mentions;
  };
  Case cases[] = {
      {Config::Load(dir.File("absent.toml")), "cannot open"},
      {Config::Load(dir.path().string()), "it is a directory"},
      {Config::Load(dir.File("broken.toml")), "broken.toml: line 3"},
      {Config::FromString("[window\nwidth = 1"), "line 1"},
      // Table headers cut short, which tripped the TOML reader's own checks.
      {Config::FromString("["), "line 1"},
      {Config::FromString("[[["), "line 1"},
      {Config::FromString("[a]\n[\n"), "line 2"},
      // Letters the reader's blank test wrongly held could never reach it.
      {Config::FromString("\xd1\x81"), "line 1"},
      {Config::FromString("[window]\nwidth = 1 \xe3\x80\x82\n"), "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mentions);
    EXPECT_NE(c.config.error().find(c.mentions), std::string::npos) << c.config.error();
    // 77 differs from the 10000 written in broken.toml, so reading it back proves that the value
    // came from the caller's default.
    EXPECT_EQ(c.config.GetInt("new_game.money", 77), 77);
    EXPECT_FALSE(c.config.Has("new_game.money"));
  }
}

TEST(ConfigTest, ValuesOfTheWrongTypeReadAsTheDefault) {
  // [a.b] is a table inside a, so the dotted path "a.b.deep" steps through two tables to reach its
  // value.
  Config c = Config::FromString(R"(
    [a]
    count = 3
    ratio = 0.25
    name = "x"
    on = true
    big = 4294967296
    [a.b]
    deep = 7
  )");
  ASSERT_EQ(c.error(), "");
  EXPECT_EQ(c.GetInt("a.b.deep", 0), 7);
  EXPECT_EQ(c.GetFloat("a.count", 0), 3.0f);  // an integer serves where a number is asked
  EXPECT_EQ(c.GetFloat("a.ratio", 0), 0.25f);
  EXPECT_EQ(c.GetInt("a.ratio", -1), -1);
  // 4294967296 is 2 to the power 32; cut down to 32 bits it would read as 0, so getting -1 shows
  // that the value is refused and not wrapped.
  EXPECT_EQ(c.GetInt("a.big", -1), -1);  // beyond 32 bits
  EXPECT_EQ(c.GetInt("a.name", -1), -1);
  EXPECT_EQ(c.GetString("a.count", "d"), "d");
  // 3 is not taken as true: a number does not convert to a bool.
  EXPECT_EQ(c.GetBool("a.count", false), false);
  EXPECT_EQ(c.GetBool("a.on", false), true);
  EXPECT_EQ(c.GetString("a.b", "d"), "d");  // a table is not a value
  // Has also answers true for a table, although the line above shows that a getter will not read
  // one.
  EXPECT_TRUE(c.Has("a.b"));
  EXPECT_FALSE(c.Has("a.missing"));
  EXPECT_EQ(c.GetString("missing.key", "d"), "d");
}

TEST(ConfigTest, BothShippedFilesHoldEveryDeclaredKeyAndNothingElse) {
  for (const std::string& path : {kShipped, kForTests}) {
    SCOPED_TRACE(path);
    Config c = Config::Load(path);
    ASSERT_EQ(c.error(), "");
    // Check catches keys in the file that are not declared, and the loop below catches declared
    // keys that the file lacks; together they hold the two sets equal. Comparing with an empty
    // list makes a failure print the messages themselves.
    EXPECT_EQ(c.Check(GameConfigKeys()), std::vector<std::string>{});
    // A key the files leave out would be a default nobody can see or change.
    for (const ConfigKey& k : GameConfigKeys()) EXPECT_TRUE(c.Has(k.key)) << k.key;
  }
}

TEST(ConfigTest, UnknownKeysWrongTypesAndValuesOutOfRangeAreRefusedWithTheFileKeyAndRange) {
  TempDir dir;
  struct Case {
    std::string toml;
    std::string message;  // the whole message after "FILE: "
  };
  // These texts are all valid TOML, so loading succeeds and the complaint comes from Check. The
  // offending value is quoted as written: 4294967296 appears in full although it does not fit an
  // int, and a list or table is named by its kind.
  const Case cases[] = {
      {"[window]\nheigth = 900\n", "unknown key window.heigth (the keys of [window] are: width, height, fullscreen, vsync, max_fps)"},
      {"[leaderboard]\nport = 99999\n", "leaderboard.port must be a whole number from 1 to 65535, not 99999"},
      {"[leaderboard]\nport = 0\n", "leaderboard.port must be a whole number from 1 to 65535, not 0"},
      {"[new_game]\nmoney = -5\n", "new_game.money must be a whole number from 0 to 2147483647, not -5"},
      {"[new_game]\nmoney = 4294967296\n", "new_game.money must be a whole number from 0 to 2147483647, not 4294967296"},
      {"[new_game]\nvip = 21\n", "new_game.vip must be a whole number from 0 to 20, not 21"},
      {"[new_game]\nmoney = 10.5\n", "new_game.money must be a whole number from 0 to 2147483647, not 10.5"},
      {"[new_game]\nmoney = \"lots\"\n", "new_game.money must be a whole number from 0 to 2147483647, not \"lots\""},
      {"[developer]\ndeveloper_keys = 1\n", "developer.developer_keys must be true or false, not 1"},
      {"[leaderboard]\nhost = 127\n", "leaderboard.host must be a text in quotes, not 127"},
      {"[headless]\nstep = 0\n", "headless.step must be a number above 0 and at most 1, not 0"},
      {"[headless]\nstep = nan\n", "headless.step must be a number above 0 and at most 1, not nan"},
      {"[window]\nwidth = [1, 2]\n", "window.width must be a whole number from 320 to 16384, not a list"},
      {"[window.width]\nx = 1\n", "window.width must be a whole number from 320 to 16384, not a table"},
      {"[windows]\nwidth = 1\n",
       "unknown section [windows] (the sections are: [new_game], [window], [developer], [headless], [leaderboard], [account], [rewards], [rewarded_video], [gift_codes], [audio])"},
      {"money = 5\n", "unknown key money"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    // The same file is rewritten for each case. The cases go through Load, not FromString, because
    // the message must begin with the file's path.
    std::string path = dir.File("game.toml");
    TempDir::WriteBytes(path, c.toml);
    Config config = Config::Load(path);
    ASSERT_EQ(config.error(), "");
    EXPECT_EQ(config.Check(GameConfigKeys()), std::vector<std::string>{path + ": " + c.message});
  }
  // Every problem of a file is listed at once, not one per start.
  Config several = Config::FromString("[window]\nheigth = 1\nwidth = 1\n");
  // One message is for the unknown key heigth, the other for width = 1, which is below the minimum
  // of 320.
  EXPECT_EQ(several.Check(GameConfigKeys()).size(), 2u);
  // Edge values of a range are allowed.
  Config edges = Config::FromString("[leaderboard]\nport = 65535\n[new_game]\nmoney = 0\n[headless]\nstep = 1\n");
  // Covers the top of the port range, the bottom of the money range and the step's upper limit of
  // 1, which is included although its lower limit of 0 is not.
  EXPECT_EQ(edges.Check(GameConfigKeys()), std::vector<std::string>{});
}

TEST(ConfigTest, APlayersFileChangesTheShippedOneKeyByKeyAndDefaultsFillTheRest) {
  Config base = Config::FromString("[window]\nwidth = 1600\nheight = 900\n[leaderboard]\nhost = \"127.0.0.1\"\n");
  Config mine = Config::FromString("[window]\nheight = 1000\n[new_game]\nmoney = 5\n");
  // The player's config is laid over before any defaults are filled in. Had mine been filled
  // first, its defaults would count as the player's choices and replace what base says.
  base.Overlay(mine);
  base.FillDefaults(GameConfigKeys());
  EXPECT_EQ(base.GetInt("window.width", 0), 1600);
  // Height changes from 900 to 1000 while width in the same section stays at 1600, so sections are
  // merged and not replaced whole.
  EXPECT_EQ(base.GetInt("window.height", 0), 1000);
  EXPECT_EQ(base.GetInt("new_game.money", 0), 5);
  EXPECT_EQ(base.GetString("leaderboard.host", ""), "127.0.0.1");
  // Left out by both: the declared default, whatever a reader passes as its own.
  EXPECT_EQ(base.GetInt("leaderboard.port", 1), 10001);
  EXPECT_EQ(base.GetFloat("headless.step", 1.0f), 1.0f / 60.0f);
  EXPECT_EQ(base.GetBool("developer.developer_keys", true), false);
}

}  // namespace
