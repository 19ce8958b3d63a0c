// What a kind of unit can play: its states, their clips' timings and the ways between them.
//
// One controller is shared by every unit of a kind; each unit's Animator keeps its own
// parameters and time. The game describes all of its kinds' timings in one table and builds
// the controllers from it; this class only holds and checks them.
//
//   AnimatorController c;
//   c.AddState({"Idle", 1.0f, true});
//   c.AddState({"Attack", 0.8f, false, {{0.35f, "AnimatorEvent_Attack"}}});
//   c.AddTransition({"*", "Attack", {AnimatorCondition::Trigger("Attack")}});
//   c.AddTransition({"Attack", "Idle", {}, 1.0f});          // when the clip has played once
//   c.AddTransition({"*", "Run", {AnimatorCondition::If("Run")}});
//
// Units: seconds for lengths and event times; exit times in clip lengths (1 = one full play).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct AnimatorEventSpec {
  float time = 0.0f;  // seconds from the start of the clip [Limit: 0..length]
  std::string name;   // the handler called, e.g. "AnimatorEvent_Attack"
};

struct AnimatorStateSpec {
  AnimatorStateSpec(std::string name, float length, bool loop, std::vector<AnimatorEventSpec> events = {})
      : name(std::move(name)), length(length), loop(loop), events(std::move(events)) {}
  std::string name;
  float length = 1.0f;  // clip length in seconds [Limit: >= 0]
  bool loop = false;    // a looping clip starts again at its end; another holds its last pose
  std::vector<AnimatorEventSpec> events;
};

struct AnimatorCondition {
  enum class Kind { Trigger, If, IfNot };
  Kind kind = Kind::Trigger;
  std::string parameter;

  static AnimatorCondition Trigger(std::string name) { return {Kind::Trigger, std::move(name)}; }
  static AnimatorCondition If(std::string name) { return {Kind::If, std::move(name)}; }
  static AnimatorCondition IfNot(std::string name) { return {Kind::IfNot, std::move(name)}; }
};

struct AnimatorTransition {
  AnimatorTransition(std::string from, std::string to, std::vector<AnimatorCondition> conditions = {},
                     std::optional<float> exitTime = std::nullopt, bool canTransitionToSelf = false)
      : from(std::move(from)),
        to(std::move(to)),
        conditions(std::move(conditions)),
        exitTime(exitTime),
        canTransitionToSelf(canTransitionToSelf) {}
  std::string from;  // a state name, or "*" for any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold; a used trigger is consumed
  std::optional<float> exitTime;              // also wait until this much of the clip has played
  // A "*" transition does not restart the state it leads to unless this is set.
  bool canTransitionToSelf = false;
};

// A transition as an animator tries it each step, laid out flat: where it leads, its tests on
// parameter numbers (tests()[firstTest .. firstTest + tests)), and its exit time.
struct AnimatorWay {
  struct Test {
    AnimatorCondition::Kind kind;
    std::size_t parameter;
  };
  int target = 0;
  bool skipsOwnTarget = false;  // a "*" transition that does not restart the state it leads to
  bool hasExitTime = false;
  float exitTime = 0.0f;
  std::size_t firstTest = 0, tests = 0;
};

class AnimatorController {
 public:
  // The first state added is where every animator starts. Throws std::invalid_argument for
  // a repeated name, a negative length or an event outside its clip.
  AnimatorController& AddState(AnimatorStateSpec state);
  // Transitions are tried in the order added, the first that holds is taken. Throws
  // std::invalid_argument when either end names no state.
  AnimatorController& AddTransition(AnimatorTransition transition);

  const std::vector<AnimatorStateSpec>& States() const { return states_; }
  const std::vector<AnimatorTransition>& Transitions() const { return transitions_; }
  // Index of the named state, or -1.
  int FindState(const std::string& name) const;
  const AnimatorStateSpec& StateAt(int index) const { return states_.at(static_cast<std::size_t>(index)); }

  // Transitions leaving each state, "*" ones included, in the order added.
  const std::vector<int>& TransitionsFrom(int state) const { return outgoing_.at(static_cast<std::size_t>(state)); }

  // The parameters the conditions name, numbered in the order first named: an animator keeps
  // their values by number, so the transitions it tries each step compare no names.
  const std::vector<std::string>& Parameters() const { return parameters_; }
  // The number of a parameter, or -1 for a name no condition uses.
  int ParameterOf(const std::string& name) const;
  // Per transition: the number of each condition's parameter, in the conditions' order.
  const std::vector<int>& ConditionParameters(int transition) const {
    return conditionParameters_.at(static_cast<std::size_t>(transition));
  }
  bool FromAnyState(int transition) const { return fromAny_.at(static_cast<std::size_t>(transition)); }
  // The same, per transition, for the animator's step.
  const std::vector<AnimatorWay>& Ways() const { return ways_; }
  const std::vector<AnimatorWay::Test>& WayTests() const { return wayTests_; }

 private:
  std::vector<AnimatorStateSpec> states_;
  std::vector<AnimatorTransition> transitions_;
  std::vector<int> transitionTo_;  // target state index per transition
  std::vector<std::vector<int>> outgoing_;
  std::vector<std::string> parameters_;
  std::vector<std::vector<int>> conditionParameters_;
  std::vector<bool> fromAny_;
  std::vector<AnimatorWay> ways_;
  std::vector<AnimatorWay::Test> wayTests_;

 public:
  int TargetOf(int transition) const { return transitionTo_.at(static_cast<std::size_t>(transition)); }
};
