// Where the leaderboard keeps its rows. The server talks to this interface only, so another
// engine can stand in for SQLite; every implementation must keep first-upload order and
// make a committed row survive a restart.
//
// A store that several servers share (Redis) is the board itself: those servers ask it for
// names, ranks and the top rows instead of trusting their own memory, which cannot see
// what the other servers recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Frame.h"

namespace asio {
class io_context;
}

namespace lb {

struct StoredPlayer {
  std::int64_t id = 0;  // assigned by the store; grows with each new name
  std::string name;
  int level = 0;
  int floor = 0;
  int vip = 0;
  net::Bytes salt;
  net::Bytes tokenHash;
};

// Raised by a store that cannot do what it was asked; what() says why.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RankingStore {
 public:
  virtual ~RankingStore() = default;
  // Every row, first upload first.
  virtual std::vector<StoredPlayer> LoadAll() = 0;
  // The same, one row at a time, so the reader never holds them all at once.
  virtual void LoadEach(const std::function<void(StoredPlayer&&)>& each) {
    for (StoredPlayer& p : LoadAll()) each(std::move(p));
  }
  // About how many rows LoadEach will give (0: not known), to size tables before reading.
  virtual std::size_t CountHint() { return 0; }
  // Changes between Begin and Commit become durable together, or not at all.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Adds a new name under player.id, or (with player.id 0) under an id of the store's, which
  // it sets in player.id.
  virtual void Insert(StoredPlayer& player) = 0;
  // Replaces level, floor and VIP level of the row with player.id; throws when there is none.
  virtual void UpdateValues(const StoredPlayer& player) = 0;
  // The highest id the store has given, or been given, so far (0: none). A new row's id must
  // be above it.
  virtual std::int64_t LastId() { return 0; }
  // Called between commits, when no answer waits on it: keeps the store's own log from
  // growing without end (nothing to do for a store without one).
  virtual void KeepLogShort() {}
};

// What the uploads of one batch did in a shared store, and the ranks they left.
struct SharedRecords {
  struct One {
    bool present = false;  // the row was there (false: nothing was written)
    bool changed = false;  // its values were not already the uploaded ones
    bool ranked = false;   // ranks holds the store's ranks (else the caller's copy gives them)
    std::array<std::uint64_t, 3> ranks{};  // 1-based, by team level, floor, VIP level, just after
  };
  std::vector<One> each;  // in the order of the uploads
  std::uint64_t topVersion = 0;  // after the whole batch
  bool hasTop = false;           // top holds the first rows of each key after the batch
  std::array<std::vector<StoredPlayer>, 3> top;
  // When the caller said which version its own copy of the board is of, the store may answer
  // an upload without ranks and give instead the changes since that version, each placed
  // before the upload at `first` (each.size(): after them all), in the order they were made:
  // the copy with the changes before an upload is the board just then, and taking the uploads
  // in order into it gives each one the ranks the store would have given. A change of the
  // batch itself is `ours`: its uploads stand for it.
  //
  // The rows stay as the store sent them until the copy takes them (SharedRankingStore::
  // ReadLogged): a change the copy has already, from the answer to the batch ahead, is never
  // read, and a row the copy holds needs only its values.
  struct LoggedRow {
    std::string_view id, record;  // in `texts`
  };
  struct Logged {
    std::size_t first = 0;
    std::uint64_t version = 0;
    bool ours = false;
    std::vector<LoggedRow> rows;  // left empty for ours
  };
  std::vector<Logged> logged;
  std::shared_ptr<const void> texts;  // what the logged rows point into
  // The store could not say which changes came since the copy: the copy must be read again.
  bool logLost = false;
};

// The store of several servers. Each change is atomic and durable as far as the store's
// own persistence goes once the call returns: Begin, Commit and Rollback do nothing.
class SharedRankingStore : public RankingStore {
 public:
  // Writes the values of each row (by id) unless they are what it holds, and answers with
  // each row's ranks and, when the top rows' version is no longer knownTopVersion, the first
  // topRows of each key. A store should do the whole batch in one round trip; this one is
  // built of the calls below. Each row's change is atomic on its own.
  // knownVersion: the version the caller's copy of every row is of, when it has one; the store
  // may then answer with the rows changed since instead (see SharedRecords::logged).
  virtual SharedRecords RecordAll(const std::vector<StoredPlayer>& players, std::uint64_t knownTopVersion,
                                  std::size_t topRows, std::optional<std::uint64_t> knownVersion = std::nullopt);
  // RecordAll without waiting, on io's thread: done gets the records, or nothing and the
  // reason. Several batches may be under way at once; they are done in the order they came.
  // This one does RecordAll at once (and answers right after).
  using Recorded = std::function<void(std::optional<SharedRecords> records, const std::string& error)>;
  virtual void RecordAllAsync(asio::io_context& io, const std::vector<StoredPlayer>& players,
                              std::uint64_t knownTopVersion, std::size_t topRows, Recorded done,
                              std::optional<std::uint64_t> knownVersion = std::nullopt);
  // Reads a row of SharedRecords::logged into p: its id and values, and with whole also its
  // name, salt and token hash (else those are left as they were). False when the row cannot
  // be read; a copy then leaves it out.
  virtual bool ReadLogged(const SharedRecords::LoggedRow& row, StoredPlayer& p, bool whole) const {
    (void)row, (void)p, (void)whole;
    return false;
  }
  // The caller's copy of the board was read again: the changes its next batch brings are
  // those after the version that batch gives. A store that keeps the caller's place in its
  // log moves it there (this one needs none: it reads from the version given).
  virtual void CopyReadAgain() {}
  // Whether RecordAllAsync really does not wait (it then goes through a connection of its own).
  virtual bool RecordsAsync() const { return false; }
  // The rows changed since the version `since` (in id order) and the version now; nothing
  // when the store cannot tell, and everything must be read again.
  virtual std::optional<std::vector<StoredPlayer>> ChangedSince(std::uint64_t since, std::uint64_t* version) {
    *version = Version();
    (void)since;
    return std::nullopt;
  }
  // The row of a name, or nothing.
  virtual std::optional<StoredPlayer> Find(const std::string& name) = 0;
  // Adds the row unless the name has one already (another server may have just added it):
  // false then, and nothing changed. Sets player.id when it adds.
  virtual bool InsertIfAbsent(StoredPlayer& player) = 0;
  void Insert(StoredPlayer& player) override {
    if (!InsertIfAbsent(player)) throw StoreError("the name \"" + player.name + "\" is taken");
  }
  // Changes whenever any server changes a row.
  virtual std::uint64_t Version() = 0;
  // Changes whenever a change reached the first 100 rows of a key.
  virtual std::uint64_t TopVersion() = 0;
  virtual std::size_t Count() = 0;
  // The first n rows by one key (0 team level, 1 floor, 2 VIP level): highest first, equal
  // values first upload first.
  virtual std::vector<StoredPlayer> Top(int key, std::size_t n) = 0;
  // The 1-based ranks of a name's row by each key, in the same order; nothing without a row.
  virtual std::optional<std::array<std::uint64_t, 3>> Ranks(const std::string& name) = 0;
};

struct SqliteOptions {
  // "full" syncs every commit to disk (survives power loss); "normal" (the default) syncs at
  // checkpoints only: a committed row survives a crash of the server, not of the machine.
  bool fullSync = false;
  // Frames in the WAL (a changed page each, about 4 KB) after which it is made to start
  // again. Each start costs the writer a short pause and the disk two more syncs, so it is
  // rare: under a steady stream of changed rows, about once a second.
  int logFramesBeforeRestart = 65536;
};

// Opens or creates the database file (WAL); throws StoreError with the reason.
std::unique_ptr<RankingStore> OpenSqliteStore(const std::string& path, SqliteOptions options = {});

struct RedisOptions {
  std::string address = "127.0.0.1";
  int port = 6379;
  std::string prefix = "legions:";  // every key the board uses starts with it
  std::string password;             // empty: no AUTH
  double timeoutSeconds = 2.0;      // for connecting and for each reply
  // Each server keeps its place in the board's log; one that has not read from it for this
  // long is taken for a server gone, and its place is cleared.
  double unusedPlaceSeconds = 600;
  // About how many rows the board's log keeps (and never fewer than 1,000 changes): a server
  // whose copy is further behind reads the whole board again.
  std::size_t logRows = 100000;
};

// The board on a Redis server. Never throws: a Redis that does not answer yet is tried again
// as requests come (see RedisClient.h), and they fail with StoreError meanwhile.
std::unique_ptr<SharedRankingStore> OpenRedisStore(const RedisOptions& options);
class RedisLink;
// The same over a link of the caller's (a fake one in tests and fuzzers).
std::unique_ptr<SharedRankingStore> OpenRedisStore(std::unique_ptr<RedisLink> link, const std::string& prefix);

}  // namespace lb
