#include "platform/core/World.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

double WorldTime(World* world) { return world ? world->Time() : 0.0; }

World& Component::world() const { return node_->world(); }

void Component::StartRoutine(Routine r) {
  if (r.Done() || destroyed_) return;
  r.handle().promise().world = &world();
  r.handle().resume();  // up to the first suspension, as if called directly
  if (r.Done()) return;
  routines_.push_back(std::move(r));
  if (created_) world().HoldRoutines(*this);
}

void Component::StopRoutines() { routines_.clear(); }

World::World() { Provide<SimulationClock>(&clock_); }

World::~World() {
  // Destroy without calls: the game has already been shut down or never started.
  created_.clear();
  unstarted_.clear();
  while (!roots_.empty()) roots_.pop_back();
}

void World::RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

void World::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
  templates_[name] = std::move(builder);
}

void World::LoadScene(const std::string& name) {
  if (!scenes_.count(name)) throw std::runtime_error("unknown scene: " + name);
  if (inFrame_)
    pendingScene_ = name;
  else
    ChangeSceneNow(name);
}

Node& World::CreateRoot(std::string name) {
  auto n = std::make_unique<Node>(*this, std::move(name));
  Node& ref = *n;
  roots_.push_back(std::move(n));
  if (buildDepth_ > 0)
    pendingLive_.push_back(&ref);
  else
    GoLive(ref);
  return ref;
}

Node& World::Build(const std::string& name, Node* parent, const std::function<void(Node&)>& fn) {
  BeginBuild();
  Node* root = nullptr;
  if (parent) {
    // Built under a live parent: keep it out of the scene until the build ends.
    auto n = std::make_unique<Node>(*this, name);
    n->parent_ = parent;
    root = n.get();
    parent->children_.push_back(std::move(n));
    if (parent->live_) pendingLive_.push_back(root);
  } else {
    root = &CreateRoot(name);
  }
  fn(*root);
  EndBuild();
  return *root;
}

Node& World::Spawn(const std::string& templateName, Node* parent) {
  auto it = templates_.find(templateName);
  if (it == templates_.end()) throw std::runtime_error("unknown template: " + templateName);
  return Build(templateName, parent, it->second);
}

void World::EndBuild() {
  if (--buildDepth_ > 0) return;
  auto pending = std::move(pendingLive_);
  pendingLive_.clear();
  for (Node* n : pending)
    if (!n->destroyRequested_) GoLive(*n);
}

void World::GoLive(Node& node) {
  // Mark the whole subtree live first so that nodes added from OnCreate join at once.
  std::function<void(Node&)> mark = [&](Node& n) {
    n.live_ = true;
    for (auto& ch : n.children_) mark(*ch);
  };
  mark(node);
  if (node.ActiveInHierarchy()) node.DispatchShow();
}

void World::OnComponentAttached(Node& node, Component& c) {
  if (node.live_ && buildDepth_ == 0 && node.ActiveInHierarchy()) CreateComponent(c);
}

void World::CreateComponent(Component& c) {
  c.created_ = true;
  c.createdIndex_ = static_cast<std::uint32_t>(created_.size());
  created_.push_back(&c);
  unstarted_.push_back(&c);
  if (!c.idleFrame_) {
    c.frameRunner_ = true;
    frameRunners_.push_back(&c);
  }
  if (!c.routines_.empty()) HoldRoutines(c);
  c.OnCreate();
  if (!c.destroyed_ && c.node().ActiveInHierarchy()) c.OnShow();
}

void World::KeepAcrossScenes(Node& root) {
  if (root.parent_) throw std::runtime_error("only a top-level node can be kept across scenes: " + root.name);
  root.persistent_ = true;
}

void World::Destroy(Node& node, float delaySeconds) {
  if (node.destroyRequested_) return;
  if (delaySeconds > 0.0f) {
    // A node destroyed in the meantime leaves an empty handle behind: nothing to forget.
    delayedDestroys_.push_back({time_ + delaySeconds, delayedOrder_++, node.Handle()});
    std::push_heap(delayedDestroys_.begin(), delayedDestroys_.end(), std::greater<>());
    return;
  }
  RequestDestroy(node);
}

void World::DestroyDue() {
  while (!delayedDestroys_.empty() && delayedDestroys_.front().due <= time_) {
    std::pop_heap(delayedDestroys_.begin(), delayedDestroys_.end(), std::greater<>());
    Handle<Node> h = delayedDestroys_.back().node;
    delayedDestroys_.pop_back();
    if (Node* n = h.Get()) RequestDestroy(*n);
  }
}

void World::RequestDestroy(Node& node) {
  if (node.destroyRequested_) return;
  bool wasActive = node.live_ && node.ActiveInHierarchy();
  if (wasActive) node.DispatchHide();
  std::function<void(Node&)> mark = [&](Node& n) {
    n.destroyRequested_ = true;
    handles_.Retire(n.handleSlot_);
    for (auto& c : n.components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      handles_.Retire(c->handleSlot_);
      c->routines_.clear();
      c->OnDestroy();
    }
    // By index: an OnDestroy may add children, which are then marked too.
    for (std::size_t i = 0; i < n.children_.size(); ++i) mark(*n.children_[i]);
  };
  mark(node);
  destroyRequests_.push_back(&node);  // swept at the end of the frame: callers may still be on the stack
}

void World::DestroyPending() {
  if (destroyRequests_.empty()) return;
  auto requests = std::move(destroyRequests_);
  destroyRequests_.clear();
  // Only the parents of the top-most requested nodes need a sweep of their children; every
  // node is still in memory here, so parent pointers hold.
  std::vector<Node*> parents;
  bool sweepRoots = false;
  for (Node* n : requests) {
    Node* p = n->parent_;
    if (p && p->destroyRequested_) continue;  // goes with its destroyed ancestor
    if (!p) {
      sweepRoots = true;
    } else if (!p->sweepChildren_) {
      p->sweepChildren_ = true;
      parents.push_back(p);
    }
  }
  // The removed trees are freed after every sweep, so no sweep meets a freed node.
  std::vector<std::unique_ptr<Node>> removed;
  // Both sides keep their order, as a stable partition would leave them, without the buffer
  // it takes from the heap each time (an arrow goes nearly every other step of a fight).
  auto sweep = [&removed](std::vector<std::unique_ptr<Node>>& list) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]->destroyRequested_)
        removed.push_back(std::move(list[i]));
      else if (kept++ != i)
        list[kept - 1] = std::move(list[i]);
    list.resize(kept);
  };
  for (Node* p : parents) {
    p->sweepChildren_ = false;
    sweep(p->children_);
  }
  if (sweepRoots) sweep(roots_);
  // Every component of a removed tree was destroyed with its request; a destroyed one never
  // starts, so none of them stays waiting for its first frame.
  std::erase_if(unstarted_, [](const Component* c) { return c->destroyed_; });
  removed.clear();
  CompactCreated();
}

void World::ForgetNode(Node* node) {
  for (auto& c : node->components_) {
    std::uint32_t i = c->createdIndex_;
    if (i < created_.size() && created_[i] == c.get()) {
      created_[i] = nullptr;
      ++createdHoles_;
    }
    ReleaseRoutines(*c);
    if (c->frameRunner_) {
      c->frameRunner_ = false;
      // A hole, filled in before the next frame pass: a pass may be walking the list.
      auto it = std::find(frameRunners_.begin(), frameRunners_.end(), c.get());
      if (it != frameRunners_.end()) *it = nullptr;
      frameRunnerHoles_ = true;
    }
    handles_.Release(c->handleSlot_);
  }
  handles_.Release(node->handleSlot_);
}

void World::CompactCreated() {
  // Holes are skipped by every pass; closing them costs a walk of the list, so it waits
  // until they are a good part of it (and for no pass to be walking it).
  if (passDepth_ > 0 || createdHoles_ == 0) return;
  if (createdHoles_ < 64 && createdHoles_ * 4 < created_.size() && !created_.empty()) return;
  std::size_t out = 0;
  for (Component* c : created_) {
    if (!c) continue;
    c->createdIndex_ = static_cast<std::uint32_t>(out);
    created_[out++] = c;
  }
  created_.resize(out);
  createdHoles_ = 0;
}

void World::EndScene() {
  sceneSystems_.clear();
  // Newest first: a later service may use an earlier one while it goes.
  while (!sceneServices_.empty()) {
    auto it = services_.find(sceneServices_.back().type);
    if (it != services_.end() && it->second == sceneServices_.back().object.get()) services_.erase(it);
    sceneServices_.pop_back();
  }
  clock_.SceneChanged();
}

void World::ChangeSceneNow(const std::string& requested) {
  const std::string name = requested;  // a copy: requested may be pendingScene_ itself
  pendingScene_.clear();
  // By index: an OnDestroy may create a top-level node, which then goes too.
  for (std::size_t i = 0; i < roots_.size(); ++i)
    if (!roots_[i]->persistent_) RequestDestroy(*roots_[i]);
  bool wasInFrame = inFrame_;
  inFrame_ = true;
  DestroyPending();
  inFrame_ = wasInFrame;
  EndScene();
  sceneName_ = name;
  BeginBuild();
  scenes_.at(name)(*this);
  EndBuild();
  // What lives across scenes (the volume control, say) stays above the scene's own layers.
  std::stable_partition(roots_.begin(), roots_.end(), [](auto& r) { return !r->persistent_; });
}

void World::AddSceneSystem(SystemOrder order, SceneSystem s) {
  // After every system of the same or an earlier order; adding during a run is safe (the
  // run goes by index), a system added behind the running one runs this frame.
  auto at = std::upper_bound(sceneSystems_.begin(), sceneSystems_.end(), order,
                             [](SystemOrder o, const auto& e) { return o < e.first; });
  sceneSystems_.insert(at, {order, std::move(s)});
}

void World::RunSystems(float dt) {
  for (std::size_t i = 0; i < sceneSystems_.size(); ++i) {
    // A copy: the system may add another one, which moves the list.
    SceneSystem s = sceneSystems_[i].second;
    s(dt);
  }
  for (std::size_t i = 0; i < lateSystems_.size(); ++i) {
    LateSystem s = lateSystems_[i];
    s(dt);
  }
}

bool World::Runs(const Component& c, bool widgetsOnly) {
  if (c.destroyed_ || !c.node().ActiveInHierarchy()) return false;
  if (!widgetsOnly) return true;
  for (const Node* n = &c.node(); n; n = n->parent_)
    if (n->widget_) return true;
  return false;
}

void World::RunRoutinesOf(Component& c) {
  // Resuming may start or stop routines of the same component: walk by index, re-check each.
  for (std::size_t i = 0; i < c.routines_.size();) {
    Routine& r = c.routines_[i];
    if (r.Done()) {
      c.routines_.erase(c.routines_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (r.handle().promise().resumeAt <= time_) {
      auto h = r.handle();
      h.resume();
      if (c.destroyed_ || !c.node().ActiveInHierarchy()) return;
      if (i < c.routines_.size() && c.routines_[i].handle() == h && h.done()) {
        c.routines_.erase(c.routines_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
}

bool World::CreatedBefore(const Component* c, std::uint32_t index) { return c->createdIndex_ < index; }

void World::HoldRoutines(Component& c) {
  if (c.holdsRoutines_) return;
  c.holdsRoutines_ = true;
  auto at = std::lower_bound(routineHolders_.begin(), routineHolders_.end(), c.createdIndex_, CreatedBefore);
  routineHolders_.insert(at, &c);
}

void World::ReleaseRoutines(Component& c) {
  if (!c.holdsRoutines_) return;
  c.holdsRoutines_ = false;
  routineHolders_.erase(std::find(routineHolders_.begin(), routineHolders_.end(), &c));
}

void World::RunRoutines(bool widgetsOnly) {
  ++passDepth_;
  // In creation order up to the bound taken now, as a walk of the creation list would go: a
  // routine may start routines on another component, which joins the list where it belongs.
  const std::size_t n = created_.size();
  std::uint32_t next = 0;
  for (;;) {
    auto it = std::lower_bound(routineHolders_.begin(), routineHolders_.end(), next, CreatedBefore);
    if (it == routineHolders_.end() || (*it)->createdIndex_ >= n) break;
    Component& c = **it;
    next = c.createdIndex_ + 1;
    if (c.routines_.empty() || !Runs(c, widgetsOnly)) continue;
    RunRoutinesOf(c);
  }
  std::erase_if(routineHolders_, [](Component* c) {
    if (!c->routines_.empty()) return false;
    c->holdsRoutines_ = false;
    return true;
  });
  --passDepth_;
}

void World::Frame(float dt) {
  const bool paused = clock_.Paused();
  if (paused) dt = 0.0f;  // game time stands still; widgets still run
  inFrame_ = true;
  dt_ = dt;
  time_ += dt;
  ++frameCount_;
  input_.BeginFrame();
  auto posted = std::move(posted_);
  posted_.clear();
  for (auto& fn : posted) fn();

  RunRoutines(paused);

  ++passDepth_;
  // The bound is taken once: a component created during a pass waits for the next frame.
  // Those it creates join the list behind the bound; the list is closed up around the
  // components that started.
  const std::size_t bound = unstarted_.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < bound; ++i) {
    Component* c = unstarted_[i];
    if (c->started_) continue;
    if (!Runs(*c, paused)) {
      unstarted_[kept++] = c;
      continue;
    }
    c->started_ = true;
    c->OnFirstFrame();
  }
  unstarted_.erase(unstarted_.begin() + static_cast<std::ptrdiff_t>(kept),
                   unstarted_.begin() + static_cast<std::ptrdiff_t>(bound));
  // In creation order up to the bound taken now, as a walk of the creation list would go.
  if (frameRunnerHoles_) {
    std::erase(frameRunners_, nullptr);
    frameRunnerHoles_ = false;
  }
  bool turnedIdle = false;
  const std::size_t n = created_.size();
  for (std::size_t i = 0; i < frameRunners_.size(); ++i) {
    Component* c = frameRunners_[i];
    if (!c) continue;
    if (c->createdIndex_ >= n) break;  // created during this pass
    // A component created during this frame waits for its first frame before OnFrame.
    if (c->idleFrame_ || !c->started_ || !Runs(*c, paused)) continue;
    c->OnFrame(dt);
    turnedIdle = turnedIdle || (frameRunners_[i] == c && c->idleFrame_);
  }
  if (turnedIdle)
    std::erase_if(frameRunners_, [](Component* c) {
      if (!c || !c->idleFrame_) return false;
      c->frameRunner_ = false;
      return true;
    });
  --passDepth_;
  if (!paused) RunSystems(dt);

  DestroyDue();
  DestroyPending();
  if (!pendingScene_.empty()) ChangeSceneNow(std::string(pendingScene_));
  inFrame_ = false;
}

void World::Pause(bool paused) {
  ++passDepth_;
  const std::size_t n = created_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = created_[i]; c && !c->destroyed_) c->OnPause(paused);
  --passDepth_;
}

void World::Quit() {
  ++passDepth_;
  const std::size_t n = created_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = created_[i]; c && !c->destroyed_) c->OnQuit();
  --passDepth_;
}

void World::Shutdown() {
  bool wasInFrame = inFrame_;
  inFrame_ = true;
  for (std::size_t i = 0; i < roots_.size(); ++i) RequestDestroy(*roots_[i]);
  DestroyPending();
  inFrame_ = wasInFrame;
  EndScene();
  lateSystems_.clear();
  delayedDestroys_.clear();
}

void World::ForEachComponent(const std::function<void(Component&)>& fn) const {
  std::function<void(const Node&)> walk = [&](const Node& n) {
    if (n.destroyRequested_) return;
    for (auto& c : n.components_)
      if (!c->destroyed_) fn(*c);
    for (auto& ch : n.children_) walk(*ch);
  };
  for (auto& r : roots_) walk(*r);
}

Node* World::FindNode(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->destroyRequested_ || r->name != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (Node* n = r->Find(path.substr(slash + 1))) return n;
  }
  return nullptr;
}
