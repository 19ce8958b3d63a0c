// Where the leaderboard keeps its rows. The server talks to this interface only, so another
// engine can stand in for SQLite; every implementation must keep first-upload order and
// make a committed row survive a restart.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/Frame.h"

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
  // Changes between Begin and Commit become durable together, or not at all.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Adds a new name; sets player.id.
  virtual void Insert(StoredPlayer& player) = 0;
  // Replaces level, floor and VIP level of the row with player.id.
  virtual void UpdateValues(const StoredPlayer& player) = 0;
};

struct SqliteOptions {
  // "full" syncs every commit to disk (survives power loss); "normal" (the default) syncs at
  // checkpoints only: a committed row survives a crash of the server, not of the machine.
  bool fullSync = false;
};

// Opens or creates the database file (WAL); throws StoreError with the reason.
std::unique_ptr<RankingStore> OpenSqliteStore(const std::string& path, SqliteOptions options = {});

}  // namespace lb
