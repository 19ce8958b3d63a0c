/*
 * Runs a fixed list of fights on a pool of threads and keeps each outcome until it is asked for.
 * Every thread loops in Work, claiming the next index from an atomic counter, fighting that order
 * and storing the result under the mutex that Take and Outcomes also lock.
 */
#include "battle/BattleWorkers.h"

#include <algorithm>

BattleWorkers::BattleWorkers(std::vector<FightOrder> orders, int threads)
    : orders_(std::move(orders)), results_(orders_.size()) {
  // Never more threads than fights: 3 orders with 8 threads asked for start 3. An empty list still
  // starts one, which returns at once.
  const int n = std::clamp(threads, 1, std::max(1, Count()));
  for (int i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
}

BattleWorkers::~BattleWorkers() {
  Stop();
  for (std::thread& t : threads_) t.join();
}

int BattleWorkers::DefaultThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when the count is unknown; the lower bound turns the
  // resulting -1 into 1.
  return std::max(1, cores - 1);
}

void BattleWorkers::Work() {
  for (;;) {
    // fetch_add gives each index to one thread only, so orders_[i] needs no lock.
    const int i = next_.fetch_add(1);
    if (i >= Count() || stop_.load()) return;
    FightOrder& order = orders_[i];
    Result r;
    r.outcome = FightAlone(order.records, order.seed, kFightCapSeconds, &stop_);
    if (stop_.load()) return;  // cut short: not an outcome of the fight
    r.records = std::move(order.records);
    {
      std::lock_guard lock(mutex_);
      results_[i] = std::move(r);
    }
    // Counted after the result is stored, so a fight included in Finished() already has its
    // outcome in place.
    finished_.fetch_add(1);
  }
}

std::optional<BattleWorkers::Result> BattleWorkers::Take(int i) {
  std::lock_guard lock(mutex_);
  if (i < 0 || i >= Count() || !results_[i]) return std::nullopt;
  std::optional<Result> r = std::move(results_[i]);
  // Moving from an optional leaves it engaged, so the reset is what makes a second Take return
  // nullopt and keeps the fight out of later Outcomes.
  results_[i].reset();
  return r;
}

std::vector<FloorOutcome> BattleWorkers::Outcomes() const {
  std::lock_guard lock(mutex_);
  std::vector<FloorOutcome> out;
  for (const auto& r : results_)
    if (r) out.push_back(r->outcome);
  return out;
}
