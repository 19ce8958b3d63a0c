// A unit's animation: the state it plays, its parameters, and the calls its clips make.
//
// Stepped by the scene's AnimationSystem (installed by AnimationSystem::Install in the scene
// builder) once a frame, after physics and navigation, in animator creation order, while the
// node is active. One step, of dt seconds (times `speed`):
//   1. the first step enters the controller's first state (its enter hooks run);
//   2. the state's time advances; each event whose time is passed is called, in time order
//      (an event at 0 fires on the first step in the state; a looping clip fires its events
//      again each time round);
//   3. the first transition that holds is taken: exit hooks of the old state, then enter
//      hooks of the new one, whose time starts at 0.
// Play(state) jumps at once (exit, enter hooks). A trigger stays set until a transition uses
// it or ResetTrigger. Handlers belong to the node's own components: they go with the node.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

class AnimationSystem;

class Animator : public Component {
  LEGIONS_COMPONENT(Animator)
 public:
  using Handler = std::function<void()>;

  float speed = 1.0f;  // playback rate [Limit: >= 0]
  bool enabled = true;

  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return controller_.get(); }

  void SetTrigger(const std::string& name) { Set(triggers_, triggerValues_, name, true); }
  void ResetTrigger(const std::string& name) { Set(triggers_, triggerValues_, name, false); }
  bool GetTrigger(const std::string& name) const { return Get(triggers_, triggerValues_, name); }
  void SetBool(const std::string& name, bool value) { Set(bools_, boolValues_, name, value); }
  bool GetBool(const std::string& name) const { return Get(bools_, boolValues_, name); }
  // For a caller that sets a parameter every frame: the number the controller gives the
  // name (-1 when it numbers no such name; SetBool by name then), and SetBool by that number.
  int NumberOf(const std::string& name) const { return controller_ ? controller_->ParameterOf(name) : -1; }
  void SetBoolNumbered(int number, bool value) {
    Number();
    Write(boolValues_[static_cast<std::size_t>(number)], value);
  }

  // The state playing ("" without a controller); before the first step, the first state.
  const std::string& CurrentState() const;
  // Seconds into the current clip (wrapped for a looping clip, held at the end otherwise).
  float StateTime() const { return clipTime_; }
  // Clip lengths played since the state was entered (1 = once; keeps growing when looping).
  float NormalizedTime() const;
  bool IsInState(const std::string& name) const { return CurrentState() == name; }

  // Enters the state now, from its start. Throws std::invalid_argument for an unknown state.
  void Play(const std::string& state);

  void OnEvent(const std::string& name, Handler fn) { events_[name].push_back(std::move(fn)); }
  void OnEnter(const std::string& state, Handler fn) { enter_[state].push_back(std::move(fn)); }
  void OnExit(const std::string& state, Handler fn) { exit_[state].push_back(std::move(fn)); }

  void Step(float dt);

  void Reflect(Fields& f) override;
  void OnCreate() override;
  void OnDestroy() override;

 private:
  friend class AnimationSystem;
  void Enter(int state);
  void Leave();
  bool Call(const std::map<std::string, std::vector<Handler>>& table, const std::string& key);
  // Whether the way's conditions hold (its exit time aside).
  bool TestsHold(const AnimatorWay& way) const;
  void Write(char& held, bool value) {
    if (held != static_cast<char>(value)) ++values_;
    held = value;
  }
  // A parameter the controller's conditions name is kept by its number (the vector), any
  // other name in the map.
  // Moves the values of parameters the controller numbers out of the maps. Asked at every
  // step and every set, and nearly always with nothing to move.
  void Number() const {
    if (controller_ && triggerValues_.size() < controller_->Parameters().size()) NumberNew();
  }
  void NumberNew() const;
  void Set(std::map<std::string, bool>& named, std::vector<char>& numbered, const std::string& name, bool value);
  bool Get(const std::map<std::string, bool>& named, const std::vector<char>& numbered, const std::string& name) const;

  std::shared_ptr<const AnimatorController> controller_;
  mutable std::map<std::string, bool> triggers_;
  mutable std::map<std::string, bool> bools_;
  mutable std::vector<char> triggerValues_, boolValues_;  // by the controller's parameter numbers
  // Counts changes of the numbered values. A step that found no way out of its state whose
  // conditions hold notes the state, this count and how many ways the controller has: until
  // one of them changes no condition can hold, and the ways are not tried.
  mutable unsigned values_ = 0;
  int quietState_ = -1;
  unsigned quietValues_ = 0;
  std::size_t quietWays_ = 0;
  std::map<std::string, std::vector<Handler>> events_, enter_, exit_;
  int state_ = -1;
  bool entered_ = false;
  unsigned entries_ = 0;  // counts state entries, so a handler's Play is noticed
  bool freshClip_ = true;  // no event pass yet since the clip (re)started
  float clipTime_ = 0.0f;
  float elapsed_ = 0.0f;
  AnimationSystem* system_ = nullptr;
  std::string currentName_;
};

// The scene's animation step: every animator, in creation order.
class AnimationSystem : public Component {
  LEGIONS_COMPONENT(AnimationSystem)
 public:
  static AnimationSystem& Install(World& world);

  void Step(float dt);
  std::size_t AnimatorCount() const;
  void OnDestroy() override;

 private:
  friend class Animator;
  std::vector<Animator*> animators_;  // creation order; nullptr where one went
};
