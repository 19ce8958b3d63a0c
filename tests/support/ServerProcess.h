// The real legions-server program as a child process on loopback.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace servertest {

// Started on the given port, or one of its choosing (read back from its port file), with
// its data in dataDir and, when config is not empty, that configuration file.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& dataDir, int port = 0, const std::string& config = "") {
    const std::string portFile = dataDir + "/port";
    std::filesystem::create_directories(dataDir);
    std::filesystem::remove(portFile);
    std::vector<std::string> args = {LEGIONS_BINARY_DIR "/legions-server"};
    if (!config.empty()) args.insert(args.end(), {"--config", config});
    args.insert(args.end(), {"--port", std::to_string(port), "--data-dir", dataDir, "--port-file", portFile,
                             "--log-level", "warn"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      ADD_FAILURE() << "cannot start " << argv[0];
      return;
    }
    if (!Within([&] { return std::filesystem::exists(portFile); })) {
      ADD_FAILURE() << "legions-server did not start listening";
      return;
    }
    std::ifstream(portFile) >> port_;
  }
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // SIGTERM, then the exit status (or -1 when it had to be killed, or was not running).
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const bool exited = Within([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!exited) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // As a power cut would: nothing flushed, nothing closed.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  int port() const { return port_; }

 private:
  static bool Within(const std::function<bool()>& cond) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace servertest
