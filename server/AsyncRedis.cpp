/*
 * Pipelines batches of Redis commands over one TCP connection, using hiredis only to parse the
 * replies. A batch becomes protocol text in an outgoing buffer and an entry at the back of a
 * queue; since Redis answers in order, each reply read belongs to the queue's front entry, whose
 * callback runs once its count is full. The first batch opens the connection, and a greeting must
 * succeed before any batch is written. Errors and timeouts meet in one failure path, which closes
 * the socket, fails the queue and sets the pause before the next try. No lock guards this state,
 * so everything must run on the io thread.
 */
#include "AsyncRedis.h"

#include <spdlog/spdlog.h>

#include <array>
#include <chrono>
#include <deque>

namespace lb {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Each argument goes with its byte count ahead of it, so names and binary values need no escaping:
// {"PING"} becomes "*1\r\n$4\r\nPING\r\n".
void AppendCommand(std::string& out, const RedisCommand& args) {
  out += '*';
  out += std::to_string(args.size());
  out += "\r\n";
  for (const std::string& a : args) {
    out += '$';
    out += std::to_string(a.size());
    out += "\r\n";
    out += a;
    out += "\r\n";
  }
}

}  // namespace

// Held by shared_ptr because every pending handler keeps a reference: the buffers and the socket
// must outlive the operations that use them, even after the AsyncRedis is gone.
struct AsyncRedis::State : std::enable_shared_from_this<State> {
  State(asio::io_context& io, RedisOptions o) : io(io), options(std::move(o)), socket(io), timer(io) {}
  ~State() {
    if (reader) redisReaderFree(reader);
  }

  struct Waiting {
    std::size_t expected;
    std::vector<ReplyPtr> replies;
    Done done;  // null for the greeting (AUTH, PING) of a new connection
    // Counted from the call to Exchange, so time spent connecting or held behind the greeting uses
    // it up too.
    Clock::time_point deadline;
  };

  Clock::duration Timeout() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeoutSeconds));
  }
  std::string Where() const { return "Redis at " + options.address + ":" + std::to_string(options.port); }

  void Exchange(const std::vector<RedisCommand>& commands, Done done) {
    if (closed) return;
    if (!open && !connecting) {
      if (Clock::now() < retryAt) {
        // Posted rather than called, as done must not run inside the caller's own Exchange.
        asio::post(io, [done = std::move(done), why = lastFailure + " (trying again shortly)"] { done({}, why); });
        return;
      }
      Connect();
    }
    // Text and queue entry are added in the same order; replies are matched by position alone, so
    // the two must never diverge.
    std::string& into = ready ? outgoing : held;
    for (const RedisCommand& c : commands) AppendCommand(into, c);
    waiting.push_back(Waiting{commands.size(), {}, std::move(done), Clock::now() + Timeout()});
    if (ready) Write();
    if (open) Read();
    Arm();
  }

  void Connect() {
    ++generation;  // what the old connection's handlers still bring in is not this one's
    connecting = true;
    ready = false;
    if (reader) redisReaderFree(reader);
    // A fresh parser, as the old one may hold half a reply from the broken connection.
    reader = redisReaderCreate();
    std::error_code ec;
    tcp::endpoint at(asio::ip::make_address(options.address, ec), static_cast<unsigned short>(options.port));
    if (ec) {
      tcp::resolver resolver(io);
      auto found = resolver.resolve(options.address, std::to_string(options.port), ec);
      if (ec || found.empty()) {
        // Also posted: Exchange queues its batch only after Connect returns, and the failure must
        // find it there.
        asio::post(io, [self = shared_from_this(), why = "cannot find " + options.address + ": " + ec.message()] {
          self->Fail(why);
        });
        return;
      }
      at = *found.begin();
    }
    connectDeadline = Clock::now() + Timeout();
    Arm();
    socket.async_connect(at, [self = shared_from_this(), gen = generation](std::error_code ec) {
      if (self->closed || gen != self->generation || !self->connecting) return;
      if (ec) return self->Fail("cannot connect to " + self->Where() + ": " + ec.message());
      self->connecting = false;
      self->open = true;
      std::error_code ignored;
      self->socket.set_option(tcp::no_delay(true), ignored);
      self->Greet();
      self->Read();
      self->Arm();
    });
  }

  // The password, then a PING: a Redis still reading its files answers -LOADING, and is not
  // ready yet. Batches wait behind the greeting, so none goes to a Redis that refused it.
  void Greet() {
    std::vector<RedisCommand> greeting;
    if (!options.password.empty()) greeting.push_back({"AUTH", options.password});
    greeting.push_back({"PING"});
    std::string text;
    for (const RedisCommand& c : greeting) AppendCommand(text, c);
    outgoing = std::move(text);
    // Batches may be queued already, but the greeting is sent first and so must be answered first.
    waiting.push_front(Waiting{greeting.size(), {}, nullptr, Clock::now() + Timeout()});
    Write();
  }

  void Greeted(std::vector<ReplyPtr>& replies) {
    for (std::size_t i = 0; i < replies.size(); ++i) {
      if (replies[i]->type != REDIS_REPLY_ERROR) continue;
      // The password's answer may echo it: not passed on.
      const bool password = !options.password.empty() && i == 0;
      return Fail(password ? Where() + " refused the password" : Where() + ": " + Describe(*replies[i]));
    }
    ready = true;
    if (pause.count() != 0) spdlog::info("{} answers again", Where());
    pause = std::chrono::milliseconds(0);
    // The held text follows in the order its batches were queued.
    outgoing += held;
    held.clear();
    Write();
  }

  void Write() {
    if (writing || outgoing.empty() || !open) return;
    writing = true;
    // The buffer being written must not change until the write completes, so later batches gather
    // in outgoing and leave together in the next write.
    sending.swap(outgoing);
    outgoing.clear();
    asio::async_write(socket, asio::buffer(sending), [self = shared_from_this(), gen = generation](std::error_code ec,
                                                                                                  std::size_t) {
      if (self->closed || gen != self->generation) return;
      self->writing = false;
      if (!self->open) return;
      if (ec) return self->Fail(self->Where() + ": " + ec.message());
      self->sending.clear();
      self->Write();
    });
  }

  // Reads only while something is awaited: an idle connection holds no work, so the io_context
  // can run out of it when the server stops. (A Redis that closed an idle connection shows at
  // the next batch, which fails.)
  void Read() {
    if (reading) return;
    reading = true;
    socket.async_read_some(asio::buffer(buffer), [self = shared_from_this(), gen = generation](std::error_code ec,
                                                                                               std::size_t n) {
      if (self->closed || gen != self->generation || !self->open) return;
      if (ec) return self->Fail(self->Where() + ": " + (ec == asio::error::eof ? "closed the connection" : ec.message()));
      redisReaderFeed(self->reader, self->buffer.data(), n);
      for (;;) {
        void* reply = nullptr;
        // After a protocol error the start of the next reply is unknown, so the connection cannot
        // go on.
        if (redisReaderGetReply(self->reader, &reply) != REDIS_OK)
          return self->Fail(self->Where() + ": " + self->reader->errstr);
        if (!reply) break;
        ReplyPtr r(static_cast<redisReply*>(reply), freeReplyObject);
        if (self->waiting.empty()) return self->Fail(self->Where() + " answered what was not asked");
        Waiting& front = self->waiting.front();
        front.replies.push_back(std::move(r));
        if (front.replies.size() < front.expected) continue;
        // Taken off the queue before its callback runs, since the callback may call Exchange and
        // change the queue.
        Waiting done = std::move(front);
        self->waiting.pop_front();
        if (!done.done)
          self->Greeted(done.replies);
        else
          done.done(std::move(done.replies), "");
        // The callback may have destroyed the AsyncRedis, or a refused greeting closed the
        // connection.
        if (self->closed || gen != self->generation || !self->open) return;
      }
      // Cleared only now, so that an Exchange made from a callback does not start a second read
      // into the same buffer.
      self->reading = false;
      self->Arm();
      if (!self->waiting.empty()) self->Read();
    });
  }

  // One timer for the oldest unanswered thing: the connection being made, or the front batch.
  void Arm() {
    Clock::time_point until;
    if (connecting)
      until = connectDeadline;
    else if (!waiting.empty())
      until = waiting.front().deadline;
    else
      return (void)timer.cancel();
    // Setting a new expiry cancels the wait before it, which then ends with an error and does
    // nothing.
    timer.expires_at(until);
    timer.async_wait([self = shared_from_this(), until](std::error_code ec) {
      if (ec || self->closed || Clock::now() < until) return;
      // A wait that had already expired when the timer was set anew still arrives here; it counts
      // only if what is at the front now is overdue as well.
      if (self->connecting || (!self->waiting.empty() && self->waiting.front().deadline <= until))
        self->Fail(self->Where() + ": no answer within " + std::to_string(self->options.timeoutSeconds) + " s");
    });
  }

  // Closes the connection and fails everything in it.
  void Fail(const std::string& why) {
    // Handlers of the closed socket still run later; the changed number makes them return before
    // they touch the next connection's state.
    ++generation;
    std::error_code ignored;
    socket.close(ignored);
    timer.cancel();
    open = connecting = ready = writing = reading = false;
    outgoing.clear();
    held.clear();
    sending.clear();
    // Doubles with each failure in a row up to kMaxPause; only an accepted greeting resets it, so
    // a Redis that connects but refuses the password or is still loading is also retried ever more
    // slowly.
    pause = pause.count() == 0 ? RedisClient::kFirstPause : std::min(RedisClient::kMaxPause, pause * 2);
    retryAt = Clock::now() + pause;
    lastFailure = why;
    spdlog::warn("{}; answering \"try again later\" meanwhile, next try in {:.2f} s", why,
                 std::chrono::duration<double>(pause).count());
    // Moved aside first: a callback may call Exchange at once, and that batch meets the pause set
    // above instead of joining the ones being failed.
    std::deque<Waiting> failed;
    failed.swap(waiting);
    for (Waiting& w : failed)
      if (w.done) w.done({}, why);
  }

  asio::io_context& io;
  RedisOptions options;
  tcp::socket socket;
  asio::steady_timer timer;
  redisReader* reader = nullptr;
  std::array<char, 64 * 1024> buffer{};
  // Text for the next write, text being written now, and text waiting for the greeting to be
  // accepted.
  std::string outgoing, sending, held;
  std::deque<Waiting> waiting;
  // open means the socket is connected, ready that the greeting was accepted too; between the two,
  // batches go to held.
  bool open = false, connecting = false, ready = false, writing = false, reading = false, closed = false;
  Clock::time_point connectDeadline{}, retryAt{};
  std::uint64_t generation = 0;
  std::chrono::milliseconds pause{0};
  std::string lastFailure;
};

AsyncRedis::AsyncRedis(asio::io_context& io, RedisOptions options)
    : state_(std::make_shared<State>(io, std::move(options))) {}

AsyncRedis::~AsyncRedis() {
  // Handlers still queued hold the state; they find it closed and call nobody.
  state_->closed = true;
  std::error_code ignored;
  state_->socket.close(ignored);
  state_->timer.cancel();
}

void AsyncRedis::Exchange(const std::vector<RedisCommand>& commands, Done done) {
  state_->Exchange(commands, std::move(done));
}

}  // namespace lb
