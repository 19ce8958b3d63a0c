#include <gtest/gtest.h>

#include <variant>

#include "platform/config/Config.h"
#include "support/TempDir.h"

namespace {

const std::string kShipped = LEGIONS_TEST_DIR "/../config/game.toml";
const std::string kForTests = LEGIONS_TEST_DIR "/support/test-config.toml";

using Value = std::variant<int, float, bool, std::string>;

std::string Read(const Config& c, const std::string& key, const Value& kind) {
  if (std::holds_alternative<int>(kind)) return std::to_string(c.GetInt(key, -12345));
  if (std::holds_alternative<float>(kind)) return std::to_string(c.GetFloat(key, -12345.0f));
  if (std::holds_alternative<bool>(kind)) return c.GetBool(key, false) ? "true" : "false";
  return c.GetString(key, "<default>");
}

TEST(ConfigTest, ShippedFileHoldsEveryValueTheGameReads) {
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
  ASSERT_EQ(shipped.error(), "");
  ASSERT_EQ(forTests.error(), "");
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(shipped.Has(key));
    std::string want = std::visit(
        [](const auto& v) -> std::string {
          using T = std::decay_t<decltype(v)>;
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
    std::string mentions;
  };
  Case cases[] = {
      {Config::Load(dir.File("absent.toml")), "cannot open"},
      {Config::Load(dir.path().string()), "it is a directory"},
      {Config::Load(dir.File("broken.toml")), "broken.toml: line 3"},
      {Config::FromString("[window\nwidth = 1"), "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mentions);
    EXPECT_NE(c.config.error().find(c.mentions), std::string::npos) << c.config.error();
    EXPECT_EQ(c.config.GetInt("new_game.money", 77), 77);
    EXPECT_FALSE(c.config.Has("new_game.money"));
  }
}

TEST(ConfigTest, ValuesOfTheWrongTypeReadAsTheDefault) {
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
  EXPECT_EQ(c.GetInt("a.big", -1), -1);  // beyond 32 bits
  EXPECT_EQ(c.GetInt("a.name", -1), -1);
  EXPECT_EQ(c.GetString("a.count", "d"), "d");
  EXPECT_EQ(c.GetBool("a.count", false), false);
  EXPECT_EQ(c.GetBool("a.on", false), true);
  EXPECT_EQ(c.GetString("a.b", "d"), "d");  // a table is not a value
  EXPECT_TRUE(c.Has("a.b"));
  EXPECT_FALSE(c.Has("a.missing"));
  EXPECT_EQ(c.GetString("missing.key", "d"), "d");
}

}  // namespace
