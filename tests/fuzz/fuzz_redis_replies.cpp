// Feeds arbitrary Redis replies (RESP, read with hiredis' own reader) to the shared ranking
// store through a link of the fuzzer's, with no Redis: whatever Redis might answer, the store
// either gives an answer or fails with a StoreError (the request then answers "try again
// later"), never a crash.
#include <hiredis/read.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RankingStore.h"
#include "RedisClient.h"

namespace {

// Hands out the replies read from the input, one per command; once they run out the link
// breaks, as a closed connection does.
class FuzzLink final : public lb::RedisLink {
 public:
  FuzzLink(const std::uint8_t* data, std::size_t size) : reader_(redisReaderCreate()) {
    // The reader sizes an array by the count its header claims ("*2000000000"), as it must
    // for a real Redis. An input cannot hold more elements than it has bytes, so a larger
    // claim is refused here; otherwise the fuzzer reports the reader's allocation, not ours.
    functions_ = *reader_->fn;
    defaultArray_ = functions_.createArray;
    functions_.createArray = [](const redisReadTask* task, int elements) -> void* {
      if (elements < 0 || static_cast<std::size_t>(elements) > inputSize_) return nullptr;
      return defaultArray_(task, elements);
    };
    reader_->fn = &functions_;
    inputSize_ = size;
    redisReaderFeed(reader_, reinterpret_cast<const char*>(data), size);
  }
  ~FuzzLink() override { redisReaderFree(reader_); }
  void Open() override {
    if (broken_) throw lb::StoreError("the fuzzer's replies ran out");
    open_ = true;
  }
  std::vector<lb::ReplyPtr> Exchange(const std::vector<lb::RedisCommand>& commands) override {
    std::vector<lb::ReplyPtr> out;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      void* reply = nullptr;
      if (broken_ || redisReaderGetReply(reader_, &reply) != REDIS_OK || !reply) {
        broken_ = true;
        open_ = false;
        throw lb::StoreError("the fuzzer's replies ran out");
      }
      out.emplace_back(static_cast<redisReply*>(reply), freeReplyObject);
    }
    return out;
  }
  bool IsOpen() const override { return open_; }
  std::string Where() const override { return "the fuzzer"; }

 private:
  redisReader* reader_;
  redisReplyObjectFunctions functions_{};
  static inline void* (*defaultArray_)(const redisReadTask*, int) = nullptr;
  static inline std::size_t inputSize_ = 0;
  bool open_ = false, broken_ = false;
};

template <class F>
void Try(F&& call) {
  try {
    call();
  } catch (const lb::StoreError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<lb::SharedRankingStore> store;
  try {
    store = lb::OpenRedisStore(std::make_unique<FuzzLink>(data, size), "fuzz:");
  } catch (const lb::StoreError&) {
    return 0;
  }
  if (!store) return 0;
  Try([&] { store->LoadAll(); });
  Try([&] { store->Find("曹操"); });
  Try([&] { store->Count(); });
  Try([&] { store->Version(); });
  Try([&] { store->Top(0, 10); });
  Try([&] { store->Ranks("曹操"); });
  Try([&] {
    lb::StoredPlayer p;
    p.name = "刘备";
    p.level = 3;
    p.floor = 2;
    p.vip = 1;
    store->InsertIfAbsent(p);
  });
  Try([&] {
    std::vector<lb::StoredPlayer> batch(2);
    batch[0].id = 1;
    batch[0].name = "关羽";
    batch[1].id = 2;
    batch[1].name = "张飞";
    store->RecordAll(batch, 0, 10);
  });
  // With a copy of the board: the answer without ranks and the log's entries after it.
  Try([&] {
    std::vector<lb::StoredPlayer> batch(1);
    batch[0].id = 1;
    batch[0].name = "关羽";
    const lb::SharedRecords records = store->RecordAll(batch, 0, 10, std::uint64_t{5});
    // The logged rows are read only when a copy takes them, after the call has returned.
    lb::StoredPlayer p;
    for (const lb::SharedRecords::Logged& change : records.logged)
      for (const lb::SharedRecords::LoggedRow& row : change.rows) {
        store->ReadLogged(row, p, false);
        store->ReadLogged(row, p, true);
      }
  });
  Try([&] {
    std::uint64_t version = 0;
    store->ChangedSince(3, &version);
  });
  return 0;
}
