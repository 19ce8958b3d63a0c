// A component: behaviour attached to a node.
//
// Calls, in this order over a component's life:
//   OnCreate()      the first time its node is active in the scene (a node built hidden
//                   gets it when first shown); builders have wired every field by then
//   OnShow()        right after OnCreate, and each time the node becomes active in the hierarchy
//   OnFirstFrame()  once, at the start of the frame after OnCreate, before its first OnFrame
//   OnFrame(dt)     every frame while its node is active in the hierarchy
//   OnHide()        each time the node stops being active in the hierarchy (also before destroy)
//   OnContact(), OnPause(bool), OnQuit()  as they happen
//   OnDestroy()     once, when the node is destroyed (also for a component never created)
// A component on a node that is destroyed gets no further calls after the destroy request.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"

class Node;
class World;

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual std::string_view ClassName() const = 0;
  // Lists the fields that scripts and tools may address by name.
  virtual void Reflect(Fields&) {}

  virtual void OnCreate() {}
  virtual void OnShow() {}
  virtual void OnFirstFrame() {}
  // A class that keeps this empty one is left out of the frame pass after its first call.
  virtual void OnFrame(float /*dt*/) { idleFrame_ = true; }
  virtual void OnHide() {}
  virtual void OnContact(Node& /*other*/) {}
  virtual void OnPause(bool /*paused*/) {}
  virtual void OnQuit() {}
  virtual void OnDestroy() {}

  Node& node() const { return *node_; }
  World& world() const;

  // Runs the routine up to its first suspension and keeps it until it ends.
  void StartRoutine(Routine r);
  void StopRoutines();
  bool HasRoutines() const { return !routines_.empty(); }

  bool Created() const { return created_; }
  bool Alive() const { return !destroyed_; }

 protected:
  // Marks a component that the UI passes (layout, hit test, painting) look for; they visit
  // only nodes that have one on them or below them. Set in the constructor.
  void MarkAsWidget() { widget_ = true; }

 private:
  friend class Node;
  friend class World;
  friend struct HandleSlot;
  static constexpr std::uint32_t kNoSlot = UINT32_MAX;
  Node* node_ = nullptr;
  std::uint32_t handleSlot_ = kNoSlot;  // set when attached to a node
  std::uint32_t createdIndex_ = kNoSlot;  // place in the world's creation order
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool widget_ = false;
  bool idleFrame_ = false;  // OnFrame is the empty one above
  bool holdsRoutines_ = false;  // in the world's list of components with routines
  bool frameRunner_ = false;    // in the world's list of components whose OnFrame may do something
  std::vector<Routine> routines_;
};

// Declares the class name that scripts use to find a component.
#define LEGIONS_COMPONENT(Name) \
 public:                        \
  static constexpr std::string_view kClassName = #Name; \
  std::string_view ClassName() const override { return kClassName; }
