// The accounts of one server: a SQLite file for the accounts and their tokens, and the counts
// of wrong passwords in memory (a restart forgets them, as it forgets a lock's doubling).
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "AccountStore.h"
#include "platform/store/SqliteFile.h"

namespace lb {

namespace {

// The unionid ties tokens and cloud saves to an account; there are no foreign keys, so the queries
// make that link themselves. The key (unionid, slot) allows one row per slot, which sets the order
// of steps in PutCloudSave.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS accounts(name TEXT PRIMARY KEY, hash TEXT NOT NULL, birth TEXT NOT NULL,"
    " unionid TEXT NOT NULL UNIQUE, created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, unionid TEXT NOT NULL, expires INTEGER NOT NULL);"
    // slot 0 is the newest copy, slot 1 the one kept before it.
    "CREATE TABLE IF NOT EXISTS cloud_saves(unionid TEXT NOT NULL, slot INTEGER NOT NULL, version INTEGER NOT NULL,"
    " date TEXT NOT NULL, level INTEGER NOT NULL, save BLOB NOT NULL, PRIMARY KEY(unionid, slot));";
// LIMIT 0 returns no rows, but SQLite still has to resolve each column named here, so a table of
// another shape makes it fail. A column added to accounts belongs here too.
constexpr const char* kProbe = "SELECT name, hash, birth, unionid, created FROM accounts LIMIT 0";

// The created and expires columns hold this value. Times compared with them must go through the
// same conversion.
std::int64_t Seconds(AccountStore::Clock::time_point t) { return AccountStore::Clock::to_time_t(t); }

// The file holds password hashes: only the server's user may read it, or list its folder.
void MakePrivate(const std::string& path) {
  std::string why;
  // O_CREAT makes the file but not the folders above it, so those come first.
  if (!MakePrivateFolder(std::filesystem::path(path).parent_path().string(), &why)) throw StoreError(why);
  // The mode 0600 applies only when this call creates the file, hence the check of an existing one
  // below. O_NOFOLLOW makes the open fail if the path itself is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw StoreError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  // 077 covers the group and other bits: a file with mode 0644 gives 044 and is narrowed, one with
  // 0600 gives 0 and is left as it is.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
    spdlog::warn("{} could be read by other users: now only by this one", path);
    ::fchmod(fd, 0600);
  }
  ::close(fd);
  // SQLite gives its -wal and -shm files the mode of the database file.
}

// Steps the query once and copies the row out, so the record outlives the statement. The SELECT
// must give name, hash, birth and unionid in this order, as the columns are read by position.
std::optional<AccountRecord> Row(sqlite3_stmt* st) {
  if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
  auto col = [&](int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return std::string(t ? t : "");
  };
  return AccountRecord{col(0), col(1), col(2), col(3)};
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go
// before the statement runs.
void Bind(sqlite3_stmt* st, int i, const std::string& s) {
  sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// One connection and three maps behind one mutex. Each override holds mutex_ for its whole body,
// so the private helpers take no lock, and an override must not call another: std::mutex is not
// recursive and the call would hang.
class SqliteAccountStore final : public AccountStore {
 public:
  SqliteAccountStore(const std::string& path, LockRules rules) : rules_(rules) {
    // Before SQLite opens the file, so that it already has its private mode when the side files
    // copy that mode.
    MakePrivate(path);
    db_ = store::OpenChecked(path, "accounts", kSchema, kProbe, "account store", store::Sync::kEveryCommit);
    if (!db_) throw StoreError("cannot open the account file " + path);
  }

  std::optional<AccountRecord> FindByName(const std::string& name) override {
    std::lock_guard lock(mutex_);
    store::Stmt st(db_.get(), "SELECT name, hash, birth, unionid FROM accounts WHERE name = ?");
    Bind(st.get(), 1, name);
    return Row(st.get());
  }

  // A token counts only while expires is greater than now, so an expired row that has not been
  // deleted yet finds nobody.
  std::optional<AccountRecord> FindByToken(const std::string& tokenHash, Clock::time_point now) override {
    std::lock_guard lock(mutex_);
    store::Stmt st(db_.get(),
                   "SELECT a.name, a.hash, a.birth, a.unionid FROM tokens t JOIN accounts a ON a.unionid = t.unionid"
                   " WHERE t.hash = ? AND t.expires > ?");
    Bind(st.get(), 1, tokenHash);
    sqlite3_bind_int64(st.get(), 2, Seconds(now));
    return Row(st.get());
  }

  // False means the name is taken: the conflict clause turns the insert into no change, and the
  // change count is 0. A unionid already in use is not covered by that clause, so it fails the
  // step and throws.
  bool Create(const AccountRecord& a, Clock::time_point now) override {
    std::lock_guard lock(mutex_);
    store::Stmt st(db_.get(),
                   "INSERT INTO accounts(name, hash, birth, unionid, created) VALUES(?, ?, ?, ?, ?)"
                   " ON CONFLICT(name) DO NOTHING");
    Bind(st.get(), 1, a.name);
    Bind(st.get(), 2, a.hash);
    Bind(st.get(), 3, a.birth);
    Bind(st.get(), 4, a.unionid);
    sqlite3_bind_int64(st.get(), 5, Seconds(now));
    if (sqlite3_step(st.get()) != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db_.get()));
    return sqlite3_changes(db_.get()) == 1;
  }

  void AddToken(const std::string& tokenHash, const std::string& unionid, Clock::time_point expires,
                Clock::time_point now) override {
    std::lock_guard lock(mutex_);
    store::Stmt st(db_.get(), "INSERT INTO tokens(hash, unionid, expires) VALUES(?, ?, ?)");
    Bind(st.get(), 1, tokenHash);
    Bind(st.get(), 2, unionid);
    sqlite3_bind_int64(st.get(), 3, Seconds(expires));
    if (sqlite3_step(st.get()) != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db_.get()));
    // Expired tokens go as new ones come.
    store::Stmt old(db_.get(), "DELETE FROM tokens WHERE expires <= ?");
    sqlite3_bind_int64(old.get(), 1, Seconds(now));
    // The result is ignored: the new token is already stored, and FindByToken refuses expired rows
    // whether or not they are deleted.
    sqlite3_step(old.get());
  }

  void DropToken(const std::string& tokenHash) override {
    std::lock_guard lock(mutex_);
    store::Stmt st(db_.get(), "DELETE FROM tokens WHERE hash = ?");
    Bind(st.get(), 1, tokenHash);
    if (sqlite3_step(st.get()) != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db_.get()));
  }

  // Seconds until this name may be tried from this address, 0 for now. The address limit is looked
  // at first, then the lock on the name.
  int LockedFor(const std::string& name, const std::string& address, Clock::time_point t) override {
    std::lock_guard lock(mutex_);
    if (auto found = events_.find(AddressKey(address)); found != events_.end()) {
      auto& recent = found->second;
      std::erase_if(recent, [&](Clock::time_point p) { return t - p > std::chrono::minutes(1); });
      // Times are appended as they come, so the front is the oldest. With the limit reached and
      // the oldest failure 20 seconds ago, the answer is 40: the moment that one drops out of the
      // minute.
      if (static_cast<int>(recent.size()) >= rules_.failuresPerAddressMinute) return Ceil(std::chrono::minutes(1) - (t - recent.front()));
    }
    auto it = locks_.find(name);
    if (it == locks_.end() || it->second.until <= t) return 0;
    return Ceil(it->second.until - t);
  }

  // Counts one wrong password against both the address and the name. Returns the length of the
  // lock it sets, or 0 while the name has failures left.
  double Failed(const std::string& name, const std::string& address, Clock::time_point t) override {
    std::lock_guard lock(mutex_);
    if (locks_.size() + events_.size() > 10000) Prune(t);
    events_[AddressKey(address)].push_back(t);
    Lock& l = locks_[name];
    l.last = t;
    if (++l.failures < rules_.failuresBeforeLock) return 0;
    const double seconds =
        std::min(rules_.maxLockSeconds, rules_.lockSeconds * static_cast<double>(1 << std::min(l.locks, 20)));
    l.until = t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    ++l.locks;
    // The next lock takes a full run of failures again; locks is kept, so it will be longer.
    l.failures = 0;
    return seconds;
  }

  // Clears the failures and the doubling for the name. The failures of the address stay and run
  // out by their own minute.
  void Succeeded(const std::string& name) override {
    std::lock_guard lock(mutex_);
    locks_.erase(name);
  }

  int CountEvents(const std::string& key, std::chrono::seconds window, Clock::time_point t) override {
    std::lock_guard lock(mutex_);
    auto it = events_.find(key);
    if (it == events_.end()) return 0;
    std::erase_if(it->second, [&](Clock::time_point p) { return t - p > window; });
    return static_cast<int>(it->second.size());
  }

  void AddEvent(const std::string& key, std::chrono::seconds window, Clock::time_point t) override {
    std::lock_guard lock(mutex_);
    if (events_.size() > 10000) Prune(t);
    auto& list = events_[key];
    std::erase_if(list, [&](Clock::time_point p) { return t - p > window; });
    list.push_back(t);
    // Kept for Prune, which has to know how long the events of this key matter.
    windows_[key] = window;
  }

  // Stores a copy only if its version is higher than the newest. With versions 5 and 4 in slots 0
  // and 1, version 6 leaves 6 and 5, while another 5 is refused and *newestVersion is set to 5.
  bool PutCloudSave(const std::string& unionid, const CloudSave& copy, std::int64_t* newestVersion) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock before the version is read, so no other connection can store
    // a save between the check and the insert.
    Exec("BEGIN IMMEDIATE");
    try {
      store::Stmt newest(db_.get(), "SELECT version FROM cloud_saves WHERE unionid = ? AND slot = 0");
      Bind(newest.get(), 1, unionid);
      if (sqlite3_step(newest.get()) == SQLITE_ROW) {
        const std::int64_t v = sqlite3_column_int64(newest.get(), 0);
        if (v >= copy.version) {
          if (newestVersion) *newestVersion = v;
          Exec("ROLLBACK");
          return false;
        }
      }
      // Slot 1 must be empty before slot 0 moves into it, or the update would break the primary
      // key.
      store::Stmt drop(db_.get(), "DELETE FROM cloud_saves WHERE unionid = ? AND slot = 1");
      Bind(drop.get(), 1, unionid);
      Step(drop.get());
      store::Stmt keep(db_.get(), "UPDATE cloud_saves SET slot = 1 WHERE unionid = ? AND slot = 0");
      Bind(keep.get(), 1, unionid);
      Step(keep.get());
      store::Stmt add(db_.get(),
                      "INSERT INTO cloud_saves(unionid, slot, version, date, level, save) VALUES(?, 0, ?, ?, ?, ?)");
      Bind(add.get(), 1, unionid);
      sqlite3_bind_int64(add.get(), 2, copy.version);
      Bind(add.get(), 3, copy.date);
      sqlite3_bind_int(add.get(), 4, copy.teamLevel);
      sqlite3_bind_blob(add.get(), 5, copy.save.data(), static_cast<int>(copy.save.size()), SQLITE_TRANSIENT);
      Step(add.get());
      Exec("COMMIT");
    } catch (...) {
      // Called directly rather than through Exec, so a failed rollback cannot replace the error
      // being passed on.
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    if (newestVersion) *newestVersion = copy.version;
    return true;
  }

  std::optional<CloudSave> GetCloudSave(const std::string& unionid, bool backup) override {
    std::lock_guard lock(mutex_);
    store::Stmt st(db_.get(), "SELECT version, date, level, save FROM cloud_saves WHERE unionid = ? AND slot = ?");
    Bind(st.get(), 1, unionid);
    sqlite3_bind_int(st.get(), 2, backup ? 1 : 0);
    const int rc = sqlite3_step(st.get());
    // No such save is an ordinary answer; a failed read throws, so a caller cannot take it for an
    // empty slot.
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) throw StoreError(sqlite3_errmsg(db_.get()));
    CloudSave c;
    c.version = sqlite3_column_int64(st.get(), 0);
    const auto* date = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
    c.date = date ? date : "";
    c.teamLevel = sqlite3_column_int(st.get(), 2);
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st.get(), 3));
    // SQLite gives a null pointer for a blob of zero length, so the empty string stands in for it.
    c.save.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 3)));
    return c;
  }

 private:
  struct Lock {
    int failures = 0;
    // How many locks so far: the exponent of the doubling.
    int locks = 0;
    Clock::time_point until{};
    Clock::time_point last{};  // the last wrong password
  };

  void Exec(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_.get()));
  }
  void Step(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db_.get()));
  }

  // The prefix keeps wrong passwords apart from the keys of AddEvent, which share the events_ map.
  static std::string AddressKey(const std::string& address) { return "failed:" + address; }
  static int Ceil(Clock::duration d) {
    // Rounds up, and never below 1, because LockedFor uses 0 for "not locked": 200 ms gives 1,
    // 61.2 s gives 62.
    return std::max(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(d).count()));
  }

  // Forgets what no longer counts, so names and addresses that others make up cannot fill
  // the memory.
  void Prune(Clock::time_point t) {
    std::erase_if(events_, [&](const auto& entry) {
      auto w = windows_.find(entry.first);
      // Failed records no window, so its keys fall back to the minute that LockedFor counts over.
      const Clock::duration window = w == windows_.end() ? Clock::duration(std::chrono::minutes(1)) : w->second;
      return entry.second.empty() || t - entry.second.back() > window;
    });
    // After the events, so that the windows of the keys just dropped go with them.
    std::erase_if(windows_, [&](const auto& entry) { return !events_.count(entry.first); });
    // A run of failures is forgotten a day after its last one, and a lock once it has run out
    // for as long; the doubling of locks starts again then.
    std::erase_if(locks_, [&](const auto& entry) {
      const Lock& l = entry.second;
      // Both must hold: a lock that lasts beyond a day is kept until it ends, even if the last
      // failure is older.
      return t - l.last > std::chrono::hours(24) && l.until < t;
    });
  }

  LockRules rules_;
  std::mutex mutex_;
  store::Db db_;
  std::map<std::string, Lock> locks_;  // by account name
  std::map<std::string, std::vector<Clock::time_point>> events_;
  std::map<std::string, std::chrono::seconds> windows_;
};

}  // namespace

bool MakePrivateFolder(const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  // A bare file name has no parent path: it lies in the current directory, and there is nothing to
  // create.
  if (folder.empty()) return true;
  fs::path at;
  for (const fs::path& part : fs::path(folder)) {
    at /= part;
    // Goes down from the top: /a/b tries /, /a and /a/b. Folders that exist already are passed
    // over and keep their mode; only new ones get 0700.
    if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
    if (error) *error = "cannot create the folder " + at.string() + ": " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  // mkdir reports EEXIST for a plain file of that name too, so the loop alone does not prove there
  // is a folder.
  if (!fs::is_directory(folder, ec)) {
    if (error) *error = folder + " is not a folder";
    return false;
  }
  return true;
}

std::unique_ptr<AccountStore> OpenSqliteAccountStore(const std::string& path, LockRules rules) {
  return std::make_unique<SqliteAccountStore>(path, rules);
}

}  // namespace lb
