// A tiny HTTP server on loopback for the network-date tests: it answers every GET with the
// chosen "Date" header, with none, with an error status, or not at all (until stopped).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Listens from the constructor on, while one background thread takes connections one at a time
// until the destructor raises the stop flag and joins it. The socket is already listening when the
// constructor returns, so a client can connect to url() at once. Mode and date stay fixed after
// construction; the flag and the request count, which cross threads, are atomic.
class HttpDateServer {
 public:
  enum class Mode { Date, NoDate, ErrorStatus, Silent };

  explicit HttpDateServer(Mode mode = Mode::Date, std::string date = "") : mode_(mode), date_(std::move(date)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads it back.
    a.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0)
      throw std::runtime_error("bind/listen");
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~HttpDateServer() {
    stop_ = true;
    // Serve() still polls listen_, so the join must come before the close.
    thread_.join();
    ::close(listen_);
  }
  HttpDateServer(const HttpDateServer&) = delete;
  HttpDateServer& operator=(const HttpDateServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int requests() const { return requests_; }

 private:
  void Serve() {
    std::vector<int> held;  // connections left unanswered in Silent mode
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      // The 20 ms limit lets an idle loop notice stop_; an endless wait would block the
      // destructor's join.
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(listen_, nullptr, nullptr);
      if (c < 0) continue;
      ReadRequest(c);
      // Counted before the reply, so a client holding its answer is already included.
      ++requests_;
      if (mode_ == Mode::Silent) {
        held.push_back(c);
        continue;
      }
      std::string r = mode_ == Mode::ErrorStatus ? "HTTP/1.1 500 Internal Server Error\r\n" : "HTTP/1.1 200 OK\r\n";
      // An error reply carries the date too, so a test can tell whether the client heeds the
      // status.
      if (mode_ == Mode::Date || mode_ == Mode::ErrorStatus) r += "Date: " + date_ + "\r\n";
      r += "Content-Length: 2\r\nConnection: close\r\n\r\nok";
      (void)!::write(c, r.data(), r.size());
      ::close(c);
    }
    for (int c : held) ::close(c);
  }

  static void ReadRequest(int c) {
    std::string got;
    char buf[1024];
    // Searches all text so far, since the blank line may arrive split between two reads.
    while (got.find("\r\n\r\n") == std::string::npos) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) return;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) return;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }

  Mode mode_;
  std::string date_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};
