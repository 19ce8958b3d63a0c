// The leaderboard's TCP front: accepts connections, reads request frames, answers uploads.
//
// Runs on one asio io_context (one thread), with a second thread that only writes answers out.
// Requests that arrive together are answered together: their uploads are committed in one
// transaction and share one encoded ranking, which keeps the cost of a busy moment close to
// that of a single upload.
//
// Nothing a client sends is trusted. A connection is closed (and the reason logged) when it
// sends a frame above the size limit or one that does not decode, sends something other
// than a request, sends faster than its request rate, leaves its responses unread, stays
// silent for the idle time, or takes longer than the frame time to finish a frame it began.
//
// One machine must not be able to spoil the board for everyone else, so an address (an
// IPv4 address, or the /64 network of an IPv6 one) may hold only so many connections at
// once and create only so many new names an hour; the whole server's limits stay as well.
//
// Many addresses together can still fill the server. Near its connection limit (90 %) the
// server closes connections idle for the shorter busy idle time, and at the limit a new
// connection takes the place of the one idle longest, so a player arriving always gets in.
//
// Each connection's answers go out in the order of its requests, also when a sign-in's
// password hash finishes after an upload sent behind it.
//
// A batch of uploads goes to the store without waiting for it: this thread goes on reading and
// answering meanwhile. A few batches may be in the store at once (it does them in order); beyond
// that what arrives gathers into the next, so batches grow with the load. An upload is answered
// only once the store has acknowledged its batch. With a local store the answers are made when
// the batch leaves, from the board as the batch left it: later uploads, not yet durable, must
// not show in them.
#pragma once

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Accounts.h"
#include "Board.h"

namespace lb {

struct ServerLimits {
  std::size_t maxFrameBytes = 4096;  // [Limit: >= 64] largest request body accepted
  int maxConnections = 1000;         // [Limit: >= 1] further connections are closed at once
  double idleSeconds = 120.0;        // [Limit: > 0] without a complete request
  double requestsPerSecond = 20.0;   // [Limit: > 0] per connection; bursts up to the same number
  int maxPendingResponses = 8;       // [Limit: >= 1] unsent responses before the client is dropped
  int maxConnectionsPerAddress = 20;  // [Limit: >= 1] open connections from one address
  int newNamesPerHour = 20;           // [Limit: >= 0] new names one address may create an hour
  double frameSeconds = 10.0;         // [Limit: > 0] from a frame's first byte to its last
  double busyIdleSeconds = 10.0;      // [Limit: > 0] the idle time once 90 % of maxConnections are open
};

// The TLS port: the same service as the plain one, encrypted, for games reaching the server
// over networks nobody vouches for. On when a certificate is configured.
struct TlsOptions {
  bool enabled = true;
  std::string certificate;  // PEM file: the server's certificate (and its chain); empty: no TLS port
  std::string privateKey;   // PEM file: its private key
  std::string address;      // empty: the plain port's address
  int port = 10002;         // 0 picks a free port (see Server::TlsPort)
  bool On() const { return enabled && !certificate.empty(); }
};

struct ServerOptions {
  std::string address = "127.0.0.1";
  int port = 10001;  // 0 picks a free port (see Server::Port)
  ServerLimits limits;
  TlsOptions tls;
};


class Server {
 public:
  Server(asio::io_context& io, Board& board, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts accepting; false with the reason in *error.
  bool Listen(std::string* error);
  // The bound port (useful after asking for port 0).
  int Port() const { return port_; }
  int TlsPort() const { return tlsPort_; }
  // Stops accepting, answers what was already received, closes every connection. The
  // io_context then runs out of work. Call from any thread.
  void Stop();
  std::size_t Connections() const { return sessions_.size(); }
  // Serves the sign-in and compliance operations too (before Listen; not owned).
  void SetAccounts(Accounts* accounts) { accounts_ = accounts; }
  // What per-address limits count an address as: IPv4 as it is, IPv6 by its /64 network.
  static std::string AddressKey(const asio::ip::address& address);

 private:
  class Session;
  friend class Session;
  struct Pending {
    std::shared_ptr<Session> session;
    std::uint64_t ticket = 0;  // the place of its answer among the connection's answers
    bool ranking = false;  // the ranking frame of this batch, with returnCode and reason
    std::int16_t returnCode = 0;
    std::string reason;
    std::shared_ptr<const Message> frame;  // a fixed frame when not the ranking; else built when its batch left, or null
    bool compact = false;  // the compact ranking, with the own ranks of ownName when set
    std::string ownName;
  };

  void Accept(asio::ip::tcp::acceptor& acceptor, bool tls);
  bool Bind(asio::ip::tcp::acceptor& acceptor, const std::string& address, int port, std::string* error);
  bool LoadTls(std::string* error);
  void OnRequest(const std::shared_ptr<Session>& s, std::uint64_t ticket, net::Frame request);
  void AccountRequest(const std::shared_ptr<Session>& s, std::uint64_t ticket, const net::Frame& request);
  // A request completed on s: it becomes the most recently active connection.
  void Touch(Session* s);
  // Closes the connection idle longest to make room; false when none can go.
  bool EvictIdlest();
  // While the server is busy: closes what has been idle longer than the busy idle time.
  void SweepIdle();
  bool Busy() const;
  void NameCheckRequest(const std::shared_ptr<Session>& s, std::uint64_t ticket, const net::Frame& request);
  void Queue(Pending p);
  void Flush();
  // Sends the batch's uploads to the store; answers when it acknowledged them.
  void CommitAsync(std::vector<Pending> batch, Board::SharedBatch uploads);
  // Hands the batch's writes to a local store's writer; answers when they are durable.
  void WriteAsync(std::vector<Pending> batch, Board::Writes writes);
  // Sends the answers of the batch that do not wait for the store, in their places among their
  // connections' answers; gives back those that wait.
  std::shared_ptr<std::vector<Pending>> AnswerFixed(std::vector<Pending>& batch);
  // A batch is back from the store: its answers go, and the next batch may leave.
  void BatchBack(std::vector<Pending>& waiting, bool committed);
  // The batch's answers, once its uploads are committed (or not).
  void AnswerBatch(std::vector<Pending>& batch, bool committed);
  // The ranking answer of an upload, from the board as it is now.
  std::shared_ptr<const Message> RankingAnswer(const Pending& p);
  // Closes every connection once the last answers have gone (for Stop).
  void CloseAll();
  void Remove(Session* s);
  void StopNow();
  // Whether the address may add a new name now (its allowance refilled to this moment);
  // SpendNameAllowance takes one when it did.
  bool HasNameAllowance(const std::string& address);
  void SpendNameAllowance(const std::string& address);
  void LogRefusal(const std::string& what);

  asio::io_context& io_;
  Board& board_;
  Accounts* accounts_ = nullptr;
  ServerOptions options_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::acceptor tlsAcceptor_;
  std::unique_ptr<asio::ssl::context> tls_;
  int port_ = 0;
  int tlsPort_ = 0;
  bool stopping_ = false;
  // Writing answers to the sockets is most of this server's work under load (the loopback path
  // alone is about half), so a thread of its own sends the plain port's answers while the
  // network thread reads, applies and builds the next ones. Declared before sessions_: handlers
  // still queued there keep connections alive until it goes.
  std::shared_ptr<asio::io_context> sending_;
  asio::executor_work_guard<asio::io_context::executor_type> sendingWork_;
  std::thread sendingThread_;
  std::unordered_map<Session*, std::shared_ptr<Session>> sessions_;
  std::list<Session*> byActivity_;  // open connections, the one idle longest first
  asio::steady_timer sweep_;
  bool sweeping_ = false;
  std::vector<Pending> batch_;
  bool flushPosted_ = false;
  static constexpr int kMaxBatchesInStore = 2;
  // A local store's writer takes every batch waiting into one transaction: batches leave at
  // once, and the bound only stops answers piling up behind a disk that has stalled.
  static constexpr int kMaxWritesInFlight = 16;
  int inStore_ = 0;  // batches sent to the store and not yet acknowledged
  std::unordered_map<std::string, int> perAddress_;  // open connections by address
  struct Allowance {
    double names;
    std::chrono::steady_clock::time_point at;
  };
  std::unordered_map<std::string, Allowance> allowances_;
  std::chrono::steady_clock::time_point lastPrune_{};
  std::unordered_map<std::string, std::uint64_t> refusals_;  // counts of refusals logged in bulk
};

}  // namespace lb
