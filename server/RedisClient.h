// One connection to Redis, shared by the stores that keep their data there.
//
// A Redis that is down, still loading its append-only file after a restart, or refusing the
// password does not stop the server: every call then fails with a StoreError (the request
// answers "try again later"), and the connection is tried again when a call comes after a
// pause that doubles with each failed try (up to kMaxPause), with a log line for each try
// and one when Redis answers again.
//
// Replies come from a RedisLink: the real socket, or a source of a test's (fuzzers feed
// replies through one without a Redis).
#pragma once

#include <hiredis/hiredis.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RankingStore.h"

namespace lb {

using ReplyPtr = std::unique_ptr<redisReply, void (*)(void*)>;
using RedisCommand = std::vector<std::string>;

// Where replies come from.
class RedisLink {
 public:
  virtual ~RedisLink() = default;
  // Makes the link ready (connects, authenticates, checks that Redis serves); throws
  // StoreError with the reason when it is not.
  virtual void Open() = 0;
  // Sends the commands together and returns their replies in order, error replies as they
  // are. Throws StoreError when the link broke; it must be opened again then.
  virtual std::vector<ReplyPtr> Exchange(const std::vector<RedisCommand>& commands) = 0;
  virtual bool IsOpen() const = 0;
  // "Redis at host:port", for messages.
  virtual std::string Where() const = 0;
};

// The real link: a hiredis connection with the options' address, password and timeouts.
std::unique_ptr<RedisLink> MakeRedisLink(const RedisOptions& options);

// A Lua script sent by its SHA-1 (the text only when Redis does not have it yet).
struct RedisScript {
  explicit RedisScript(std::string text);
  std::string text;
  std::string sha1;
};

class RedisClient {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{250};
  static constexpr std::chrono::milliseconds kMaxPause{8000};

  explicit RedisClient(std::unique_ptr<RedisLink> link);

  // Tries to open the link now, so a problem shows in the log at start; never throws.
  void TryOpen();
  // One command; an error reply throws StoreError with Redis's words.
  ReplyPtr Command(const RedisCommand& args);
  // Several commands in one round trip; every reply is read before an error reply throws.
  std::vector<ReplyPtr> Pipeline(const std::vector<RedisCommand>& commands);
  // A script with its keys and arguments.
  ReplyPtr Eval(const RedisScript& script, const std::vector<std::string>& keys, const std::vector<std::string>& args);
  struct Call {
    const RedisScript* script;  // null: args is a plain command, for a read no script needs to wrap
    std::vector<std::string> keys;
    std::vector<std::string> args;
  };
  // Several script calls in one round trip (Redis runs them in order, each atomic); every
  // reply is read before an error reply throws.
  std::vector<ReplyPtr> EvalAll(const std::vector<Call>& calls);

 private:
  void EnsureOpen();  // with mutex_ held
  std::vector<ReplyPtr> ExchangeLocked(const std::vector<RedisCommand>& commands);

  std::unique_ptr<RedisLink> link_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point retryAt_{};
  std::chrono::milliseconds pause_{0};
  std::string lastFailure_;
};

// The command of a script call: by its SHA-1, or with its text.
RedisCommand EvalCommand(const RedisClient::Call& call, bool byText);
// The same by its SHA-1, taking the call's keys and arguments.
RedisCommand EvalCommand(RedisClient::Call&& call);
// Whether Redis did not know the script (restarted, or its script cache flushed).
bool NoScript(const redisReply& reply);

// The text of an error reply, or of a reply of another type than expected.
std::string Describe(const redisReply& reply);

}  // namespace lb
