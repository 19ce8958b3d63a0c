// How the automation driver and the test harness name things in a running game.
//
//   TARGET  Class.field       the first live component of that class, then its field
//           Class#K.field     the K-th live one (from 0, in tree order)
//           ... .field        a field the component lists in Reflect()
//           ... [i]           an entry of a list field
//           ... /Child        a child node by name
//   REF     TARGET.PROP       PROP: text visible interactable color value isOn sprite
//                             position name length rect
//           TARGET            a plain field (int, float, bool, text)
//           state.PATH        into the JSON of the six saved lists (state.listTeam.length)
//           prefs.KEY         a preference, null when absent
//
// A step that lands on a node means the first widget on it that the reader needs (the
// Button or Toggle for a press, the Text for a text, ...). Every failure is a Targets::Error
// whose message says what was not found and where.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Node.h"
#include "platform/core/Reflect.h"

class Component;
class Node;
class GameApp;
class DataManager;

// A value written in a script: a JSON literal, or a bare word read as text.
struct Literal {
  nlohmann::json value;  // what the JSON literal means; a string for a bare word
  std::string text;      // the text it stands for: a string's contents, else as written
  bool quoted = false;   // written as a JSON string

  static Literal Parse(std::string_view written);
};

// The forms values take in print, in failure messages and in the harness.
std::string FormatNumber(double v);
// Rounded to 3 decimals, shortest form: 0.9215 -> "0.922", 1.0 -> "1".
std::string FormatRounded(double v);
// A value as its plain text: texts as they are, numbers in shortest form, null as "null".
std::string ValueText(const nlohmann::json& v);
// A value for messages: texts in quotes, so that empty and blank texts show.
std::string ValueShown(const nlohmann::json& v);

class Targets {
 public:
  struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // What a TARGET ends on: a component (with its node), a node, or a field.
  struct Found {
    Component* component = nullptr;
    Node* node = nullptr;
    FieldRef field;  // set when the target ends on a plain field, a list or an empty entry
    std::string where;
    bool IsField() const { return !component && !node; }
  };

  explicit Targets(GameApp& app) : app_(app) {}

  Found Resolve(std::string_view target) const;
  // The value a REF reads, as JSON (numbers, texts, booleans, null; objects for records).
  nlohmann::json Read(std::string_view ref) const;

  // The first widget of one of the given kinds that the target names: the component itself,
  // else the first such component on its node. nullptr when there is none.
  template <class... Ws>
  static Component* Widget(const Found& f);

  // set TARGET VALUE: a plain field of a live component.
  void Write(std::string_view target, const Literal& value) const;
  // set state.PATH VALUE (path without "state."): applied as a load of the changed list.
  void SetState(std::string_view path, const Literal& value) const;
  void SetPref(const std::string& key, const Literal& value) const;
  void UnsetPref(const std::string& key) const;

  // The live data owner, or an Error saying there is none.
  DataManager& Data() const;
  nlohmann::json StateJson() const;

 private:
  nlohmann::json WindowRect(const Found& f) const;
  GameApp& app_;
};

template <class... Ws>
Component* Targets::Widget(const Found& f) {
  auto fits = [](Component* c) { return ((dynamic_cast<Ws*>(c) != nullptr) || ...); };
  if (f.component && fits(f.component)) return f.component;
  if (!f.node) return nullptr;
  for (auto& c : f.node->components())
    if (c->Alive() && fits(c.get())) return c.get();
  return nullptr;
}
