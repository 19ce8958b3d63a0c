// Replays of the window's battles: a kept battle watched again through the tower page's list
// is the same fight step by step (auto or steered, at any speed, paused or not), pays nothing
// and leaves the save as it was; kept battles stay ten, and a damaged one is said to be so.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "battle/BattleReplay.h"
#include "battle/BattleReplayCtl.h"
#include "battle/ChaAttack.h"
#include "battle/FightManager.h"
#include "battle/ReplayStore.h"
#include "battle/MoTaPanel.h"
#include "battle/MoTa战果.h"
#include "battle/TrialArmy.h"
#include "battle/回放Ctl.h"
#include "platform/core/World.h"
#include "platform/store/PrefStore.h"
#include "state/DataManager.h"
#include "support/Harness.h"

namespace {

// The state of the fight after each simulation step, by the step's number.
using Steps = std::map<int, std::string>;

// Every unit left, with its health and place, and what the battle has won so far. (Not the
// player's pending loot: a save point moves the original's into the bag.)
std::string FightState(const FightManager& fm) {
  std::string s;
  for (const UnitList* side : {&fm.list我军, &fm.list敌军})
    for (const UnitRef& u : *side) {
      const ChaCtl* c = u.Get();
      if (!c) continue;
      const glm::vec3 p = c->Position();
      s += c->node().name + " " + std::to_string(c->chaAttack->currentHP) + " " + std::to_string(p.x) + "," +
           std::to_string(p.z) + ";";
    }
  if (const MoTaPanel* panel = fm.moTaPanel)
    s += std::to_string(panel->money) + "/" + std::to_string(panel->exp) + "/" + std::to_string(panel->chest);
  return s;
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.press("新手Panel.btSure"));
    DataManager& dm = *DataManager::Instance;
    DeployTrialArmy(dm, {2, 10, true});
    dm.Player().moTa最高层 = 3;
    dm.Player().moTa当前层 = 3;
    dm.listDataGoods临时->clear();
    TowerTab();
  }
  void TowerTab() {
    if (h.visible("新手Panel.btSure")) { ASSERT_TRUE(h.press("新手Panel.btSure")); }
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[1]", true));
    ASSERT_TRUE(h.toggle("BottomCtl.listToggle[0]", true));
    h.frames(1);
  }
  ReplayStore& Store() { return *h.world().Service<ReplayStore>(); }
  const BattleContext* Battle() { return BattleOf(h.world()); }

  // Runs the battle on screen until it is decided (and a step more), noting the state after
  // every step a frame ends on; stick(frame) may hold the stick for that frame.
  Steps Watch(const std::function<bool(int)>& stick = {}) {
    Steps seen;
    for (int frame = 0; frame < 60 * 600; ++frame) {
      if (!stick || !stick(frame)) h.frames(1);
      const BattleContext* b = Battle();
      const FightManager* fm = b ? b->fight : nullptr;
      const BattleReplayCtl* ctl = h.world().FindComponent<BattleReplayCtl>();
      if (!fm || !fm->SetUp() || !ctl || ctl->steps == 0) continue;
      seen[ctl->steps] = FightState(*fm);
      if (fm->list我军.empty() || fm->list敌军.empty()) break;
    }
    h.frames(1);  // the step after the decision, in which the battle is kept
    return seen;
  }
  void OpenList() {
    ASSERT_TRUE(h.run("scene GameMain").ok);
    TowerTab();
    ASSERT_TRUE(h.press("回放Ctl.bt回放"));
    ASSERT_TRUE(h.visible("回放Ctl.panel回放"));
  }
  // What is saved: the six lists as the save holds them, after a restart.
  std::string SavedState() {
    h.restart();
    ScriptResult r = h.run("dump " + h.dataDir() + "/dump.json");
    EXPECT_TRUE(r.ok) << r.message;
    std::ifstream in(h.dataDir() + "/dump.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
};

// Each of the replay's steps is the original's step of the same number, and it is decided
// in the frame that holds the original's decisive step (a fast frame holds several steps).
void ExpectSameSteps(const Steps& original, const Steps& replay, int stepsPerFrame = 1) {
  ASSERT_FALSE(replay.empty());
  const int decided = original.rbegin()->first;
  EXPECT_GE(replay.rbegin()->first, decided);
  EXPECT_LT(replay.rbegin()->first, decided + stepsPerFrame);
  for (const auto& [step, state] : replay) {
    if (step > decided) break;
    auto it = original.find(step);
    ASSERT_NE(it, original.end()) << "step " << step;
    ASSERT_EQ(state, it->second) << "the fight differs from step " << step;
  }
}

TEST_F(Replay, AKeptBattleWatchedAgainIsTheSameFightStepByStepAtAnySpeedAndPaused) {
  ASSERT_TRUE(h.press("魔塔Ctl.bt当前层"));
  const Steps original = Watch();
  ASSERT_GT(original.size(), 100u);
  const std::vector<ReplayStore::Entry> kept = Store().List();
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(kept[0].replay);
  EXPECT_TRUE(kept[0].replay->outcome.decided);
  EXPECT_EQ(kept[0].replay->outcome.winner, "我军");
  EXPECT_EQ(kept[0].replay->outcome.steps, original.rbegin()->first + 1) << "kept in the step after the decision";
  EXPECT_EQ(kept[0].replay->seed, Battle()->Seed());

  OpenList();
  ASSERT_TRUE(h.press("回放Ctl.listBt回放[0]"));
  ASSERT_TRUE(Battle() && Battle()->Replay());
  ExpectSameSteps(original, Watch());
  EXPECT_TRUE(h.visible("BattleReplayCtl.text回放"));
  EXPECT_EQ(Store().List().size(), 1u) << "watching keeps no new battle";

  // Again from the end panel, at x4 with a pause on the way: four steps a frame, none while paused.
  h.seconds(6);
  ASSERT_TRUE(h.visible("MoTaPanel.panel结束"));
  EXPECT_FALSE(h.visible("MoTaPanel.bt下一层"));
  EXPECT_EQ(h.text("MoTa战果.text结果"), "回放 · 胜利");
  EXPECT_EQ(h.text("MoTaPanel.bt继续本层/Text"), "再看一遍");
  ASSERT_TRUE(h.press("MoTaPanel.bt继续本层"));
  ASSERT_TRUE(h.press("MoTaPanel/Speed/BtSpeed4"));
  const Steps fast = Watch([&](int frame) {
    if (frame != 90) return false;
    EXPECT_TRUE(h.press("MoTaPanel/Speed/BtPause"));
    const int at = h.world().FindComponent<BattleReplayCtl>()->steps;
    h.frames(20);
    EXPECT_EQ(h.world().FindComponent<BattleReplayCtl>()->steps, at) << "paused";
    EXPECT_TRUE(h.press("MoTaPanel/Speed/BtPause"));
    return true;
  });
  ExpectSameSteps(original, fast, 4);
  EXPECT_LT(fast.size(), original.size() / 3);

  // The speed chosen while watching is the replay's: the player's own comes back.
  ASSERT_TRUE(h.run("scene GameMain").ok);
  EXPECT_EQ(h.world().Clock().Speed(), 1);
}

TEST_F(Replay, ASteeredBattleIsWatchedAsItWasSteered) {
  ASSERT_TRUE(h.press("魔塔Ctl.listBt武将[0]"));
  ASSERT_TRUE(h.press("魔塔Ctl.bt当前层"));
  // Up and right, back, then let go: the general walks off and fights where it ends up.
  auto steer = [&](int frame) {
    const char* line = frame == 20 ? "stick 1 0.5" : frame == 140 ? "stick -0.7 -1" : frame == 260 ? "stick 0 0" : nullptr;
    if (!line) return false;
    EXPECT_TRUE(h.run(line).ok);
    return true;
  };
  const Steps original = Watch(steer);
  const std::optional<BattleReplay> kept = Store().List().at(0).replay;
  ASSERT_TRUE(kept);
  EXPECT_GE(kept->stick.size(), 3u);

  OpenList();
  ASSERT_TRUE(h.press("回放Ctl.listBt回放[0]"));
  EXPECT_FALSE(h.visible("Joystick")) << "a replay is watched, not steered";
  // The stick held now does nothing to the replay.
  const Steps replay = Watch([&](int frame) { return frame == 50 && h.run("stick 0 1").ok; });
  ExpectSameSteps(original, replay);
}

TEST_F(Replay, AReplayPaysNothingAndTheSaveStaysAsItWas) {
  ASSERT_TRUE(h.press("魔塔Ctl.bt当前层"));
  Watch();
  h.seconds(6);
  ASSERT_TRUE(h.press("MoTaPanel.btBack"));
  const std::string before = SavedState();
  const DataPlayer player = DataManager::Instance->Player();
  ASSERT_GT(player.money, 0);

  TowerTab();
  ASSERT_TRUE(h.press("回放Ctl.bt回放"));
  ASSERT_TRUE(h.press("回放Ctl.listBt回放[0]"));
  Watch();
  EXPECT_GT(h.world().FindComponent<MoTaPanel>()->money, 0) << "the replay's own totals count as the original's did";
  const DataPlayer& now = DataManager::Instance->Player();
  EXPECT_EQ(now.money, player.money);
  EXPECT_EQ(now.exp, player.exp);
  EXPECT_EQ(now.levelTeam, player.levelTeam);
  EXPECT_EQ(now.moTa最高层, player.moTa最高层);
  EXPECT_TRUE(DataManager::Instance->listDataGoods临时->empty());
  // Nothing restarts or climbs by itself: the end panel waits.
  h.seconds(20);
  EXPECT_TRUE(Battle() && Battle()->Replay());
  EXPECT_EQ(h.text("MoTaPanel.textCountdown"), "回放结束");
  // Said once, under the countdown; the hint line below stays empty.
  EXPECT_EQ(h.text("MoTaPanel.textHint"), MoTaPanel::kHintReplay);
  EXPECT_EQ(h.text("MoTa战果.text提示"), "");
  ASSERT_TRUE(h.press("MoTaPanel.btBack"));
  h.frames(1);
  EXPECT_TRUE(h.visible("回放Ctl.panel回放")) << "back from watching, the list is open again";
  EXPECT_EQ(SavedState(), before);
}

TEST_F(Replay, ABattleLeftEarlyIsKeptAndItsReplayStopsWhereItWasLeft) {
  ASSERT_TRUE(h.press("魔塔Ctl.bt当前层"));
  h.seconds(3);
  ASSERT_TRUE(h.press("MoTaPanel.bt撤退"));
  const std::optional<BattleReplay> kept = Store().List().at(0).replay;
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->outcome.decided);
  EXPECT_NEAR(kept->outcome.steps, 180, 3);

  TowerTab();
  ASSERT_TRUE(h.press("回放Ctl.bt回放"));
  EXPECT_NE(h.text("回放Ctl.listText[0]").find("第 3 层 · 中途离开 · 3 秒"), std::string::npos) << h.text("回放Ctl.listText[0]");
  ASSERT_TRUE(h.press("回放Ctl.listBt回放[0]"));
  h.seconds(5);
  EXPECT_EQ(h.world().FindComponent<BattleReplayCtl>()->steps, kept->outcome.steps);
  EXPECT_TRUE(h.visible("MoTaPanel.panel结束"));
  EXPECT_EQ(h.text("MoTaPanel.textCountdown"), "原战斗在此离开");
  EXPECT_EQ(h.text("MoTa战果.text结果"), "回放 · 中途离开");
}

TEST_F(Replay, TheLastTenAreKeptNewestFirst) {
  for (int i = 0; i < ReplayStore::kKept + 2; ++i) {
    BattleReplay r;
    r.seed = 100 + i;
    r.records.层数 = i + 1;
    ASSERT_TRUE(Store().Keep(r));
  }
  const std::vector<ReplayStore::Entry> kept = Store().List();
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(ReplayStore::kKept));
  for (int i = 0; i < ReplayStore::kKept; ++i) {
    ASSERT_TRUE(kept[i].replay);
    EXPECT_EQ(kept[i].replay->seed, 100u + ReplayStore::kKept + 1 - i);
  }
  EXPECT_FALSE(std::ifstream(h.dataDir() + "/replays.db").fail()) << "in a file of its own";
}

TEST_F(Replay, ADamagedReplayIsSaidToBeSoAndNothingIsLost) {
  BattleReplay good;
  good.seed = 7;
  good.records.层数 = 2;
  std::string text = ReplayToText(good);
  const std::string damaged[][2] = {
      {"not JSON", "{\"version\": 1, \"seed\""},
      {"a member missing", text.substr(0, text.find("\"seed\"")) + "\"x\":0}"},
      {"a member mistyped", [&] { std::string t = text; const std::string from = "\"层数\":2"; t.replace(t.find(from), from.size(), "\"层数\":\"2\""); return t; }()},
      {"another version", [&] { std::string t = text; const std::string from = "\"version\":1"; t.replace(t.find(from), from.size(), "\"version\":9"); return t; }()},
  };
  for (const auto& [why, bad] : damaged) {
    SCOPED_TRACE(why);
    BattleReplay out;
    std::string error;
    EXPECT_FALSE(ReplayFromText(bad, out, error));
    EXPECT_FALSE(error.empty());
  }

  ASSERT_TRUE(Store().Keep(good));
  ASSERT_TRUE(Store().Keep(good));
  Store().File().SetString("replay.1", damaged[2][1]);
  Store().File().Flush();
  const std::string before = Store().File().GetString("replay.1");
  ASSERT_TRUE(h.press("回放Ctl.bt回放"));
  EXPECT_EQ(h.text("回放Ctl.listText[0]"), 回放Ctl::kDamaged);
  ASSERT_TRUE(h.press("回放Ctl.listBt回放[0]"));
  EXPECT_EQ(h.text("GameManager.tipsTextCtl.textContent"), 回放Ctl::kDamaged);
  EXPECT_EQ(h.world().SceneName(), "GameMain");
  EXPECT_EQ(Store().File().GetString("replay.1"), before) << "the damaged one is left as it was";
  // The sound one beside it still plays.
  ASSERT_TRUE(h.press("回放Ctl.listBt回放[1]"));
  EXPECT_TRUE(Battle() && Battle()->Replay());
}

}  // namespace
