// The content file: the shipped one is sound and holds the game's figures; a faulty one is
// refused with a message naming the file, the entry and the field.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "battle/RewardRules.h"
#include "state/Content.h"
#include "support/ShippedContent.h"

namespace {

std::string ShippedText() {
  std::ifstream in(std::string(LEGIONS_SOURCE_DIR) + "/config/content.toml", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped text with one piece replaced (the piece must be there).
std::string With(const std::string& from, const std::string& to) {
  std::string text = ShippedText();
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Content, TheShippedFileIsSoundAndHoldsTheGamesFigures) {
  const Content& c = ShippedContent();
  EXPECT_EQ(c.generals.size(), 5u);
  EXPECT_EQ(c.legions.size(), 10u);
  EXPECT_EQ(c.skills.size(), 3u);
  const LegionKind* turtle = c.Legion("尖刺龟");
  ASSERT_TRUE(turtle);
  EXPECT_EQ(turtle->hp, 40);
  EXPECT_EQ(turtle->defence, 3);
  EXPECT_FALSE(turtle->premium);
  EXPECT_TRUE(c.Legion("神箭手")->premium);
  EXPECT_TRUE(c.Legion("石像鬼")->developer);
  EXPECT_EQ(c.enemies.perFloor[0], 10);
  EXPECT_EQ(c.enemies.perFloor[1], 2);
  EXPECT_EQ(c.enemies.perFloor[8], 1);
  EXPECT_EQ(TeamLevelNeed(c, 4), 20);
  EXPECT_EQ(TeamLevelNeed(c, 25), 25 * 200);
  EXPECT_EQ(TeamLevelNeed(c, 95), 95 * 1000);
  EXPECT_FLOAT_EQ(c.clips[4].attack, 0.70f);
}

TEST(Content, AFaultyFileIsRefusedNamingTheEntryAndTheField) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"unknown field", With("model = \"crab\"", "model = \"crab\"\nhpp = 3"),
       "legions[1] 蟹将军: unknown field \"hpp\""},
      {"wrong type", With("hp = 40", "hp = \"forty\""), "legions[0] 尖刺龟: field \"hp\" must be a whole number"},
      {"out of range", With("chance = 20\nvalue = 500", "chance = 120\nvalue = 500"),
       "skills[1] 横扫千军: field \"chance\" must be a whole number from 0 to 100"},
      {"missing field", With("special = \"抗暴\"\n", ""), "generals[1] 张飞: field \"special\" is missing"},
      {"a name twice", With("name = \"蟹将军\"", "name = \"尖刺龟\""), "legions[1] 尖刺龟: the name is given twice"},
      {"unknown section", ShippedText() + "\n[bosses]\ncount = 1\n", "unknown section \"bosses\""},
      {"developer entry before the others", ShippedText() +
                                                "\n[[legions]]\nname = \"后来者\"\nhp = 1\nattack = 1\ndefence = 1\n"
                                                "attack_speed = 1\nattack_distance = 2\nmove_speed = 3\nrole = \"输出\"\n"
                                                "premium = false\nmodel = \"slime\"\n",
       "legions[10] 后来者: developer legions come after every other legion"},
      {"clip moment past its clip", With("attack = 0.70\nattack_impact = 0.35", "attack = 0.70\nattack_impact = 0.95"),
       "clips.monster_melee: a clip's moment must lie within the clip"},
      {"not TOML", "[general\n", "content.toml:1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    Content::FromString(c.text, "content.toml", problems);
    ASSERT_FALSE(problems.empty()) << c.what;
    EXPECT_NE(problems.front().find(c.message), std::string::npos) << c.what << ": " << problems.front();
    EXPECT_EQ(problems.front().rfind("content.toml", 0), 0u) << c.what << ": the message names the file";
  }
}

}  // namespace
