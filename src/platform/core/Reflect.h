// Named access to a component's fields, for the automation driver and the debug tools.
//
// A component lists its fields in Reflect(); the driver asks for one by name and gets a
// FieldRef that it can read, write or step into (a widget, a sub-panel, a node, a list).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Handle.h"

class Component;
class Node;

template <class T>
inline constexpr bool kIsHandle = false;
template <class T>
inline constexpr bool kIsHandle<Handle<T>> = true;

struct FieldRef;

struct ListAccess {
  std::function<std::size_t()> size;
  std::function<FieldRef(std::size_t)> at;
};

struct FieldRef {
  std::variant<std::monostate, int*, float*, bool*, std::string*, std::optional<std::string>*, Component*,
               Node*, ListAccess>
      v;
  bool Empty() const { return std::holds_alternative<std::monostate>(v); }
};

class Fields {
 public:
  explicit Fields(std::string_view wanted) : wanted_(wanted) {}

  template <class T>
  Fields& operator()(const char* name, T& member) {
    if (!found_ && wanted_ == name) {
      found_ = true;
      result_ = Make(member);
    }
    names_.emplace_back(name);
    return *this;
  }

  bool Found() const { return found_; }
  const FieldRef& Result() const { return result_; }
  const std::vector<std::string>& Names() const { return names_; }

  template <class T>
  static FieldRef Make(T& member) {
    FieldRef r;
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
      r.v = &member;
    } else if constexpr (kIsHandle<T>) {
      // A handle of a destroyed object reads as an empty entry.
      auto* p = member.Get();
      if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, Node>)
        r.v = p;
      else
        r.v = static_cast<Component*>(p);
    } else if constexpr (std::is_pointer_v<T>) {
      using P = std::remove_pointer_t<T>;
      if constexpr (std::is_same_v<P, Node>) {
        r.v = member;
      } else if constexpr (std::is_base_of_v<Component, P>) {
        r.v = static_cast<Component*>(member);
      } else {
        static_assert(sizeof(P) == 0, "unsupported pointer field");
      }
    } else if constexpr (requires { member.size(); member[0]; }) {
      ListAccess a;
      a.size = [&member] { return member.size(); };
      a.at = [&member](std::size_t i) { return Make(member[i]); };
      r.v = std::move(a);
    } else {
      static_assert(sizeof(T) == 0, "unsupported field type");
    }
    return r;
  }

 private:
  std::string_view wanted_;
  bool found_ = false;
  FieldRef result_;
  std::vector<std::string> names_;
};
