// Whole battles in a headless game: set-up, hits and skills on real units, arrows, the
// camera, the result panel, and fights that end the same way for the same seed.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <glm/geometric.hpp>

#include "battle/ArrowCtl.h"
#include "battle/BattleContext.h"
#include "battle/BattleRun.h"
#include "battle/BattleStatsView.h"
#include "battle/CameraManager.h"
#include "battle/ChaAttack.h"
#include "battle/ChaChangeEquip.h"
#include "battle/ChaHealthBar.h"
#include "battle/Damage飘字.h"
#include "battle/FightManager.h"
#include "battle/MoTaPanel.h"
#include "battle/MoveAuto.h"
#include "battle/MoveHand.h"
#include "battle/CombatRules.h"
#include "battle/DefeatHint.h"
#include "battle/TrialArmy.h"
#include "battle/UnitAgent.h"
#include "battle/魔塔Ctl.h"
#include "inventory/InventoryRules.h"
#include "platform/core/Random.h"
#include "platform/core/SimulationClock.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Visual.h"
#include "platform/store/PrefStore.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Widgets.h"
#include "state/DataManager.h"
#include "support/Harness.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

// One simulation step at 60 a second, for tests that drive the world or a single component by
// hand.
constexpr float kStep = 1.0f / 60.0f;

// Every test gets its own game, started in the main scene. The usual path is Enter, which deploys
// an army and loads the battle, then helpers that pin down units, totals and random draws, so that
// a blow or a walk has one expected result.
class BattleField : public ::testing::Test {
 protected:
  // Deploys the army and loads the battle of that floor; the units have had their first frame.
  void Enter(const TrialArmy& army, int floor, int highest, int current = 0) {
    DataManager& dm = *DataManager::Instance;
    DeployTrialArmy(dm, army);
    dm.Player().moTa最高层 = highest;
    // A current floor of 0 stands for the floor being fought; tests pass another value to tell
    // "replay" from "restart".
    dm.Player().moTa当前层 = current ? current : floor;
    HandOverFloor(dm, floor);
    // ASSERT_TRUE returns from the function it stands in, which is why Enter returns void; the
    // calling test's body goes on after it.
    ASSERT_TRUE(h.run("scene BattleField").ok);
    h.frames(1);
  }
  FightManager& Fm() { return *FightManager::Instance; }
  // Floor 1 with one general: an enemy soldier (melee, reach 2.0) whose AI is left to the
  // test to run, the general standing still and every other AI off.
  ChaCtl& SoldierBeforeAStandingGeneral() {
    // Enemy 1 is used because enemy 0 of this floor is a ranged unit, as the arrow test relies on.
    Enter({1, 1, false}, 1, 1);
    for (auto& u : Fm().list敌军) u.Get()->moveAuto->enabled = false;
    Ally(0).moveAuto->enabled = false;
    Ally(0).agent->SetEnabled(false);
    return Enemy(1);
  }
  // Indexes the living units. A death takes the unit out of its list and moves the later ones
  // down, so keep a reference to a unit before killing others; loops that kill Enemy(0) until the
  // list is empty rely on the same shift.
  ChaCtl& Ally(int i) { return *Fm().list我军[i].Get(); }
  ChaCtl& Enemy(int i) { return *Fm().list敌军[i].Get(); }
  static DataCha& Record(ChaCtl& u) { return *u.chaAttack->dataCha; }
  // Gives a unit its own copy of its totals, so a test can change them.
  static void Totals(ChaCtl& u, std::vector<int> v) {
    // Enemies of a floor share one attribute list, and a general shares its list with the roster,
    // so writing into the old one would change other units too. The values go by index and v needs
    // nine of them: 0 is health, 1 attack, 2 defence, 3 the critical chance.
    auto list = MakeList<DataAttribute>();
    for (int i = 0; i < 9; ++i) list->push_back(std::make_shared<DataAttribute>(i, v[i]));
    DataCha& old = Record(u);
    // The record is copied first, so everything except the totals, such as name and reach, stays
    // as it was.
    auto fresh = std::make_shared<DataCha>(old);
    fresh->listAttribute = list;
    u.chaAttack->dataCha = fresh;
    // Health now is kept apart from the totals and has to be set as well, or the unit would keep
    // the health of its old record.
    u.chaAttack->currentHP = v[0];
  }
  // The texts of the floating numbers now over a unit.
  static std::vector<std::string> Numbers(ChaCtl& u) {
    std::vector<std::string> out;
    // In the order the numbers were added; those already destroyed but still attached are left
    // out.
    for (auto& child : u.damageTf->children())
      if (auto* d = child->Get<Damage飘字>(); d && !child->Destroyed()) out.push_back(d->textDamage->text);
    return out;
  }
  DataPlayer& Player() { return DataManager::Instance->Player(); }
  // The money, experience and pending chests a battle is paid into, as at the start, so
  // that the same battle fought again ends in the same state.
  void FreshPlayer() {
    // Experience and team level go back together, since pay from one battle would otherwise carry
    // over into the next. The floors are not touched here because Enter sets them.
    Player().money = 10000;
    Player().exp = 0;
    Player().levelTeam = 1;
    DataManager::Instance->listDataGoods临时->clear();
  }
  // Nobody moves or attacks by themselves.
  void Still() {
    for (UnitList* side : {&Fm().list我军, &Fm().list敌军})
      for (auto& u : *side) {
        // Both switches are needed: the AI chooses targets and attacks, the agent does the
        // walking.
        u.Get()->moveAuto->enabled = false;
        u.Get()->agent->SetEnabled(false);
      }
  }

  // Starts in the main scene because Enter and several tests use DataManager::Instance before any
  // battle is loaded.
  GameHarness h{HarnessOptions{.firstScene = "GameMain"}};
};

TEST_F(BattleField, SetUpPlacesEveryUnitOfTheFloor) {
  Enter({2, 12, true}, 12, 12);
  FightManager& fm = Fm();
  ASSERT_EQ(fm.list我军武将.size(), 2u);
  // Two generals and 11 soldiers for each. The second army number sets the legion size: 1 gives 10
  // soldiers and 100 gives 20, as the totals in other tests show.
  ASSERT_EQ(fm.list我军.size(), 2u + 11 + 11);
  ASSERT_EQ(fm.list敌军.size(), 40u);
  EXPECT_EQ(Ally(0).node().name, "关羽");
  EXPECT_EQ(Ally(0).Position(), glm::vec3(-22, 0, 0));
  EXPECT_EQ(Ally(1).Position(), glm::vec3(-11, 0, 0));
  EXPECT_EQ(Ally(2).Position(), glm::vec3(-27, 0, -1)) << "the first soldier of the first general";
  EXPECT_EQ(Ally(12).Position(), glm::vec3(-27, 0, -2)) << "the eleventh starts the second row";
  EXPECT_EQ(Ally(2).node().tag, "Player军团");
  EXPECT_EQ(Enemy(0).Position(), glm::vec3(-20, 0, 15));
  // The 40 enemies stand in one row, a unit apart: -20 + 39 = 19.
  EXPECT_EQ(Enemy(39).Position(), glm::vec3(19, 0, 15));
  int ranged = 0;
  for (auto& e : fm.list敌军) ranged += e.Get()->chaAttack->dataCha->attackDistance == 4.0f;
  EXPECT_EQ(ranged, 14);
  // Compares the pointers, not the values: the list itself is shared.
  EXPECT_EQ(Record(Enemy(0)).listAttribute, Record(Enemy(1)).listAttribute) << "one attribute list for all";
  EXPECT_EQ(Enemy(5).chaAttack->currentHP, 120);
  EXPECT_EQ(Enemy(5).node().tag, "Enemy");
  EXPECT_EQ(Record(Ally(0)).listAttribute, DataManager::Instance->listTeam->at(0)->listAttribute)
      << "a general fights with its roster record";
  EXPECT_EQ(Ally(0).listGo军队, &fm.list敌军);
  EXPECT_EQ(Enemy(0).listGo军队, &fm.list我军);
}

TEST_F(BattleField, ALegionWithoutARecordStaysHome) {
  DataManager& dm = *DataManager::Instance;
  DeployTrialArmy(dm, {2, 1, true});
  dm.list军团->at(1)->name = "无名军";  // the second general's legion record is gone
  dm.Player().moTa最高层 = 1;
  HandOverFloor(dm, 1);
  ASSERT_TRUE(h.run("scene BattleField").ok);
  // Both generals still come, but only the first one's ten soldiers, so a missing record costs the
  // legion and not its general.
  EXPECT_EQ(Fm().list我军.size(), 2u + 10);
}

TEST_F(BattleField, NormalHitsShowTheirOutcomeAndKill) {
  Enter({1, 1, false}, 1, 1);
  ChaCtl& general = Ally(0);
  ChaCtl& target = Enemy(3);
  // 20 for dodge and for block against an attacker with no counter to them, and 10 defence against
  // 30 attack, so a plain blow takes 20.
  Totals(general, {100, 30, 0, 50, 0, 0, 0, 0, 0});
  Totals(target, {50, 0, 10, 0, 0, 0, 20, 0, 20});
  general.goTarget = RefOf(target);
  const int money = Player().money;

  // Each attack draws for the dodge and for the block, even when the dodge succeeds, so this takes
  // both values. A third draw, for the critical hit, follows only if neither stopped the blow.
  Random::Queue({20, 100});  // dodged (20 <= 20 - 0)
  general.chaAttack->普通攻击();
  Random::Queue({21, 20});  // blocked
  general.chaAttack->普通攻击();
  Random::Queue({21, 21, 51});  // plain: 30 - 10, no number
  general.chaAttack->普通攻击();
  EXPECT_EQ(Numbers(target), (std::vector<std::string>{"闪避", "格挡"}));
  // Only the plain blow did damage: 50 - 20 = 30, and 30 / 50 fills the bar to 0.6.
  EXPECT_EQ(target.chaAttack->currentHP, 30);
  EXPECT_FLOAT_EQ(target.chaHealthBar->barImage->fillAmount, 0.6f);
  EXPECT_EQ(target.damageTf->children()[0]->children()[0]->Get<Text>()->color, (Color{1, 0, 0, 1}));

  // 50 is the highest roll that still is critical at a chance of 50; 51 above was not. The blow
  // doubles 30 - 10 to 40, against the 30 health left. Two more draws follow because the target
  // dies.
  Random::Queue({21, 21, 50, 10, 4});  // critical 40 kills; the chest roll hits, kind 4
  general.chaAttack->普通攻击();
  EXPECT_EQ(Numbers(target).back(), "爆 -40");
  EXPECT_TRUE(target.isDeath);
  EXPECT_FALSE(target.collider->enabled);
  EXPECT_FALSE(target.agent->Enabled());
  // The dead unit leaves the list of 20 at once, although its node stays in the scene for a while.
  EXPECT_EQ(Fm().list敌军.size(), 19u);
  EXPECT_EQ(Player().money, money + 1);
  ASSERT_EQ(DataManager::Instance->listDataGoods临时->size(), 1u);
  EXPECT_EQ(DataManager::Instance->listDataGoods临时->back()->name, "宝箱0");
  EXPECT_EQ(h.text("MoTaPanel.textChest"), "获得宝箱: 1个");
  EXPECT_EQ(h.text("MoTaPanel.textMoney"), "获得银两: 1");

  // A value is queued only to see whether it gets used: one still waiting after the attack proves
  // that nothing was drawn.
  Random::Queue({100});
  general.chaAttack->普通攻击();  // the target is dead: nothing is drawn or shown
  EXPECT_EQ(Random::Queued(), 1u);
  // Without this the leftover 100 would be handed to whatever draws next in the frames below.
  Random::ClearQueue();
  // Taken while the node still exists; the reference turns false by itself once the unit is
  // removed. The two waits look at 1.4 s and 1.6 s, on either side of the removal.
  const UnitRef dead = RefOf(target);
  h.seconds(1.4);
  EXPECT_TRUE(dead);
  h.seconds(0.2);
  EXPECT_FALSE(dead) << "the dead unit is removed 1.5 s after death";
}

TEST_F(BattleField, SkillsOnRealUnits) {
  Enter({1, 1, false}, 1, 1);
  ChaCtl& general = Ally(0);
  Totals(general, {100, 40, 0, 0, 0, 0, 0, 0, 0});
  // Three enemies around the general: two within 2.0, one just outside.
  ChaCtl* near1 = &Enemy(1);
  ChaCtl* near2 = &Enemy(2);
  ChaCtl* far = &Enemy(3);
  const glm::vec3 g = general.Position();
  // Placed at distances 1, 1.5 and 3.5 from the general, so the spin must reach the first two and
  // miss the third.
  near1->node().position = g + glm::vec3(1.0f, 0, 0);
  near2->node().position = g + glm::vec3(0, 0, 1.5f);
  far->node().position = g + glm::vec3(0, 0, 3.5f);
  for (ChaCtl* e : {near1, near2, far}) Totals(*e, {100, 0, 10, 0, 0, 0, 0, 0, 0});
  // Comes before the frame below, or the units would walk off the spots they were just given.
  Still();
  h.frames(1);
  general.chaAttack->AnimatorEvent_旋风斩();
  // Each one in reach loses 40 - 10 = 30, and the far one keeps its 100.
  EXPECT_EQ(near1->chaAttack->currentHP, 70);
  EXPECT_EQ(near2->chaAttack->currentHP, 70);
  EXPECT_EQ(far->chaAttack->currentHP, 100);
  EXPECT_EQ(Numbers(*near1), (std::vector<std::string>{"-30"}));

  general.goTarget = RefOf(*far);
  general.chaAttack->AnimatorEvent_横扫千军();
  EXPECT_EQ(far->chaAttack->currentHP, -50) << "5 x (40 - 10); health may go below zero";
  EXPECT_TRUE(far->isDeath);

  general.chaAttack->currentHP = 95;
  general.chaAttack->AnimatorEvent_命疗术();
  // The heal stops at the maximum of 100, so only 5 of it counts, while the number over the unit
  // shows the full 30.
  EXPECT_EQ(general.chaAttack->currentHP, 100);
  EXPECT_EQ(Numbers(general), (std::vector<std::string>{"+30"}));
}

TEST_F(BattleField, ArrowsPassThroughTheirOwnSideAndTimeTheShootersHit) {
  Enter({1, 1, false}, 1, 1);
  ChaCtl& shooter = Enemy(0);  // ranged
  ChaCtl& target = Ally(0);
  // With 7 attack against 0 defence and no dodge or block, the one arrow takes exactly 7, leaving
  // 93.
  Totals(target, {100, 0, 0, 0, 0, 0, 0, 0, 0});
  Totals(shooter, {100, 7, 0, 0, 0, 0, 0, 0, 0});
  // Another enemy stands in the line of fire, then the general.
  const glm::vec3 s = shooter.Position();
  // The enemy stands 1.0 in front of the shooter and the general 2.5, on the same line, so the
  // arrow has to cross the enemy first.
  Enemy(1).node().position = s + glm::vec3(0, 0, -1.0f);
  target.node().position = s + glm::vec3(0, 0, -2.5f);
  // Forward is +z, so half a turn about the y axis makes the shooter face the two units at -z.
  shooter.node().rotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  // Agents and AI are switched off for everyone, since a single step aside would clear the line of
  // fire.
  for (auto& u : Fm().list我军) u.Get()->agent->SetEnabled(false);
  for (auto& u : Fm().list敌军) u.Get()->agent->SetEnabled(false);
  for (auto& u : Fm().list敌军) u.Get()->moveAuto->enabled = false;
  target.moveAuto->enabled = false;
  shooter.goTarget = RefOf(target);
  shooter.chaAttack->AnimatorEvent_Attack2();
  // Queued after the shot is released, because the blow is rolled when the arrow arrives and not
  // when it leaves.
  Random::Queue({100, 100, 100});
  h.seconds(1.0);
  EXPECT_EQ(target.chaAttack->currentHP, 93) << "the arrow flew through the enemy in the way";
  // The enemy in the way still has its full health, attribute 0 of its record.
  EXPECT_EQ(Enemy(1).chaAttack->currentHP, Attr(Record(Enemy(1)), 0));
  EXPECT_TRUE(shooter.chaAttack->tfArrowPos->children().empty() || shooter.chaAttack->tfArrowPos->children()[0]->Destroyed());
}

TEST_F(BattleField, AReachOfTwoStandsAtTwoAndWalksBeyond) {
  ChaCtl& soldier = SoldierBeforeAStandingGeneral();
  struct Case {
    float gap;
    bool stands;
  };
  // The limit belongs to the reach: exactly 2.0 still stands, and 2.01 already walks.
  for (const Case& c : {Case{2.0f, true}, Case{2.01f, false}}) {
    soldier.node().position = Ally(0).Position() + glm::vec3(0, 0, c.gap);
    MoveAuto& ai = *soldier.moveAuto;
    ai.enabled = true;
    // Long enough since the last blow for the unit to strike at once; the attack sets it back to
    // 0, which is what the check below looks at.
    ai.attackTime = 5.0f;
    // So close to the next search that a single frame of 0.02 s makes the unit take its target.
    ai.findTime = 0.49f;
    soldier.agent->SetEnabled(true);
    ai.OnFrame(0.02f);
    // A standing unit has its agent switched off, so the agent's state tells standing from
    // walking.
    EXPECT_EQ(!soldier.agent->Enabled(), c.stands) << c.gap;
    EXPECT_EQ(ai.attackTime == 0.0f, c.stands) << "attacks in its first frame within reach, " << c.gap;
    ai.enabled = false;
  }
}

TEST_F(BattleField, AStandingUnitThatFacesItsTargetTurnsAgainOnceEitherChanges) {
  ChaCtl& soldier = SoldierBeforeAStandingGeneral();
  MoveAuto& ai = *soldier.moveAuto;
  ai.enabled = true;
  auto settle = [&] {  // turns until it faces its target
    // Settled means that a whole frame left the rotation exactly equal. The 600 frames, ten
    // seconds of turning, only bound the loop for a unit that never comes to rest.
    for (int i = 0; i < 600; ++i) {
      const glm::quat before = soldier.node().rotation;
      // Held at 0 in every frame so that no new search runs and the turning alone is watched.
      ai.findTime = 0.0f;
      ai.OnFrame(kStep);
      if (soldier.node().rotation == before) return true;
    }
    return false;
  };
  // 1.5 is within the reach of 2.0, so the unit stands and turns instead of walking.
  soldier.node().position = Ally(0).Position() + glm::vec3(0, 0, 1.5f);
  ai.findTime = 0.49f;
  ai.OnFrame(kStep);  // takes the general for its target
  ASSERT_TRUE(settle());
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The cases run one after the other on the same pair, and each begins with the unit facing its
  // target as the case before left it. One changes the unit itself, the other only its target, so
  // a unit that remembers it is done must notice both.
  const Case cases[] = {
      {"turned by something else", [&] { soldier.node().rotation = glm::angleAxis(1.0f, glm::vec3(0, 1, 0)); }},
      {"its target stepped aside", [&] { Ally(0).node().position += glm::vec3(1.0f, 0, 0); }},
  };
  for (const Case& c : cases) {
    c.change();
    const glm::quat before = soldier.node().rotation;
    ai.findTime = 0.0f;
    ai.OnFrame(kStep);
    // One frame is enough to see it: the rotation must differ right after the change, before
    // settle runs.
    EXPECT_NE(soldier.node().rotation, before) << c.what;
    EXPECT_TRUE(settle()) << c.what;
    EXPECT_TRUE(Facing(Ally(0).Position() - soldier.Position(), Transform::Forward(soldier.node().rotation))) << c.what;
  }
  ai.enabled = false;
}

TEST_F(BattleField, CameraOverviewFollowAndTheFollowedGeneralsDeath) {
  Enter({2, 1, false}, 1, 1);
  h.frames(2);
  EXPECT_EQ(h.value("CameraManager.cameraMode"), "上帝");
  EXPECT_EQ(CameraManager::Instance->node().position, CameraManager::kOverview);

  // Must be set before the scene loads, since the battle picks the followed general while it
  // starts.
  DataManager::Instance->camera跟随哪个武将 = "张飞";
  ASSERT_TRUE(h.run("scene BattleField").ok);
  h.frames(2);
  CameraManager& cam = *CameraManager::Instance;
  EXPECT_EQ(cam.cameraMode, "跟随");
  EXPECT_EQ(cam.currentIndex, 1);
  h.seconds(3);
  // The camera eases towards a point 10 above and 7 behind the general, so after three seconds it
  // is compared with some tolerance.
  const glm::vec3 goal = Ally(1).Position() + glm::vec3(0, 10, -7);
  EXPECT_LT(glm::distance(cam.node().position, goal), 1.0f);
  // The followed general is steered by hand, so its own AI has to be off.
  EXPECT_TRUE(Ally(1).moveHand->enabled);
  EXPECT_FALSE(Ally(1).moveAuto->enabled);

  ChaCtl& followed = Ally(1);
  // The unit it is called on is the killer and the argument the one that dies; no blow is needed
  // and no dice are rolled.
  Ally(0).chaAttack->Death逻辑(followed);
  h.frames(1);
  EXPECT_EQ(cam.cameraMode, "上帝");
  // Compared exactly after a single frame: the way back to the overview is a jump, not an easing.
  EXPECT_EQ(cam.node().position, CameraManager::kOverview);
}

TEST_F(BattleField, VictoryWaitsThenOffersTheNextFloor) {
  Enter({1, 1, false}, 12, 12);
  while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
  // The panel waits five seconds after the last death, so it is looked for at 4.9 s and again at
  // 5.1 s.
  h.seconds(4.9);
  EXPECT_FALSE(h.visible("MoTaPanel.panel结束"));
  h.seconds(0.2);
  EXPECT_TRUE(h.visible("MoTaPanel.panel结束"));
  EXPECT_TRUE(h.visible("MoTaPanel.bt下一层"));
  EXPECT_TRUE(h.visible("MoTaPanel.bt继续本层"));
  // The countdown drops the fraction: a moment after opening, a little less than 10 seconds are
  // left and it reads 9.
  EXPECT_EQ(h.text("MoTaPanel.textCountdown"), "9 秒后重新开始本层");
  EXPECT_EQ(h.text("MoTaPanel.text层数"), "第 12 层");
  ASSERT_TRUE(h.press("MoTaPanel.bt下一层"));
  h.frames(1);
  // The highest floor goes up as well, because the floor won was the highest one so far.
  EXPECT_EQ(Player().moTa最高层, 13);
  EXPECT_EQ(DataManager::Instance->层数, 13);
  EXPECT_EQ(h.text("MoTaPanel.text层数"), "第 13 层");
}

// At x2 and x4 the fight and its grace run faster, but the end panel's countdown is read in
// seconds and leaves the player time to choose: 10 shown seconds are 600 frames at any speed.
TEST_F(BattleField, TheRestartCountdownCountsShownSecondsAtEverySpeed) {
  for (int speed : SimulationClock::kSpeeds) {
    SCOPED_TRACE(speed);
    h.world().Clock().SetSpeed(speed);
    Enter({1, 1, false}, 1, 1);
    while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
    // One frame runs as many steps as the speed, so at 4 the 300 steps take 75 frames; the extra
    // one makes sure the panel is open.
    h.frames(300 / speed + 1);  // the 5 s grace, in steps of the fight
    ASSERT_TRUE(h.visible("MoTaPanel.panel结束"));
    h.frames(30);  // half a second
    EXPECT_EQ(h.text("MoTaPanel.textCountdown"), "9 秒后重新开始本层");
    // 30 + 540 frames are 9.5 seconds, so half a second is left and shows as 0.
    h.frames(540);
    EXPECT_TRUE(Fm().list敌军.empty()) << "restarted before the ten seconds were up";
    EXPECT_EQ(h.text("MoTaPanel.textCountdown"), "0 秒后重新开始本层");
    // 610 frames in all, past the 600 at which the floor restarts.
    h.frames(40);
    EXPECT_FALSE(Fm().list敌军.empty()) << "the floor starts again, with its enemies";
  }
}

// The statistics page is opened from the end panel to be read: the floor does not restart
// under it, and the countdown goes on from where it was once the page is closed.
TEST_F(BattleField, TheRestartWaitsWhileTheStatisticsPageIsOpen) {
  Enter({1, 1, false}, 1, 1);
  while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
  h.seconds(5.1);
  // About 3.1 seconds of the countdown are used up when the page opens, which leaves about 6.9.
  h.seconds(3.0);
  ASSERT_TRUE(h.press("BattleStatsView.bt统计"));
  // Far longer than what is left of the countdown, so a countdown that kept running would have
  // restarted the floor.
  h.seconds(30.0);
  EXPECT_TRUE(h.visible("BattleStatsView.page"));
  EXPECT_TRUE(Fm().list敌军.empty()) << "restarted while the player read the statistics";
  ASSERT_TRUE(h.press("BattleStatsView.btClose"));
  // 3.1 + 6.5 = 9.6 seconds is still short of ten; the further second makes 10.6 and the floor
  // starts again. A countdown begun anew would need ten from here.
  h.seconds(6.5);
  EXPECT_TRUE(Fm().list敌军.empty()) << "the seconds already counted are not counted again";
  h.seconds(1.0);
  EXPECT_FALSE(Fm().list敌军.empty()) << "the floor starts again once the ten seconds are up";
}

// A chest won with the bag full waits for room: the result panel must not say it was paid,
// and after a defeat its hint must not send the player to open a chest the bag cannot hold.
TEST_F(BattleField, TheResultPanelSaysWhenChestsWaitForRoomInAFullBag) {
  for (const bool victory : {true, false})
    for (const bool full : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "victory " << victory << " full " << full);
      DataManager& dm = *DataManager::Instance;
      for (auto& entry : *dm.listInventory) {
        // The bag outlives each round of the loops, so every slot is emptied or filled anew.
        entry = nullptr;
        // The commas put all three steps under the one if. Every slot gets 99 pieces that don't
        // stack, so a new chest finds neither a free slot nor a pile to join.
        if (full) entry = inventory::MakeChest("盾牌", 0), entry->amount = 99, entry->isStackable = false;
      }
      Enter({1, 1, false}, 1, 1);
      // Put into the pending list by hand, so that a chest is waiting whatever the kills drop.
      dm.listDataGoods临时->push_back(inventory::MakeChest("剑", 2));  // dropped in this fight
      Fm().moTaPanel->RefreshUI(0, 0, 1);
      if (victory) {
        while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
      } else {
        while (!Fm().list我军.empty()) Enemy(0).chaAttack->Death逻辑(Ally(0));
        // Unspent points give a hint that ranks before the chest hint and would hide it.
        for (auto& g : *dm.listTeam) g->剩余点数 = 0;  // the hint that would come first
      }
      h.seconds(5.1);
      h.frames(1);
      ASSERT_TRUE(h.visible("MoTaPanel.panel结束"));
      // An empty pending list means the chests went into the bag; with a full bag they must still
      // be there.
      EXPECT_EQ(dm.listDataGoods临时->empty(), !full);
      EXPECT_EQ(h.text("MoTaPanel.textHint"), full ? MoTaPanel::kHintBagFull : MoTaPanel::kHintPaid);
      if (!victory) {
        // Checks both directions at once: the chest hint appears with room in the bag and must not
        // appear without it.
        EXPECT_EQ(h.text("MoTa战果.text提示") == kHintChests, !full) << h.text("MoTa战果.text提示");
      }
    }
}

TEST_F(BattleField, StatisticsCountEachRowsBlowsAndShowOnTheResultPanel) {
  // The legion is included so that there are three rows, in the order general, legion, enemies.
  Enter({1, 1, true}, 1, 1);
  ChaCtl& general = Ally(0);
  ChaCtl& target = Enemy(0);
  Totals(general, {100, 30, 0, 0, 0, 0, 0, 0, 0});
  Totals(target, {50, 0, 10, 0, 0, 0, 20, 0, 20});
  general.goTarget = RefOf(target);
  // Dodged, blocked, then three plain hits of 20: the third kills.
  Random::Queue({1, 100, 100, 1, 100, 100, 100, 100, 100, 100, 100, 100, 100});
  // The 13 queued values are used up exactly: two for the dodged blow, two for the blocked one and
  // three for each plain one, 2 + 2 + 3 x 3.
  for (int i = 0; i < 5; ++i) general.chaAttack->普通攻击();
  const BattleStats& s = BattleOf(h.world())->stats;
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.rows[0].name, "关羽");
  EXPECT_EQ(s.rows[0].kind, "武将");
  EXPECT_EQ(s.rows[1].kind, "军团");
  EXPECT_EQ(s.rows[2].kind, "敌军");
  // Three blows of 20 count in full, although the target had only 50 health to lose; the enemies'
  // damage taken agrees.
  EXPECT_EQ(s.rows[0].dealt, 60);
  EXPECT_EQ(s.rows[0].kills, 1);
  EXPECT_EQ(s.rows[2].taken, 60);
  EXPECT_EQ(s.rows[2].dodges, 1);
  EXPECT_EQ(s.rows[2].blocks, 1);
  EXPECT_EQ(s.rows[1].dealt, 0);

  while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
  h.seconds(5.1);
  auto text = [&](const std::string& path) {
    // A missing row gives "(none)" instead of a crash, so a check can also ask that a row isn't
    // there.
    Node* n = h.world().FindNode(path);
    return n && n->Get<Text>() ? n->Get<Text>()->text : std::string("(none)");
  };
  const std::string rows = "BattleUI/Panel结束/Stats/Table/Rows/";
  EXPECT_EQ(text(rows + "Row0/Name"), "关羽");
  // One kill by blows and 19 by the loop above, which credits the general as well.
  EXPECT_EQ(text(rows + "Row0/Value击杀"), "20") << "every enemy fell to the general";
  EXPECT_EQ(text(rows + "Row2/Name"), "(none)") << "the enemies have no row on the result panel";
  // Its button covers none of the others on screen, the dimmed ones behind included.
  h.app().ui().Layout();
  const Button* stats = h.world().FindComponent<BattleStatsView>()->bt统计;
  const ScreenRect& q = stats->node().Get<Rect>()->screen;
  h.world().ForEachComponent([&](Component& c) {
    auto* b = dynamic_cast<Button*>(&c);
    // Buttons that are hidden, themselves or through a parent, can't be covered and are skipped.
    if (!b || b == stats || !b->node().ActiveInHierarchy()) return;
    const ScreenRect& r = b->node().Get<Rect>()->screen;
    // Two rectangles are apart when one ends before the other begins on either axis; touching
    // edges are allowed.
    EXPECT_TRUE(r.x + r.w <= q.x || q.x + q.w <= r.x || r.y + r.h <= q.y || q.y + q.h <= r.y) << b->node().name;
  });
  ASSERT_TRUE(h.press("BattleStatsView.bt统计"));
  h.frames(1);
  EXPECT_TRUE(h.visible("BattleStatsView.page"));
  // The full page also lists the enemies, as the third row.
  EXPECT_EQ(text("BattleUI/Panel统计/Card/Table/Rows/Row2/Name"), "敌军");
  EXPECT_EQ(text("BattleUI/Panel统计/Card/Table/Rows/Row2/Value闪避"), "1");
  ASSERT_TRUE(h.press("BattleStatsView.btClose"));
  h.frames(1);
  EXPECT_FALSE(h.visible("BattleStatsView.page"));
}

TEST_F(BattleField, AutoAdvanceStartsTheNextFloorAfterAVictoryOnly) {
  h.world().Service<PrefStore>()->SetInt(kAutoAdvancePref, 1);
  Enter({1, 1, false}, 12, 12);
  while (!Fm().list我军.empty()) Enemy(0).chaAttack->Death逻辑(Ally(0));
  // Five seconds until the panel and ten of countdown, with 0.1 to spare, lead into the restarted
  // floor.
  h.seconds(15.1);
  EXPECT_EQ(DataManager::Instance->层数, 12) << "a defeat restarts the same floor";
  EXPECT_EQ(Player().moTa最高层, 12);
  while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
  h.seconds(15.1);
  // The same wait after a victory leads to floor 13 and raises the highest floor with it.
  EXPECT_EQ(Player().moTa最高层, 13);
  EXPECT_EQ(DataManager::Instance->层数, 13);
  EXPECT_EQ(h.text("MoTaPanel.text层数"), "第 13 层");
}

TEST_F(BattleField, DefeatHidesTheNextFloorAndRestartsTheFloorFought) {
  // Floor 12 is fought while the current floor is 5, so the two ways to start again can be told
  // apart below.
  Enter({1, 1, false}, 12, 12, 5);
  while (!Fm().list我军.empty()) Enemy(0).chaAttack->Death逻辑(Ally(0));
  h.seconds(5.1);
  EXPECT_FALSE(h.visible("MoTaPanel.bt下一层"));
  // Together with the 5.1 seconds before, this passes the end of the countdown.
  h.seconds(10.0);
  EXPECT_EQ(DataManager::Instance->层数, 12) << "the automatic restart fights the same floor";
  EXPECT_EQ(h.text("MoTaPanel.textExp"), "获得经验: 0");
  while (!Fm().list我军.empty()) Enemy(0).chaAttack->Death逻辑(Ally(0));
  h.seconds(5.1);
  // Pressed after a second defeat, because the automatic restart has already begun a new fight on
  // floor 12.
  ASSERT_TRUE(h.press("MoTaPanel.bt继续本层"));
  h.frames(1);
  EXPECT_EQ(DataManager::Instance->层数, 5) << "replay starts the current floor";
}

TEST_F(BattleField, TheEndPanelNamesTheOutcomeTheFloorReplayedAndAfterADefeatWhatToDo) {
  Enter({1, 1, false}, 12, 12);
  while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
  h.seconds(5.1);
  h.frames(1);
  EXPECT_EQ(h.text("MoTa战果.text结果"), "胜利");
  EXPECT_EQ(h.text("MoTa战果.text提示"), "");
  EXPECT_EQ(h.text("MoTaPanel.bt继续本层/Text"), "重玩第 12 层");

  // Lost on floor 12 with the current floor at 5: the replay button says where it goes.
  Player().moTa当前层 = 5;
  // Loaded without handing over a floor, so floor 12 is fought again while the current floor is
  // now 5.
  ASSERT_TRUE(h.run("scene BattleField").ok);
  h.frames(1);
  // Points left to spend make the hint predictable, since that hint ranks first.
  for (auto& g : *DataManager::Instance->listTeam) g->剩余点数 = 3;
  while (!Fm().list我军.empty()) Enemy(0).chaAttack->Death逻辑(Ally(0));
  h.seconds(5.1);
  h.frames(1);
  EXPECT_EQ(h.text("MoTa战果.text结果"), "失败");
  EXPECT_EQ(h.text("MoTa战果.text提示"), kHintPoints);
  EXPECT_EQ(h.text("MoTaPanel.bt继续本层/Text"), "回到第 5 层");
}

TEST(DefeatHint, NamesTheMostImmediateWayToGetStronger) {
  auto unit = [](int level, int points, int grade) {
    auto c = std::make_shared<DataCha>();
    c->name = "某";
    c->level = level;
    c->剩余点数 = points;
    c->品阶 = grade;
    return c;
  };
  // The cases follow the ranking of the hints. Each takes away the reason for the hint before it,
  // so a changed order in the rules shows up as the wrong text.
  struct Case {
    int generalLevel, points, legionGrade, money, gem, levelTeam;
    bool chests;
    const char* hint;
  };
  const Case cases[] = {
      {1, 2, 4, 0, 0, 1, true, kHintPoints},            // points come before everything
      {1, 0, 4, 0, 0, 1, true, kHintChests},
      {1, 0, 4, 1000, 0, 5, false, kHintGeneralLevel},  // below the team level, payable
      {5, 0, 0, 0, 100, 5, false, kHintLegion},         // the legion's grade-up in gems
      {5, 0, 4, 1000000, 0, 5, false, kHintLowerFloors},
  };
  for (const Case& c : cases) {
    DataPlayer p;
    p.money = c.money;
    p.gem = c.gem;
    p.levelTeam = c.levelTeam;
    List<DataCha> generals{unit(c.generalLevel, c.points, 0)};
    // The legion is always at the team level, so in the fourth case only its grade can be raised.
    List<DataCha> legions{unit(c.levelTeam, 0, c.legionGrade)};
    EXPECT_EQ(DefeatHint({&p, &generals, &legions, c.chests}), c.hint) << c.hint;
  }
}

TEST_F(BattleField, BackReturnsToTheMainScreenKeepingTheRewards) {
  // Floor 250 holds 100 enemies that pay 2 each, so two kills show 4 on the panel and a cleared
  // floor brings 200.
  Enter({1, 1, false}, 250, 250);
  const int money = Player().money;
  Ally(0).chaAttack->Death逻辑(Enemy(0));
  Ally(0).chaAttack->Death逻辑(Enemy(0));
  EXPECT_EQ(h.text("MoTaPanel.textExp"), "获得经验: 4");
  EXPECT_EQ(h.text("MoTaPanel.textMoney"), "获得银两: 4");
  while (!Fm().list敌军.empty()) Ally(0).chaAttack->Death逻辑(Enemy(0));
  h.seconds(5.1);
  ASSERT_TRUE(h.press("MoTaPanel.btBack"));
  h.frames(1);
  EXPECT_EQ(h.world().SceneName(), "GameMain");
  // Leaving with the back button keeps the pay but doesn't move on to floor 251.
  EXPECT_EQ(Player().moTa最高层, 250);
  EXPECT_EQ(Player().money, money + 2 * 100) << "100 enemies from the highest floor 200 on";
}

TEST_F(BattleField, FullFloorEnds) {
  Random::Seed(5);
  Enter({5, 100, true}, 1, 1);
  EXPECT_EQ(Fm().list我军.size(), 105u);
  EXPECT_EQ(Fm().list敌军.size(), 100u);
  // The last argument bounds the fight to 120 seconds; decided tells a real end from running out
  // of time.
  FloorOutcome o = FightFloor(h.world(), kStep, 120.0);
  EXPECT_TRUE(o.decided) << SummaryLine(o);
  EXPECT_EQ(o.winner, "我军");
  EXPECT_EQ(o.enemiesKilled, 100);
  // On floor 1 each enemy pays one silver and one experience, so both equal the number of kills.
  EXPECT_EQ(o.silver, 100);
  EXPECT_EQ(o.exp, 100);
}

TEST_F(BattleField, TheSameSeedAndSaveFightTheSameBattle) {
  std::vector<std::string> lines;
  for (std::uint64_t seed : {7u, 7u, 8u}) {
    // The battle before paid into the same player, and a different save could make a different
    // fight.
    FreshPlayer();
    // Seeded before Enter, so that draws made while the battle is set up repeat as well.
    Random::Seed(seed);
    Enter({1, 10, true}, 5, 5);
    FloorOutcome o = FightFloor(h.world(), kStep, 120.0);
    EXPECT_TRUE(o.decided) << SummaryLine(o);
    lines.push_back(SummaryLine(o));
  }
  EXPECT_EQ(lines[0], lines[1]);
  // A third seed that ends differently shows that the summary really depends on the dice and isn't
  // equal by chance of being too coarse.
  EXPECT_NE(lines[0], lines[2]);
}

// Every unit's target in every frame of whole seeded floors, searched through the side's
// grid and by a pass over the list: the two must pick the same units all along.
TEST_F(BattleField, TheGridPicksTheTargetsThePlainSearchPicks) {
  for (std::uint64_t seed : {3u, 11u}) {
    std::vector<std::vector<int>> traces;
    std::vector<std::string> lines;
    for (bool linear : {false, true}) {
      FreshPlayer();
      Random::Seed(seed);
      Enter({5, 100, true}, 1, 1);
      // Set for both sides right after Enter, so the recorded frames use one kind of search
      // throughout.
      Fm().index我军.linear = Fm().index敌军.linear = linear;
      // Addresses differ from one run to the next, so units are numbered by their place in the
      // starting lists, which makes the two traces comparable.
      std::map<const ChaCtl*, int> id;
      // Kept as references because units vanish during the fight; one that is gone gives null and
      // is still traced, which keeps every frame the same length.
      std::vector<UnitRef> units;
      for (UnitList* side : {&Fm().list我军, &Fm().list敌军})
        for (const UnitRef& u : *side) {
          id[u.Get()] = static_cast<int>(units.size());
          units.push_back(u);
        }
      std::vector<int> trace;
      // At most 7200 frames, 120 seconds, and it stops as soon as one side is empty.
      for (int frame = 0; frame < 60 * 120 && !Fm().list我军.empty() && !Fm().list敌军.empty(); ++frame) {
        h.world().Frame(kStep);
        for (const UnitRef& u : units) {
          const ChaCtl* c = u.Get();
          // -1 stands both for a unit that is gone and for one without a target.
          trace.push_back(c && c->goTarget ? id[c->goTarget.Get()] : -1);
        }
      }
      traces.push_back(std::move(trace));
      // The fight is then carried to its end so that the outcomes can be compared too, not just
      // the targets.
      lines.push_back(SummaryLine(FightFloor(h.world(), kStep, 60.0)));
    }
    // 105 + 100 units with one entry each per frame: more than 300 frames, or five seconds of
    // fighting, so that two short or empty traces can't pass as equal.
    EXPECT_GT(traces[0].size(), 205u * 300) << "seed " << seed << ": a fight of some length";
    EXPECT_TRUE(traces[0] == traces[1]) << "seed " << seed;
    EXPECT_EQ(lines[0], lines[1]);
  }
}

TEST_F(BattleField, SmallBattlesEndOverSeveralSeeds) {
  for (std::uint64_t seed : {1u, 2u}) {
    for (int floor : {1, 300}) {
      Random::Seed(seed);
      Enter({1, 1, false}, floor, floor);
      FloorOutcome o = FightFloor(h.world(), kStep, 60.0);
      EXPECT_TRUE(o.decided) << "seed " << seed << " floor " << floor << ": " << SummaryLine(o);
      // A lone general without soldiers loses on the lowest floor as on a high one.
      EXPECT_EQ(o.winner, "敌军");
    }
  }
}

}  // namespace

namespace {

TEST_F(BattleField, TheSteeredGeneralWalksWithTheStickAndFightsNearbyWhenReleased) {
  // This test deploys and hands over the floor by itself instead of calling Enter; the choice of
  // general has to be in place before the scene loads.
  DataManager::Instance->camera跟随哪个武将 = "张飞";
  DataManager& dm = *DataManager::Instance;
  DeployTrialArmy(dm, {2, 1, false});
  dm.Player().moTa最高层 = 1;
  dm.层数 = 1;
  dm.type征途魔塔 = "魔塔";
  ASSERT_TRUE(h.run("scene BattleField").ok);
  h.frames(2);
  ChaCtl& steered = Ally(1);
  EXPECT_TRUE(h.visible("Joystick"));
  const float x0 = steered.Position().x;
  // The stick keeps its position until the next command, so the general walks for the whole
  // second.
  ASSERT_TRUE(h.run("stick 1 0").ok);
  h.seconds(1.0);
  EXPECT_GT(steered.Position().x, x0 + 2.0f) << "full right walks towards +x";
  // While the stick is held the general looks for no target.
  EXPECT_FALSE(steered.goTarget);
  // Released far from every enemy: nobody within 10, so no target.
  ASSERT_TRUE(h.run("stick 0 0").ok);
  h.frames(2);
  EXPECT_FALSE(steered.goTarget);
  // Next to an enemy: it is found at once.
  Enemy(0).node().position = steered.Position() + glm::vec3(0, 0, 3);
  // Without its AI the enemy stays where it was put.
  Enemy(0).moveAuto->enabled = false;
  h.frames(2);
  EXPECT_EQ(steered.goTarget, Fm().list敌军[0]);
  Ally(0).chaAttack->Death逻辑(steered);
  h.frames(1);
  EXPECT_FALSE(h.visible("Joystick")) << "the stick goes with the steered general";
}

TEST_F(BattleField, AutoBattleShowsNoStick) {
  Enter({1, 1, false}, 1, 1);
  EXPECT_FALSE(h.visible("Joystick"));
}

TEST_F(BattleField, SpeedAndPause) {
  h.world().Clock().SetSpeed(2);  // chosen before the fight, on the settings page
  Enter({1, 1, false}, 1, 1);
  // Which of x1, x2, x4 looks chosen, as a string of the speeds ("2" for x2 alone).
  auto marked = [&] {
    std::string speeds;
    // Goes through all speeds and not just the expected one, so two buttons marked at once would
    // give a string such as "12" and fail.
    for (int s : SimulationClock::kSpeeds) {
      const Node* n = h.world().FindNode("BattleUI/Speed/BtSpeed" + std::to_string(s));
      if (n && n->Get<Image>()->color == ui::palette::Selected) speeds += std::to_string(s);
    }
    return speeds;
  };
  // The speed was set outside the battle, so the buttons must take their look from the clock and
  // not from a press.
  EXPECT_EQ(marked(), "2") << "the speed the fight starts at";
  ASSERT_TRUE(h.press("MoTaPanel/Speed/BtSpeed4"));
  EXPECT_EQ(h.world().Clock().Speed(), 4);
  EXPECT_EQ(marked(), "4");
  ASSERT_TRUE(h.press("MoTaPanel/Speed/BtSpeed1"));
  EXPECT_EQ(h.world().Clock().Speed(), 1);
  EXPECT_EQ(marked(), "1");
  ASSERT_TRUE(h.press("MoTaPanel/Speed/BtPause"));
  EXPECT_EQ(h.text("MoTaPanel/Speed/BtPause/Text"), "继续");
  ASSERT_TRUE(h.press("MoTaPanel/Speed/BtSpeed2"));
  // Picking a speed while paused marks it but doesn't resume: the time below stands still until
  // the pause button is pressed again.
  EXPECT_EQ(marked(), "2") << "chosen while paused";
  const double t = h.world().Time();
  const glm::vec3 p = Enemy(1).Position();
  h.frames(30);
  EXPECT_EQ(h.world().Time(), t) << "paused: game time stands still";
  EXPECT_EQ(Enemy(1).Position(), p);
  ASSERT_TRUE(h.press("MoTaPanel/Speed/BtPause"));
  h.frames(30);
  EXPECT_GT(h.world().Time(), t);
}

// What the floating numbers, the bars and the hand models show.
TEST(Feedback, NumberTexts) {
  struct Case {
    const char* outcome;
    std::optional<std::string> text;
  };
  // A critical hit and a skill show the damage, a dodge and a block only their word, and a plain
  // hit has no text at all, which nullopt stands for.
  const Case cases[] = {{"暴击", "爆 -37"}, {"闪避", "闪避"}, {"格挡", "格挡"}, {"主动技能", "-37"}, {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(DamageText(37, c.outcome), c.text) << c.outcome;
  // The fill is held between 0 and 1: health below zero gives 0 and 150 of 100 gives 1. A maximum
  // of 0 gives 0 as well, without a division.
  EXPECT_FLOAT_EQ(HealthFill(-5, 100), 0.0f);
  EXPECT_FLOAT_EQ(HealthFill(150, 100), 1.0f);
  EXPECT_FLOAT_EQ(HealthFill(25, 100), 0.25f);
  EXPECT_FLOAT_EQ(HealthFill(10, 0), 0.0f);
}

// The hand models a general shows, main hand first.
std::vector<std::string> ShownHands(Node& unit) {
  std::vector<std::string> shown;
  // The order of the two holders fixes the order of the result, and callers compare the whole
  // list, so a second model shown in one hand would fail them.
  for (const char* holder : {ChaChangeEquip::kMainHand, ChaChangeEquip::kOffHand})
    for (auto& hand : unit.Find(holder)->children())
      if (hand->activeSelf()) shown.push_back(hand->name);
  return shown;
}

TEST_F(BattleField, HandModelsFollowWeaponAndShield) {
  struct Case {
    const char* weapon;  // nullptr: none
    bool shield;
    const char* mainHand;
    const char* offHand;
  };
  // Without a weapon or a shield the general shows a stick and a wooden shield. A bow takes both
  // hands, the arrow in the main one and the bow in the other, unless a real shield takes the off
  // hand.
  const Case cases[] = {{nullptr, false, "树枝", "木盾"}, {"枪", false, "枪", "木盾"}, {"弓", false, "箭", "弓箭"},
                        {"弓", true, "箭", "终极盾"}, {"剑", true, "剑", "终极盾"}};
  for (const auto& c : cases) {
    DataManager& dm = *DataManager::Instance;
    DeployTrialArmy(dm, {1, 1, false});
    auto& equip = *dm.listTeam->at(0)->listEquip;
    // Slot 1 holds the weapon and slot 8 the shield; a slot the case doesn't name is left as
    // deployed.
    if (c.weapon) equip[1] = std::make_shared<DataGoods>("武器", c.weapon, false, 1, "兵器", 1);
    if (c.shield) equip[8] = std::make_shared<DataGoods>("盾牌", "盾牌", false, 1, "盾", 1);
    HandOverFloor(dm, 1);
    ASSERT_TRUE(h.run("scene BattleField").ok);
    EXPECT_EQ(ShownHands(Ally(0).node()), (std::vector<std::string>{c.mainHand, c.offHand}))
        << (c.weapon ? c.weapon : "-") << c.shield;
  }
  // Looks at the general of the last case; the pointers must be the very nodes found under the two
  // hands, not just nodes of the same name.
  auto* looks = Ally(0).node().Get<ChaChangeEquip>();
  ASSERT_TRUE(looks);
  EXPECT_EQ(looks->go主手剑, Ally(0).node().Find("HandR/剑")) << "the driver's fields point at the shipped models";
  EXPECT_EQ(looks->go弓箭, Ally(0).node().Find("HandL/弓箭"));
}

// A weapon kind and a skill added to the content file alone are used in battle: the general
// holds the weapon, and the skill plays its action with its own effect.
TEST(BattleContent, AWeaponKindAndASkillAddedToTheContentAreUsedInBattle) {
  // Declared before the harness, so the directory is deleted only after the game that reads from
  // it has ended.
  TempDir dir;
  const std::string config = dir.File("game.toml");
  TempDir::WriteBytes(config, TempDir::ReadBytes(std::string(LEGIONS_TEST_DIR) + "/support/test-config.toml"));
  // The shipped content with two entries appended, written next to the copied config, so that the
  // new weapon and skill exist in this game only.
  TempDir::WriteBytes(dir.File("content.toml"), ShippedContentText() + kTrialWeapon + kTrialSkill);
  GameHarness h{HarnessOptions{.firstScene = "GameMain", .configPath = config}};
  DataManager& dm = *DataManager::Instance;
  DeployTrialArmy(dm, {1, 1, false});
  DataCha& record = *dm.listTeam->at(0);
  (*record.listEquip)[1] = std::make_shared<DataGoods>("武器", "戟", false, 1, "兵器", 1);
  (*record.listSkill)[0] = std::make_shared<DataGoods>("主动技能", false, 1, "雷击", 20, 300, "");
  // Comes after the gear is set, so the battle is built from a record that already holds the new
  // weapon and skill.
  HandOverFloor(dm, 1);
  ASSERT_TRUE(h.run("scene BattleField").ok);
  h.frames(1);
  ChaCtl& general = *FightManager::Instance->list我军武将[0].Get();
  EXPECT_EQ(ShownHands(general.node()), (std::vector<std::string>{"戟", "木盾"}));

  general.goTarget = FightManager::Instance->list敌军[0];
  // The event is named after another skill, but the effect found below belongs to the one in the
  // general's slot: the action is shared and the effect is the skill's own.
  general.chaAttack->AnimatorEvent_横扫千军();
  Node* effect = h.world().FindNode(SkillEffectTemplate("雷击"));
  ASSERT_TRUE(effect) << "the skill's own effect plays";
  // The node carries the new skill's name while its model is one that another skill uses as well.
  EXPECT_EQ(effect->Get<Visual>()->model, "effect:旋风斩");
}

}  // namespace
