// A node of the scene tree: name, tag, layer, active flag, transform, children and components.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class World;

class Node {
 public:
  Node(World& world, std::string name);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  std::string name;
  std::string tag;
  int layer = 0;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};

  // --- the transform through the parents (platform/core/Transform.cpp) ---------------
  // position, rotation and scale above are local: relative to the parent. Axes and
  // handedness are described in platform/core/Transform.h.
  glm::mat4 LocalMatrix() const;  // translate * rotate * scale
  glm::mat4 WorldMatrix() const;  // the parents' matrices applied in turn, root last
  glm::vec3 WorldPosition() const;
  glm::quat WorldRotation() const;
  // Moves / turns the node so that its world position / rotation is the given one; the
  // parents stay where they are.
  void SetWorldPosition(glm::vec3 p);
  void SetWorldRotation(const glm::quat& q);
  // A point / direction given in this node's own axes, in world space (and back).
  glm::vec3 TransformPoint(glm::vec3 local) const;
  glm::vec3 InverseTransformPoint(glm::vec3 world) const;
  glm::vec3 TransformDirection(glm::vec3 local) const;
  // Moves by a displacement given in the node's own axes (rotation, not scale).
  void Translate(glm::vec3 localDelta);

  World& world() const { return *world_; }
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

  // A new child node; it joins the live scene when its parent is live.
  Node& AddChild(std::string childName);

  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }

  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  T* GetInChildren() const {
    if (auto* t = Get<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Finds a descendant by a path of child names separated by '/'.
  Node* Find(std::string_view path) const;

  bool activeSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  bool Live() const { return live_; }
  bool Destroyed() const { return destroyRequested_; }

  // A handle that reads empty once this node is destroyed (see Handle.h).
  ::Handle<Node> Handle() const;

  // Whether this node or a node below it holds a widget (a Rect). The UI passes skip
  // subtrees without one, so battle units cost them nothing.
  bool HasWidgets() const { return widgetsBelow_; }
  // Whether this node holds a widget itself.
  bool IsWidget() const { return widget_; }

 private:
  friend class World;
  friend struct HandleSlot;
  void Attach(std::unique_ptr<Component> c);
  void DispatchShow();  // this subtree just became active in the hierarchy
  void DispatchHide();  // this subtree just stopped being active in the hierarchy

  bool activeSelf_ = true;
  bool live_ = false;
  bool destroyRequested_ = false;
  bool persistent_ = false;
  bool widget_ = false;
  bool widgetsBelow_ = false;
  bool sweepChildren_ = false;  // some child was destroyed this frame
  mutable bool activeInHierarchy_ = false;  // ActiveInHierarchy() as of the world's count below
  mutable std::uint64_t activeAsOf_ = 0;    // 0: not worked out yet
  std::uint32_t handleSlot_;
  Node* parent_ = nullptr;
  World* world_;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Where a component's handle lives; MakeHandle's helper.
struct HandleSlot {
  const HandleTable* table = nullptr;
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  static HandleSlot Of(const Component& c);
  static HandleSlot Of(const Node& n);
};

// A handle of a node, or of a component attached to a node (empty for one never attached).
Handle<Node> MakeHandle(const Node& node);
template <class T>
  requires std::is_base_of_v<Component, T>
Handle<T> MakeHandle(const T& component) {
  HandleSlot s = HandleSlot::Of(component);
  return s.table ? Handle<T>(s.table, s.index, s.generation) : Handle<T>();
}
