// A real redis-server for a test: started on a free loopback port with its files in a
// temporary directory, nothing saved to disk (or, durable, every write in its append-only
// file before it answers), and stopped (SIGTERM, then SIGKILL) with the object.
#pragma once

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <asio.hpp>
#include <string>
#include <vector>

#include "leaderboard/LoopbackTools.h"

extern char** environ;

namespace looptest {

class RedisProcess {
 public:
  explicit RedisProcess(bool durable = false) : durable_(durable) {
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) Start();
  }
  ~RedisProcess() { Stop(); }
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  // False when redis-server is not installed or did not come up.
  bool ok() const { return pid_ > 0; }
  int port() const { return port_; }

  // Gone at once, as in a crash: nothing answered, nothing flushed.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // As a power cut would, then up again on the same port and files.
  void KillAndRestart() {
    Kill();
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) Launch();
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  static int FreePort() {
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
  }

  // Whether our redis-server answers on the port: tests run side by side, and another
  // test's server may have taken the port first.
  bool Answers() const {
    timeval tv{0, 200000};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, tv);
    bool ours = false;
    if (c && !c->err) {
      auto* r = static_cast<redisReply*>(redisCommand(c, "INFO server"));
      ours = r && r->type == REDIS_REPLY_STRING &&
             std::string(r->str, r->len).find("process_id:" + std::to_string(pid_) + "\r") != std::string::npos;
      if (r) freeReplyObject(r);
    }
    if (c) redisFree(c);
    return ours;
  }

  void Start() {
    port_ = FreePort();
    Launch();
  }

  void Launch() {
    std::vector<std::string> args = {"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",
                                     "--save", "", "--appendonly", durable_ ? "yes" : "no", "--appendfsync", "always",
                                     "--dir", dir_.str(), "--logfile", (dir_.path() / "redis.log").string(),
                                     "--daemonize", "no"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "redis-server", nullptr, nullptr, argv.data(), environ) != 0) return;
    pid_ = pid;
    int status = 0;
    bool exited = false;  // it could not take the port, say
    WaitFor(
        [&] {
          exited = ::waitpid(pid_, &status, WNOHANG) == pid_;
          return exited || Answers();
        },
        std::chrono::seconds(5));
    if (exited) {
      pid_ = -1;
      return;
    }
    if (Answers()) return;
    Stop();  // the port was taken meanwhile, or it failed: try again
  }

  bool durable_ = false;
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace looptest
