#include "platform/store/SaveWriter.h"

SaveWriter::SaveWriter(SaveStore& store) : store_(store), thread_([this] { Run(); }) {}

SaveWriter::~SaveWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::uint64_t SaveWriter::Submit(Entries entries, std::optional<PrefMap> prefs) {
  std::uint64_t n;
  {
    std::lock_guard lock(mutex_);
    // A newer save replaces the waiting one; what the newer one leaves out (the lists, or
    // the preferences) is still to be written as the waiting one had it.
    if (pending_ && entries.empty()) entries = std::move(pending_->entries);
    if (pending_ && !prefs) prefs = std::move(pending_->prefs);
    pending_ = Save{std::move(entries), std::move(prefs)};
    n = ++submitted_;
  }
  wake_.notify_one();
  return n;
}

bool SaveWriter::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return finished_ == submitted_; });
  return lastWritten_;
}

bool SaveWriter::LastWritten() const {
  std::lock_guard lock(mutex_);
  return lastWritten_;
}

std::uint64_t SaveWriter::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void SaveWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stop_; });
    if (!pending_) return;  // stopping with nothing left to write
    Save save = std::move(*pending_);
    pending_.reset();
    const std::uint64_t number = submitted_;
    lock.unlock();
    const bool written = store_.WriteAll(save.entries, save.prefs ? &*save.prefs : nullptr);
    lock.lock();
    // A newer save may have been queued meanwhile; it is not finished until it is written.
    if (!pending_) finished_ = number;
    lastWritten_ = written;
    done_.notify_all();
  }
}
