#include "platform/config/Config.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/core/Log.h"

struct Config::Impl {
  toml::table table;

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

}  // namespace

Config::Config() : impl_(std::make_unique<Impl>()) {}
Config::~Config() = default;
Config::Config(Config&&) noexcept = default;
Config& Config::operator=(Config&&) noexcept = default;

Config Config::FromString(const std::string& text) {
  Config c;
  try {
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
  c.path_ = path;
  if (!c.error_.empty()) c.error_ = path + ": " + c.error_;
  return c;
}

bool Config::Has(const std::string& key) const { return impl_->Find(key) != nullptr; }

int Config::GetInt(const std::string& key, int def) const {
  const toml::node* n = impl_->Find(key);
  if (!n) return def;
  if (auto v = n->value_exact<std::int64_t>()) {
    if (*v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max()) return static_cast<int>(*v);
  }
  WarnType(*this, key, "a 32-bit integer", def);
  return def;
}

float Config::GetFloat(const std::string& key, float def) const {
  const toml::node* n = impl_->Find(key);
  if (!n) return def;
  if (auto v = n->value_exact<double>()) return static_cast<float>(*v);
  if (auto v = n->value_exact<std::int64_t>()) return static_cast<float>(*v);
  WarnType(*this, key, "a number", def);
  return def;
}

bool Config::GetBool(const std::string& key, bool def) const {
  const toml::node* n = impl_->Find(key);
  if (!n) return def;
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
