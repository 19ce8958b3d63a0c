// Read-only configuration from a TOML file, addressed by dotted keys ("new_game.money").
#pragma once

#include <memory>
#include <optional>
#include <string>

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
