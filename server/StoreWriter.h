// Writes a local board's changes to its store on a thread of its own, so that the network
// thread never waits on a commit.
//
// Batches are written in the order they were handed. The batches waiting when the thread gets
// to them go in one transaction: under load one commit stands for many uploads, and an idle
// server commits each at once. A batch's done is called (on the writer's thread) only when its
// commit has returned, so its answers may go out: a server killed after that keeps it.
//
// A failed write leaves the board's memory ahead of the store. Every batch handed after it was
// made on that memory, so it is refused too, until the board has read the store back through
// RunAndWait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RankingStore.h"

namespace lb {

class StoreWriter {
 public:
  struct Change {
    bool added = false;  // a new name's row (with the id the board gave it), else new values for row.id
    StoredPlayer row;
  };
  using Written = std::function<void(bool committed, const std::string& error)>;

  explicit StoreWriter(RankingStore& store);
  // Writes what was handed, then stops.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // Hands a batch over (an empty one too: its done then tells that every batch before it is
  // written). done runs on the writer's thread.
  void Write(std::vector<Change> changes, Written done);
  // Runs job on the writer's thread once everything handed before is done, and waits for it;
  // rethrows what it threw. Batches handed after it are written again after a failure.
  void RunAndWait(const std::function<void()>& job);

 private:
  struct Item {
    std::vector<Change> changes;
    Written done;
    const std::function<void()>* job = nullptr;  // instead of a batch: the caller waits on it
    std::exception_ptr* thrown = nullptr;
    bool* finished = nullptr;
  };
  void Run();
  // Writes the batches in one transaction; the reason it failed, or empty.
  std::string WriteAll(const std::vector<Item>& batches);

  RankingStore& store_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable jobDone_;
  std::deque<Item> queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), read without the lock
  bool asleep_ = false;                 // waiting on wake_
  bool stop_ = false;
  bool refusing_ = false;  // a write failed and the store was not read back since (writer's thread)
  std::thread thread_;
};

}  // namespace lb
