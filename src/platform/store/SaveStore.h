// The save store: whole lists of records as JSON texts under text keys, in one SQLite file.
//
// WriteAll writes every given key inside one transaction, so a save is all-or-nothing: a
// process killed half-way leaves the previous save intact. A file that cannot be opened or
// read as a store (or holds a table of another shape) is moved aside with a timestamp (never
// overwritten), logged, and a fresh store is started in its place. A file that reads but
// cannot be written is read as it is and written as soon as it can be.
//
// Beside the lists the file holds the preferences that stand for game state (a redeemed gift
// code, the day's video count, a first recruit's flag, loot waiting for room) in a table of
// their own, written in the same transaction as the lists, so that a kill can never keep
// the one without the other.
//
// Not thread-safe: one thread at a time (SaveWriter hands the store to its thread).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/PrefValue.h"

class SaveStore {
 public:
  // Opens (or creates) the store at path; never fails: a damaged file is moved aside.
  static std::unique_ptr<SaveStore> Open(const std::string& path);
  virtual ~SaveStore() = default;

  virtual bool HasKey(const std::string& key) = 0;
  // The stored text, or nothing when the key is absent.
  virtual std::optional<std::string> Get(const std::string& key) = 0;
  // The preferences kept with the save, or nothing while the file has never been given them
  // (a store from before they moved here, or a fresh one).
  virtual std::optional<PrefMap> GetPrefs() = 0;
  // Writes every pair, in order, and, when prefs is given, replaces the kept preferences with
  // it, all in one transaction. Returns false (and logs) on failure, in which case the store
  // holds what it held before.
  virtual bool WriteAll(const std::vector<std::pair<std::string, std::string>>& entries,
                        const PrefMap* prefs = nullptr) = 0;
  // Moves the file aside as damaged (a stored value could not be read) and starts afresh.
  virtual void QuarantineDamaged(const std::string& why) = 0;
  // Keeps a copy of the file as it is (some records in it cannot be read; the rest loaded)
  // and goes on using it; returns the copy's full path, or "" when none could be made.
  virtual std::string CopyDamaged(const std::string& why) = 0;
  virtual const std::string& Path() const = 0;
  // False while the file can only be read (a read-only folder or mount, a full disk): what
  // it holds loads, and each WriteAll tries again to open it for writing.
  virtual bool Writable() const = 0;
  // Where each damaged file found during this run was moved (full paths), oldest first.
  virtual std::vector<std::string> MovedAside() const = 0;
};
