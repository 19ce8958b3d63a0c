// The network date: the "Date" header of one HTTP GET to a configured web server.
//
// Get() returns at once; the request runs on a thread of its own (libcurl, time-out in
// milliseconds, TLS verified) and its result waits until Deliver() hands it to the callback
// on the thread that calls Deliver() (the main thread, once per frame). The result is the
// header's value, or "" when there is none: no network, the time-out, an error status, no
// "Date" header. A request whose callback has not run when the service is destroyed is
// waited for and dropped.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class NetDate {
 public:
  using Callback = std::function<void(const std::string& date)>;
  static constexpr int kDefaultTimeoutMs = 3000;

  NetDate();
  ~NetDate();
  NetDate(const NetDate&) = delete;
  NetDate& operator=(const NetDate&) = delete;

  // An empty url answers "" at the next Deliver() without touching the network.
  void Get(const std::string& url, int timeoutMs, Callback done);
  // Runs the callbacks of the requests that have finished, in the order they finished.
  void Deliver();
  // Requests started and not yet delivered.
  int Pending() const;

  // The blocking request itself, as the worker thread runs it.
  static std::string FetchDateHeader(const std::string& url, int timeoutMs);

 private:
  struct Done {
    Callback callback;
    std::string date;
  };
  mutable std::mutex mutex_;
  std::vector<Done> done_;
  std::vector<std::thread> workers_;
  int pending_ = 0;
};

// A calendar day.
struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  bool operator==(const CivilDate&) const = default;
};

// The moment an HTTP date stands for ("Sun, 06 Nov 1994 08:49:37 GMT", the form servers
// must send); nothing for any other text.
std::optional<std::time_t> ParseHttpDate(const std::string& text);
// The day of that moment on this device's clock (its time zone).
CivilDate LocalDate(std::time_t t);
