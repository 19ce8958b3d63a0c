/*
 * Opens the stores' SQLite files so that a damaged one is set aside instead of written over, and
 * supplies the owning handles and value conversions the stores work with. OpenChecked leads:
 * TryOpen has Check examine an existing file over a read-only connection, then opens it for
 * writing and applies the schema. Damage leads to Quarantine and one second try; another failure
 * gives an empty Db. OpenReadOnly is what a caller falls back on when writing is impossible, and
 * CopyAside keeps a copy of a file that stays in use.
 */
#include "platform/store/SqliteFile.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace store {

// Leaves the source null, so that one Db alone closes the connection. Without the self-check,
// Close would null the very handle about to be taken.
Db& Db::operator=(Db&& o) noexcept {
  if (this != &o) {
    Close();
    db_ = o.db_;
    o.db_ = nullptr;
  }
  return *this;
}

// sqlite3_close_v2 tolerates statements that are still alive: the connection then lingers until
// the last of them is finalised. Nulling the handle makes a second call do nothing.
void Db::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// A failed prepare leaves st_ null, which callers test; the reason stays readable through
// sqlite3_errmsg on the connection.
Stmt::Stmt(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st_);
    st_ = nullptr;
  }
}

// sqlite3_finalize accepts null, so the stores can assign an empty Stmt to drop a statement,
// prepared or not.
Stmt& Stmt::operator=(Stmt&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(st_);
    st_ = o.st_;
    o.st_ = nullptr;
  }
  return *this;
}

Stmt::~Stmt() { sqlite3_finalize(st_); }

// The reset ends the statement's run and with it any read lock it held. Clearing the bindings
// matters because the stores bind keys with SQLITE_STATIC: those pointers belong to the caller's
// strings, which may be gone by the next use.
void Stmt::Reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

namespace {

// The text may hold several statements, run in order up to the first failure. SQLite allocates the
// message, so it goes back through sqlite3_free.
int ExecRc(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK && error) *error = msg ? msg : sqlite3_errstr(rc);
  sqlite3_free(msg);
  return rc;
}

// kDamaged gets the file moved aside; kUnusable, such as a locked file or a missing permission,
// leaves it where it is.
enum class Outcome { kOpen, kDamaged, kUnusable };

struct Attempt {
  Outcome outcome = Outcome::kUnusable;
  Db db;
  std::string why;
};

// The reason arrives as a string of its own, copied before the body runs: sqlite3_errmsg text
// belongs to the connection that is closed here.
Attempt Fail(Attempt a, int rc, std::string why) {
  a.db.Close();
  a.outcome = IsDamage(rc) ? Outcome::kDamaged : Outcome::kUnusable;
  a.why = std::move(why);
  return a;
}

// quick_check returns one row "ok", or rows describing what is wrong.
int QuickCheck(sqlite3* db, std::string* problem) {
  Stmt st(db, "PRAGMA quick_check(1)");
  if (!st) {
    *problem = sqlite3_errmsg(db);
    return sqlite3_errcode(db);
  }
  int rc = sqlite3_step(st.get());
  if (rc == SQLITE_ROW) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    std::string verdict = text ? text : "";
    if (verdict == "ok") return SQLITE_OK;
    *problem = verdict;
    return SQLITE_CORRUPT;
  }
  *problem = sqlite3_errmsg(db);
  // A check that ends without a verdict counts as corrupt. Other codes pass through unchanged, so
  // a busy file is not mistaken for a damaged one.
  return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
}

// An absent table is no error: the result is false with *rc at SQLITE_OK, so look at *rc before
// trusting a false.
bool TableExists(sqlite3* db, const char* table, int* rc) {
  Stmt st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  if (!st) {
    *rc = sqlite3_errcode(db);
    return false;
  }
  sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
  int step = sqlite3_step(st.get());
  *rc = (step == SQLITE_ROW || step == SQLITE_DONE) ? SQLITE_OK : step;
  return step == SQLITE_ROW;
}

// "name type notnull pk" of each column, in order: what a table must match to be used.
std::string ColumnsOf(sqlite3* db, const char* table, int* rc) {
  // notnull is quoted because NOTNULL is also an SQL operator.
  std::string sql = std::string("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
  Stmt st(db, sql.c_str());
  if (!st) {
    *rc = sqlite3_errcode(db);
    return {};
  }
  sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
  std::string out;
  int step;
  // The save store's save table gives "key TEXT 1 1; value TEXT 1 0; ". A column without a
  // declared type leaves its place empty, so two spaces follow its name.
  while ((step = sqlite3_step(st.get())) == SQLITE_ROW) {
    for (int c = 0; c < 4; ++c) {
      auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
      out += t ? t : "";
      out += c < 3 ? " " : "; ";
    }
  }
  *rc = step == SQLITE_DONE ? SQLITE_OK : step;
  return out;
}

// The shape the table of schemaSql has, read from a table made in memory: one source for
// what the game writes and what it accepts.
std::string ExpectedColumns(const char* table, const char* schemaSql) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
  Db mem(raw);
  int rc = SQLITE_OK;
  if (!mem || ExecRc(mem.get(), schemaSql, nullptr) != SQLITE_OK) return {};
  return ColumnsOf(mem.get(), table, &rc);
}

// Checks an existing file over a read-only connection, so that nothing (not even the
// clean-up SQLite does when it closes) touches a damaged file or its companions.
Attempt Check(const std::string& path, std::initializer_list<Table> tables, const char* schemaSql) {
  Attempt a;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Owned before rc is looked at, since SQLite usually hands out a handle even when opening fails,
  // and that one must be closed too.
  a.db = Db(raw);
  if (rc != SQLITE_OK) return Fail(std::move(a), rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  sqlite3* db = a.db.get();
  sqlite3_busy_timeout(db, 3000);
  std::string problem;
  if ((rc = QuickCheck(db, &problem)) != SQLITE_OK) return Fail(std::move(a), rc, problem);
  for (const Table& t : tables) {
    bool exists = TableExists(db, t.name, &rc);
    if (rc != SQLITE_OK) return Fail(std::move(a), rc, sqlite3_errmsg(db));
    // TryOpen's schema run creates a missing table later, as for a save file from before the prefs
    // table.
    if (!exists) continue;
    // Compiling the probe is enough to find a missing column; it is never stepped. SQLITE_CORRUPT
    // is passed on purpose, so that Fail reports damage rather than an unusable file.
    if (!Stmt(db, t.probeSql))
      return Fail(std::move(a), SQLITE_CORRUPT,
                  std::string("table ") + t.name + " has another shape: " + sqlite3_errmsg(db));
    // Columns that merely exist are not enough: without its primary key the table takes a
    // second row per key, and the save would never read back what was written.
    std::string have = ColumnsOf(db, t.name, &rc);
    if (rc != SQLITE_OK) return Fail(std::move(a), rc, sqlite3_errmsg(db));
    std::string want = ExpectedColumns(t.name, schemaSql);
    if (have != want)
      return Fail(std::move(a), SQLITE_CORRUPT,
                  std::string("table ") + t.name + " has another shape: columns " + have + "expected " + want);
  }
  a.db.Close();
  a.outcome = Outcome::kOpen;
  return a;
}

Attempt TryOpen(const std::string& path, std::initializer_list<Table> tables, const char* schemaSql, Sync sync) {
  std::error_code ec;
  // A new path skips Check, whose read-only open would fail instead of creating the file.
  if (fs::exists(path, ec)) {
    Attempt checked = Check(path, tables, schemaSql);
    if (checked.outcome != Outcome::kOpen) return checked;
  }
  Attempt a;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  a.db = Db(raw);
  if (rc != SQLITE_OK) return Fail(std::move(a), rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  sqlite3* db = a.db.get();
  // Another copy of the game may hold the file for a moment.
  sqlite3_busy_timeout(db, 3000);
  // WAL keeps the last committed state readable whatever happens to a write in progress.
  std::string problem;
  // FULL syncs the log at every commit; NORMAL leaves the syncing to checkpoints.
  const char* pragmas = sync == Sync::kEveryCommit ? "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                                                   : "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";
  if ((rc = ExecRc(db, pragmas, &problem)) != SQLITE_OK) return Fail(std::move(a), rc, problem);
  if ((rc = ExecRc(db, schemaSql, &problem)) != SQLITE_OK) return Fail(std::move(a), rc, problem);
  a.outcome = Outcome::kOpen;
  return a;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// symlink_status does not follow links, so a dangling link still counts as a taken name.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

bool IsDamage(int resultCode) {
  // Extended codes keep the primary one in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xff gives 11, SQLITE_CORRUPT.
  int primary = resultCode & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) { return ExecRc(db, sql, error) == SQLITE_OK; }

namespace {

// The empty suffix, the main file, must stay first: Quarantine gives up when that one cannot be
// moved, before touching its companions. The -wal file may hold commits the main file lacks, and
// SQLite finds it by name, so they move under one new name.
const char* const kCompanions[] = {"", "-wal", "-shm"};

// "<path>.damaged-YYYYmmdd-HHMMSS", with "-1", "-2", ... when that name (or a companion of
// it) is taken.
std::string AsideName(const std::string& path) {
  std::string base = path + ".damaged-" + Timestamp();
  std::string dest = base;
  for (int n = 1;; ++n) {
    bool taken = false;
    for (const char* c : kCompanions) taken = taken || Exists(dest + c);
    if (!taken) return dest;
    dest = base + "-" + std::to_string(n);
  }
}

}  // namespace

// Connections to the file must be closed first. An empty result means that nothing was there or
// that the main file could not be moved.
std::string Quarantine(const std::string& path, const std::string& why, const char* kind) {
  if (!Exists(path)) return "";
  std::string dest = AsideName(path);
  for (const char* c : kCompanions) {
    std::string from = path + c;
    if (!Exists(from)) continue;
    std::error_code ec;
    fs::rename(from, dest + c, ec);
    if (ec) {
      Log::Error("{} {} is damaged ({}) but could not be moved aside: {}", kind, from, why, ec.message());
      if (*c == '\0') return "";
    }
  }
  Log::Warn("{} {} is damaged ({}); moved it to {} and started a fresh one", kind, path, why, dest);
  return dest;
}

std::string CopyAside(sqlite3* db, const std::string& path, const std::string& why, const char* kind) {
  std::string dest = AsideName(path);
  // VACUUM INTO writes one complete file, commits still in the WAL included, while the original
  // stays in use. It needs a target that is not yet filled, hence AsideName, and no open
  // transaction on db.
  Stmt copy(db, "VACUUM INTO ?1");
  if (copy) sqlite3_bind_text(copy.get(), 1, dest.c_str(), -1, SQLITE_TRANSIENT);
  if (!copy || sqlite3_step(copy.get()) != SQLITE_DONE) {
    Log::Error("{} {} holds damaged records ({}) but could not be copied aside: {}", kind, path, why,
               sqlite3_errmsg(db));
    return "";
  }
  Log::Warn("{} {} holds damaged records ({}); kept a copy as {}", kind, path, why, dest);
  return dest;
}

Db OpenChecked(const std::string& path, std::initializer_list<Table> tables, const char* schemaSql, const char* kind,
               Sync sync, OpenReport* report) {
  Attempt a = TryOpen(path, tables, schemaSql, sync);
  if (a.outcome == Outcome::kDamaged) {
    std::string moved = Quarantine(path, a.why, kind);
    if (moved.empty()) {
      Log::Error("{} {} stays unused: nothing will be read from or written to it", kind, path);
      // Tells the caller not to fall back on reading this file either.
      if (report) report->damagedKept = true;
      return Db();
    }
    if (report) report->movedTo = moved;
    // The path is normally free now, so this try skips Check and creates a fresh file. There is no
    // third try.
    a = TryOpen(path, tables, schemaSql, sync);
  }
  if (a.outcome != Outcome::kOpen) {
    Log::Error("{} {} cannot be opened for writing ({}); nothing will be saved until it can", kind, path, a.why);
    return Db();
  }
  return std::move(a.db);
}

std::optional<PrefValue> ValueOf(sqlite3_stmt* st, int column) {
  switch (sqlite3_column_type(st, column)) {
    case SQLITE_TEXT:
      return PrefValue(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, column))));
    case SQLITE_INTEGER:
      return PrefValue(static_cast<std::int64_t>(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT:
      return PrefValue(sqlite3_column_double(st, column));
    default:
      return std::nullopt;  // a NULL or a blob that another tool wrote: no preference reads it
  }
}

// Each alternative is bound as its own SQLite type, so an untyped column gives ValueOf the same
// one back. SQLITE_TRANSIENT makes SQLite copy the text, so value need not outlive the call.
void BindValue(sqlite3_stmt* st, int column, const PrefValue& value) {
  if (const auto* text = std::get_if<std::string>(&value))
    sqlite3_bind_text(st, column, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  else if (const auto* n = std::get_if<std::int64_t>(&value))
    sqlite3_bind_int64(st, column, *n);
  else
    sqlite3_bind_double(st, column, std::get<double>(value));
}

Db OpenReadOnly(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return Db();
  // A WAL file needs its -shm companion even to be read; in a folder that cannot take one,
  // the file is read as it stands (what the last clean close left in it).
  for (const std::string& name : {path, "file:" + path + "?immutable=1"}) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) continue;
    std::string problem;
    // Opening alone reads next to nothing of the file; the check shows that its pages can be read.
    // Table shapes are not compared here: both stores close the file again if their SELECT does
    // not prepare.
    if (QuickCheck(db.get(), &problem) == SQLITE_OK) return db;
  }
  return Db();
}

}  // namespace store
