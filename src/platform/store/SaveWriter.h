// Writes saves on a thread of its own, so that saving soon after each change never costs the
// frame the 2-3 ms of a changed save (most of it the disk sync). Only the newest save waits:
// a save submitted while another is pending replaces it, and each one is a whole WriteAll,
// so the file always holds one complete save.
//
//   SaveWriter writer(*store);
//   writer.Submit(entries);    // returns at once
//   writer.Wait();             // the quit save: until the file holds it
//
// While the writer lives, only its thread uses the store.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/store/SaveStore.h"

class SaveWriter {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  explicit SaveWriter(SaveStore& store);
  ~SaveWriter();  // writes what is pending, then stops
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Queues a save (the lists, and the kept preferences when given) and returns its number
  // (1, 2, ...).
  std::uint64_t Submit(Entries entries, std::optional<PrefMap> prefs = std::nullopt);
  // Blocks until every submitted save is written or failed; returns whether the last one was
  // written.
  bool Wait();
  // Whether the newest finished save was written (true before the first).
  bool LastWritten() const;
  // Number of the newest save that has been written or has failed (0 before the first).
  std::uint64_t Finished() const;

 private:
  void Run();

  SaveStore& store_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  struct Save {
    Entries entries;
    std::optional<PrefMap> prefs;
  };
  std::optional<Save> pending_;
  std::uint64_t submitted_ = 0, finished_ = 0;
  bool lastWritten_ = true;
  bool stop_ = false;
  std::thread thread_;
};
