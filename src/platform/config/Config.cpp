/*
 * Holds a parsed TOML tree and answers typed reads by dotted key, giving the caller's default when
 * a key is absent or its value does not fit. Load reads a file and hands its text to FromString; a
 * file that cannot be opened or parsed sets error_ and leaves the tree empty. Check compares the
 * tree with a schema, Overlay copies another tree's values in through Put, and FillDefaults adds
 * declared keys that are still absent. Run them in that order, because the later two can replace a
 * wrong value before Check has seen it.
 */
#include "platform/config/Config.h"

#include "platform/config/Toml.h"

#include <cmath>

#include <filesystem>
#include <fstream>
#include <charconv>
#include <functional>
#include <limits>
#include <sstream>

#include "platform/core/Log.h"

struct Config::Impl {
  toml::table table;

  // Null when any part of the path is absent, or when a part before the last is not a table.
  const toml::node* Find(const std::string& key) const {
    toml::node_view<const toml::node> v = table.at_path(key);
    return v.node();
  }
};

namespace {

// A value that is there but of another type is the operator's mistake: say so once per read
// rather than silently running with the default.
template <class T>
void WarnType(const Config& c, const std::string& key, const char* wanted, const T& def) {
  Log::Warn("config {}: {} should be {}; using {}", c.path().empty() ? "(text)" : c.path(), key, wanted, def);
}

// Whole values print without a fraction, so a bound stored as 16384.0 reads "16384"; others get
// the shortest text that reads back as the same double, such as "0.5".
std::string Number(double v) {
  char buf[64];
  if (v == static_cast<double>(static_cast<std::int64_t>(v)) && std::abs(v) < 1e18)
    return std::to_string(static_cast<std::int64_t>(v));
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Each value that is not a table, with its dotted key, in the file's order.
void ForEachLeaf(const toml::table& table, const std::string& prefix,
                 const std::function<void(const std::string&, const toml::node&)>& leaf,
                 const std::function<bool(const std::string&)>& enterTable) {
  // A list is a leaf and is passed whole. An empty table gives no leaf, but enterTable still hears
  // of it.
  for (const auto& [k, node] : table) {
    std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
    if (const toml::table* sub = node.as_table()) {
      if (enterTable(key)) ForEachLeaf(*sub, key, leaf, enterTable);
    } else {
      leaf(key, node);
    }
  }
}

const ConfigKey* FindKey(const ConfigSchema& schema, const std::string& key) {
  for (const ConfigKey& k : schema)
    if (k.key == key) return &k;
  return nullptr;
}

// The dot must follow the name directly: with a key "window.width", "window" is a section and
// "win" is not.
bool IsSection(const ConfigSchema& schema, const std::string& section) {
  for (const ConfigKey& k : schema)
    if (k.key.size() > section.size() && k.key.compare(0, section.size(), section) == 0 && k.key[section.size()] == '.')
      return true;
  return false;
}

std::string KnownKeysOf(const ConfigSchema& schema, const std::string& section) {
  std::string out;
  for (const ConfigKey& k : schema) {
    // At the top level keys without a dot qualify; otherwise the key must start with the section
    // name and a dot.
    if (section.empty() ? k.key.find('.') != std::string::npos
                        : !(k.key.size() > section.size() && k.key.compare(0, section.size() + 1, section + ".") == 0))
      continue;
    std::string rest = section.empty() ? k.key : k.key.substr(section.size() + 1);
    // A dot in the remainder means the key belongs to a deeper section.
    if (rest.find('.') != std::string::npos) continue;
    out += (out.empty() ? "" : ", ") + rest;
  }
  return out;
}

std::string Shown(const toml::node& n) {
  std::ostringstream out;
  if (n.is_table()) return "a table";
  if (n.is_array()) return "a list";
  if (auto s = n.value_exact<std::string>()) return "\"" + *s + "\"";
  n.visit([&out](const auto& v) { out << v; });
  return out.str();
}

// Empty when the value is one the key accepts.
std::string Problem(const ConfigKey& k, const toml::node& n) {
  // Stays false when the type is wrong, because value_exact returns nothing instead of converting:
  // 3.0 is refused for an Int key.
  bool ok = false;
  switch (k.type) {
    case ConfigKey::Type::Int:
      if (auto v = n.value_exact<std::int64_t>()) ok = static_cast<double>(*v) >= k.min && static_cast<double>(*v) <= k.max;
      break;
    case ConfigKey::Type::Float: {
      // A whole number is also accepted here, so a file may say 1 for 1.0.
      std::optional<double> v = n.value_exact<double>();
      if (!v)
        if (auto i = n.value_exact<std::int64_t>()) v = static_cast<double>(*i);
      // TOML can spell inf and nan, hence the finiteness test. With min 0 and minExclusive, 0 is
      // refused and 0.01 passes.
      ok = v && std::isfinite(*v) && (k.minExclusive ? *v > k.min : *v >= k.min) && *v <= k.max;
      break;
    }
    case ConfigKey::Type::Bool:
      ok = n.is_boolean();
      break;
    case ConfigKey::Type::Text:
      ok = n.is_string();
      break;
  }
  return ok ? std::string() : "must be " + k.Allowed() + ", not " + Shown(n);
}

// Puts a copy of `value` at the dotted key, making the tables on the way.
void Put(toml::table& root, const std::string& key, const toml::node& value) {
  toml::table* t = &root;
  std::size_t start = 0;
  // For "a.b.c" the loop steps into a, then b, and leaves "c" as the name to assign.
  for (std::size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1) {
    std::string part = key.substr(start, dot - start);
    toml::node* sub = t->get(part);
    // A plain value standing where a table is needed gives way to an empty table. The pointer is
    // fetched again because the old one was null or named the replaced node.
    if (!sub || !sub->is_table()) {
      t->insert_or_assign(part, toml::table{});
      sub = t->get(part);
    }
    t = sub->as_table();
  }
  std::string last = key.substr(start);
  // The visit supplies the concrete type, which insert_or_assign needs to store a copy; an
  // existing value is replaced.
  value.visit([&](const auto& v) { t->insert_or_assign(last, v); });
}

}  // namespace

ConfigKey ConfigKey::Int(std::string key, std::int64_t def, std::int64_t min, std::int64_t max, std::string meaning) {
  ConfigKey k;
  k.key = std::move(key);
  k.type = Type::Int;
  k.intDefault = def;
  // Int bounds share the double fields with Float, so they are exact only up to 2^53 in magnitude.
  k.min = static_cast<double>(min);
  k.max = static_cast<double>(max);
  k.meaning = std::move(meaning);
  return k;
}

ConfigKey ConfigKey::Float(std::string key, double def, double min, double max, std::string meaning, bool above) {
  ConfigKey k;
  k.key = std::move(key);
  k.type = Type::Float;
  k.floatDefault = def;
  k.min = min;
  k.max = max;
  k.minExclusive = above;
  k.meaning = std::move(meaning);
  return k;
}

ConfigKey ConfigKey::Bool(std::string key, bool def, std::string meaning) {
  ConfigKey k;
  k.key = std::move(key);
  k.type = Type::Bool;
  k.boolDefault = def;
  k.meaning = std::move(meaning);
  return k;
}

ConfigKey ConfigKey::Text(std::string key, std::string def, std::string meaning) {
  ConfigKey k;
  k.key = std::move(key);
  k.type = Type::Text;
  k.textDefault = std::move(def);
  k.meaning = std::move(meaning);
  return k;
}

std::string ConfigKey::Allowed() const {
  switch (type) {
    case Type::Int:
      return "a whole number from " + Number(min) + " to " + Number(max);
    case Type::Float:
      // Min 0 and max 1 read "a number from 0 to 1", or "a number above 0 and at most 1" with
      // minExclusive.
      return std::string("a number ") + (minExclusive ? "above " : "from ") + Number(min) +
             (minExclusive ? " and at most " : " to ") + Number(max);
    case Type::Bool:
      return "true or false";
    case Type::Text:
      return "a text in quotes";
  }
  return {};
}

// These members are defined here because unique_ptr needs the complete Impl to destroy it. A
// moved-from Config has no Impl, so it may only be destroyed or assigned to.
Config::Config() : impl_(std::make_unique<Impl>()) {}
Config::~Config() = default;
Config::Config(Config&&) noexcept = default;
Config& Config::operator=(Config&&) noexcept = default;

Config Config::FromString(const std::string& text) {
  Config c;
  try {
    // When parse throws, the table keeps its empty state, so all reads fall back to their
    // defaults.
    c.impl_->table = toml::parse(text);
  } catch (const toml::parse_error& e) {
    std::ostringstream msg;
    msg << "line " << e.source().begin.line << ", column " << e.source().begin.column << ": "
        << e.description();
    c.error_ = msg.str();
  }
  return c;
}

Config Config::Load(const std::string& path) {
  std::error_code ec;
  std::ifstream in;
  // Only a regular file is opened, since some platforms let a stream open a directory and it would
  // then pass for an empty config. The error_code overload keeps a failed lookup from throwing.
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    Config c;
    c.path_ = path;
    c.error_ = "cannot open " + path + (std::filesystem::is_directory(path, ec) ? ": it is a directory" : "");
    return c;
  }
  std::stringstream text;
  text << in.rdbuf();
  Config c = FromString(text.str());
  // FromString returns a fresh Config without a path, so the path is set, and put before any parse
  // error, afterwards.
  c.path_ = path;
  if (!c.error_.empty()) c.error_ = path + ": " + c.error_;
  return c;
}

std::vector<std::string> Config::Check(const ConfigSchema& schema) const {
  const std::string file = path_.empty() ? std::string("config") : path_;
  std::vector<std::string> problems;
  ForEachLeaf(
      impl_->table, "",
      [&](const std::string& key, const toml::node& node) {
        if (const ConfigKey* k = FindKey(schema, key)) {
          if (std::string p = Problem(*k, node); !p.empty()) problems.push_back(file + ": " + key + " " + p);
          return;
        }
        // "window.widht" gives section "window", whose direct keys are then listed as a hint; a
        // key without a dot gives the empty section.
        std::string section = key.rfind('.') == std::string::npos ? std::string() : key.substr(0, key.rfind('.'));
        std::string known = KnownKeysOf(schema, section);
        problems.push_back(file + ": unknown key " + key +
                           (known.empty() ? std::string() : " (the keys" + (section.empty() ? std::string() : " of [" + section + "]") + " are: " + known + ")"));
      },
      [&](const std::string& section) {
        if (IsSection(schema, section)) return true;
        // A table where a single value is declared, such as [window.width], gets one message, and
        // its contents are not walked.
        if (FindKey(schema, section)) {
          problems.push_back(file + ": " + section + " must be " + FindKey(schema, section)->Allowed() + ", not a table");
          return false;
        }
        std::string known;
        for (const ConfigKey& k : schema) {
          std::string top = k.key.substr(0, k.key.find('.'));
          // Searching with the brackets keeps "[new]" from being taken as already listed because
          // of "[new_game]".
          if (known.find("[" + top + "]") == std::string::npos) known += (known.empty() ? "" : ", ") + ("[" + top + "]");
        }
        problems.push_back(file + ": unknown section [" + section + "] (the sections are: " + known + ")");
        // Not entering the table spares a further message for each key inside it.
        return false;
      });
  return problems;
}

// Works leaf by leaf, so values that `over` does not mention survive even in a section both have,
// while a list is replaced whole. This config keeps its own path_ and error_.
void Config::Overlay(const Config& over) {
  ForEachLeaf(
      over.impl_->table, "", [&](const std::string& key, const toml::node& node) { Put(impl_->table, key, node); },
      [](const std::string&) { return true; });
}

// Filling `over` before an Overlay would let its defaults replace values set here. A stray "window
// = 3" also vanishes once window.width is filled, as Put turns it into a table.
void Config::FillDefaults(const ConfigSchema& schema) {
  for (const ConfigKey& k : schema) {
    // Presence is enough: a value of the wrong type stays, and the getters warn about it.
    if (Has(k.key)) continue;
    switch (k.type) {
      case ConfigKey::Type::Int:
        Put(impl_->table, k.key, toml::value<std::int64_t>(k.intDefault));
        break;
      case ConfigKey::Type::Float:
        Put(impl_->table, k.key, toml::value<double>(k.floatDefault));
        break;
      case ConfigKey::Type::Bool:
        Put(impl_->table, k.key, toml::value<bool>(k.boolDefault));
        break;
      case ConfigKey::Type::Text:
        Put(impl_->table, k.key, toml::value<std::string>(k.textDefault));
        break;
    }
  }
}

bool Config::Has(const std::string& key) const { return impl_->Find(key) != nullptr; }

int Config::GetInt(const std::string& key, int def) const {
  const toml::node* n = impl_->Find(key);
  if (!n) return def;
  if (auto v = n->value_exact<std::int64_t>()) {
    // An integer outside the int range falls through to the warning: 3000000000 yields def, not a
    // wrapped number.
    if (*v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max()) return static_cast<int>(*v);
  }
  WarnType(*this, key, "a 32-bit integer", def);
  return def;
}

float Config::GetFloat(const std::string& key, float def) const {
  const toml::node* n = impl_->Find(key);
  if (!n) return def;
  if (auto v = n->value_exact<double>()) return static_cast<float>(*v);
  // value_exact<double> does not match an integer, so 2 needs this second try to read as 2.0.
  if (auto v = n->value_exact<std::int64_t>()) return static_cast<float>(*v);
  WarnType(*this, key, "a number", def);
  return def;
}

bool Config::GetBool(const std::string& key, bool def) const {
  const toml::node* n = impl_->Find(key);
  if (!n) return def;
  // No conversion takes place: 1 or "true" in quotes warns and gives def.
  if (auto v = n->value_exact<bool>()) return *v;
  WarnType(*this, key, "true or false", def);
  return def;
}

std::string Config::GetString(const std::string& key, const std::string& def) const {
  const toml::node* n = impl_->Find(key);
  if (!n) return def;
  if (auto v = n->value_exact<std::string>()) return *v;
  WarnType(*this, key, "a text in quotes", def);
  return def;
}
