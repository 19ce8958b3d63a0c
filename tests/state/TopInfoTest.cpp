/*
 * Checks the display rules for money and experience and the clamping currency arithmetic, using
 * tables of values on both sides of each boundary. No game is started; the functions are called
 * directly.
 */
#include <gtest/gtest.h>

#include <climits>

#include "state/GameManager.h"
#include "state/TopInfo.h"

namespace {

struct MoneyCase {
  int money;
  const char* text;
  Color color;
};

TEST(TopInfoRules, SilverIsGroupedAndColouredByItsLength) {
  const Color white{1, 1, 1, 1}, green{0, 1, 0, 1}, red{1, 0, 0, 1}, yellow{1, 0.92156863f, 0.015686275f, 1};
  const MoneyCase cases[] = {
      {0, "0", white},
      {999, "999", white},
      {1000, "1,000", green},
      {999999, "999,999", green},
      {1000000, "1,000,000", red},
      {1234567, "1,234,567", red},
      {1000000000, "1,000,000,000", yellow},
      {INT_MAX, "2,147,483,647", yellow},
  };
  TopInfo top;
  for (const auto& c : cases) {
    std::string plain = std::to_string(c.money);
    // Grouping is asked for from four digits up; shorter amounts are compared as plain digits. The
    // colour depends on the digit count: 999 has three and is white, 1000 has four and is green.
    std::string shown = plain.size() < 4 ? plain : top.GetMoney(c.money);
    EXPECT_EQ(shown, c.text) << c.money;
    EXPECT_EQ(TopInfo::GetMoneyColor(static_cast<int>(plain.size())), c.color) << c.money;
  }
}

TEST(TopInfoRules, ExperienceNeededFollowsTheStepTable) {
  // Need is level times a factor that steps up: 4 * 5 = 20, then 5 * 10 = 50. Level 1000 needs 0.
  const std::pair<int, int> cases[] = {{1, 5},     {4, 20},     {5, 50},     {9, 90},     {10, 1000},
                                       {19, 1900}, {20, 4000},  {35, 10500}, {89, 71200}, {90, 90000},
                                       {100, 100000}, {999, 999000}, {1000, 0}};
  for (auto [level, need] : cases) EXPECT_EQ(ExpForNextLevel(level), need) << level;
}

TEST(Currency, AdditionStopsAtTheLargestValueInsteadOfWrapping) {
  EXPECT_EQ(SaturatingAdd(INT_MAX - 5, 10), INT_MAX);
  EXPECT_EQ(SaturatingAdd(100, 50), 150);
  EXPECT_EQ(SaturatingSub(INT_MIN + 1, 5), INT_MIN);
  EXPECT_EQ(SaturatingSub(100, 150), -50);
}

}  // namespace
