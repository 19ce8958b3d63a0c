// Saved values at the ends of the 32-bit range (a hand-edited save, another version) go
// through every roster rule without undefined behaviour: the sanitizer build aborts on any
// signed overflow, so each case only has to reach the rule.
#include <gtest/gtest.h>

#include "support/Harness.h"

namespace {

// A free general and a free legion, on a team level that allows a level-up.
const char* kRoster = R"(
scene GameMain
frames 2
press 新手Panel.btSure
toggle BottomCtl.listToggle[4] on
press 招募Ctl.list武将[0]
press 招募Ctl.btMoney
press 招募Ctl.list军团[0]
press 招募Ctl.btGem
set state.listPlayer[0].levelTeam 100
set state.listPlayer[0].money 2147483647
set state.listPlayer[0].gem 2147483647
)";

struct Case {
  const char* what;
  const char* script;  // after kRoster
};

TEST(ExtremeValues, RosterRulesStayDefinedAtTheEndsOfTheIntRange) {
  const Case cases[] = {
      {"a legion grade whose price is beyond the range, on opening the legion page",
       "set state.list军团[0].品阶 21475\ntoggle BottomCtl.listToggle[3] on\nframes 2\n"},
      {"the largest grade, on the legion page",
       "set state.list军团[0].品阶 2147483647\ntoggle BottomCtl.listToggle[3] on\nframes 2\n"},
      {"a grade-up from the most negative grade",
       "set state.list军团[0].品阶 -2147483648\ntoggle BottomCtl.listToggle[3] on\nframes 2\n"
       "press 军团Ctl.军团品阶.btGem\n"},
      {"a grade-up whose growth is beyond the range",
       "set state.list军团[0].baseHP 2147483647\nset state.list军团[0].baseAT -2147483648\n"
       "toggle BottomCtl.listToggle[3] on\nframes 2\npress 军团Ctl.军团品阶.btGem\n"
       "expect state.list军团[0].品阶 == 1\n"},
      {"points at the top of the range, on a level-up",
       "set state.listTeam[0].剩余点数 2147483647\ntoggle BottomCtl.listToggle[2] on\nframes 2\n"
       "press TeamCtl.teamUpgrade.btMoney\nexpect state.listTeam[0].level == 2\n"},
      {"a point added to an attribute at the top of the range",
       "set state.listTeam[0].体质 2147483647\nset state.listTeam[0].力量 2147483647\n"
       "toggle BottomCtl.listToggle[2] on\nframes 2\n"
       "press TeamCtl.teamUpgrade.list点数分配[0]/Add\npress TeamCtl.teamUpgrade.list点数分配[1]/Add\n"
       "press TeamCtl.teamUpgrade.bt点数分配确认\nframes 2\n"},
      {"levels at the top of the range",
       "set state.listTeam[0].level 2147483647\nset state.list军团[0].level 2147483647\n"
       "toggle BottomCtl.listToggle[2] on\nframes 2\npress TeamCtl.teamUpgrade.btMoney\n"
       "toggle BottomCtl.listToggle[3] on\nframes 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameHarness h;
    ASSERT_TRUE(h.run(kRoster).ok);
    ScriptResult r = h.run(c.script);
    EXPECT_TRUE(r.ok) << r.message;
  }
}

}  // namespace
