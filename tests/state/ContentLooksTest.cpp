// The pictures the content describes: the portrait colours of the generals and legions, the
// grade colours and letters of the equipment marks, the hand model an equipment icon shows
// in a window and the effect a skill plays. The figures are the ones the game has always
// drawn.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Sprites.h"
#include "screens/Screens.h"
#include "support/ShippedContent.h"

namespace {

// Builds the sprites from the shipped content on the first call and keeps them in a function-local
// static, so the tests here read one generated set and must not change it.
const Sprites& Generated() {
  static const Sprites sprites = [] {
    Sprites s;
    GenerateSprites(s, ShippedContent());
    return s;
  }();
  return sprites;
}

// Red, green and blue are compared within 1e-5 because the expected figures come from float
// products that may round differently. Alpha is compared exactly, since Scaled passes it through
// untouched.
void ExpectColour(const Color& got, const Color& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
  EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
  EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
  EXPECT_EQ(got.a, want.a) << what;
}

// Scales the three colour channels and leaves alpha alone. Nothing is clamped: the brightest
// portrait channel used with 1.3 is 0.75, which gives 0.975 and so stays below 1.
Color Scaled(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

TEST(ContentLooks, EveryPortraitKeepsItsColour) {
  struct Case {
    const char* name;
    Color colour;
  };
  const Case generals[] = {
      {"关羽", {0.70f, 0.16f, 0.14f, 1}}, {"张飞", {0.25f, 0.22f, 0.20f, 1}}, {"赵云", {0.20f, 0.45f, 0.70f, 1}},
      {"马超", {0.75f, 0.60f, 0.20f, 1}}, {"黄忠", {0.45f, 0.55f, 0.18f, 1}},
  };
  for (const Case& c : generals) {
    const SpriteDesc* d = Generated().Find(c.name);
    ASSERT_TRUE(d) << c.name;
    // For 关羽 the red of 0.70 becomes 0.525 on the background and 0.91 on the model tint.
    ExpectColour(d->background, Scaled(c.colour, 0.75f), c.name);
    ExpectColour(d->modelTint, Scaled(c.colour, 1.3f), c.name);
    EXPECT_EQ(d->model, "general");
    EXPECT_FALSE(d->round);
  }
  const Case legions[] = {
      {"尖刺龟", {0.22f, 0.50f, 0.35f, 1}}, {"蟹将军", {0.75f, 0.32f, 0.22f, 1}}, {"史莱姆", {0.30f, 0.70f, 0.55f, 1}},
      {"骷髅怪", {0.55f, 0.55f, 0.52f, 1}}, {"蝙蝠", {0.35f, 0.25f, 0.50f, 1}},   {"胖龙", {0.70f, 0.45f, 0.20f, 1}},
      {"狼战士", {0.42f, 0.42f, 0.60f, 1}}, {"恶魔", {0.60f, 0.15f, 0.30f, 1}},   {"神箭手", {0.20f, 0.50f, 0.25f, 1}},
      {"石像鬼", {0.22f, 0.50f, 0.35f, 1}},
  };
  for (const Case& c : legions) {
    const SpriteDesc* d = Generated().Find(c.name);
    ASSERT_TRUE(d) << c.name;
    ExpectColour(d->background, Scaled(c.colour, 0.75f), c.name);
    EXPECT_TRUE(d->round);
  }
  // These two look-ups use the result without a check, which relies on the loop above having
  // already asserted that both names exist.
  EXPECT_EQ(Generated().Find("神箭手")->model, "archer");
  EXPECT_EQ(Generated().Find("石像鬼")->model, "gargoyle");
}

TEST(ContentLooks, EquipmentIconsKeepTheirGradeColoursAndHandModels) {
  struct Grade {
    const char* prefix;
    const char* letter;
    Color colour;
  };
  const Grade grades[] = {
      {"黑铁", "D", {0.42f, 0.42f, 0.42f, 1}}, {"青铜", "C", {0.20f, 0.55f, 0.25f, 1}},
      {"白银", "B", {0.20f, 0.40f, 0.75f, 1}}, {"铂金", "A", {0.55f, 0.25f, 0.70f, 1}},
      {"黄金", "S", {0.85f, 0.62f, 0.12f, 1}},
  };
  struct Kind {
    const char* name;
    const char* glyph;
    const char* lowModel;   // grades D to B
    const char* highModel;  // grades A and S
  };
  const Kind kinds[] = {
      {"剑", "剑", "hand:剑", "hand:剑"},         {"刀", "刀", "hand:刀", "hand:刀"},
      {"斧", "斧", "hand:斧", "hand:斧"},         {"枪", "枪", "hand:枪", "hand:枪"},
      {"弓", "弓", "hand:弓箭", "hand:弓箭"},     {"腰带", "腰", "", ""},
      {"盔甲", "盔", "", ""},                     {"护手", "护", "", ""},
      {"头盔", "头", "", ""},                     {"戒指", "戒", "", ""},
      {"靴子", "靴", "", ""},                     {"项链", "项", "", ""},
      {"盾牌", "盾", "hand:木盾", "hand:终极盾"},
  };
  const auto& goods = Generated().Collection("Goods");
  // The loop index is the grade number and also the digit in the sprite names, so the order of the
  // table matters: 品阶0 must be the D mark and 品阶4 the S mark.
  for (int g = 0; g < 5; ++g) {
    const Grade& grade = grades[g];
    const SpriteDesc* mark = Generated().Find("品阶" + std::to_string(g));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->glyph, grade.letter);
    ExpectColour(mark->frame, grade.colour, grade.letter);
    ExpectColour(mark->background, Scaled(grade.colour, 0.6f), grade.letter);
    // The cell of grade 0 is darkened less than the others: its grey of 0.42 becomes 0.231, while
    // the gold red of 0.85 at factor 0.35 becomes 0.2975.
    ExpectColour(Generated().Find("格子" + std::to_string(g))->background, Scaled(grade.colour, g == 0 ? 0.55f : 0.35f),
                 grade.letter);
    for (const Kind& k : kinds) {
      const std::string name = std::string(grade.prefix) + k.name;
      const SpriteDesc* d = Generated().Find(name);
      ASSERT_TRUE(d) << name;
      EXPECT_EQ(d->glyph, k.glyph) << name;
      // Grades 3 and 4 take the high model. Only the shield row differs between the two columns:
      // 木盾 up to grade 2, 终极盾 from grade 3.
      EXPECT_EQ(d->model, g >= 3 ? k.highModel : k.lowModel) << name;
      ExpectColour(d->frame, grade.colour, name);
      ExpectColour(d->background, Scaled(grade.colour, 0.45f), name);
      EXPECT_TRUE(Generated().Find("宝箱" + std::to_string(g) + k.name)) << name;
    }
    // The icons of a grade come weapons first, then the other kinds in slot order, then its chest.
    const std::size_t first = static_cast<std::size_t>(g) * 14;
    // Each grade fills 14 places, 13 kinds and one chest, so grade 2 starts at 28 and its chest is
    // at 41. The assertion covers the last index read below.
    ASSERT_GT(goods.size(), first + 13);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(goods[first + i], std::string(grade.prefix) + kinds[i].name);
    EXPECT_EQ(goods[first + 13], "宝箱" + std::to_string(g));
  }
  for (const char* skill : {"旋风斩", "横扫千军", "命疗术"}) {
    ASSERT_TRUE(Generated().Find(skill)) << skill;
    EXPECT_EQ(Generated().Find(skill)->model, "book");
  }
}

TEST(ContentLooks, EachSkillPlaysItsOwnEffect) {
  struct Case {
    const char* skill;
    const char* effect;
    float size;
  };
  const Case cases[] = {{"旋风斩", "effect:旋风斩", 2.0f}, {"横扫千军", "effect:横扫千军", 1.5f}, {"命疗术", "effect:命疗术", 1.5f}};
  const auto& skills = ShippedContent().skills;
  // The sizes must agree before the loop, because it indexes both lists with the same counter.
  // Comparing by position also fixes the order of the skills.
  ASSERT_EQ(skills.size(), std::size(cases));
  for (std::size_t i = 0; i < skills.size(); ++i) {
    EXPECT_EQ(skills[i].name, cases[i].skill);
    EXPECT_EQ(skills[i].effect, cases[i].effect);
    EXPECT_FLOAT_EQ(skills[i].effectSize, cases[i].size);
  }
}

}  // namespace
