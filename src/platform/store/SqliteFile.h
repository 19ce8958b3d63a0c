// What the two stores share: opening a SQLite file in WAL mode, telling a damaged file
// from a busy or unwritable one, and moving a damaged file aside.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <initializer_list>
#include <string>

#include "platform/store/PrefValue.h"

namespace store {

// An open connection; closes itself.
class Db {
 public:
  Db() = default;
  explicit Db(sqlite3* db) : db_(db) {}
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  Db(Db&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
  Db& operator=(Db&& o) noexcept;
  ~Db() { Close(); }

  sqlite3* get() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }
  void Close();

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement; finalises itself.
class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const char* sql);
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& o) noexcept : st_(o.st_) { o.st_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept;
  ~Stmt();

  sqlite3_stmt* get() const { return st_; }
  explicit operator bool() const { return st_ != nullptr; }
  // Resets the statement and clears its bindings for the next use.
  void Reset();

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Runs one or more statements that return no rows; false (with the message in *error) on failure.
bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr);

// How far a commit is pushed to the disk. Both keep every commit whole (the write-ahead log
// never tears one); they differ only after a power loss or an OS crash, where kAtCheckpoint
// may lose the last commits, and in cost: kEveryCommit waits for the disk at each commit.
enum class Sync { kEveryCommit, kAtCheckpoint };

// True for the result codes that mean the file itself is damaged, as opposed to busy,
// full or not permitted.
bool IsDamage(int resultCode);

// Opens the file and checks, before writing anything to it, that it reads as a database
// (quick_check) and that each of its tables, if present, has exactly the columns (names,
// types, NOT NULL, primary key) that schemaSql makes, and that its probeSql prepares on it.
// Then switches it to WAL and runs schemaSql (CREATE TABLE IF NOT EXISTS ...). A file that is
// not a database, is corrupt or holds a table of another shape is moved aside (see
// Quarantine) and a fresh file is opened in its place. Only a file that cannot be opened at
// all (a missing directory, no permission, locked by another program) yields a closed Db;
// the reason is then logged. kind names the store in log lines ("save store").
// What OpenChecked did to the file, for the player: where a damaged file went, or that it
// could not be moved and stays as it is.
struct OpenReport {
  std::string movedTo;
  bool damagedKept = false;
};
// One table a store uses, with a query that must prepare on it.
struct Table {
  const char* name;
  const char* probeSql;
};
Db OpenChecked(const std::string& path, std::initializer_list<Table> tables, const char* schemaSql, const char* kind,
               Sync sync, OpenReport* report = nullptr);
// The same for a file of one table.
inline Db OpenChecked(const std::string& path, const char* table, const char* schemaSql, const char* probeSql,
                      const char* kind, Sync sync, OpenReport* report = nullptr) {
  return OpenChecked(path, {Table{table, probeSql}}, schemaSql, kind, sync, report);
}

// A read-only connection to a sound file that cannot be opened for writing (a read-only
// folder or mount), so that what it holds can still be loaded; closed Db when even that fails.
Db OpenReadOnly(const std::string& path);

// Moves path and its -wal and -shm companions to "<path>.damaged-YYYYmmdd-HHMMSS" (with "-1",
// "-2", ... when that name is taken) and logs a warning with why. The connection to the file
// must be closed first. Returns the new name of the main file, or "" if there was none.
std::string Quarantine(const std::string& path, const std::string& why, const char* kind);
// Copies what the open file holds (its write-ahead log included) to a new file named as
// Quarantine names it, leaving the file in use; returns the copy's name, or "" (logged).
std::string CopyAside(sqlite3* db, const std::string& path, const std::string& why, const char* kind);

// A preference column as the stores keep it (text, integer or real); nothing for a NULL or a
// blob, which no preference reads.
std::optional<PrefValue> ValueOf(sqlite3_stmt* st, int column);
void BindValue(sqlite3_stmt* st, int column, const PrefValue& value);

}  // namespace store
