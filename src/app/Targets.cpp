/*
 * Turns the text references of a script into live objects and values of the running game, and
 * writes values back. A path is parsed into a class name, an ordinal and a list of steps; Start
 * finds the component, Advance takes one step at a time, and Land checks the pointer a step
 * reaches before it is followed. State paths instead walk a JSON copy made from the live
 * DataManager, and a write there goes back through the game's own load. Found objects are not kept
 * between calls, so a path is walked afresh each time. The path reached so far travels along as
 * where, so that an Error can name the spot that failed.
 */
#include "app/Targets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "app/GameApp.h"
#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "render/Letterbox.h"
#include "state/DataManager.h"
#include "state/StateJson.h"

using nlohmann::json;

// --- values ------------------------------------------------------------------------------

Literal Literal::Parse(std::string_view written) {
  // Anything that is not valid JSON becomes a text, so hello needs no quotes, and 007 stays a text
  // because JSON allows no leading zeros. For 1.50 the value is the number 1.5 while text stays
  // "1.50", which is what a text field receives. A quoted "5" is a string with text 5 and quoted
  // set.
  Literal lit;
  std::string w(written);
  json parsed = json::parse(w, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    lit.value = w;
    lit.text = w;
    return lit;
  }
  lit.value = parsed;
  lit.quoted = parsed.is_string();
  lit.text = parsed.is_string() ? parsed.get<std::string>() : w;
  return lit;
}

std::string FormatNumber(double v) {
  if (v == 0) return "0";  // also -0
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The plain to_chars form gives the fewest digits that read back as the same double, whatever
  // the locale; it may pick an exponent for very large or small values. 64 bytes is more than that
  // form can need.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string FormatRounded(double v) {
  double r = std::round(v * 1000.0) / 1000.0;
  // Catches small negatives too: -0.0001 rounds to -0, which would otherwise print as "-0.000".
  if (r == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", r);
  // The fixed three decimals guarantee a dot, which stops the zero stripping: 10 gives "10.000",
  // then "10.", then "10", and 0.25 gives "0.250", then "0.25".
  std::string s(buf);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

namespace {

// The game keeps its numbers in floats; a float read as a double shows as the shortest
// decimal that reads back as the same float (0.1f as 0.1, not 0.100000001490116).
json Normalize(double d) {
  if (!std::isfinite(d)) return d;
  // Whole numbers become JSON integers, so 2.0 reads as 2. The bound lies just under 2^53, where a
  // double still holds each integer exactly, and keeps the cast well inside int64.
  if (d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
  float f = static_cast<float>(d);
  // A double that is no exact float did not come from a float, so its own digits are kept.
  if (static_cast<double>(f) != d) return d;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double shortest = 0;
  std::from_chars(buf, r.ptr, shortest);
  return shortest;
}

// Applies Normalize to the floats at any depth of an array or object; integers, texts, booleans
// and null pass through unchanged.
json NormalizeJson(json v) {
  if (v.is_number_float()) return Normalize(v.get<double>());
  if (v.is_array() || v.is_object())
    for (auto& e : v) e = NormalizeJson(e);
  return v;
}

}  // namespace

std::string ValueText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "null";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return v.dump();
  // Not left to dump(), which writes infinities and NaN as null.
  if (v.is_number_float()) return FormatNumber(v.get<double>());
  // With the replace handler, bytes that are not valid UTF-8 become a replacement character; the
  // default handler would throw in the middle of building a message.
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ValueShown(const json& v) {
  if (v.is_string()) return v.dump(-1, ' ', false, json::error_handler_t::replace);
  return ValueText(v);
}

// --- paths -------------------------------------------------------------------------------

namespace {

using Error = Targets::Error;

// One move along a path: name is filled for Field and Child, index for Index.
struct Step {
  enum Kind { Field, Index, Child } kind;
  std::string name;
  std::size_t index = 0;
};

// A parsed path: Class#1.field[2]/Child gives cls Class, nth 1 and the steps Field field, Index 2,
// Child Child. Without a # part nth is 0, the first live component.
struct Path {
  std::string cls;
  std::size_t nth = 0;
  std::vector<Step> steps;
};

bool IsBreak(char c) { return c == '.' || c == '[' || c == '/' || c == '#'; }

// Reads up to the next separator or blank and leaves i on it. The result may be empty, which
// callers must refuse. A blank ends the name, and ParsePath then reports it as an unexpected
// character.
std::string TakeName(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  while (i < s.size() && !IsBreak(s[i]) && s[i] != ' ' && s[i] != '\t') ++i;
  return std::string(s.substr(start, i - start));
}

// Takes decimal digits only, so a sign is refused. A number too large for size_t raises the same
// Error as an absent one.
std::size_t TakeNumber(std::string_view s, std::size_t& i, std::string_view path) {
  std::size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  std::size_t n = 0;
  auto r = std::from_chars(s.data() + start, s.data() + i, n);
  if (start == i || r.ec != std::errc()) throw Error("bad path " + std::string(path) + ": a number is missing");
  return n;
}

// A # is accepted only straight after the class name; later in the path it ends a name and lands
// in the unexpected-character branch. Each pass of the loop consumes one separator and what
// belongs to it, so a trailing dot or an empty pair of brackets is an Error.
Path ParsePath(std::string_view s) {
  Path p;
  std::size_t i = 0;
  p.cls = TakeName(s, i);
  if (p.cls.empty()) throw Error("bad path " + std::string(s) + ": it must start with a class name");
  if (i < s.size() && s[i] == '#') {
    ++i;
    p.nth = TakeNumber(s, i, s);
  }
  while (i < s.size()) {
    char c = s[i++];
    Step st{Step::Field, {}, 0};
    if (c == '.' || c == '/') {
      st.kind = c == '.' ? Step::Field : Step::Child;
      st.name = TakeName(s, i);
      if (st.name.empty()) throw Error("bad path " + std::string(s) + ": a name is missing after '" + c + "'");
    } else if (c == '[') {
      st.kind = Step::Index;
      st.index = TakeNumber(s, i, s);
      if (i >= s.size() || s[i] != ']') throw Error("bad path " + std::string(s) + ": ']' is missing");
      ++i;
    } else {
      throw Error("bad path " + std::string(s) + ": unexpected '" + std::string(1, c) + "'");
    }
    p.steps.push_back(std::move(st));
  }
  return p;
}

// Built by appends: GCC 12 warns (-Wrestrict, wrongly) about "x" + std::string temporaries.
std::string StepText(const Step& st) {
  // Writes a step back in the grammar ParsePath reads, so the where of a message can be pasted
  // into a script as a path.
  std::string out;
  switch (st.kind) {
    case Step::Field:
      out += '.';
      out += st.name;
      break;
    case Step::Child:
      out += '/';
      out += st.name;
      break;
    case Step::Index:
      out += '[';
      out += std::to_string(st.index);
      out += ']';
      break;
  }
  return out;
}

// Fields hold raw pointers, which carry no generation: the world's handle table knows
// whether such an address is still a live object (handle fields arrive already checked).
bool IsLiveComponent(const World& w, const Component* c) {
  // The order matters: Holds looks the address up without reading the object, and only then may
  // node() be called. Swapped, a stale pointer would be dereferenced.
  return w.Handles().Holds(c) && c->node().Live();
}

bool IsLiveNode(const World& w, const Node* n) { return w.Handles().Holds(n) && n->Live(); }

// The field kinds that can be read and set directly. PlainValue and Write each need a branch for
// every kind listed here; without one a read would give null and a set would do nothing.
bool IsPlain(const FieldRef& f) {
  return std::holds_alternative<int*>(f.v) || std::holds_alternative<float*>(f.v) ||
         std::holds_alternative<bool*>(f.v) || std::holds_alternative<std::string*>(f.v) ||
         std::holds_alternative<std::optional<std::string>*>(f.v);
}

bool IsList(const FieldRef& f) { return std::holds_alternative<ListAccess>(f.v); }

// An empty entry or an unset widget reference.
bool IsNullRef(const FieldRef& f) {
  if (auto* c = std::get_if<Component*>(&f.v)) return *c == nullptr;
  if (auto* n = std::get_if<Node*>(&f.v)) return *n == nullptr;
  return f.Empty();
}

// The word for a target in messages. The component is tested first because a target on a component
// has its node set as well.
std::string ClassOf(const Targets::Found& f) {
  if (f.component) return std::string(f.component->ClassName());
  if (f.node) return "node";
  if (IsList(f.field)) return "list";
  return "value";
}

// Looks a field up on a component, or on the components of a node in order.
std::optional<FieldRef> FindField(const Targets::Found& at, const std::string& name, std::vector<std::string>* names) {
  auto ask = [&](Component& c) -> std::optional<FieldRef> {
    // Fields is given the wanted name and handed to Reflect, which offers the component's fields
    // to it; the names met on the way are gathered for the "it has" part of a message.
    Fields f(name);
    c.Reflect(f);
    if (names) names->insert(names->end(), f.Names().begin(), f.Names().end());
    if (f.Found()) return f.Result();
    return std::nullopt;
  };
  if (at.component) return ask(*at.component);
  // The first live component that lists the field wins. When none does, names holds the fields of
  // all the live ones together.
  if (at.node)
    for (auto& c : at.node->components())
      if (c->Alive())
        if (auto r = ask(*c)) return r;
  return std::nullopt;
}

// Turns a field into the target it leads to. A set component or node pointer is checked and
// followed; the rest stays a field, including a null pointer, so that a later step can report it
// as empty and a read can give null.
Targets::Found Land(const World& w, const FieldRef& f, std::string where) {
  Targets::Found out;
  out.where = std::move(where);
  if (auto* c = std::get_if<Component*>(&f.v); c && *c) {
    if (!IsLiveComponent(w, *c)) throw Error(out.where + " refers to a component that no longer exists");
    out.component = *c;
    out.node = &(*c)->node();
    return out;
  }
  if (auto* n = std::get_if<Node*>(&f.v); n && *n) {
    if (!IsLiveNode(w, *n)) throw Error(out.where + " refers to a node that no longer exists");
    out.node = *n;
    return out;
  }
  out.field = f;
  return out;
}

// Finds the component a path starts from. The walk cannot be cut short, so once a match is kept
// the callback just returns. With no match, seen has counted all the live ones: asking for #2 when
// two exist ends with seen at 2 and the message "there are 2".
Targets::Found Start(const World& w, const Path& p) {
  std::size_t seen = 0;
  Targets::Found out;
  w.ForEachComponent([&](Component& c) {
    if (out.component || c.ClassName() != p.cls || !c.node().Live()) return;
    if (seen++ == p.nth) {
      out.component = &c;
      out.node = &c.node();
    }
  });
  out.where = p.cls;
  if (p.nth) {
    out.where += '#';
    out.where += std::to_string(p.nth);
  }
  if (!out.component) {
    if (seen == 0) throw Error("not found: there is no live " + p.cls);
    throw Error("not found: there is no live " + out.where + " (there " + (seen == 1 ? "is 1" : "are " + std::to_string(seen)) +
                ")");
  }
  return out;
}

// Takes one step from at and returns the new target, or throws. It does not know properties such
// as text or visible; Read deals with those before it passes the last step here.
Targets::Found Advance(const World& w, const Targets::Found& at, const Step& st) {
  std::string where = at.where + StepText(st);
  if (at.IsField() && IsNullRef(at.field)) throw Error("not found: " + at.where + " is empty");
  switch (st.kind) {
    case Step::Field: {
      if (at.IsField()) throw Error("not found: " + at.where + " is a " + ClassOf(at) + ", it has no field " + st.name);
      std::vector<std::string> names;
      auto f = FindField(at, st.name, &names);
      if (!f) {
        std::string list;
        for (auto& n : names) list += (list.empty() ? "" : ", ") + n;
        // The class is added in brackets only when the path does not already show it, as when a
        // field led to a widget of another class.
        std::string cls = ClassOf(at);
        throw Error("not found: " + at.where + (at.where == cls ? "" : " (" + cls + ")") + " has no field " + st.name +
                    (list.empty() ? "" : " (it has: " + list + ")"));
      }
      return Land(w, *f, where);
    }
    case Step::Index: {
      auto* list = std::get_if<ListAccess>(&at.field.v);
      if (!list) throw Error("not found: " + at.where + " is not a list");
      std::size_t n = list->size();
      if (st.index >= n)
        throw Error("not found: " + where + " is outside the list (length " + std::to_string(n) + ")");
      return Land(w, list->at(st.index), where);
    }
    case Step::Child: {
      if (!at.node) throw Error("not found: " + at.where + " is a " + ClassOf(at) + ", it has no children");
      Node* child = nullptr;
      // Looks at direct children only. Destroyed ones can still be in the list and are skipped,
      // and of several with the same name the first is taken.
      for (auto& ch : at.node->children())
        if (!ch->Destroyed() && ch->name == st.name) {
          child = ch.get();
          break;
        }
      if (!child) throw Error("not found: " + at.where + " has no child " + st.name);
      Targets::Found out;
      out.node = child;
      out.where = where;
      return out;
    }
  }
  return at;
}

// Reads through the pointer at the moment of the call. An optional text that is not set reads as
// null, which differs from an empty text.
json PlainValue(const FieldRef& f) {
  if (auto* p = std::get_if<int*>(&f.v)) return **p;
  if (auto* p = std::get_if<float*>(&f.v)) return Normalize(static_cast<double>(**p));
  if (auto* p = std::get_if<bool*>(&f.v)) return **p;
  if (auto* p = std::get_if<std::string*>(&f.v)) return **p;
  if (auto* p = std::get_if<std::optional<std::string>*>(&f.v)) return **p ? json(***p) : json(nullptr);
  return nullptr;
}

// The value of a target that ends without a property. An empty reference gives null, so a script
// can test for it; a list, component or node has no single value and raises an Error naming what
// can be read instead.
json ValueOf(const Targets::Found& f) {
  if (f.IsField()) {
    if (IsPlain(f.field)) return PlainValue(f.field);
    if (IsNullRef(f.field)) return nullptr;
    throw Error(f.where + " is a list; read its .length or an entry [i]");
  }
  throw Error(f.where + " is a " + ClassOf(f) +
              "; read one of its properties (text, visible, interactable, color, value, isOn, sprite, position, name, rect)");
}

std::string ColorText(const Color& c) {
  return FormatRounded(c.r) + "," + FormatRounded(c.g) + "," + FormatRounded(c.b) + "," + FormatRounded(c.a);
}

// Finds the label of a widget that keeps its text on a direct child named Text, as the text and
// color properties need for a target without a text of its own.
Node* ChildText(Node* n) {
  if (!n) return nullptr;
  for (auto& ch : n->children())
    if (!ch->Destroyed() && ch->name == "Text" && ch->Get<Text>()) return ch.get();
  return nullptr;
}

template <class W>
W* WidgetOf(const Targets::Found& f) {
  return dynamic_cast<W*>(Targets::Widget<W>(f));
}

// The names Read treats as properties. Each needs a branch in Prop, except rect, which Read sends
// to WindowRect because it needs the app.
const std::vector<std::string>& PropNames() {
  static const std::vector<std::string> names{"text",     "visible", "interactable", "color", "value", "isOn",
                                              "sprite",   "position", "name",        "length", "rect"};
  return names;
}

bool IsProp(const std::string& name) {
  return std::find(PropNames().begin(), PropNames().end(), name) != PropNames().end();
}

// Reads a property of a target. The field cases come first: length for a list, value for a plain
// field, and an Error for other properties of a field. Past them the target is a component or a
// node.
json Prop(const Targets::Found& f, const std::string& prop) {
  auto none = [&](const char* what) { return Error("not found: " + f.where + " has no " + what); };
  if (prop == "length") {
    if (auto* list = std::get_if<ListAccess>(&f.field.v)) return list->size();
    throw Error("not found: " + f.where + " is not a list, it has no length");
  }
  if (prop == "value" && f.IsField() && IsPlain(f.field)) return PlainValue(f.field);
  if (f.IsField() && IsNullRef(f.field)) throw Error("not found: " + f.where + " is empty");
  if (f.IsField()) throw Error("not found: " + f.where + " is a " + ClassOf(f) + ", it has no " + prop);
  // Set in both remaining cases, since Start and Land fill in the node along with a component.
  Node* node = f.node;
  if (prop == "visible") return IsShown(*node) && (!f.component || f.component->Alive());
  if (prop == "name") return node->name;
  if (prop == "position")
    return FormatRounded(node->position.x) + "," + FormatRounded(node->position.y) + "," +
           FormatRounded(node->position.z);
  if (prop == "text") {
    // An input field anywhere on the node answers for its text, unless the target names a Text
    // component itself; then that Text is read.
    if (auto* in = WidgetOf<InputField>(f); in && (f.component == in || !dynamic_cast<Text*>(f.component)))
      // A password reads as the dots it is drawn with, so scripts and their logs never show it.
      return in->password ? std::string(static_cast<std::size_t>(Utf8Length(in->TextValue())), '*') : in->TextValue();
    if (auto* t = WidgetOf<Text>(f)) return t->text;
    if (Node* child = ChildText(node)) return child->Get<Text>()->text;
    throw none("text (no Text on it and no child named Text)");
  }
  if (prop == "interactable") {
    if (auto* p = dynamic_cast<Pressable*>(Targets::Widget<Pressable>(f))) return p->Interactable();
    throw none("button, toggle, slider, input field or joystick");
  }
  if (prop == "color") {
    // Picks the first match in the node's component order, not in the order of the kinds given
    // here, so the casts below find out which kind it was.
    Component* w = Targets::Widget<Text, Image, InputField>(f);
    if (auto* t = dynamic_cast<Text*>(w)) return ColorText(t->color);
    if (auto* i = dynamic_cast<Image*>(w)) return ColorText(i->color);
    if (auto* in = dynamic_cast<InputField*>(w)) return ColorText(in->textColor);
    if (Node* child = ChildText(node)) return ColorText(child->Get<Text>()->color);
    throw none("text or image");
  }
  if (prop == "value") {
    if (auto* s = WidgetOf<Slider>(f)) return Normalize(s->Value());
    throw none("slider");
  }
  if (prop == "isOn") {
    if (auto* t = WidgetOf<Toggle>(f)) return t->IsOn();
    throw none("toggle");
  }
  if (prop == "sprite") {
    if (auto* i = WidgetOf<Image>(f)) return i->sprite;
    throw none("image");
  }
  throw Error("unknown property " + prop);
}

// Steps through the JSON of the saved lists. Returns nullptr when a step does not exist;
// *why then says which.
json* JsonAt(json& root, const std::vector<Step>& steps, std::size_t count, std::string& where, std::string& why) {
  // cur points into root, so a caller may write through the result but must keep root alive. where
  // grows only after a step succeeds and so names the last place that exists.
  json* cur = &root;
  for (std::size_t i = 0; i < count; ++i) {
    const Step& st = steps[i];
    std::string next = where + StepText(st);
    if (st.kind == Step::Child) {
      why = "bad path " + next + ": the state has no child nodes";
      return nullptr;
    }
    if (st.kind == Step::Index) {
      if (!cur->is_array()) {
        why = "not found: " + where + (cur->is_null() ? " is empty" : " is not a list");
        return nullptr;
      }
      if (st.index >= cur->size()) {
        why = "not found: " + next + " is outside the list (length " + std::to_string(cur->size()) + ")";
        return nullptr;
      }
      cur = &(*cur)[st.index];
    } else {
      // The contains test also guards the lookup below: on an object, operator[] would insert a
      // null member for an unknown name.
      if (!cur->is_object() || !cur->contains(st.name)) {
        why = "not found: " + (cur->is_null() ? where + " is empty" : where + " has no field " + st.name);
        return nullptr;
      }
      cur = &(*cur)[st.name];
    }
    where = next;
  }
  return cur;
}

std::vector<Step> StatePath(std::string_view path) {
  // Parsed as if "state" were a class, so the same grammar applies.
  Path p = ParsePath("state." + std::string(path));
  if (p.nth != 0) throw Error("bad path state." + std::string(path));
  return p.steps;
}

// A JSON integer as a 32-bit int, or nothing when it does not fit. (The parser keeps
// non-negative integers unsigned, so both kinds come here.)
std::optional<int> AsInt(const json& v) {
  // The unsigned case is compared before any conversion, because 18446744073709551615 read as
  // int64 would turn into -1 and pass. 2147483647 fits, 2147483648 does not. Callers must have
  // checked that v is an integer.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  auto n = v.get<std::int64_t>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(n);
}

}  // namespace

// --- Targets -----------------------------------------------------------------------------

Targets::Found Targets::Resolve(std::string_view target) const {
  Path p = ParsePath(target);
  Found f = Start(app_.world(), p);
  for (auto& st : p.steps) f = Advance(app_.world(), f, st);
  return f;
}

DataManager& Targets::Data() const {
  // Instance may outlast its object, so the handle table is asked before the pointer is used.
  DataManager* dm = DataManager::Instance;
  if (!dm || !IsLiveComponent(app_.world(), dm))
    throw Error("there is no live DataManager in this scene, so there is no game state");
  return *dm;
}

json Targets::StateJson() const { return StateToJson(Data()); }

// The prefix picks the source: prefs., then state, then a path in the world. Whatever follows
// prefs. is the key as a whole, dots included, and an absent key reads as null rather than
// failing.
json Targets::Read(std::string_view ref) const {
  if (ref.starts_with("prefs.")) {
    std::string key(ref.substr(6));
    if (key.empty()) throw Error("bad reference prefs.: a key is missing");
    auto text = app_.prefs().GetJson(key);
    if (!text) return nullptr;
    return NormalizeJson(json::parse(*text, nullptr, false));
  }
  if (ref == "state" || ref.starts_with("state.") || ref.starts_with("state[")) {
    std::vector<Step> steps = ref == "state" ? std::vector<Step>{} : ParsePath(ref).steps;
    json all = StateJson();
    // A final .length is not a step into the JSON but a question about the list before it:
    // state.listTeam.length walks one step, to listTeam, and returns its size.
    bool length = !steps.empty() && steps.back().kind == Step::Field && steps.back().name == "length";
    std::string where = "state", why;
    json* at = JsonAt(all, steps, steps.size() - (length ? 1 : 0), where, why);
    if (!at) throw Error(why);
    if (length) {
      if (!at->is_array()) throw Error("not found: " + where + " is not a list, it has no length");
      return at->size();
    }
    return NormalizeJson(*at);
  }

  Path p = ParsePath(ref);
  Found f = Start(app_.world(), p);
  if (p.steps.empty()) return ValueOf(f);
  // Walks all steps but the last, whose name may be a field or a property and is settled below.
  for (std::size_t i = 0; i + 1 < p.steps.size(); ++i) f = Advance(app_.world(), f, p.steps[i]);
  const Step& last = p.steps.back();
  if (last.kind != Step::Field) return ValueOf(Advance(app_.world(), f, last));

  // The last step: a plain field of that name wins (Text.text, Button.interactable), then
  // a property, then any other field (a widget, a list) that the reader must step into.
  std::optional<FieldRef> field;
  if (!f.IsField()) field = FindField(f, last.name, nullptr);
  if (field && IsPlain(*field)) return PlainValue(*field);
  if (last.name == "rect" && !f.IsField()) return WindowRect(f);
  if (IsProp(last.name)) return Prop(f, last.name);
  // What is left is an unknown name, an empty reference, a list or a widget. Advance and ValueOf
  // turn these into an Error, except the empty reference, which reads as null.
  return ValueOf(Advance(app_.world(), f, last));
}

// Where the widget is drawn now, in the window's pixels: what a test that moves a real
// pointer aims at. Laid out first, so a widget shown this frame reads where it will be drawn.
json Targets::WindowRect(const Found& f) const {
  Node* node = f.node;
  const Rect* rect = node ? node->Get<Rect>() : nullptr;
  if (!rect) throw Error("not found: " + f.where + " has no rect (it is not a widget)");
  app_.ui().Layout();
  int w = 0, h = 0;
  app_.WindowSize(w, h);
  // Layout works in the game's own coordinates; the letterbox fitted to the current window size
  // maps them to window pixels, which px then rounds to whole numbers for the form "x,y,w,h".
  const ScreenRect r = Letterbox::Fit(static_cast<float>(w), static_cast<float>(h)).ToWindowRect(rect->screen);
  auto px = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
  return px(r.x) + "," + px(r.y) + "," + px(r.w) + "," + px(r.h);
}

// Stores a value straight into the live field. The types are strict: an int takes 3 but not 3.0, a
// float takes both, and a bool takes true or false but not 1. A text takes the literal as written,
// so 5 stores "5".
void Targets::Write(std::string_view target, const Literal& lit) const {
  Found f = Resolve(target);
  if (!f.IsField() || !IsPlain(f.field))
    throw Error(f.where + " is not a plain field (an int, float, bool or text); it cannot be set");
  const json& v = lit.value;
  auto wrong = [&](const char* kind) {
    return Error(f.where + " is " + kind + ", and " + ValueShown(v) + " is not one");
  };
  if (auto* p = std::get_if<int*>(&f.field.v)) {
    if (!v.is_number_integer()) throw wrong("an integer");
    auto n = AsInt(v);
    if (!n) throw Error(f.where + " is a 32-bit integer; " + ValueShown(v) + " is out of its range");
    **p = *n;
  } else if (auto* p = std::get_if<float*>(&f.field.v)) {
    if (!v.is_number()) throw wrong("a number");
    **p = v.get<float>();
  } else if (auto* p = std::get_if<bool*>(&f.field.v)) {
    if (!v.is_boolean()) throw wrong("true or false");
    **p = v.get<bool>();
  } else if (auto* p = std::get_if<std::string*>(&f.field.v)) {
    if (v.is_null() || v.is_array() || v.is_object()) throw wrong("a text");
    **p = lit.text;
  } else if (auto* p = std::get_if<std::optional<std::string>*>(&f.field.v)) {
    // A bare null clears the text, while a quoted "null" stores the word, since it parses as a
    // string.
    if (v.is_null())
      **p = std::nullopt;
    else if (v.is_array() || v.is_object())
      throw wrong("a text or null");
    else
      **p = lit.text;
  }
}

// Changes a copy of the state and has the game load the one list that differs. The path must
// already exist: in a list of three entries [2] can be replaced and [3] is refused, so adding an
// entry means setting the whole list.
void Targets::SetState(std::string_view path, const Literal& lit) const {
  std::vector<Step> steps = StatePath(path);
  if (steps.empty() || steps[0].kind != Step::Field)
    throw Error("bad path state." + std::string(path) + ": it must start with one of the saved lists");
  const std::string& key = steps[0].name;
  const auto& keys = DataManager::SaveKeys();
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    std::string all;
    for (auto& k : keys) all += (all.empty() ? "" : ", ") + k;
    throw Error("not found: state has no list " + key + " (the lists are " + all + ")");
  }
  DataManager& dm = Data();
  json all = StateToJson(dm);
  std::string where = "state", why;
  json* at = JsonAt(all, steps, steps.size(), where, why);
  if (!at) throw Error(why);
  *at = lit.value;
  // The load reads the whole list before it swaps it in, so a value it refuses leaves the
  // live state as it was.
  try {
    // Passes the whole list named by the first step, however deep the change was; the other lists
    // in the copy are dropped.
    KeyFromJson(dm, key, all[key]);
  } catch (const std::exception& e) {
    throw Error("the game cannot load " + where + " = " + ValueShown(lit.value) + ": " + e.what());
  }
}

void Targets::SetPref(const std::string& key, const Literal& lit) const {
  if (key.empty()) throw Error("bad reference prefs.: a key is missing");
  const json& v = lit.value;
  PrefStore& prefs = app_.prefs();
  // Integers are tested before numbers in general, because is_number holds for them too: 2 is
  // stored as an int, 2.0 as a float, and a quoted "2" as a text. Booleans, null, arrays and
  // objects are refused.
  if (v.is_number_integer()) {
    auto n = AsInt(v);
    if (!n) throw Error("prefs." + key + ": " + ValueShown(v) + " does not fit a 32-bit integer preference");
    prefs.SetInt(key, *n);
  } else if (v.is_number()) {
    prefs.SetFloat(key, v.get<float>());
  } else if (v.is_string()) {
    prefs.SetString(key, v.get<std::string>());
  } else {
    throw Error("prefs." + key + ": a preference holds a text, an integer or a float, not " + ValueShown(v) +
                " (unset prefs.KEY deletes one)");
  }
  prefs.Flush();
}

void Targets::UnsetPref(const std::string& key) const {
  if (key.empty()) throw Error("bad reference prefs.: a key is missing");
  app_.prefs().DeleteKey(key);
  app_.prefs().Flush();
}
