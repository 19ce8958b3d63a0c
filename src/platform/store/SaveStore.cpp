#include "platform/store/SaveStore.h"

#include <atomic>

#include "platform/core/Log.h"
#include "platform/store/SqliteFile.h"
#include "platform/store/StoreTesting.h"

namespace {

std::function<void(std::size_t)>& AfterKeyWritten() {
  static std::function<void(std::size_t)> hook;
  return hook;
}

constexpr const char* kKind = "save store";
// The prefs table's value column has no declared type, as in the preference store: each
// value keeps the type it was written with.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS save (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kProbe = "SELECT key, value FROM save WHERE key = ?1";
constexpr const char* kPrefsProbe = "SELECT key, value FROM prefs WHERE key = ?1";
// user_version 1: the prefs table holds the preferences (it is written in the same
// transaction as they are, so a kill can never leave the mark without them).
constexpr int kPrefsKept = 1;

class SqliteSaveStore final : public SaveStore {
 public:
  explicit SqliteSaveStore(std::string path) : path_(std::move(path)) { OpenFile(); }

  bool HasKey(const std::string& key) override { return Get(key).has_value(); }

  std::optional<std::string> Get(const std::string& key) override {
    if (!get_) return std::nullopt;
    sqlite3_bind_text(get_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::optional<std::string> value;
    int rc = sqlite3_step(get_.get());
    if (rc == SQLITE_ROW) {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_.get(), 0));
      // A NULL smuggled in by another tool reads as an empty text, which no reader accepts.
      value.emplace(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(get_.get(), 0)))
                         : std::string());
    }
    get_.Reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      std::string why = sqlite3_errmsg(db_.get());
      if (store::IsDamage(rc)) {
        QuarantineDamaged("reading " + key + ": " + why);
      } else {
        Log::Error("{} {}: cannot read {}: {}", kKind, path_, key, why);
      }
      return std::nullopt;
    }
    return value;
  }

  std::optional<PrefMap> GetPrefs() override {
    if (!db_) return std::nullopt;
    store::Stmt version(db_.get(), "PRAGMA user_version");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW || sqlite3_column_int(version.get(), 0) < kPrefsKept)
      return std::nullopt;
    PrefMap out;
    store::Stmt all(db_.get(), "SELECT key, value FROM prefs");
    if (!all) return out;  // a read-only file of the last version without the table
    int rc;
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0));
      std::optional<PrefValue> v = store::ValueOf(all.get(), 1);
      if (key && v) out.emplace(std::string(key, static_cast<std::size_t>(sqlite3_column_bytes(all.get(), 0))), *v);
    }
    if (rc != SQLITE_DONE) Log::Error("{} {}: cannot read the kept preferences: {}", kKind, path_, sqlite3_errmsg(db_.get()));
    return out;
  }

  bool WriteAll(const std::vector<std::pair<std::string, std::string>>& entries, const PrefMap* prefs) override {
    if (!put_) {
      // Read-only or unusable at the last try: the folder may be writable again (a remount,
      // space freed), so every save point tries once more.
      CloseFile();
      OpenFile();
    }
    if (!put_) {
      Log::Error("{} {} cannot be written now; the save was not written", kKind, path_);
      return false;
    }
    if (!Step(begin_, "begin")) return false;
    std::size_t written = 0;
    for (const auto& [key, value] : entries) {
      sqlite3_bind_text(put_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_text(put_.get(), 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
      if (!Step(put_, key.c_str())) return RollBack();
      ++written;
      if (AfterKeyWritten()) AfterKeyWritten()(written);
    }
    if (prefs && !WritePrefs(*prefs)) return RollBack();
    if (!Step(commit_, "commit")) return RollBack();
    return true;
  }

  void QuarantineDamaged(const std::string& why) override {
    CloseFile();
    std::string moved = store::Quarantine(path_, why, kKind);
    if (!moved.empty()) movedAside_.push_back(moved);
    OpenFile();
  }

  std::string CopyDamaged(const std::string& why) override {
    return db_ ? store::CopyAside(db_.get(), path_, why, kKind) : std::string();
  }

  const std::string& Path() const override { return path_; }
  bool Writable() const override { return writable_; }
  std::vector<std::string> MovedAside() const override { return movedAside_; }

 private:
  void OpenFile() {
    // A save happens only at pause, quit and tear-down: worth waiting for the disk, so that
    // the save just made also outlives a power loss.
    store::OpenReport report;
    db_ = store::OpenChecked(path_, {{"save", kProbe}, {"prefs", kPrefsProbe}}, kSchema, kKind,
                             store::Sync::kEveryCommit, &report);
    if (!report.movedTo.empty()) movedAside_.push_back(report.movedTo);
    writable_ = false;
    if (!db_) {
      if (!report.damagedKept) OpenReadOnly();
      return;
    }
    get_ = store::Stmt(db_.get(), "SELECT value FROM save WHERE key = ?1");
    put_ = store::Stmt(db_.get(),
                       "INSERT INTO save (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    putPref_ = store::Stmt(db_.get(), "INSERT INTO prefs (key, value) VALUES (?1, ?2)");
    begin_ = store::Stmt(db_.get(), "BEGIN IMMEDIATE");
    commit_ = store::Stmt(db_.get(), "COMMIT");
    if (!get_ || !put_ || !putPref_ || !begin_ || !commit_) {
      Log::Error("{} {}: cannot prepare its statements: {}", kKind, path_, sqlite3_errmsg(db_.get()));
      CloseFile();
    }
    writable_ = static_cast<bool>(put_);
  }

  // The last save stays loadable from a file that cannot be written.
  void OpenReadOnly() {
    db_ = store::OpenReadOnly(path_);
    if (!db_) return;
    get_ = store::Stmt(db_.get(), "SELECT value FROM save WHERE key = ?1");
    if (get_) {
      Log::Warn("{} {} can only be read for now: the saved game loads, but progress is not saved until it can be written",
                kKind, path_);
    } else {
      db_.Close();
    }
  }

  void CloseFile() {
    get_ = {};
    put_ = {};
    putPref_ = {};
    begin_ = {};
    commit_ = {};
    db_.Close();
  }

  bool WritePrefs(const PrefMap& prefs) {
    std::string error;
    if (!store::Exec(db_.get(), "DELETE FROM prefs", &error)) {
      Log::Error("{} {}: writing the preferences failed: {}", kKind, path_, error);
      return false;
    }
    for (const auto& [key, value] : prefs) {
      sqlite3_bind_text(putPref_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      store::BindValue(putPref_.get(), 2, value);
      if (!Step(putPref_, key.c_str())) return false;
    }
    const std::string mark = "PRAGMA user_version = " + std::to_string(kPrefsKept);
    if (!store::Exec(db_.get(), mark.c_str(), &error)) {
      Log::Error("{} {}: marking the preferences kept failed: {}", kKind, path_, error);
      return false;
    }
    return true;
  }

  bool Step(store::Stmt& st, const char* what) {
    int rc = sqlite3_step(st.get());
    if (rc != SQLITE_DONE) Log::Error("{} {}: writing {} failed: {}", kKind, path_, what, sqlite3_errmsg(db_.get()));
    st.Reset();
    return rc == SQLITE_DONE;
  }

  bool RollBack() {
    if (!sqlite3_get_autocommit(db_.get())) store::Exec(db_.get(), "ROLLBACK");
    Log::Error("{} {}: the save was not written; the file keeps the previous save", kKind, path_);
    return false;
  }

  std::string path_;
  std::vector<std::string> movedAside_;
  // Read by the screens while the save writer's thread may be reopening the file.
  std::atomic<bool> writable_{false};
  store::Db db_;
  // Declared after db_ so that they are finalised before it closes.
  store::Stmt get_, put_, putPref_, begin_, commit_;
};

}  // namespace

namespace store::testing {
void SetAfterKeyWritten(std::function<void(std::size_t)> hook) { AfterKeyWritten() = std::move(hook); }
}  // namespace store::testing

std::unique_ptr<SaveStore> SaveStore::Open(const std::string& path) {
  return std::make_unique<SqliteSaveStore>(path);
}
