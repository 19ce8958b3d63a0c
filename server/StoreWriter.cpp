/*
 * Callers put batches and jobs into one queue under mutex_; a single thread, started by the
 * constructor and joined by the destructor, takes them from the front. Run gathers neighbouring
 * batches for WriteAll, which turns store errors into text, and then calls each done with the
 * result. Jobs run alone between those transactions, so they find none of them open.
 */
#include "StoreWriter.h"

#include <pthread.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lb {

namespace {

constexpr auto kLookForWork = std::chrono::microseconds(100);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

}  // namespace

StoreWriter::StoreWriter(RankingStore& store) : store_(store) {
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "lb-writer");
    Run();
  });
}

StoreWriter::~StoreWriter() {
  {
    // Set under the lock, or the writer could test stop_ just before and then sleep through the
    // wake-up.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreWriter::Write(std::vector<Change> changes, Written done) {
  bool asleep;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Item{std::move(changes), std::move(done)});
    queued_.store(queue_.size(), std::memory_order_release);
    asleep = asleep_;
  }
  // A writer still looking for work finds it without a wake-up.
  if (asleep) wake_.notify_one();
}

// Must not be called from done or from a job: the writer's thread would then wait for itself. The
// item points at locals of this call, which stay alive because the call returns only after
// finished is set.
void StoreWriter::RunAndWait(const std::function<void()>& job) {
  std::exception_ptr thrown;
  bool finished = false;
  std::unique_lock lock(mutex_);
  queue_.push_back(Item{{}, {}, &job, &thrown, &finished});
  queued_.store(queue_.size(), std::memory_order_release);
  wake_.notify_one();
  jobDone_.wait(lock, [&] { return finished; });
  lock.unlock();
  if (thrown) std::rethrow_exception(thrown);
}

void StoreWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !stop_) {
      // Under load the next batch comes within a commit's time or so. Waking a sleeping
      // thread costs that again when the machine is busy, so look for it a little first.
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kLookForWork;
      while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) Pause();
      lock.lock();
    }
    // Set and read under mutex_, which wait gives up only once it is asleep, so Write cannot see
    // false here and skip a needed wake-up.
    asleep_ = true;
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    asleep_ = false;
    if (queue_.empty()) return;  // stopping, and everything handed is written
    if (const std::function<void()>* job = queue_.front().job) {
      Item item = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_release);
      lock.unlock();
      try {
        (*job)();
      } catch (...) {
        *item.thrown = std::current_exception();
      }
      refusing_ = false;
      // finished is set under the lock so that the waiting caller cannot miss it; several callers
      // may wait, and each checks its own flag.
      lock.lock();
      *item.finished = true;
      jobDone_.notify_all();
      continue;
    }
    // Every batch up to the next job: one transaction.
    std::vector<Item> batches;
    while (!queue_.empty() && !queue_.front().job) {
      batches.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    queued_.store(queue_.size(), std::memory_order_release);
    lock.unlock();
    const std::string error = refusing_ ? "an earlier write failed and the store is not read back yet" : WriteAll(batches);
    if (!error.empty()) refusing_ = true;
    // Called without the lock, so a done may hand over a new batch.
    for (Item& b : batches) b.done(error.empty(), error);
    if (error.empty()) store_.KeepLogShort();
    lock.lock();
  }
}

std::string StoreWriter::WriteAll(const std::vector<Item>& batches) {
  bool any = false;
  for (const Item& b : batches) any = any || !b.changes.empty();
  if (!any) return {};
  try {
    store_.Begin();
  } catch (const StoreError& e) {
    return e.what();
  }
  try {
    for (const Item& b : batches) {
      for (const Change& c : b.changes) {
        if (c.added) {
          // A copy, because Insert reports the row's id in it; a mismatch is thrown as a
          // StoreError and rolls back every batch of the transaction.
          StoredPlayer row = c.row;
          store_.Insert(row);
          if (row.id != c.row.id)
            throw StoreError("the store gave the new row \"" + c.row.name + "\" the id " + std::to_string(row.id) +
                             " instead of " + std::to_string(c.row.id));
        } else {
          store_.UpdateValues(c.row);
        }
      }
    }
    store_.Commit();
    return {};
  } catch (const StoreError& e) {
    store_.Rollback();
    return e.what();
  }
}

}  // namespace lb
