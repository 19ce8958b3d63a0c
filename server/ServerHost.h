// Everything one running leaderboard server is made of: the store, the board, the network
// front and the io_context they share. main() runs one on its own thread; tests and
// benchmarks run one in the background of their process.
#pragma once

#include <asio.hpp>
#include <memory>
#include <string>
#include <thread>

#include "Board.h"
#include "RankingStore.h"
#include "Server.h"
#include "ServerConfig.h"

namespace lb {

class ServerHost {
 public:
  ServerHost();
  ~ServerHost();  // stops and joins a background run
  ServerHost(const ServerHost&) = delete;
  ServerHost& operator=(const ServerHost&) = delete;

  // Creates the data directory, opens the store, reads every row and starts listening.
  // False with the reason in *error.
  bool Open(const ServerSettings& settings, std::string* error);
  // Serves on the calling thread until Stop().
  void Run();
  // Serves on a thread of its own.
  void RunInBackground();
  // Answers what has arrived, closes the connections and lets Run() return. Any thread.
  void Stop();
  // Waits for a background run to end.
  void Join();

  int Port() const { return server_ ? server_->Port() : 0; }
  int TlsPort() const { return server_ ? server_->TlsPort() : 0; }
  asio::io_context& io() { return io_; }
  RankingStore& store() { return *store_; }
  Board& board() { return *board_; }
  Accounts* accounts() { return accounts_.get(); }

 private:
  asio::io_context io_;
  std::unique_ptr<RankingStore> store_;
  std::unique_ptr<Board> board_;
  std::unique_ptr<Accounts> accounts_;
  std::unique_ptr<HashPool> hashPool_;  // after accounts_: its threads stop before the accounts go
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

}  // namespace lb
