#include "platform/core/World.h"

#include <algorithm>
#include <stdexcept>

double WorldTime(World* world) { return world ? world->Time() : 0.0; }

World& Component::world() const { return node_->world(); }

void Component::StartRoutine(Routine r) {
  if (r.Done() || destroyed_) return;
  r.handle().promise().world = &world();
  r.handle().resume();  // up to the first suspension, as if called directly
  if (!r.Done()) routines_.push_back(std::move(r));
}

void Component::StopRoutines() { routines_.clear(); }

World::World() = default;

World::~World() {
  // Destroy without calls: the game has already been shut down or never started.
  created_.clear();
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
  created_.push_back(&c);
  c.OnCreate();
  if (!c.destroyed_ && c.node().ActiveInHierarchy()) c.OnShow();
}

void World::KeepAcrossScenes(Node& root) {
  if (root.parent_) throw std::runtime_error("only a top-level node can be kept across scenes: " + root.name);
  root.persistent_ = true;
}

void World::Destroy(Node& node, float delaySeconds) {
  if (delaySeconds > 0.0f) {
    delayedDestroys_.emplace_back(&node, time_ + delaySeconds);
    return;
  }
  RequestDestroy(node);
}

void World::RequestDestroy(Node& node) {
  if (node.destroyRequested_) return;
  bool wasActive = node.live_ && node.ActiveInHierarchy();
  if (wasActive) node.DispatchHide();
  std::function<void(Node&)> mark = [&](Node& n) {
    n.destroyRequested_ = true;
    for (auto& c : n.components_) {
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      c->routines_.clear();
      c->OnDestroy();
    }
    for (auto& ch : n.children_) mark(*ch);
  };
  mark(node);
  destroyPending_ = true;  // swept at the end of the frame: callers may still be on the stack
}

void World::DestroyPending() {
  if (!destroyPending_) return;
  destroyPending_ = false;
  std::function<void(Node&)> sweep = [&](Node& n) {
    auto& ch = n.children_;
    ch.erase(std::remove_if(ch.begin(), ch.end(), [](auto& c) { return c->destroyRequested_; }), ch.end());
    for (auto& c : ch) sweep(*c);
  };
  for (auto& r : roots_) sweep(*r);
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](auto& r) { return r->destroyRequested_; }),
               roots_.end());
  created_.erase(std::remove(created_.begin(), created_.end(), nullptr), created_.end());
}

void World::ForgetNode(Node* node) {
  for (auto& c : node->components_)
    std::replace(created_.begin(), created_.end(), c.get(), static_cast<Component*>(nullptr));
  delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                        [node](auto& d) { return d.first == node; }),
                         delayedDestroys_.end());
}

void World::ChangeSceneNow(const std::string& requested) {
  const std::string name = requested;  // a copy: requested may be pendingScene_ itself
  pendingScene_.clear();
  for (auto& r : roots_)
    if (!r->persistent_) RequestDestroy(*r);
  bool wasInFrame = inFrame_;
  inFrame_ = true;
  DestroyPending();
  inFrame_ = wasInFrame;
  sceneName_ = name;
  BeginBuild();
  scenes_.at(name)(*this);
  EndBuild();
  // What lives across scenes (the volume control, say) stays above the scene's own layers.
  std::stable_partition(roots_.begin(), roots_.end(), [](auto& r) { return !r->persistent_; });
}

std::vector<Component*> World::Snapshot() const {
  std::vector<Component*> out;
  out.reserve(created_.size());
  for (Component* c : created_)
    if (c) out.push_back(c);
  return out;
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

void World::RunRoutines() {
  for (Component* c : Snapshot()) {
    if (c->destroyed_ || c->routines_.empty() || !c->node().ActiveInHierarchy()) continue;
    RunRoutinesOf(*c);
  }
}

void World::Frame(float dt) {
  inFrame_ = true;
  dt_ = dt;
  time_ += dt;
  ++frameCount_;
  input_.BeginFrame();
  auto posted = std::move(posted_);
  posted_.clear();
  for (auto& fn : posted) fn();

  RunRoutines();

  for (Component* c : Snapshot()) {
    if (c->destroyed_ || c->started_ || !c->node().ActiveInHierarchy()) continue;
    c->started_ = true;
    c->OnFirstFrame();
  }
  for (Component* c : Snapshot()) {
    // A component created during this frame waits for its first frame before OnFrame.
    if (c->destroyed_ || !c->started_ || !c->node().ActiveInHierarchy()) continue;
    c->OnFrame(dt);
  }
  for (auto& s : lateSystems_) s(dt);

  std::vector<Node*> due;
  for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
    if (it->second <= time_) {
      due.push_back(it->first);
      it = delayedDestroys_.erase(it);
    } else {
      ++it;
    }
  }
  for (Node* n : due) RequestDestroy(*n);
  DestroyPending();
  if (!pendingScene_.empty()) ChangeSceneNow(std::string(pendingScene_));
  inFrame_ = false;
}

void World::Pause(bool paused) {
  for (Component* c : Snapshot())
    if (!c->destroyed_) c->OnPause(paused);
}

void World::Quit() {
  for (Component* c : Snapshot())
    if (!c->destroyed_) c->OnQuit();
}

void World::Shutdown() {
  bool wasInFrame = inFrame_;
  inFrame_ = true;
  for (auto& r : roots_) RequestDestroy(*r);
  DestroyPending();
  inFrame_ = wasInFrame;
  lateSystems_.clear();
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
