// Battles of their own on worker threads: the sweep and the win forecast hand over a list of
// fights (each its own snapshot of the records and its seed) and read the outcomes as they
// finish, from the main thread, without ever waiting for one. Destroying the workers stops the
// fights still running (they end undecided and are dropped) and joins the threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "battle/BattleRun.h"

struct FightOrder {
  BattleRecords records;  // a snapshot: the fight pays into it
  std::uint64_t seed = 0;
};

class BattleWorkers {
 public:
  BattleWorkers(std::vector<FightOrder> orders, int threads);
  ~BattleWorkers();
  BattleWorkers(const BattleWorkers&) = delete;
  BattleWorkers& operator=(const BattleWorkers&) = delete;

  // All cores but one (the window's), at least one.
  static int DefaultThreads();

  int Count() const { return static_cast<int>(orders_.size()); }
  int Finished() const { return finished_.load(); }
  bool Done() const { return Finished() == Count(); }
  // Fights not started yet are not started; those running end at their next step.
  void Stop() { stop_.store(true); }

  // The outcome of fight i with its records (what it paid into them), once finished.
  struct Result {
    FloorOutcome outcome;
    BattleRecords records;
  };
  std::optional<Result> Take(int i);
  // Every outcome finished so far (in no particular order).
  std::vector<FloorOutcome> Outcomes() const;

 private:
  void Work();

  std::vector<FightOrder> orders_;
  std::vector<std::optional<Result>> results_;
  mutable std::mutex mutex_;
  std::atomic<int> next_{0};
  std::atomic<int> finished_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};
