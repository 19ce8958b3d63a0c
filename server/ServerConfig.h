// The server's settings: defaults, then the config file, then the command line.
#pragma once

#include <string>
#include <vector>

#include "Accounts.h"
#include "RankingStore.h"
#include "Server.h"

namespace lb {

struct ServerSettings {
  ServerOptions net;
  std::string dataDir;  // empty: $XDG_DATA_HOME/legions-server (or ~/.local/share/legions-server)
  std::string storeEngine = "sqlite";
  std::string storeFile = "leaderboard.db";  // relative to dataDir unless absolute
  RedisOptions redis;              // store.engine = "redis"
  std::string redisPasswordFile;   // a file holding the Redis password, if it needs one
  bool fullSync = false;
  std::string logLevel = "info";  // trace, debug, info, warn, error, critical, off
  std::string logFile;            // empty: standard error
  AccountSettings accounts;       // sign-in and compliance
};

// Reads a TOML file over the settings. Returns the problems found (unknown keys, wrong
// types, values out of range); the settings are only trustworthy when it returns none.
std::vector<std::string> ReadSettingsFile(const std::string& path, ServerSettings& settings);
std::vector<std::string> ReadSettingsText(const std::string& toml, ServerSettings& settings);
// Checks the limits and names after every source has been applied.
std::vector<std::string> CheckSettings(const ServerSettings& settings);

// The data directory to use: the configured one, or the per-user default.
std::string ResolveDataDir(const ServerSettings& settings);
std::string ResolveStorePath(const ServerSettings& settings);
std::string ResolveAccountsPath(const ServerSettings& settings);
// A file named in the settings: as it is when absolute (or empty), else in the data directory.
std::string ResolveDataPath(const ServerSettings& settings, const std::string& file);

}  // namespace lb
