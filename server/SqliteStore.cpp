// The SQLite engine of the ranking store: one table, one row per name, in WAL mode.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "GatheringVfs.h"
#include "RankingStore.h"

namespace lb {

namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  level INTEGER NOT NULL,
  floor INTEGER NOT NULL,
  vip INTEGER NOT NULL,
  salt BLOB NOT NULL,
  token_hash BLOB NOT NULL,
  first_upload INTEGER NOT NULL,
  last_upload INTEGER NOT NULL
);
)sql";

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
      throw StoreError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return st_; }

  // Runs a statement that returns no rows, then makes it ready for the next use.
  void Run(const char* what) {
    const int rc = sqlite3_step(st_);
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    if (rc != SQLITE_DONE) throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

void Exec(sqlite3* db, const char* sql, const char* what) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string reason = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    throw StoreError(std::string(what) + ": " + reason);
  }
}

int IntPragma(sqlite3* db, const char* sql) {
  Statement st(db, sql);
  const int rc = sqlite3_step(st.get());
  if (rc != SQLITE_ROW) throw StoreError(std::string("cannot read ") + sql + ": " + sqlite3_errmsg(db));
  return sqlite3_column_int(st.get(), 0);
}

net::Bytes BlobColumn(sqlite3_stmt* st, int col) {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, col));
  const int n = sqlite3_column_bytes(st, col);
  return p ? net::Bytes(p, p + n) : net::Bytes{};
}

// Upload times are stored as seconds since 1970 (UTC).
std::int64_t SecondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Copies the WAL back into the database file on a thread of its own, once a second or when
// asked. The serving thread never checkpoints on its own (automatic checkpoints are off), so
// the disk syncs that copying takes never hold up an answer.
class Checkpointer {
 public:
  explicit Checkpointer(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, GatheringVfsName()) !=
        SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    // A connection finds the WAL at its first read; until then it has no log to copy.
    sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    thread_ = std::thread([this] { Run(); });
  }
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    sqlite3_close(db_);
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // Asks for a copy now; false while the one asked for last is not done yet.
  bool Ask() {
    {
      std::lock_guard lock(mutex_);
      if (asked_) return false;
      asked_ = true;
    }
    wake_.notify_all();
    return true;
  }
  // True once after each copy that was asked for.
  bool TakeDone() { return done_.exchange(false); }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_ || asked_; });
      if (stop_) return;
      const bool asked = asked_;
      lock.unlock();
      // PASSIVE copies what it can without waiting for the writer.
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
      if (asked) {
        asked_ = false;
        done_ = true;
      }
    }
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool asked_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class SqliteStore final : public RankingStore {
 public:
  SqliteStore(const std::string& path, SqliteOptions options) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        GatheringVfsName()) != SQLITE_OK) {
      std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError("cannot open " + path + ": " + reason);
    }
    try {
      sqlite3_busy_timeout(db_, 5000);
      const int version = IntPragma(db_, "PRAGMA user_version");
      if (version > kSchemaVersion)
        throw StoreError(path + " was written by a newer server (format " + std::to_string(version) + ")");
      IntPragma(db_, "SELECT count(*) FROM sqlite_master");  // a file that is not a database fails here
      Exec(db_, "PRAGMA journal_mode=WAL", "cannot switch to WAL");
      Exec(db_, options.fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", "cannot set sync");
      Exec(db_, kSchema, "cannot create the players table");
      Exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), "cannot mark the format");
      Exec(db_, "PRAGMA wal_autocheckpoint=0", "cannot hand checkpoints to their thread");
      insert_ = std::make_unique<Statement>(
          db_,
          "INSERT INTO players(id, name, level, floor, vip, salt, token_hash, first_upload, last_upload) "
          "VALUES(?7, ?1, ?2, ?3, ?4, ?5, ?6, ?8, ?8)");
      update_ = std::make_unique<Statement>(
          db_, "UPDATE players SET level = ?2, floor = ?3, vip = ?4, last_upload = ?5 WHERE id = ?1");
      logLimit_ = options.logFramesBeforeRestart;
      sqlite3_wal_hook(
          db_,
          [](void* self, sqlite3*, const char*, int frames) {
            static_cast<SqliteStore*>(self)->logFrames_ = frames;
            return SQLITE_OK;
          },
          this);
      checkpointer_ = std::make_unique<Checkpointer>(path);
    } catch (const StoreError& e) {
      checkpointer_.reset();
      insert_.reset();
      update_.reset();
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError(path + ": " + e.what());
    }
  }

  ~SqliteStore() override {
    checkpointer_.reset();
    if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    insert_.reset();
    update_.reset();
    sqlite3_close(db_);  // checkpoints the WAL into the main file
  }

  std::vector<StoredPlayer> LoadAll() override {
    std::vector<StoredPlayer> rows;
    rows.reserve(CountHint());
    LoadEach([&](StoredPlayer&& p) { rows.push_back(std::move(p)); });
    return rows;
  }

  void LoadEach(const std::function<void(StoredPlayer&&)>& each) override {
    Statement st(db_, "SELECT id, name, level, floor, vip, salt, token_hash FROM players ORDER BY id");
    int rc;
    StoredPlayer p;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      p.id = sqlite3_column_int64(st.get(), 0);
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
      p.name.assign(name ? name : "", name ? static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1)) : 0);
      p.level = sqlite3_column_int(st.get(), 2);
      p.floor = sqlite3_column_int(st.get(), 3);
      p.vip = sqlite3_column_int(st.get(), 4);
      p.salt = BlobColumn(st.get(), 5);
      p.tokenHash = BlobColumn(st.get(), 6);
      each(std::move(p));
      p = StoredPlayer{};
    }
    if (rc != SQLITE_DONE) throw StoreError(std::string("cannot read the players: ") + sqlite3_errmsg(db_));
  }

  std::size_t CountHint() override {
    // The largest id: ids only grow, so it is the count or a little more, found at once.
    Statement st(db_, "SELECT max(id) FROM players");
    return sqlite3_step(st.get()) == SQLITE_ROW ? static_cast<std::size_t>(sqlite3_column_int64(st.get(), 0)) : 0;
  }

  void Begin() override {
    Exec(db_, "BEGIN IMMEDIATE", "cannot start a transaction");
    inTransaction_ = true;
    // One reading of the clock for the whole transaction: its rows are stored at one moment.
    now_ = SecondsSince1970();
  }
  void Commit() override {
    Exec(db_, "COMMIT", "cannot commit");
    inTransaction_ = false;
  }
  void Rollback() override {
    inTransaction_ = false;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // The log starts again from its beginning only at a write that finds every frame in it
  // copied back. Under a steady stream of commits the checkpointer never leaves it so: frames
  // come while it copies, and the file would grow by every commit, without end. So once the log
  // is long, the checkpointer is asked to copy the bulk; after that this connection copies
  // the few frames written since (a short pause for the writer) and the next commit starts
  // the log afresh.
  void KeepLogShort() override {
    if (logFrames_ < logLimit_ || !checkpointer_) return;
    if (checkpointer_->TakeDone()) {
      int log = 0;
      int copied = 0;
      if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK &&
          copied == log)
        logFrames_ = 0;  // the next write starts the log again
      return;
    }
    checkpointer_->Ask();
  }

  void Insert(StoredPlayer& p) override {
    sqlite3_stmt* st = insert_->get();
    sqlite3_bind_text(st, 1, p.name.data(), static_cast<int>(p.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, p.level);
    sqlite3_bind_int(st, 3, p.floor);
    sqlite3_bind_int(st, 4, p.vip);
    sqlite3_bind_blob(st, 5, p.salt.data(), static_cast<int>(p.salt.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 6, p.tokenHash.data(), static_cast<int>(p.tokenHash.size()), SQLITE_TRANSIENT);
    if (p.id != 0) sqlite3_bind_int64(st, 7, p.id);  // else NULL: the next id
    sqlite3_bind_int64(st, 8, Now());
    insert_->Run("cannot add a player");
    p.id = sqlite3_last_insert_rowid(db_);
  }

  void UpdateValues(const StoredPlayer& p) override {
    sqlite3_stmt* st = update_->get();
    sqlite3_bind_int64(st, 1, p.id);
    sqlite3_bind_int(st, 2, p.level);
    sqlite3_bind_int(st, 3, p.floor);
    sqlite3_bind_int(st, 4, p.vip);
    sqlite3_bind_int64(st, 5, Now());
    update_->Run("cannot update a player");
    // A row gone from under the server must not pass for a stored upload.
    if (sqlite3_changes(db_) != 1) throw StoreError("the player " + std::to_string(p.id) + " is not in the store");
  }

  std::int64_t LastId() override {
    // AUTOINCREMENT never gives an id twice, even after the row with the highest one is gone:
    // its counter counts as much as the rows.
    Statement st(db_,
                 "SELECT max(coalesce((SELECT max(id) FROM players), 0), "
                 "coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'players'), 0))");
    if (sqlite3_step(st.get()) != SQLITE_ROW)
      throw StoreError(std::string("cannot read the last id: ") + sqlite3_errmsg(db_));
    return sqlite3_column_int64(st.get(), 0);
  }

 private:
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> insert_;
  std::unique_ptr<Statement> update_;
  std::unique_ptr<Checkpointer> checkpointer_;
  bool inTransaction_ = false;
  // Seconds since 1970 (UTC), as the upload times are stored; read at Begin, or now outside
  // a transaction.
  std::int64_t Now() const { return inTransaction_ ? now_ : SecondsSince1970(); }

  std::int64_t now_ = 0;
  int logFrames_ = 0;  // in the WAL after the last commit
  int logLimit_ = 0;
};

}  // namespace

std::unique_ptr<RankingStore> OpenSqliteStore(const std::string& path, SqliteOptions options) {
  return std::make_unique<SqliteStore>(path, options);
}

}  // namespace lb
