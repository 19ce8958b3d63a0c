#include "platform/store/PrefStore.h"

#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/store/SqliteFile.h"

namespace {

constexpr const char* kKind = "preference store";
// The value column has no declared type, so SQLite keeps each value as the type it was
// bound with (TEXT, INTEGER or REAL); typeof() is the stored type.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kProbe = "SELECT key, value FROM prefs WHERE key = ?1";

using store::ValueOf;

class SqlitePrefStore final : public PrefStore {
 public:
  explicit SqlitePrefStore(std::string path) : path_(std::move(path)) { OpenFile(); }

  void OpenFile() {
    // Flushed after every write, a volume slider's drag included: no waiting for the disk
    // each time. A power loss may undo the last flushes, never tear one.
    store::OpenReport report;
    db_ = store::OpenChecked(path_, "prefs", kSchema, kProbe, kKind, store::Sync::kAtCheckpoint, &report);
    if (!report.movedTo.empty()) movedAside_.push_back(report.movedTo);
    if (!db_) {
      // Still read what a read-only file holds: the name and flags of the saved game.
      if (!report.damagedKept) db_ = store::OpenReadOnly(path_);
      if (db_) get_ = store::Stmt(db_.get(), "SELECT value FROM prefs WHERE key = ?1");
      if (!get_) db_.Close();
      return;
    }
    get_ = store::Stmt(db_.get(), "SELECT value FROM prefs WHERE key = ?1");
    put_ = store::Stmt(db_.get(),
                       "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    del_ = store::Stmt(db_.get(), "DELETE FROM prefs WHERE key = ?1");
    if (!get_ || !put_ || !del_) {
      Log::Error("{} {}: cannot prepare its statements: {}", kKind, path_, sqlite3_errmsg(db_.get()));
      CloseFile();
    }
  }

  void CloseFile() {
    get_ = {};
    put_ = {};
    del_ = {};
    db_.Close();
  }

  std::vector<std::string> MovedAside() const override { return movedAside_; }
  bool Writable() const override { return static_cast<bool>(put_); }

  // Like the platforms' preference stores, closing keeps what was written.
  ~SqlitePrefStore() override { Flush(); }

  bool HasKey(const std::string& key) override {
    return Read(key, [](sqlite3_stmt*) {});
  }

  std::string GetString(const std::string& key, const std::string& def) override {
    std::string out = def;
    Read(key, [&](sqlite3_stmt* st) {
      if (sqlite3_column_type(st, 0) != SQLITE_TEXT) return;
      out.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    });
    return out;
  }

  int GetInt(const std::string& key, int def) override {
    int out = def;
    Read(key, [&](sqlite3_stmt* st) {
      if (sqlite3_column_type(st, 0) != SQLITE_INTEGER) return;
      sqlite3_int64 v = sqlite3_column_int64(st, 0);
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) out = static_cast<int>(v);
    });
    return out;
  }

  float GetFloat(const std::string& key, float def) override {
    float out = def;
    Read(key, [&](sqlite3_stmt* st) {
      // Stored as the double of the float, which converts back exactly.
      if (sqlite3_column_type(st, 0) == SQLITE_FLOAT) out = static_cast<float>(sqlite3_column_double(st, 0));
    });
    return out;
  }

  void SetString(const std::string& key, const std::string& value) override {
    Write(key, [&](sqlite3_stmt* st) {
      sqlite3_bind_text(st, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
  }
  void SetInt(const std::string& key, int value) override {
    Write(key, [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 2, value); });
  }
  void SetFloat(const std::string& key, float value) override {
    // SQLite would keep a NaN as NULL, which reads back as another type: refused instead.
    if (!std::isfinite(value)) {
      Log::Warn("preference {} is not changed: {} is not a number it can keep", key, value);
      return;
    }
    Write(key, [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 2, static_cast<double>(value)); });
  }

  void DeleteKey(const std::string& key) override {
    if (!BeginIfNeeded()) return;
    sqlite3_bind_text(del_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    Finish(del_, key.c_str());
  }

  void DeleteAll() override {
    if (!BeginIfNeeded()) return;
    std::string error;
    if (!store::Exec(db_.get(), "DELETE FROM prefs", &error))
      Log::Error("{} {}: deleting every key failed: {}", kKind, path_, error);
  }

  void Flush() override {
    if (!db_ || sqlite3_get_autocommit(db_.get())) return;
    std::string error;
    if (!store::Exec(db_.get(), "COMMIT", &error))
      Log::Error("{} {}: flushing failed: {}; the changes stay pending", kKind, path_, error);
  }

  std::optional<std::string> GetJson(const std::string& key) override {
    std::optional<std::string> out;
    Read(key, [&](sqlite3_stmt* st) {
      std::optional<PrefValue> v = ValueOf(st, 0);
      out = v ? PrefValueJson(*v) : "null";
    });
    return out;
  }

  PrefMap Values() override {
    PrefMap out;
    if (!db_) return out;
    store::Stmt all(db_.get(), "SELECT key, value FROM prefs");
    if (!all) return out;
    while (sqlite3_step(all.get()) == SQLITE_ROW) {
      auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.get(), 0));
      std::optional<PrefValue> v = ValueOf(all.get(), 1);
      if (key && v) out.emplace(std::string(key, static_cast<std::size_t>(sqlite3_column_bytes(all.get(), 0))), *v);
    }
    return out;
  }

 private:
  // Calls use(statement) when the key exists, with its value in column 0; returns whether it does.
  template <class Use>
  bool Read(const std::string& key, Use&& use) {
    if (!get_) return false;
    sqlite3_bind_text(get_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(get_.get());
    if (rc == SQLITE_ROW) use(get_.get());
    else if (rc != SQLITE_DONE) Log::Error("{} {}: cannot read {}: {}", kKind, path_, key, sqlite3_errmsg(db_.get()));
    get_.Reset();
    return rc == SQLITE_ROW;
  }

  template <class Bind>
  void Write(const std::string& key, Bind&& bind) {
    if (!BeginIfNeeded()) return;
    sqlite3_bind_text(put_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    bind(put_.get());
    Finish(put_, key.c_str());
  }

  // Writes collect in one open transaction until Flush commits them.
  bool BeginIfNeeded() {
    if (!put_) {
      // Read-only at the last try: the folder may be writable again.
      CloseFile();
      OpenFile();
    }
    if (!put_) {
      Log::Error("{} {} cannot be written now; the change is not kept", kKind, path_);
      return false;
    }
    if (!sqlite3_get_autocommit(db_.get())) return true;
    std::string error;
    if (store::Exec(db_.get(), "BEGIN IMMEDIATE", &error)) return true;
    Log::Error("{} {}: cannot start writing: {}", kKind, path_, error);
    return false;
  }

  void Finish(store::Stmt& st, const char* key) {
    if (sqlite3_step(st.get()) != SQLITE_DONE)
      Log::Error("{} {}: writing {} failed: {}", kKind, path_, key, sqlite3_errmsg(db_.get()));
    st.Reset();
  }

  std::string path_;
  std::vector<std::string> movedAside_;
  store::Db db_;
  store::Stmt get_, put_, del_;
};

}  // namespace

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& path) {
  return std::make_unique<SqlitePrefStore>(path);
}
