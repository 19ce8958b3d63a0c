/*
 * Carries commands to Redis over one blocking hiredis connection and turns failures into
 * StoreError. The client's calls take mutex_, then go through ExchangeLocked, which opens the link
 * if it is closed and hands it the whole batch; replies come back in the order of the commands. A
 * broken exchange closes the link, so a later call connects again, while failed connects are
 * spaced by a growing pause. Scripts go by their SHA-1 first and by their text only when Redis
 * does not know them.
 */
#include "RedisClient.h"

#include <openssl/sha.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <iterator>

namespace lb {

namespace {

class HiredisLink final : public RedisLink {
 public:
  explicit HiredisLink(RedisOptions o) : o_(std::move(o)) {}
  ~HiredisLink() override { Close(); }

  void Open() override {
    Close();
    timeval tv{};
    tv.tv_sec = static_cast<long>(o_.timeoutSeconds);
    // The fraction goes in as microseconds: 2.5 s gives tv_sec 2 and tv_usec 500000.
    tv.tv_usec = static_cast<long>((o_.timeoutSeconds - static_cast<double>(tv.tv_sec)) * 1e6);
    ctx_ = redisConnectWithTimeout(o_.address.c_str(), o_.port, tv);
    // hiredis reports a failed connect through err in a context that still has to be freed; errstr
    // lives inside it, so it is copied before Close.
    if (!ctx_ || ctx_->err) {
      const std::string why = ctx_ ? ctx_->errstr : "out of memory";
      Close();
      throw StoreError("cannot connect to " + Where() + ": " + why);
    }
    // The timeout given above covers connecting only; this one bounds the wait for each reply.
    redisSetTimeout(ctx_, tv);
    if (!o_.password.empty()) {
      std::vector<ReplyPtr> r = Exchange({{"AUTH", o_.password}});
      if (r[0]->type == REDIS_REPLY_ERROR) {
        Close();
        throw StoreError(Where() + " refused the password");  // the reply may echo it: not passed on
      }
    }
    // A Redis still reading its files answers -LOADING here; it is not ready yet.
    std::vector<ReplyPtr> pong = Exchange({{"PING"}});
    // Exchange hands error replies back instead of throwing. The link must be closed here, or
    // IsOpen would report it ready and EnsureOpen would not try again.
    if (pong[0]->type == REDIS_REPLY_ERROR) {
      const std::string why = Describe(*pong[0]);
      Close();
      throw StoreError(Where() + ": " + why);
    }
  }

  std::vector<ReplyPtr> Exchange(const std::vector<RedisCommand>& commands) override {
    if (!ctx_) throw StoreError(Where() + ": not connected");
    for (const RedisCommand& args : commands) {
      std::vector<const char*> argv;
      std::vector<std::size_t> lens;
      argv.reserve(args.size());
      lens.reserve(args.size());
      for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
      }
      // Explicit lengths let arguments hold spaces and zero bytes. hiredis copies them into its
      // output buffer, so argv and lens may go after each command; the first redisGetReply sends
      // them.
      redisAppendCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lens.data());
    }
    std::vector<ReplyPtr> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
      void* reply = nullptr;
      // The connection cannot be used after this: replies still due would be taken for those of
      // later commands. Redis may already have run some of the batch.
      if (redisGetReply(ctx_, &reply) != REDIS_OK || !reply) {
        const std::string why = ctx_->errstr;
        Close();
        throw StoreError(Where() + ": " + why);
      }
      replies.emplace_back(static_cast<redisReply*>(reply), freeReplyObject);
    }
    return replies;
  }

  bool IsOpen() const override { return ctx_ != nullptr; }
  std::string Where() const override { return "Redis at " + o_.address + ":" + std::to_string(o_.port); }

 private:
  void Close() {
    if (ctx_) redisFree(ctx_);
    ctx_ = nullptr;
  }

  RedisOptions o_;
  redisContext* ctx_ = nullptr;
};

// Lowercase hex, two digits a byte, high half first (0x3a gives "3a"): the form in which EVALSHA
// names a script.
std::string Sha1Hex(const std::string& text) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

}  // namespace

std::string Describe(const redisReply& r) {
  if (r.type == REDIS_REPLY_ERROR || r.type == REDIS_REPLY_STATUS) return std::string(r.str, r.len);
  return "unexpected reply of type " + std::to_string(r.type);
}

std::unique_ptr<RedisLink> MakeRedisLink(const RedisOptions& options) { return std::make_unique<HiredisLink>(options); }

// The hash is taken from the member, not the moved-from t, so text has to be declared before sha1.
RedisScript::RedisScript(std::string t) : text(std::move(t)), sha1(Sha1Hex(text)) {}

RedisClient::RedisClient(std::unique_ptr<RedisLink> link) : link_(std::move(link)) {}

void RedisClient::TryOpen() {
  std::lock_guard lock(mutex_);
  try {
    EnsureOpen();
  } catch (const StoreError&) {
    // Logged by EnsureOpen; the next call tries again.
  }
}

// The caller holds mutex_, which guards the link and the retry state.
void RedisClient::EnsureOpen() {
  if (link_->IsOpen()) return;
  const auto now = std::chrono::steady_clock::now();
  // Fails at once during the pause, so callers do not each sit through a connect timeout.
  if (now < retryAt_) throw StoreError(lastFailure_ + " (trying again shortly)");
  try {
    link_->Open();
  } catch (const StoreError& e) {
    // Pauses double up to kMaxPause: the third failure in a row waits four times kFirstPause
    // unless capped.
    pause_ = pause_.count() == 0 ? kFirstPause : std::min(kMaxPause, pause_ * 2);
    retryAt_ = now + pause_;
    lastFailure_ = e.what();
    spdlog::warn("{}; answering \"try again later\" meanwhile, next try in {:.2f} s", lastFailure_,
                 std::chrono::duration<double>(pause_).count());
    throw;
  }
  // A non-zero pause means the last attempt failed, so a first connect logs nothing.
  if (pause_.count() != 0) spdlog::info("{} answers again", link_->Where());
  pause_ = std::chrono::milliseconds(0);
}

std::vector<ReplyPtr> RedisClient::ExchangeLocked(const std::vector<RedisCommand>& commands) {
  EnsureOpen();
  std::vector<ReplyPtr> replies = link_->Exchange(commands);
  // Callers index the replies by command, which this check keeps in range.
  if (replies.size() != commands.size()) throw StoreError(link_->Where() + ": replies went missing");
  return replies;
}

ReplyPtr RedisClient::Command(const RedisCommand& args) {
  std::lock_guard lock(mutex_);
  std::vector<ReplyPtr> r = ExchangeLocked({args});
  if (r[0]->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + Describe(*r[0]));
  return std::move(r[0]);
}

std::vector<ReplyPtr> RedisClient::Pipeline(const std::vector<RedisCommand>& commands) {
  std::lock_guard lock(mutex_);
  std::vector<ReplyPtr> replies = ExchangeLocked(commands);
  // The whole batch has run by now: an error in one reply does not undo the other commands.
  for (const ReplyPtr& r : replies)
    if (r->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + Describe(*r));
  return replies;
}

// The key count tells Redis where keys end and arguments begin: two keys and three arguments make
// eight parts. Without a script, args is already the whole command.
RedisCommand EvalCommand(RedisClient::Call&& c) {
  if (!c.script) return std::move(c.args);
  RedisCommand command;
  command.reserve(3 + c.keys.size() + c.args.size());
  command.push_back("EVALSHA");
  command.push_back(c.script->sha1);
  command.push_back(std::to_string(c.keys.size()));
  std::move(c.keys.begin(), c.keys.end(), std::back_inserter(command));
  std::move(c.args.begin(), c.args.end(), std::back_inserter(command));
  return command;
}

RedisCommand EvalCommand(const RedisClient::Call& c, bool byText) {
  // Works on a copy, so the caller's call stays whole for a second sending.
  RedisCommand command = EvalCommand(RedisClient::Call(c));
  if (byText && c.script) {
    command[0] = "EVAL";
    command[1] = c.script->text;
  }
  return command;
}

bool NoScript(const redisReply& r) {
  return r.type == REDIS_REPLY_ERROR && std::string_view(r.str, r.len).starts_with("NOSCRIPT");
}

ReplyPtr RedisClient::Eval(const RedisScript& script, const std::vector<std::string>& keys,
                           const std::vector<std::string>& args) {
  std::vector<ReplyPtr> r = EvalAll({Call{&script, keys, args}});
  return std::move(r[0]);
}

std::vector<ReplyPtr> RedisClient::EvalAll(const std::vector<Call>& calls) {
  std::vector<RedisCommand> commands;
  commands.reserve(calls.size());
  for (const Call& c : calls) commands.push_back(EvalCommand(c, false));
  std::lock_guard lock(mutex_);
  std::vector<ReplyPtr> replies = ExchangeLocked(commands);
  // Redis restarted or its script cache was flushed: the calls it did not know go again
  // with their text (which also teaches Redis the script for the next time).
  std::vector<std::size_t> again;
  for (std::size_t i = 0; i < replies.size(); ++i)
    if (NoScript(*replies[i])) again.push_back(i);
  // NOSCRIPT means the call did not run, so repeating it does not apply it twice. It does run
  // after the rest of the batch: if only call 1 of 0, 1, 2 is unknown, the order is 0, 2, 1, and
  // its reply still lands in slot 1.
  if (!again.empty()) {
    std::vector<RedisCommand> retry;
    for (std::size_t i : again) retry.push_back(EvalCommand(calls[i], true));
    std::vector<ReplyPtr> second = ExchangeLocked(retry);
    for (std::size_t j = 0; j < again.size(); ++j) replies[again[j]] = std::move(second[j]);
  }
  for (const ReplyPtr& r : replies)
    if (r->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + Describe(*r));
  return replies;
}

}  // namespace lb
