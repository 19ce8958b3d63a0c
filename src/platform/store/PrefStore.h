// The preference store: small text, integer and float values under text keys, in a SQLite
// file of its own. Writes become durable at Flush(); the game flushes after every write.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/PrefValue.h"

class PrefStore {
 public:
  // Opens (or creates) the store at path; never fails: a damaged file is moved aside.
  static std::unique_ptr<PrefStore> Open(const std::string& path);
  virtual ~PrefStore() = default;

  virtual bool HasKey(const std::string& key) = 0;
  // Reading a key as another type than it was written returns the default.
  virtual std::string GetString(const std::string& key, const std::string& def = "") = 0;
  virtual int GetInt(const std::string& key, int def = 0) = 0;
  virtual float GetFloat(const std::string& key, float def = 0.0f) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  virtual void Flush() = 0;
  // The value as JSON (string, integer or float) for tools, or nothing when absent.
  virtual std::optional<std::string> GetJson(const std::string& key) = 0;
  // Every key with its value (committed or not).
  virtual PrefMap Values() = 0;
  // False while the file can only be read; each write tries again to open it for writing.
  virtual bool Writable() const = 0;
  // Where each damaged file found during this run was moved (full paths).
  virtual std::vector<std::string> MovedAside() const = 0;
};
