// Password hashing off the network thread.
//
// An Argon2id hash costs tens of milliseconds and tens of megabytes by design; done on the
// one io thread, every sign-in would hold up every leaderboard answer for that long. The
// pool runs the hashes on threads of its own and hands each result back to the io thread.
//
// The queue is shared fairly: jobs are taken by turns from the addresses that have some
// waiting, so an address sending hundreds of sign-ins delays another address's one by a few
// hashes, not by all of its own. An address may have only so many jobs waiting or running at
// once, and the whole queue only so many; Run() refuses beyond that and the caller answers
// "busy".
#pragma once

#include <asio.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lb {

struct HashPoolLimits {
  int threads = 2;       // [Limit: 0..64] 0: hash on the calling thread (tests, tools)
  int perAddress = 4;    // [Limit: >= 1] jobs one address may have waiting or running
  int queued = 256;      // [Limit: >= 1] jobs waiting or running in all
};

class HashPool {
 public:
  HashPool(asio::io_context& io, HashPoolLimits limits);
  ~HashPool();  // waits for the running jobs; the waiting ones are dropped unanswered
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Runs work on a pool thread, then done on the io thread. With no threads both run at
  // once, before Run returns. False (nothing runs) when the address or the queue is full.
  // Call on the io thread.
  bool Run(const std::string& address, std::function<void()> work, std::function<void()> done);
  // Jobs waiting or running (io thread).
  int Busy() const { return busy_; }

 private:
  struct Job {
    std::string address;
    std::function<void()> work, done;
  };
  void Work();
  void Finished(const std::string& address);

  asio::io_context& io_;
  HashPoolLimits limits_;
  // io thread only
  std::unordered_map<std::string, int> perAddress_;
  int busy_ = 0;
  // shared with the workers
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::deque<Job>> waiting_;  // by address
  std::deque<std::string> turns_;                   // addresses with jobs waiting, next first
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace lb
