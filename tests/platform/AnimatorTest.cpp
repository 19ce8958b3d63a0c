/*
 * Steps animators through a World frame by frame and checks which clip events and state changes
 * they report, and in what order. A controller is a table of states, timed events and transitions;
 * an Animator plays it, and the AnimationSystem installed by the scene advances it on each
 * World::Frame. Values and triggers set on the animator are weighed at the end of a step, when a
 * transition may be taken. The fixture's handlers all write into one log, which most of its tests
 * clear or compare as a whole. The last two tests build their own controllers instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/World.h"

namespace {

using Strings = std::vector<std::string>;

// A unit kind as the game would describe it: idle and run loop, attack plays once.
std::shared_ptr<const AnimatorController> UnitController() {
  auto c = std::make_shared<AnimatorController>();
  // A state is a name, a length in seconds, whether it loops, and its events with their times in
  // seconds.
  c->AddState({"Idle", 1.0f, true, {{0.0f, "Idle0"}, {0.5f, "IdleHalf"}}});
  c->AddState({"Run", 0.6f, true});
  // AttackEnd sits exactly at the clip's length, which is allowed and still gets called.
  c->AddState({"Attack", 0.8f, false, {{0.3f, "AnimatorEvent_Attack"}, {0.8f, "AttackEnd"}}});
  c->AddState({"Death", 1.0f, false});
  c->AddTransition({"*", "Death", {AnimatorCondition::Trigger("Die")}});
  c->AddTransition({"*", "Attack", {AnimatorCondition::Trigger("Attack")}});
  // No condition, just an exit time counted in clip lengths: 1.0 means after one full pass, here
  // 0.8 s.
  c->AddTransition({"Attack", "Idle", {}, 1.0f});
  c->AddTransition({"Idle", "Run", {AnimatorCondition::If("Run")}});
  c->AddTransition({"Run", "Idle", {AnimatorCondition::IfNot("Run")}});
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  // Arena installs the system that steps animators and Other does not, so loading Other shows what
  // happens without it. The scene is loaded before the unit is made.
  void SetUp() override {
    world.RegisterScene("Arena", [](World& w) { AnimationSystem::Install(w); });
    world.RegisterScene("Other", [](World&) {});
    world.LoadScene("Arena");
    anim = MakeUnit("unit");
  }
  // Makes a root node whose animator logs all its events, entries and exits. The log is shared and
  // does not say which unit wrote a line, so tests with two units have to tell them apart by
  // order.
  Animator* MakeUnit(const std::string& name) {
    Node& n = world.CreateRoot(name);
    auto& a = n.Add<Animator>();
    a.SetController(UnitController());
    // e is captured by value and points to a string literal, so the handler can still use it after
    // the loop.
    for (const char* e : {"Idle0", "IdleHalf", "AnimatorEvent_Attack", "AttackEnd"})
      a.OnEvent(e, [this, e] { log.push_back(e); });
    for (const char* s : {"Idle", "Run", "Attack", "Death"}) {
      a.OnEnter(s, [this, s] { log.push_back(std::string("enter ") + s); });
      a.OnExit(s, [this, s] { log.push_back(std::string("exit ") + s); });
    }
    return &a;
  }
  // Runs n frames of dt seconds. 0.1f has no exact binary value, so times summed over many steps
  // are compared with a tolerance.
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
  }
  World world;
  Animator* anim = nullptr;
  Strings log;
};

TEST_F(AnimatorTest, LoopingClipCallsItsEventsEachTimeRound) {
  EXPECT_EQ(anim->CurrentState(), "Idle");  // before the first step too, so it can be drawn
  Steps(25);                                // 2.5 s of a 1 s clip
  // Events fall at 0, 0.5, 1, 1.5, 2 and 2.5 s, and the last step just reaches the sixth. The
  // entry is logged although the handlers were added after SetController, so it is reported at the
  // first step.
  EXPECT_EQ(log, (Strings{"enter Idle", "Idle0", "IdleHalf", "Idle0", "IdleHalf", "Idle0", "IdleHalf"}));
  EXPECT_NEAR(anim->StateTime(), 0.5f, 1e-4f);
  // StateTime wraps at each round, while NormalizedTime keeps counting the rounds.
  EXPECT_NEAR(anim->NormalizedTime(), 2.5f, 1e-4f);
}

TEST_F(AnimatorTest, OneLongStepStillCallsEveryEventItCovers) {
  world.Frame(2.2f);
  // 2.2 s covers the events at 0, 0.5, 1, 1.5 and 2 s but not the one at 2.5, and leaves 0.2 s in
  // the third round.
  EXPECT_EQ(log, (Strings{"enter Idle", "Idle0", "IdleHalf", "Idle0", "IdleHalf", "Idle0"}));
  EXPECT_NEAR(anim->StateTime(), 0.2f, 1e-4f);
}

TEST_F(AnimatorTest, TriggerPlaysTheAttackOnceAndItsExitTimeLeadsBack) {
  // Gets the entry into Idle and its event at 0 out of the way before the log is cleared.
  Steps(1);
  log.clear();
  anim->SetTrigger("Attack");
  Steps(1);  // the trigger is taken at the end of this step
  EXPECT_EQ(anim->CurrentState(), "Attack");
  EXPECT_FALSE(anim->GetTrigger("Attack"));
  Steps(8);  // 0.8 s: the hit at 0.3, the end at 0.8, then back to idle
  // Idle0 is missing after "enter Idle": the transition comes at the end of the step, so the new
  // state's event at time 0 waits for the next one.
  EXPECT_EQ(log, (Strings{"exit Idle", "enter Attack", "AnimatorEvent_Attack", "AttackEnd", "exit Attack",
                          "enter Idle"}));
  EXPECT_EQ(anim->CurrentState(), "Idle");
}

TEST_F(AnimatorTest, BoolsDriveTransitionsBothWays) {
  anim->SetBool("Run", true);
  Steps(1);
  EXPECT_EQ(anim->CurrentState(), "Run");
  // Unlike a trigger, a bool is not used up by the transition, so the unit stays in Run until the
  // value changes.
  Steps(3);
  EXPECT_EQ(anim->CurrentState(), "Run");
  anim->SetBool("Run", false);
  Steps(1);
  EXPECT_EQ(anim->CurrentState(), "Idle");
}

TEST_F(AnimatorTest, AnyStateTransitionRestartsItsTargetOnlyWhenAllowed) {
  anim->Play("Attack");
  Steps(2);
  anim->SetTrigger("Attack");
  Steps(1);
  // Still the same attack, 0.3 s in: a "*" transition does not restart its own state...
  EXPECT_NEAR(anim->StateTime(), 0.3f, 1e-4f);
  EXPECT_TRUE(anim->GetTrigger("Attack"));  // ...and leaves the trigger for later

  // UnitController() hands out a const table, so a copy is needed to add a transition.
  auto c = std::make_shared<AnimatorController>(*UnitController());
  // nullopt leaves out the exit time, so the trigger alone decides. The final true is a member
  // that the other transitions leave at its default.
  c->AddTransition({"*", "Death", {AnimatorCondition::Trigger("Again")}, std::nullopt, true});
  anim->SetController(c);
  anim->Play("Death");
  Steps(3);
  anim->SetTrigger("Again");
  Steps(1);
  EXPECT_EQ(anim->CurrentState(), "Death");
  // Exactly 0, with no tolerance: the state is entered at the end of the step and has not advanced
  // yet.
  EXPECT_EQ(anim->StateTime(), 0.0f);
}

TEST_F(AnimatorTest, ParametersKeepTheirValuesAcrossAChangeOfController) {
  // Set before the animator has a controller, one no condition names, one taken by number.
  Node& n = world.CreateRoot("late");
  // Has no controller yet, so both values must be kept by name until one arrives.
  auto& a = n.Add<Animator>();
  a.SetBool("Run", true);
  a.SetTrigger("Unused");
  a.SetController(UnitController());
  EXPECT_TRUE(a.GetBool("Run"));
  EXPECT_TRUE(a.GetTrigger("Unused"));
  Steps(2);
  EXPECT_EQ(a.CurrentState(), "Run") << "the value set before the controller drives its transition";

  // A controller whose conditions name other parameters: the values stay under their names.
  auto other = std::make_shared<AnimatorController>();
  other->AddState({"Still", 1.0f, true});
  other->AddState({"Moving", 1.0f, true});
  other->AddTransition({"Still", "Moving", {AnimatorCondition::Trigger("Unused")}});
  // No step runs before the controller changes, so Die is still waiting when a table that does not
  // name it takes over.
  a.SetTrigger("Die");
  a.SetController(other);
  EXPECT_TRUE(a.GetBool("Run"));
  EXPECT_TRUE(a.GetTrigger("Die"));
  Steps(1);
  EXPECT_EQ(a.CurrentState(), "Moving");
  EXPECT_FALSE(a.GetTrigger("Unused")) << "used by the transition";
  a.SetController(UnitController());
  // Run is still true as well, yet this one step ends in Death.
  Steps(1);
  EXPECT_EQ(a.CurrentState(), "Death") << "the trigger set under the first controller is still set";
}

TEST_F(AnimatorTest, NonLoopingClipHoldsItsLastPose) {
  anim->Play("Death");
  // 3 s on a 1 s clip: the time stops at the clip's length, and with no trigger set nothing leads
  // out of Death.
  Steps(30);
  EXPECT_EQ(anim->CurrentState(), "Death");
  EXPECT_FLOAT_EQ(anim->StateTime(), 1.0f);
}

TEST_F(AnimatorTest, HandlerThatPlaysAnotherStateStopsTheOldStatesEvents) {
  // Added beside the fixture's logging handler, not in its place: the event is still logged, and
  // before the change of state.
  anim->OnEvent("AnimatorEvent_Attack", [this] { anim->Play("Death"); });
  anim->Play("Attack");
  // Play() reports the entry at once, so clearing here leaves just what the frame itself does.
  log.clear();
  world.Frame(1.0f);  // covers the hit and the end; the hit's handler switches to death
  EXPECT_EQ(log, (Strings{"AnimatorEvent_Attack", "exit Attack", "enter Death"}));
  EXPECT_EQ(anim->CurrentState(), "Death");
}

TEST_F(AnimatorTest, HandlerThatDestroysTheUnitEndsItsStep) {
  Animator* other = MakeUnit("other");
  // The node is destroyed from inside its own animator's step, so the step must stop there and go
  // on with the next unit.
  anim->OnEvent("AnimatorEvent_Attack", [this] { world.Destroy(anim->node()); });
  anim->Play("Attack");
  other->Play("Attack");
  log.clear();
  world.Frame(1.0f);
  // The destroyed unit calls nothing more; the next unit still steps.
  EXPECT_EQ(log, (Strings{"AnimatorEvent_Attack", "AnimatorEvent_Attack", "AttackEnd", "exit Attack",
                          "enter Idle"}));
}

TEST_F(AnimatorTest, OnlyActiveUnitsOfTheCurrentSceneStep) {
  // Switched off before its first step, so not even the entry into Idle may be logged.
  anim->node().SetActive(false);
  Steps(5);
  EXPECT_TRUE(log.empty());
  anim->node().SetActive(true);
  Steps(1);
  EXPECT_EQ(log.front(), "enter Idle");
  world.LoadScene("Other");
  EXPECT_EQ(world.Service<AnimationSystem>(), nullptr);
  // Frames must still run in a scene that has no animation system.
  Steps(2);
}

TEST(AnimatorControllerTest, RejectsATableThatCannotPlay) {
  struct Case {
    const char* what;
    std::function<void(AnimatorController&)> build;
  };
  const Case cases[] = {
      {"state named twice", [](AnimatorController& c) { c.AddState({"Idle", 1, true}); }},
      {"negative length", [](AnimatorController& c) { c.AddState({"Bad", -1, false}); }},
      {"event after the clip", [](AnimatorController& c) { c.AddState({"Bad", 1, false, {{1.5f, "E"}}}); }},
      {"transition to nowhere", [](AnimatorController& c) { c.AddTransition({"Idle", "Nowhere"}); }},
      {"transition from nowhere", [](AnimatorController& c) { c.AddTransition({"Nowhere", "Idle"}); }},
  };
  for (const auto& c : cases) {
    // A fresh table for each case, so a refused call cannot affect the next one. Its one state,
    // Idle, is what the duplicate name clashes with and what the bad transitions start from or
    // lead to.
    AnimatorController controller;
    controller.AddState({"Idle", 1, true});
    EXPECT_THROW(c.build(controller), std::invalid_argument) << c.what;
  }
  // Play() needs a controller and throws without one, whereas parameters may be set before there
  // is one.
  Animator a;
  EXPECT_THROW(a.Play("Idle"), std::invalid_argument);
}

}  // namespace

namespace {

// A unit idles long enough for its step to stop trying the ways out; each change that can
// open one must still be seen at the next step.
TEST(AnimatorQuietTest, AnIdlingUnitStillTakesEveryWayThatOpens) {
  // change gets the animator and the controller it is playing, so a case can alter either while
  // the unit runs.
  struct Case {
    const char* what;
    std::function<void(Animator&, AnimatorController&)> change;
  };
  const Case cases[] = {
      {"a value set by its number", [](Animator& a, AnimatorController&) { a.SetBoolNumbered(a.NumberOf("Run"), true); }},
      {"a value set by its name", [](Animator& a, AnimatorController&) { a.SetBool("Run", true); }},
      {"a way without conditions added", [](Animator&, AnimatorController& c) { c.AddTransition({"Idle", "Run"}); }},
      {"a way on a value set before any condition named it",
       [](Animator& a, AnimatorController& c) {
         // Hurry is set while no condition names it; the transition added afterwards must still
         // see the value.
         a.SetBool("Hurry", true);
         c.AddTransition({"Idle", "Run", {AnimatorCondition::If("Hurry")}});
       }},
      {"another controller of the same size, whose idle runs at once",
       [](Animator& a, AnimatorController&) {
         // Two states and one transition, the same counts as the table it replaces, so comparing
         // sizes would not notice the change.
         auto other = std::make_shared<AnimatorController>();
         other->AddState({"Idle", 1.0f, true});
         other->AddState({"Run", 0.6f, true});
         other->AddTransition({"Idle", "Run"});
         a.SetController(other);
       }},
  };
  for (const Case& c : cases) {
    World world;
    world.RegisterScene("Arena", [](World& w) { AnimationSystem::Install(w); });
    world.LoadScene("Arena");
    // Kept non-const and shared with the animator, so a transition added later reaches the table
    // in use.
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState({"Idle", 1.0f, true});
    controller->AddState({"Run", 0.6f, true});
    controller->AddTransition({"Idle", "Run", {AnimatorCondition::If("Run")}});
    auto& a = world.CreateRoot("unit").Add<Animator>();
    a.SetController(controller);
    // Five steps in Idle with Run unset, so the one way out stays closed.
    for (int i = 0; i < 5; ++i) world.Frame(0.1f);
    ASSERT_EQ(a.CurrentState(), "Idle") << c.what;
    c.change(a, *controller);
    // A single frame has to be enough for the change to take effect.
    world.Frame(0.1f);
    EXPECT_EQ(a.CurrentState(), "Run") << c.what;
    world.Shutdown();
  }
}

}  // namespace
