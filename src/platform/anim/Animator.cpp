#include "platform/anim/Animator.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace {
const std::string kNoState;
// A clip stepped with a huge dt goes round at most this often, so a zero-length loop cannot hang.
constexpr int kMaxLoopsPerStep = 64;
}  // namespace

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // Values kept by the old controller's numbers go back under their names, then the new
  // controller's parameters take theirs.
  Number();
  if (controller_)
    for (std::size_t i = 0; i < controller_->Parameters().size(); ++i) {
      triggers_[controller_->Parameters()[i]] = triggerValues_[i] != 0;
      bools_[controller_->Parameters()[i]] = boolValues_[i] != 0;
    }
  controller_ = std::move(controller);
  triggerValues_.clear();
  boolValues_.clear();
  ++values_;  // the ways are another controller's now
  Number();
  state_ = controller_ && !controller_->States().empty() ? 0 : -1;
  entered_ = false;
  clipTime_ = elapsed_ = 0.0f;
  currentName_ = state_ >= 0 ? controller_->StateAt(state_).name : kNoState;
}

void Animator::NumberNew() const {
  // Also for parameters a controller was given after this animator took it.
  const std::size_t n = controller_->Parameters().size();
  ++values_;  // values the ways' tests may read now, so a quiet state is tried again
  for (std::size_t i = triggerValues_.size(); i < n; ++i) {
    const std::string& name = controller_->Parameters()[i];
    for (auto [named, numbered] : {std::pair{&triggers_, &triggerValues_}, std::pair{&bools_, &boolValues_}}) {
      auto it = named->find(name);
      numbered->push_back(it != named->end() && it->second);
      if (it != named->end()) named->erase(it);
    }
  }
}

void Animator::Set(std::map<std::string, bool>& named, std::vector<char>& numbered, const std::string& name,
                   bool value) {
  Number();
  if (const int id = controller_ ? controller_->ParameterOf(name) : -1; id >= 0)
    Write(numbered[static_cast<std::size_t>(id)], value);
  else
    named[name] = value;
}

bool Animator::Get(const std::map<std::string, bool>& named, const std::vector<char>& numbered,
                   const std::string& name) const {
  Number();
  if (const int id = controller_ ? controller_->ParameterOf(name) : -1; id >= 0)
    return numbered[static_cast<std::size_t>(id)] != 0;
  auto it = named.find(name);
  return it != named.end() && it->second;
}

const std::string& Animator::CurrentState() const { return currentName_; }

float Animator::NormalizedTime() const {
  if (state_ < 0) return 0.0f;
  float length = controller_->StateAt(state_).length;
  return length > 0.0f ? elapsed_ / length : 1.0f;
}

bool Animator::Call(const std::map<std::string, std::vector<Handler>>& table, const std::string& key) {
  auto it = table.find(key);
  if (it == table.end()) return true;
  // Handlers may register more handlers: walk by index over the list as it was.
  std::size_t n = it->second.size();
  for (std::size_t i = 0; i < n; ++i) {
    Handler fn = it->second[i];
    fn();
    if (!Alive()) return false;
  }
  return true;
}

void Animator::Leave() {
  if (state_ >= 0 && entered_) Call(exit_, controller_->StateAt(state_).name);
}

void Animator::Enter(int state) {
  state_ = state;
  entered_ = true;
  ++entries_;
  clipTime_ = elapsed_ = 0.0f;
  freshClip_ = true;
  currentName_ = controller_->StateAt(state).name;
  Call(enter_, currentName_);
}

void Animator::Play(const std::string& state) {
  if (!controller_) throw std::invalid_argument("animator without a controller cannot play " + state);
  int index = controller_->FindState(state);
  if (index < 0) throw std::invalid_argument("animator has no state " + state);
  Leave();
  if (!Alive()) return;
  Enter(index);
}

bool Animator::TestsHold(const AnimatorWay& way) const {
  const AnimatorWay::Test* tests = controller_->WayTests().data() + way.firstTest;
  for (std::size_t k = 0; k < way.tests; ++k) {
    const std::size_t id = tests[k].parameter;
    switch (tests[k].kind) {
      case AnimatorCondition::Kind::Trigger:
        if (!triggerValues_[id]) return false;
        break;
      case AnimatorCondition::Kind::If:
        if (!boolValues_[id]) return false;
        break;
      case AnimatorCondition::Kind::IfNot:
        if (boolValues_[id]) return false;
        break;
    }
  }
  return true;
}

void Animator::Step(float dt) {
  if (!controller_ || state_ < 0 || !enabled) return;
  Number();
  if (!entered_) {
    Enter(state_);
    if (!Alive()) return;
  }
  const unsigned entry = entries_;
  const AnimatorStateSpec* s = &controller_->StateAt(state_);
  float advance = std::max(dt * speed, 0.0f);

  // Events: those after the clip time as it was (at or after it, on the first step in the
  // state), up to the new time; a looping clip goes round as often as the step covers.
  elapsed_ += advance;
  float from = clipTime_;
  float to = from + advance;
  for (int round = 0;; ++round) {
    float end = std::min(to, s->length);
    for (const auto& e : s->events) {
      bool passed = (freshClip_ ? e.time >= from : e.time > from) && e.time <= end;
      if (!passed) continue;
      if (!Call(events_, e.name) || entries_ != entry) return;  // gone, or a handler played a state
    }
    freshClip_ = false;
    if (!s->loop || to < s->length || s->length <= 0.0f || round == kMaxLoopsPerStep) {
      clipTime_ = end;
      break;
    }
    to -= s->length;  // the rest of the step plays from the clip's start
    from = 0.0f;
    freshClip_ = true;
  }

  const std::vector<AnimatorWay>& ways = controller_->Ways();
  if (state_ == quietState_ && values_ == quietValues_ && ways.size() == quietWays_) return;
  bool waiting = false;  // a way whose conditions hold waits for its exit time
  for (int t : controller_->TransitionsFrom(state_)) {
    const AnimatorWay& way = ways[static_cast<std::size_t>(t)];
    if (way.skipsOwnTarget && way.target == state_) continue;
    if (!TestsHold(way)) continue;
    if (way.hasExitTime && NormalizedTime() < (s->loop ? way.exitTime : std::min(way.exitTime, 1.0f))) {
      waiting = true;
      continue;
    }
    const AnimatorWay::Test* tests = controller_->WayTests().data() + way.firstTest;
    for (std::size_t k = 0; k < way.tests; ++k)
      if (tests[k].kind == AnimatorCondition::Kind::Trigger) Write(triggerValues_[tests[k].parameter], false);
    Leave();
    if (!Alive() || entries_ != entry) return;
    Enter(way.target);
    return;
  }
  quietState_ = waiting ? -1 : state_;
  quietValues_ = values_;
  quietWays_ = ways.size();
}

void Animator::Reflect(Fields& f) { f("speed", speed)("enabled", enabled)("currentState", currentName_); }

void Animator::OnCreate() {
  if (auto* system = world().Service<AnimationSystem>()) {
    system_ = system;
    system->animators_.push_back(this);
  } else {
    Log::Warn("Animator on {} has no animation system in this scene; it will not play", node().name);
  }
}

void Animator::OnDestroy() {
  if (!system_) return;
  auto& list = system_->animators_;
  std::replace(list.begin(), list.end(), this, static_cast<Animator*>(nullptr));
  system_ = nullptr;
}

// --- AnimationSystem -----------------------------------------------------------------------

AnimationSystem& AnimationSystem::Install(World& world) {
  Node& node = world.CreateRoot("AnimationSystem");
  auto& system = node.Add<AnimationSystem>();
  world.Provide<AnimationSystem>(&system);
  // The service is looked up each step: it is gone once its node is, even mid-scene.
  world.AddSceneSystem(SystemOrder::Animation, [&world](float dt) {
    if (auto* s = world.Service<AnimationSystem>()) s->Step(dt);
  });
  return system;
}

void AnimationSystem::Step(float dt) {
  // Animators created by handlers join from the next step; those destroyed leave a hole.
  std::size_t n = animators_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Animator* a = animators_[i];
    if (a && a->Alive() && a->node().ActiveInHierarchy()) a->Step(dt);
  }
  animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
}

std::size_t AnimationSystem::AnimatorCount() const {
  return static_cast<std::size_t>(std::count_if(animators_.begin(), animators_.end(), [](Animator* a) { return a; }));
}

void AnimationSystem::OnDestroy() {
  for (Animator* a : animators_)
    if (a) a->system_ = nullptr;
  animators_.clear();
  if (world().Service<AnimationSystem>() == this) world().Provide<AnimationSystem>(nullptr);
}
