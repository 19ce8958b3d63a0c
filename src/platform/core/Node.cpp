#include "platform/core/Node.h"

#include "platform/core/World.h"

Node::~Node() { world_->ForgetNode(this); }

Node& Node::AddChild(std::string childName) {
  auto child = std::make_unique<Node>(*world_, std::move(childName));
  child->parent_ = this;
  Node& ref = *child;
  children_.push_back(std::move(child));
  if (live_ && world_->buildDepth_ == 0) world_->GoLive(ref);
  return ref;
}

void Node::Attach(std::unique_ptr<Component> c) {
  c->node_ = this;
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
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool parentActive = !parent_ || parent_->ActiveInHierarchy();
  if (!active) {
    if (live_ && parentActive) DispatchHide();
    activeSelf_ = false;
  } else {
    activeSelf_ = true;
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
