// A connection to Redis on the server's own io_context, for the uploads' batches: a batch is
// sent without waiting, later ones may follow before it is answered (Redis answers in order),
// and each one's replies come back to its callback on the io thread, so that thread goes on
// reading and answering players meanwhile.
//
// A connection that breaks, or leaves a batch unanswered for the timeout, fails every batch
// in it; the next batch connects again, after the same doubling pauses as RedisClient's (with
// "try again later" at once in between).
#pragma once

#include <asio.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RedisClient.h"

namespace lb {

class AsyncRedis {
 public:
  // error empty: one reply for each command, error replies as they are.
  using Done = std::function<void(std::vector<ReplyPtr> replies, const std::string& error)>;

  AsyncRedis(asio::io_context& io, RedisOptions options);
  ~AsyncRedis();
  AsyncRedis(const AsyncRedis&) = delete;
  AsyncRedis& operator=(const AsyncRedis&) = delete;

  // On the io thread. done is never called from within this call.
  void Exchange(const std::vector<RedisCommand>& commands, Done done);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lb
