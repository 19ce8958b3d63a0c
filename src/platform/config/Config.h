// Read-only configuration from TOML files, addressed by dotted keys ("new_game.money"),
// checked against a declared table of keys (ConfigKey) so that a misspelt key, a value of
// the wrong type or one out of range is refused rather than silently ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One declared key: its type, the values it may take, its default and what it means.
// Build entries with the factories: ConfigKey::Int("window.width", 1600, 320, 16384, "...").
struct ConfigKey {
  enum class Type { Int, Float, Bool, Text };
  std::string key;
  Type type = Type::Int;
  // Int and Float: the allowed range, both ends included unless minExclusive.
  double min = 0, max = 0;
  bool minExclusive = false;
  std::int64_t intDefault = 0;
  double floatDefault = 0;
  bool boolDefault = false;
  std::string textDefault;
  std::string meaning;

  static ConfigKey Int(std::string key, std::int64_t def, std::int64_t min, std::int64_t max, std::string meaning);
  // above = true: the value must be above `min` (a step of 0 seconds is no step).
  static ConfigKey Float(std::string key, double def, double min, double max, std::string meaning,
                         bool above = false);
  static ConfigKey Bool(std::string key, bool def, std::string meaning);
  static ConfigKey Text(std::string key, std::string def, std::string meaning);

  // "a whole number from 1 to 65535", "true or false", ...: what the key accepts.
  std::string Allowed() const;
};
using ConfigSchema = std::vector<ConfigKey>;

class Config {
 public:
  // Loads the file; on a missing or malformed file, error() says why and every key reads
  // as its default.
  static Config Load(const std::string& path);
  static Config FromString(const std::string& toml);
  Config();
  ~Config();
  Config(Config&&) noexcept;
  Config& operator=(Config&&) noexcept;

  // One message per problem, each naming the file, the key and what it allows:
  // unknown keys and sections, values of the wrong type, values out of range.
  std::vector<std::string> Check(const ConfigSchema& schema) const;
  // Every value of `over` replaces this one's, key by key (a user's file over the shipped one).
  void Overlay(const Config& over);
  // Declared keys that no file set take their declared default, so every reader of a
  // declared key sees the one default of the table.
  void FillDefaults(const ConfigSchema& schema);

  int GetInt(const std::string& key, int def) const;
  float GetFloat(const std::string& key, float def) const;
  bool GetBool(const std::string& key, bool def) const;
  std::string GetString(const std::string& key, const std::string& def) const;
  bool Has(const std::string& key) const;
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  std::string path_;
};
