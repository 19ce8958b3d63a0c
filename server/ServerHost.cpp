/*
 * Builds a leaderboard server in the order its parts need each other: store, board, server, then
 * accounts when they are enabled, and last the listening socket. Run and RunInBackground return at
 * once without a server, so Open has to succeed first. Both serve through the same io_context.
 * Stop passes the request to the server, Run returns when the io_context has no work left, and
 * Join waits for the background thread.
 */
#include "ServerHost.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>

namespace lb {

ServerHost::ServerHost() = default;

// Stop has to come before Join, or the join would wait on a loop nobody ended. A std::thread
// destroyed while still joinable would terminate the process.
ServerHost::~ServerHost() {
  Stop();
  Join();
}

bool ServerHost::Open(const ServerSettings& settings, std::string* error) {
  const bool redis = settings.storeEngine == "redis";
  const std::string path = redis ? "Redis at " + settings.redis.address + ":" + std::to_string(settings.redis.port) +
                                       " (keys " + settings.redis.prefix + "*)"
                                 : ResolveStorePath(settings);
  // A copy, so a password read from the file stays out of the caller's settings; the account store
  // below connects with the same copy.
  RedisOptions redisOptions = settings.redis;
  try {
    if (redis) {
      if (!settings.redisPasswordFile.empty()) {
        std::ifstream in(settings.redisPasswordFile);
        // Only the first line counts, without its newline. An empty file fails here just like a
        // missing one.
        if (!in || !std::getline(in, redisOptions.password))
          throw StoreError("cannot read the Redis password from " + settings.redisPasswordFile);
      }
      store_ = OpenRedisStore(redisOptions);
    } else {
      std::string why;
      if (!MakePrivateFolder(std::filesystem::path(path).parent_path().string(), &why)) throw StoreError(why);
      store_ = OpenSqliteStore(path, SqliteOptions{settings.fullSync});
    }
    board_ = std::make_unique<Board>(*store_);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    // The board was built on a reference to the store, so it goes first.
    board_.reset();
    store_.reset();
    return false;
  }
  ServerOptions net = settings.net;
  net.tls.certificate = ResolveDataPath(settings, net.tls.certificate);
  net.tls.privateKey = ResolveDataPath(settings, net.tls.privateKey);
  server_ = std::make_unique<Server>(io_, *board_, net);
  if (settings.accounts.enabled) {
    accounts_ = std::make_unique<Accounts>(io_, settings.accounts);
    const std::string accountsPath = ResolveAccountsPath(settings);
    // On a shared Redis every server signs in every player; the key pair stays a file (give
    // every server the same one, so the game's pinned key fits them all).
    bool opened = MakePrivateFolder(std::filesystem::path(accountsPath).parent_path().string(), error);
    if (opened && redis)
      opened = accounts_->Open(accountsPath, OpenRedisAccountStore(redisOptions, Accounts::LockRulesOf(settings.accounts)),
                               error);
    else if (opened)
      opened = accounts_->Open(accountsPath, error);
    if (!opened) {
      server_.reset();
      accounts_.reset();
      return false;
    }
    hashPool_ = std::make_unique<HashPool>(io_, settings.accounts.hashPool);
    accounts_->UseHashPool(hashPool_.get());
    server_->SetAccounts(accounts_.get());
  }
  if (!server_->Listen(error)) {
    server_.reset();
    return false;
  }
  std::string players;
  try {
    players = std::to_string(board_->Size()) + " players";
  } catch (const StoreError& e) {
    // A shared store that is not ready yet: requests answer "try again later" until it is.
    players = "the players not readable yet (" + std::string(e.what()) + ")";
  }
  spdlog::info("leaderboard: {} in {}; listening on {}:{}", players, path, settings.net.address, server_->Port());
  if (server_->TlsPort())
    spdlog::info("leaderboard: TLS on {}:{}", net.tls.address.empty() ? net.address : net.tls.address,
                 server_->TlsPort());
  return true;
}

void ServerHost::Run() {
  if (!server_) return;
  io_.run();
  spdlog::info("leaderboard: stopped");
}

void ServerHost::RunInBackground() {
  // The thread stays joinable after its run has ended, so a second background run needs a Join in
  // between.
  if (!server_ || thread_.joinable()) return;
  thread_ = std::thread([this] { Run(); });
}

void ServerHost::Stop() {
  if (server_) server_->Stop();
}

void ServerHost::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace lb
