/*
 * Builds the state graph and a flat form of its transitions for Animator to step through.
 * AddTransition looks up both states at once, so states must be added before transitions that name
 * them. Parameters get numbers on first use, and outgoing_ holds, per state, the indices of the
 * transitions that may leave it. Animator takes the first transition that holds, so the order of
 * adding sets the priority.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>

AnimatorController& AnimatorController::AddState(AnimatorStateSpec state) {
  if (FindState(state.name) >= 0) throw std::invalid_argument("animator state named twice: " + state.name);
  // Written as a negated >= so that NaN is refused too.
  if (!(state.length >= 0.0f)) throw std::invalid_argument("animator state with a negative length: " + state.name);
  for (const auto& e : state.events)
    if (!(e.time >= 0.0f && e.time <= state.length))
      throw std::invalid_argument("animator event " + e.name + " outside the clip of " + state.name);
  // Animator calls events in list order; the stable sort keeps events at the same time in the
  // order given.
  std::stable_sort(state.events.begin(), state.events.end(),
                   [](const AnimatorEventSpec& a, const AnimatorEventSpec& b) { return a.time < b.time; });
  states_.push_back(std::move(state));
  outgoing_.emplace_back();
  // "*" transitions added earlier also leave the new state.
  for (std::size_t t = 0; t < transitions_.size(); ++t)
    if (transitions_[t].from == "*") outgoing_.back().push_back(static_cast<int>(t));
  return *this;
}

AnimatorController& AnimatorController::AddTransition(AnimatorTransition transition) {
  int to = FindState(transition.to);
  if (to < 0) throw std::invalid_argument("animator transition to an unknown state: " + transition.to);
  int from = transition.from == "*" ? -1 : FindState(transition.from);
  if (transition.from != "*" && from < 0)
    throw std::invalid_argument("animator transition from an unknown state: " + transition.from);
  int index = static_cast<int>(transitions_.size());
  std::vector<int> ids;
  for (const AnimatorCondition& c : transition.conditions) {
    // A name seen before keeps its number: conditions on a, b, a give 0, 1, 0 in a new controller.
    int id = ParameterOf(c.parameter);
    if (id < 0) {
      id = static_cast<int>(parameters_.size());
      parameters_.push_back(c.parameter);
    }
    ids.push_back(id);
  }
  AnimatorWay way;
  way.target = to;
  // Concerns "*" alone; a transition from a named state to itself is kept whatever the flag says.
  way.skipsOwnTarget = from < 0 && !transition.canTransitionToSelf;
  way.hasExitTime = transition.exitTime.has_value();
  way.exitTime = transition.exitTime.value_or(0.0f);
  // Taken before the tests are appended: with 5 already stored and 2 added, the way covers indices
  // 5 and 6.
  way.firstTest = wayTests_.size();
  way.tests = ids.size();
  for (std::size_t k = 0; k < ids.size(); ++k)
    wayTests_.push_back({transition.conditions[k].kind, static_cast<std::size_t>(ids[k])});
  ways_.push_back(way);
  conditionParameters_.push_back(std::move(ids));
  fromAny_.push_back(from < 0);
  transitions_.push_back(std::move(transition));
  transitionTo_.push_back(to);
  for (std::size_t s = 0; s < states_.size(); ++s)
    if (from < 0 || static_cast<int>(s) == from) outgoing_[s].push_back(index);
  return *this;
}

int AnimatorController::ParameterOf(const std::string& name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i] == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(const std::string& name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}
