// Small loopback helpers for the network tests: a raw client that speaks bytes with
// deadlines, a temporary directory, and a leaderboard server running in the background.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/net/Frame.h"

namespace looptest {

using namespace std::chrono_literals;

// A fresh directory under the system's temp dir, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("legions-net-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A blocking client whose every wait has a deadline, so a test can never hang.
class RawClient {
 public:
  // from: the loopback address to connect from (127.0.0.2 is another machine to the server).
  explicit RawClient(int port, const std::string& from = "") : socket_(io_) {
    if (!from.empty()) {
      socket_.open(asio::ip::tcp::v4());
      socket_.bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
    }
    socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }

  bool Send(const net::Bytes& bytes) {
    std::error_code ec;
    asio::write(socket_, asio::buffer(bytes), ec);
    return !ec;
  }
  bool Send(const std::string& bytes) { return Send(net::Bytes(bytes.begin(), bytes.end())); }

  // The next whole frame, or nothing if the server closed the connection or the deadline passed.
  std::optional<net::Frame> ReadFrame(std::chrono::milliseconds deadline = 5000ms) {
    net::FrameReader reader(256u << 20);
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      while (!pending_.empty()) {
        const std::size_t used = reader.Feed(pending_.data(), pending_.size());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
        if (reader.Failed()) return std::nullopt;
        if (auto f = reader.Take()) return f;
        if (used == 0) break;
      }
      if (!Fill(until)) return std::nullopt;
    }
  }

  // Whether the server closes the connection before the deadline (reading and dropping
  // whatever it still sends).
  bool ClosedByPeer(std::chrono::milliseconds deadline = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      pending_.clear();
      if (!Fill(until)) return closed_;
    }
  }

  asio::ip::tcp::socket& socket() { return socket_; }

 private:
  // Reads what is there within the deadline; false on close, error or time-out.
  bool Fill(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{socket_.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    std::uint8_t buf[65536];
    std::error_code ec;
    const std::size_t n = socket_.read_some(asio::buffer(buf), ec);
    if (ec) {
      closed_ = true;
      return false;
    }
    pending_.insert(pending_.end(), buf, buf + n);
    return true;
  }

  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  net::Bytes pending_;
  bool closed_ = false;
};

// Polls cond until it holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline = 5000ms) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A server in a child process of its own, for kill tests. serve runs in the child: it starts
// the server and calls ready with its port (which never returns: the child waits to be
// killed). A child not killed by the test is killed with the object.
class ChildServer {
 public:
  template <class Serve>
  explicit ChildServer(Serve serve) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      serve([&](int port) {
        if (::write(fds[1], &port, sizeof port) != sizeof port) ::_exit(1);
        for (;;) ::pause();
      });
      ::_exit(1);
    }
    ::close(fds[1]);
    if (pid_ > 0 && ::read(fds[0], &port_, sizeof port_) != static_cast<ssize_t>(sizeof port_)) port_ = 0;
    ::close(fds[0]);
  }
  ~ChildServer() { Kill(); }
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  // 0 when the child did not come up.
  int port() const { return port_; }
  // SIGKILL, nothing finished on the way out; true when that is what ended the child.
  bool Kill() {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status);
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace looptest
