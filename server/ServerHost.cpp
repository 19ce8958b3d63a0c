#include "ServerHost.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>

namespace lb {

ServerHost::ServerHost() = default;

ServerHost::~ServerHost() {
  Stop();
  Join();
}

bool ServerHost::Open(const ServerSettings& settings, std::string* error) {
  const bool redis = settings.storeEngine == "redis";
  const std::string path = redis ? "Redis at " + settings.redis.address + ":" + std::to_string(settings.redis.port) +
                                       " (keys " + settings.redis.prefix + "*)"
                                 : ResolveStorePath(settings);
  try {
    if (redis) {
      RedisOptions options = settings.redis;
      if (!settings.redisPasswordFile.empty()) {
        std::ifstream in(settings.redisPasswordFile);
        if (!in || !std::getline(in, options.password))
          throw StoreError("cannot read the Redis password from " + settings.redisPasswordFile);
      }
      store_ = OpenRedisStore(options);
    } else {
      std::string why;
      if (!MakePrivateFolder(std::filesystem::path(path).parent_path().string(), &why)) throw StoreError(why);
      store_ = OpenSqliteStore(path, SqliteOptions{settings.fullSync});
    }
    board_ = std::make_unique<Board>(*store_);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    board_.reset();
    store_.reset();
    return false;
  }
  server_ = std::make_unique<Server>(io_, *board_, settings.net);
  if (settings.accounts.enabled) {
    accounts_ = std::make_unique<Accounts>(io_, settings.accounts);
    const std::string accountsPath = ResolveAccountsPath(settings);
    if (!accounts_->Open(accountsPath, error)) {
      server_.reset();
      accounts_.reset();
      return false;
    }
    server_->SetAccounts(accounts_.get());
  }
  if (!server_->Listen(error)) {
    server_.reset();
    return false;
  }
  spdlog::info("leaderboard: {} players in {}; listening on {}:{}", board_->Size(), path, settings.net.address,
               server_->Port());
  return true;
}

void ServerHost::Run() {
  if (!server_) return;
  io_.run();
  spdlog::info("leaderboard: stopped");
}

void ServerHost::RunInBackground() {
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
