// What the player sees besides the Parts' own texts: a price they cannot pay in the warning
// colour, and a short line after a recruit, a level-up, a grade-up or confirmed points.
#include <gtest/gtest.h>

#include "state/FeedbackCtl.h"
#include "support/Harness.h"

namespace {

const char* kWarning = "1,0.36,0.3,1";
const char* kGold = "1,0.84,0.35,1";

TEST(SuccessFeedback, PricesThePlayerCannotPayShowInTheWarningColour) {
  GameHarness h;
  // The first general is free and never a warning, even with nothing to pay with.
  ASSERT_TRUE(h.run("scene GameMain\nframes 2\npress 新手Panel.btSure\ntoggle BottomCtl.listToggle[4] on\n"
                    "set state.listPlayer[0].money 0\npress 招募Ctl.list武将[0]\nframes 1\n").ok);
  EXPECT_EQ(h.value("招募Ctl.textMoney.color"), kGold);
  ASSERT_TRUE(h.run("press 招募Ctl.btMoney\nset state.listPlayer[0].money 10000\npress 招募Ctl.list武将[1]\nframes 1\n").ok);
  // The next costs 50万 silver or 500 gems, against 10,000 silver and 100 gems.
  EXPECT_EQ(h.value("招募Ctl.textMoney.color"), kWarning);
  EXPECT_EQ(h.value("招募Ctl.textGem.color"), kWarning);
  // Earning enough elsewhere recolours it at once; an equal balance suffices.
  ASSERT_TRUE(h.run("set state.listPlayer[0].money 500000\nframes 1\n").ok);
  EXPECT_EQ(h.value("招募Ctl.textMoney.color"), kGold);
  EXPECT_EQ(h.value("招募Ctl.textGem.color"), kWarning);
}

TEST(SuccessFeedback, EachSuccessfulActionSaysSoAndTheLineGoesAfterAMoment) {
  GameHarness h;
  ASSERT_TRUE(h.run("scene GameMain\nframes 2\npress 新手Panel.btSure\ntoggle BottomCtl.listToggle[4] on\n").ok);
  struct Case {
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"press 招募Ctl.list武将[0]\npress 招募Ctl.btMoney\n", "招募成功：关羽"},
      {"press 招募Ctl.list军团[0]\npress 招募Ctl.btGem\n", "招募成功：尖刺龟"},
      {"set state.listPlayer[0].levelTeam 10\ntoggle BottomCtl.listToggle[2] on\npress TeamCtl.teamUpgrade.btMoney\n",
       "关羽 升到 2 级"},
      {"press TeamCtl.teamUpgrade.list点数分配[0]/Add\npress TeamCtl.teamUpgrade.bt点数分配确认\n", "加点成功：关羽"},
      {"toggle BottomCtl.listToggle[3] on\npress 军团Ctl.军团品阶.btGem\n", "进阶成功：尖刺龟"},
      {"press 军团Ctl.upgrade军团.btMoney\n", "尖刺龟 升到 2 级"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    ScriptResult r = h.run(c.script);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(h.visible("FeedbackCtl.textContent"));
    EXPECT_EQ(h.text("FeedbackCtl.textContent"), c.says);
    h.seconds(FeedbackCtl::kSeconds + 0.1);
    EXPECT_FALSE(h.visible("FeedbackCtl.textContent"));
  }
  // A refusal is the tip line's, not a success.
  ASSERT_TRUE(h.run("set state.listPlayer[0].gem 0\npress 军团Ctl.军团品阶.btGem\n").ok);
  EXPECT_FALSE(h.visible("FeedbackCtl.textContent"));
}

}  // namespace
