/*
 * Takes jobs on the io thread, runs them on worker threads and posts their completion back. Run
 * checks and raises the counts and queues the job, Work takes it in turn, and Finished lowers the
 * counts. The counts belong to the io thread and need no lock; the queues and the stop flag are
 * shared under the mutex.
 */
#include "HashPool.h"

#include <pthread.h>

namespace lb {

HashPool::HashPool(asio::io_context& io, HashPoolLimits limits) : io_(io), limits_(limits) {
  for (int i = 0; i < limits_.threads; ++i)
    threads_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "lb-hash");
      Work();
    });
}

HashPool::~HashPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

bool HashPool::Run(const std::string& address, std::function<void()> work, std::function<void()> done) {
  int& mine = perAddress_[address];
  if (mine >= limits_.perAddress || busy_ >= limits_.queued) {
    // The lookup above created a zero entry; dropping it keeps refused addresses from filling the
    // map.
    if (mine == 0) perAddress_.erase(address);
    return false;
  }
  if (threads_.empty()) {
    work();
    done();
    if (mine == 0) perAddress_.erase(address);
    return true;
  }
  ++mine;
  ++busy_;
  {
    std::lock_guard lock(mutex_);
    auto& queue = waiting_[address];
    // An address stands in turns_ once while it has waiting jobs, however many. With A1, A2, then
    // B1 queued, one worker takes A1, B1, A2.
    if (queue.empty()) turns_.push_back(address);
    queue.push_back(Job{address, std::move(work), std::move(done)});
  }
  wake_.notify_one();
  return true;
}

void HashPool::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
      if (stopping_) return;
      const std::string address = std::move(turns_.front());
      turns_.pop_front();
      auto it = waiting_.find(address);
      job = std::move(it->second.front());
      it->second.pop_front();
      if (it->second.empty())
        waiting_.erase(it);
      else
        turns_.push_back(address);  // its next job waits for the others' turns
    }
    job.work();
    // The answer goes out from the io thread; the guard keeps a stopping server running
    // until it has.
    asio::post(io_, [this, job = std::move(job), guard = asio::make_work_guard(io_)]() mutable {
      // Counts drop before done runs, so done can queue another job in the freed place.
      Finished(job.address);
      job.done();
    });
  }
}

void HashPool::Finished(const std::string& address) {
  --busy_;
  auto it = perAddress_.find(address);
  if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
}

}  // namespace lb
