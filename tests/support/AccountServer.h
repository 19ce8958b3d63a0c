// legions-server as a child process on loopback, for the tests of sign-in and the cloud copy.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/AccountClient.h"
#include "support/ServerProcess.h"

namespace accounttest {

using namespace std::chrono_literals;

inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline = 10s) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return cond();
}

// Serves the client until the call started by `start` is answered, as the game's frames would.
inline AccountResult Answer(AccountClient& client, const std::function<void(AccountClient::Callback)>& start) {
  std::optional<AccountResult> got;
  start([&](const AccountResult& r) { got = r; });
  WaitFor([&] {
    client.Service();
    return got.has_value();
  });
  if (got) return *got;
  AccountResult none;
  none.error = AccountError::Unreachable;
  return none;
}

// legions-server as a child process, with cheap password hashes and the given play windows.
class AccountServer {
 public:
  // extra: more of the server's configuration (TOML), after the accounts' and play windows'.
  AccountServer(const std::string& dir, const std::string& windows, int port = 0, const std::string& extra = "")
      : process_(dir, port, WriteConfig(dir, windows, extra)) {}
  int port() const { return process_.port(); }
  // As a power cut would: nothing flushed, nothing closed.
  void Kill() { process_.Kill(); }

 private:
  static std::string WriteConfig(const std::string& dir, const std::string& windows, const std::string& extra) {
    std::filesystem::create_directories(dir);
    const std::string config = dir + "/server.toml";
    std::ofstream(config) << "[accounts]\nhash_ops = 1\nhash_memory_kib = 8\nfailures_before_lock = 3\n"
                             "lock_seconds = 30\n[compliance]\nutc_offset_minutes = 0\nwindows = ["
                          << windows << "]\n"
                          << extra;
    return config;
  }

  servertest::ServerProcess process_;
};

}  // namespace accounttest
