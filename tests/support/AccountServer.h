// legions-server as a child process on loopback, for the tests of sign-in and the cloud copy.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/AccountClient.h"

extern char** environ;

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
  return got.value_or(AccountResult{AccountError::Unreachable});
}

// legions-server as a child process, with cheap password hashes and the given play windows.
class AccountServer {
 public:
  // extra: more of the server's configuration (TOML), after the accounts' and play windows'.
  AccountServer(const std::string& dir, const std::string& windows, int port = 0, const std::string& extra = "") {
    std::filesystem::create_directories(dir);
    const std::string config = dir + "/server.toml";
    std::ofstream(config) << "[accounts]\nhash_ops = 1\nhash_memory_kib = 8\nfailures_before_lock = 3\n"
                             "lock_seconds = 30\n[compliance]\nutc_offset_minutes = 0\nwindows = ["
                          << windows << "]\n"
                          << extra;
    const std::string portFile = dir + "/port";
    std::filesystem::remove(portFile);
    std::vector<std::string> args = {LEGIONS_BINARY_DIR "/legions-server", "--config", config, "--port",
                                     std::to_string(port), "--data-dir", dir, "--port-file", portFile,
                                     "--log-level", "warn"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      ADD_FAILURE() << "cannot start " << argv[0];
      return;
    }
    if (!WaitFor([&] { return std::filesystem::exists(portFile); })) {
      ADD_FAILURE() << "legions-server did not start listening";
      return;
    }
    std::ifstream(portFile) >> port_;
  }
  ~AccountServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  // As a power cut would: nothing flushed, nothing closed.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace accounttest
