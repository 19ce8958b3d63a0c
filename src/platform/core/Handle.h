// Handles: references to a node or a component that know when their object is gone.
//
//   Handle<ChaCtl> target = MakeHandle(cha);   // or node.Handle() for a node
//   ...
//   if (ChaCtl* t = target.Get()) t->Hit(...); // nullptr once the unit is destroyed
//
// A handle is a slot index plus the generation the slot had when the handle was made. The
// world bumps a slot's generation the moment its object is asked to be destroyed (not at
// the end of the frame, when its memory goes), so a handle reads empty from the destroy
// request on, also inside the object's own OnDestroy. Freed slots are reused with a new
// generation, so an old handle never reaches the new object. Every check is one array
// read: no scan of the tree.
//
// Handles compare equal when they name the same object; all empty-made handles are equal,
// and two handles of one destroyed object stay equal to each other. A handle must not
// outlive the world that made it (there is one world per program).
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

class Node;
class Component;

// The slots behind every handle of one world. Owned by the World.
class HandleTable {
 public:
  // A new slot for a live object; returns its index.
  std::uint32_t Add(void* object) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({});
    }
    slots_[index].object = object;
    slots_[index].inUse = true;
    return index;
  }
  // Handles made before this read empty from now on (the object is being destroyed).
  void Retire(std::uint32_t index) {
    Slot& s = slots_[index];
    if (!s.object) return;
    s.object = nullptr;
    ++s.generation;
  }
  // The object's memory is gone: the slot may serve another object.
  void Release(std::uint32_t index) {
    Retire(index);
    if (!slots_[index].inUse) return;
    slots_[index].inUse = false;
    free_.push_back(index);
  }
  std::uint32_t Generation(std::uint32_t index) const { return slots_[index].generation; }
  void* Lookup(std::uint32_t index, std::uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.object : nullptr;
  }
  // Whether the object at this address is alive (a raw pointer of the automation driver,
  // which cannot carry a generation). A walk of the table: for tools, never per frame.
  bool Holds(const void* object) const {
    if (!object) return false;
    for (const Slot& s : slots_)
      if (s.object == object) return true;
    return false;
  }
  // Slots in use or retired and waiting for their object's memory to go (for tests).
  std::size_t SlotsInUse() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    void* object = nullptr;
    std::uint32_t generation = 1;
    bool inUse = false;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

// T is Node or a component type (any class derived from Component).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(const HandleTable* table, std::uint32_t index, std::uint32_t generation)
      : table_(table), index_(index), generation_(generation) {}
  // A handle of a derived component converts to one of its base (Handle<Button> ->
  // Handle<Component>).
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Handle(const Handle<U>& other)  // NOLINT: implicit like the pointer conversion
      : table_(other.table_), index_(other.index_), generation_(other.generation_) {}

  // The object, or nullptr once it is destroyed (or asked to be) or for an empty handle.
  T* Get() const {
    if (!table_) return nullptr;
    void* p = table_->Lookup(index_, generation_);
    if (!p) return nullptr;
    // Slots hold the Node* or the Component* the handle was made from.
    if constexpr (std::is_same_v<T, Node>)
      return static_cast<Node*>(p);
    else
      return static_cast<T*>(static_cast<Component*>(p));
  }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const {
    T* p = Get();
    assert(p && "handle of a destroyed object");
    return p;
  }
  T& operator*() const { return *operator->(); }

  // Forgets the object: the handle reads empty.
  void Reset() { *this = Handle(); }

  bool operator==(const Handle& o) const {
    return table_ == o.table_ && index_ == o.index_ && generation_ == o.generation_;
  }
  std::size_t Hash() const {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(index_) << 32) | generation_);
  }

 private:
  template <class U>
  friend class Handle;
  const HandleTable* table_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

template <class T>
struct std::hash<Handle<T>> {
  std::size_t operator()(const Handle<T>& h) const { return h.Hash(); }
};
