#include "platform/core/Node.h"

#include "platform/core/World.h"

Node::Node(World& world, std::string name)
    : name(std::move(name)), handleSlot_(world.handles_.Add(this)), world_(&world) {}

Node::~Node() { world_->ForgetNode(this); }

Handle<Node> Node::Handle() const { return MakeHandle(*this); }

Handle<Node> MakeHandle(const Node& node) {
  HandleSlot s = HandleSlot::Of(node);
  return Handle<Node>(s.table, s.index, s.generation);
}

HandleSlot HandleSlot::Of(const Node& n) {
  const HandleTable& t = n.world().Handles();
  return {&t, n.handleSlot_, t.Generation(n.handleSlot_)};
}

HandleSlot HandleSlot::Of(const Component& c) {
  if (!c.node_ || c.handleSlot_ == Component::kNoSlot) return {};
  const HandleTable& t = c.node_->world().Handles();
  return {&t, c.handleSlot_, t.Generation(c.handleSlot_)};
}

Node& Node::AddChild(std::string childName) {
  auto child = std::make_unique<Node>(*world_, std::move(childName));
  child->parent_ = this;
  Node& ref = *child;
  children_.push_back(std::move(child));
  if (live_ && world_->buildDepth_ == 0) world_->GoLive(ref);
  return ref;
}

void Node::Attach(std::unique_ptr<Component> c) {
  // Room for a few at once: an arrow, spawned every other step of a fight, takes three.
  if (components_.empty()) components_.reserve(4);
  c->node_ = this;
  c->handleSlot_ = world_->handles_.Add(c.get());
  if (destroyRequested_) {
    // Added to a node already going (from an OnDestroy, say): it goes with it at once,
    // never created and never reachable.
    world_->handles_.Retire(c->handleSlot_);
    c->destroyed_ = true;
    Component& ref = *c;
    components_.push_back(std::move(c));
    ref.OnDestroy();
    return;
  }
  if (c->widget_) {
    widget_ = true;
    for (Node* n = this; n && !n->widgetsBelow_; n = n->parent_) n->widgetsBelow_ = true;
  }
  Component& ref = *c;
  components_.push_back(std::move(c));
  world_->OnComponentAttached(*this, ref);
}

Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (auto& ch : cur->children_)
      if (!ch->destroyRequested_ && ch->name == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Node*>(cur);
}

bool Node::ActiveInHierarchy() const {
  // Asked many times a frame for every unit (each pass, each physics query) and changed
  // rarely: the answer holds until any node of the world is shown or hidden.
  if (activeAsOf_ == world_->activeChanges_) return activeInHierarchy_;
  bool active = true;
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) {
      active = false;
      break;
    }
  activeAsOf_ = world_->activeChanges_;
  activeInHierarchy_ = active;
  return active;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool parentActive = !parent_ || parent_->ActiveInHierarchy();
  if (!active) {
    if (live_ && parentActive) DispatchHide();
    activeSelf_ = false;
    ++world_->activeChanges_;
  } else {
    activeSelf_ = true;
    ++world_->activeChanges_;
    if (live_ && parentActive) DispatchShow();
  }
}

void Node::DispatchShow() {
  if (destroyRequested_ || !activeSelf_) return;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroyed_) continue;
    if (!c.created_)
      world_->CreateComponent(c);
    else
      c.OnShow();
    if (!activeSelf_ || destroyRequested_) return;  // a component hid or destroyed its own node
  }
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->DispatchShow();
}

void Node::DispatchHide() {
  if (!activeSelf_) return;
  for (auto& c : components_) {
    if (c->destroyed_ || !c->created_) continue;
    c->routines_.clear();
    c->OnHide();
  }
  for (auto& ch : children_) ch->DispatchHide();
}
