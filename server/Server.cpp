#include "Server.h"

#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <optional>

#include <pthread.h>
#include <unistd.h>

#include "Name.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "platform/services/AccountProtocol.h"

using asio::ip::tcp;
namespace proto = leaderboard;

namespace lb {

namespace {

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

std::shared_ptr<const Message> FixedResponse(std::int16_t op, std::int16_t returnCode, const std::string& reason) {
  net::ParameterMap params;
  params.emplace(proto::kParamReason, reason);
  return MessageOf(net::Encode(net::MakeResponse(op, returnCode, std::move(params))));
}

}  // namespace

class Server::Session : public std::enable_shared_from_this<Session> {
 public:
  // tls: the context of the TLS port, for a connection accepted there; nullptr on the plain one.
  Session(Server& server, tcp::socket socket, std::string addressKey, asio::ssl::context* tls)
      : address(std::move(addressKey)), server_(server), socket_(std::move(socket)), timer_(server.io_),
        frameTimer_(server.io_), reader_(server.options_.limits.maxFrameBytes), tokens_(Burst()),
        lastRefill_(Clock::now()) {
    // A cloud copy of a save is the one request that may exceed the frame limit.
    if (server.accounts_) reader_.AllowLarger(account::kOpCloudPut, server.accounts_->LargestRequest());
    std::error_code ec;
    const tcp::endpoint ep = socket_.remote_endpoint(ec);
    peer = ec ? std::string("unknown peer") : ep.address().to_string() + ":" + std::to_string(ep.port());
    socket_.set_option(tcp::no_delay(true), ec);
    if (tls) {
      tls_.emplace(std::move(socket_), *tls);
    } else if (server.sending_) {
      // The sending thread writes through a descriptor of its own, so that closing one side
      // can never leave the other writing to a number the kernel has given to someone else.
      const int fd = ec ? -1 : ::dup(socket_.native_handle());
      if (fd >= 0) {
        outSocket_.emplace(*server.sending_);
        outSocket_->assign(ep.protocol(), fd, ec);
        if (ec) {
          ::close(fd);
          outSocket_.reset();
        }
      }
    }
  }

  void Start() {
    ArmIdle();
    if (!tls_) return Read();
    // The handshake is held to the frame time, like a frame: a client must not hold a
    // connection by starting one and never finishing it.
    ArmFrameDeadline();
    tls_->async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](std::error_code ec) {
      if (self->closed_ || self->closing_) return;
      self->FrameDone();
      if (ec) return self->Drop(spdlog::level::debug, "TLS handshake failed: " + ec.message());
      self->Read();
    });
  }

  // The answer to the request that got this ticket; answers go out in ticket order, each as
  // soon as those before it have gone (network thread).
  void Answer(std::uint64_t ticket, std::shared_ptr<const Message> frame) {
    if (closed_) return;
    ++unsent_;
    OnWritingSide([self = shared_from_this(), ticket, frame = std::move(frame)]() mutable {
      self->Order(ticket, std::move(frame));
    });
  }

  // Answers for many connections at once: each is counted as handed over here, and one job
  // on the sending thread puts them in order (network thread).
  static void AnswerAll(asio::io_context& sending, std::vector<Pending>& answers) {
    auto onSending = std::make_shared<std::vector<Pending>>();
    for (Pending& p : answers) {
      if (p.session->Closed()) continue;
      if (!p.session->outSocket_) {
        p.session->Answer(p.ticket, std::move(p.frame));
        continue;
      }
      ++p.session->unsent_;
      onSending->push_back(std::move(p));
    }
    if (onSending->empty()) return;
    asio::post(sending, [onSending] {
      for (Pending& p : *onSending) p.session->Order(p.ticket, std::move(p.frame));
    });
  }

  // An event: it goes out at once, between answers (network thread).
  void Push(std::shared_ptr<const Message> frame) {
    if (closed_) return;
    ++unsent_;
    OnWritingSide([self = shared_from_this(), frame = std::move(frame)]() mutable {
      if (self->closed_) return;
      self->writes_.push_back(std::move(frame));
      self->Write();
    });
  }

  // Drops the connection now, saying why (misbehaviour at warn, the rest at info).
  void Drop(spdlog::level::level_enum level, const std::string& reason) {
    if (closed_) return;
    spdlog::log(level, "{}: closing: {}", peer, reason);
    Shut();
  }

  // Lets the responses already queued go out, then closes (for shutdown).
  void CloseAfterWrites() {
    if (closed_) return;
    closing_ = true;
    if (unsent_ == 0) {
      Shut();
      return;
    }
    timer_.expires_after(std::chrono::seconds(2));
    timer_.async_wait([self = shared_from_this()](std::error_code ec) {
      if (!ec) self->Shut();
    });
  }

  bool Closed() const { return closed_; }

  // Reads nothing more (for shutdown), while the answers still due go out.
  void StopReading() { stopReading_ = true; }

  // Requests received whose responses have not gone out yet (counted down by the thread that
  // sends them).
  std::atomic<int> awaiting{0};
  std::string peer;
  const std::string address;  // what the per-address limits count this connection as
  std::chrono::steady_clock::time_point lastActive = std::chrono::steady_clock::now();  // connected or last request
  std::list<Session*>::iterator place;  // in the server's byActivity_

 private:
  using Clock = std::chrono::steady_clock;

  double Burst() const { return std::max(1.0, server_.options_.limits.requestsPerSecond); }

  void ArmIdle() {
    if (closing_) return;
    timer_.expires_after(Seconds(server_.options_.limits.idleSeconds));
    timer_.async_wait([self = shared_from_this()](std::error_code ec) {
      if (ec || self->closed_ || self->closing_) return;
      if (self->reader_.InFrame())
        self->Drop(spdlog::level::warn, "a frame was left unfinished for the idle time");
      else
        self->Drop(spdlog::level::info, "idle");
    });
  }

  // A frame must be finished within the frame time of its first byte, however its bytes
  // trickle in: otherwise a client sending one byte now and then holds a connection forever.
  void ArmFrameDeadline() {
    frameArmed_ = true;
    const std::uint64_t generation = ++frameGeneration_;
    frameTimer_.expires_after(Seconds(server_.options_.limits.frameSeconds));
    frameTimer_.async_wait([self = shared_from_this(), generation](std::error_code ec) {
      if (ec || self->closed_ || self->closing_ || generation != self->frameGeneration_) return;
      self->Drop(spdlog::level::warn, "a frame took longer than the frame time");
    });
  }
  void FrameDone() {
    if (!frameArmed_) return;
    frameArmed_ = false;
    ++frameGeneration_;
    frameTimer_.cancel();
  }

  // One request costs one token; tokens come back at the configured rate.
  bool TakeToken() {
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - lastRefill_).count();
    lastRefill_ = now;
    tokens_ = std::min(Burst(), tokens_ + elapsed * server_.options_.limits.requestsPerSecond);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
  }

  void Read() {
    auto done = [self = shared_from_this()](std::error_code ec, std::size_t n) { self->OnRead(ec, n); };
    if (tls_)
      tls_->async_read_some(asio::buffer(buffer_), std::move(done));
    else
      socket_.async_read_some(asio::buffer(buffer_), std::move(done));
  }

  void OnRead(std::error_code ec, std::size_t n) {
    if (closed_ || closing_ || stopReading_) return;  // while shutting down, what comes in is not read
    if (ec) {
      if (ec == asio::ssl::error::stream_truncated) ec = asio::error::eof;  // closed without a TLS goodbye
      if (ec == asio::error::eof && reader_.InFrame())
        Drop(spdlog::level::warn, "closed the connection in the middle of a frame");
      else if (ec == asio::error::eof)
        Drop(spdlog::level::debug, "the client closed the connection");
      else
        Drop(spdlog::level::info, "read failed: " + ec.message());
      return;
    }
    const std::uint8_t* p = buffer_.data();
    while (n > 0) {
      const std::size_t used = reader_.Feed(p, n);
      p += used;
      n -= used;
      if (reader_.Failed()) {
        Drop(spdlog::level::warn, std::string("bad frame: ") + net::Describe(reader_.error()));
        return;
      }
      if (std::optional<net::Frame> f = reader_.Take()) {
        FrameDone();
        if (!Accept(std::move(*f))) return;
      }
    }
    if (reader_.InFrame() && !frameArmed_) ArmFrameDeadline();
    if (!closing_) Read();
  }

  bool Accept(net::Frame f) {
    if (f.kind != net::FrameKind::Request) {
      Drop(spdlog::level::warn, "sent a frame that is not a request");
      return false;
    }
    if (!TakeToken()) {
      Drop(spdlog::level::warn, "too many requests");
      return false;
    }
    if (awaiting >= server_.options_.limits.maxPendingResponses) {
      Drop(spdlog::level::warn, "does not read its responses");
      return false;
    }
    ArmIdle();
    ++awaiting;
    server_.Touch(this);
    server_.OnRequest(shared_from_this(), nextTicket_++, std::move(f));
    return !closed_;
  }

  // Runs f on the thread that writes this connection: the sending thread for a plain
  // connection, the network thread for a TLS one (its stream is one object for both
  // directions). Everything from Order to Shut runs there.
  template <class F>
  void OnWritingSide(F f) {
    if (outSocket_) return asio::post(*server_.sending_, std::move(f));
    if (server_.io_.get_executor().running_in_this_thread()) return f();
    asio::post(server_.io_, std::move(f));
  }

  void Order(std::uint64_t ticket, std::shared_ptr<const Message> frame) {
    if (closed_ || ticket < firstTicket_) return;
    const std::size_t at = static_cast<std::size_t>(ticket - firstTicket_);
    if (at >= ordered_.size()) ordered_.resize(at + 1);
    ordered_[at] = std::move(frame);
    while (!ordered_.empty() && ordered_.front()) {
      writes_.push_back(std::move(ordered_.front()));
      ordered_.pop_front();
      ++firstTicket_;
    }
    Write();
  }

  // Runs f on the network thread (at once when this is it).
  template <class F>
  void OnNetwork(F f) {
    if (!outSocket_) return f();
    asio::post(server_.io_, [self = shared_from_this(), f = std::move(f)] { f(); });
  }

  void Write() {
    if (writing_ || writes_.empty() || closed_) return;
    writing_ = true;
    const Message& m = *writes_.front();
    buffers_.clear();
    buffers_.push_back(asio::buffer(m.head));
    for (const auto& piece : m.pieces) buffers_.push_back(asio::buffer(*piece));
    if (!m.tail.empty()) buffers_.push_back(asio::buffer(m.tail));
    auto done = [self = shared_from_this()](std::error_code ec, std::size_t) {
      self->writing_ = false;
      if (self->closed_) return;
      if (ec) {
        self->OnNetwork([self, why = "write failed: " + ec.message()] { self->Drop(spdlog::level::info, why); });
        return;
      }
      self->writes_.pop_front();
      --self->awaiting;
      // After closing_ is set the network thread looks at unsent_ once: this side sees the
      // flag whenever that look came too early, so one of the two shuts the connection.
      if (--self->unsent_ == 0 && self->closing_) {
        self->OnNetwork([self] { self->Shut(); });
        return;
      }
      self->Write();
    };
    if (tls_)
      asio::async_write(*tls_, buffers_, std::move(done));
    else if (outSocket_)
      asio::async_write(*outSocket_, buffers_, std::move(done));
    else
      asio::async_write(socket_, buffers_, std::move(done));
  }

  void Shut() {
    if (closed_) return;
    closed_ = true;
    std::error_code ignored;
    timer_.cancel();
    frameTimer_.cancel();
    tcp::socket& raw = tls_ ? tls_->next_layer() : socket_;
    raw.shutdown(tcp::socket::shutdown_both, ignored);
    if (outSocket_) {
      // Closing a descriptor whose socket another descriptor still holds open leaves it on this
      // thread's watch list, so it is taken off first.
      const int fd = raw.release(ignored);
      if (fd >= 0) ::close(fd);
    } else {
      raw.close(ignored);
    }
    if (outSocket_) {
      // A write under way fails on the shut socket; the sending thread lets its own descriptor go.
      asio::post(*server_.sending_, [self = shared_from_this()] {
        std::error_code unused;
        self->outSocket_->close(unused);
        self->writes_.clear();
        self->ordered_.clear();
      });
    } else {
      writes_.clear();
      ordered_.clear();
    }
    server_.Remove(this);
  }

  Server& server_;
  tcp::socket socket_;  // moved into tls_ on the TLS port
  std::optional<asio::ssl::stream<tcp::socket>> tls_;
  asio::steady_timer timer_;
  asio::steady_timer frameTimer_;
  bool frameArmed_ = false;
  std::uint64_t frameGeneration_ = 0;
  net::FrameReader reader_;
  std::array<std::uint8_t, 8192> buffer_{};
  std::optional<tcp::socket> outSocket_;  // a plain connection's descriptor on the sending thread
  std::uint64_t nextTicket_ = 0;
  std::atomic<int> unsent_{0};  // answers and events handed over and not written yet
  // The writing side's own (see OnWritingSide).
  std::deque<std::shared_ptr<const Message>> ordered_;  // answers from firstTicket_ on, empty until ready
  std::uint64_t firstTicket_ = 0;
  std::deque<std::shared_ptr<const Message>> writes_;
  std::vector<asio::const_buffer> buffers_;  // the front message, while it is being written
  bool writing_ = false;
  std::atomic<bool> closing_{false};
  bool stopReading_ = false;
  std::atomic<bool> closed_{false};
  double tokens_;
  Clock::time_point lastRefill_;
};

Server::Server(asio::io_context& io, Board& board, ServerOptions options)
    : io_(io), board_(board), options_(std::move(options)), acceptor_(io), tlsAcceptor_(io),
      sending_(std::make_shared<asio::io_context>(1)), sendingWork_(asio::make_work_guard(*sending_)), sweep_(io) {
  sendingThread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "lb-send");
    sending_->run();
  });
}

Server::~Server() {
  sendingWork_.reset();
  sending_->stop();
  sendingThread_.join();
}

bool Server::Listen(std::string* error) {
  if (options_.tls.On() && !LoadTls(error)) return false;
  if (!Bind(acceptor_, options_.address, options_.port, error)) return false;
  std::error_code ec;
  port_ = acceptor_.local_endpoint(ec).port();
  if (tls_) {
    const std::string& address = options_.tls.address.empty() ? options_.address : options_.tls.address;
    if (!Bind(tlsAcceptor_, address, options_.tls.port, error)) {
      std::error_code ignored;
      acceptor_.close(ignored);
      return false;
    }
    tlsPort_ = tlsAcceptor_.local_endpoint(ec).port();
    Accept(tlsAcceptor_, true);
  }
  Accept(acceptor_, false);
  return true;
}

bool Server::Bind(tcp::acceptor& acceptor, const std::string& address, int port, std::string* error) {
  std::error_code ec;
  const asio::ip::address ip = asio::ip::make_address(address, ec);
  if (ec) {
    if (error) *error = "the listen address \"" + address + "\" is not an IP address";
    return false;
  }
  if (port < 0 || port > 65535) {
    if (error) *error = "the port " + std::to_string(port) + " is out of range";
    return false;
  }
  const tcp::endpoint ep(ip, static_cast<unsigned short>(port));
  acceptor.open(ep.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(ep, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    std::error_code ignored;
    acceptor.close(ignored);
    return false;
  }
  return true;
}

bool Server::LoadTls(std::string* error) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                       asio::ssl::context::single_dh_use);
  std::error_code ec;
  context->use_certificate_chain_file(options_.tls.certificate, ec);
  if (ec) {
    if (error) *error = "cannot read the TLS certificate " + options_.tls.certificate + ": " + ec.message();
    return false;
  }
  context->use_private_key_file(options_.tls.privateKey, asio::ssl::context::pem, ec);
  if (ec || SSL_CTX_check_private_key(context->native_handle()) != 1) {
    if (error)
      *error = "cannot use the TLS private key " + options_.tls.privateKey + ": " +
               (ec ? ec.message() : std::string("it does not belong to the certificate"));
    return false;
  }
  tls_ = std::move(context);
  return true;
}

void Server::Accept(tcp::acceptor& acceptor, bool tls) {
  acceptor.async_accept([this, &acceptor, tls](std::error_code ec, tcp::socket socket) {
    if (stopping_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors and the like: wait a little instead of spinning.
      spdlog::warn("accept failed: {}", ec.message());
      auto retry = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(100));
      retry->async_wait([this, &acceptor, tls, retry](std::error_code tec) {
        if (!tec && !stopping_) Accept(acceptor, tls);
      });
      return;
    }
    std::error_code ep_ec;
    const auto ep = socket.remote_endpoint(ep_ec);
    const std::string key = ep_ec ? std::string("unknown peer") : AddressKey(ep.address());
    if (perAddress_[key] < options_.limits.maxConnectionsPerAddress &&
        static_cast<int>(sessions_.size()) >= options_.limits.maxConnections && !EvictIdlest()) {
      LogRefusal("refused connections: " + std::to_string(sessions_.size()) + " connections already open");
      std::error_code ignored;
      socket.close(ignored);
    } else if (perAddress_[key] >= options_.limits.maxConnectionsPerAddress) {
      LogRefusal(key + ": refused connections: " + std::to_string(perAddress_[key]) + " already open from there");
      std::error_code ignored;
      socket.close(ignored);
    } else {
      ++perAddress_[key];
      auto s = std::make_shared<Session>(*this, std::move(socket), key, tls ? tls_.get() : nullptr);
      sessions_.emplace(s.get(), s);
      s->place = byActivity_.insert(byActivity_.end(), s.get());
      if (Busy() && !sweeping_) SweepIdle();
      spdlog::debug("{}: connected", s->peer);
      s->Start();
    }
    Accept(acceptor, tls);
  });
}

void Server::OnRequest(const std::shared_ptr<Session>& s, std::uint64_t ticket, net::Frame request) {
  const std::int16_t op = request.code;
  auto refuse = [&](std::int16_t rc, const std::string& reason) {
    spdlog::info("{}: request {} refused: {}", s->peer, op, reason);
    Queue(Pending{s, ticket, false, rc, reason, FixedResponse(op, rc, reason), false, {}});
  };
  if (accounts_ && Accounts::Handles(op)) return AccountRequest(s, ticket, request);
  if (op == proto::kOpNameCheck) return NameCheckRequest(s, ticket, request);
  if (op != proto::kOpUpload) return refuse(proto::kUnknownOperation, "unknown operation");
  const std::string* text = net::TextAt(request.parameters, proto::kParamText);
  const std::string* token = net::TextAt(request.parameters, proto::kParamToken);
  if (!text) return refuse(proto::kInvalidUpload, "parameter 1 must hold the upload text");
  if (!token || !IsValidToken(*token))
    return refuse(proto::kInvalidUpload, "parameter 2 must hold the player's token (16-128 printable characters)");
  ParsedUpload parsed = ParseUpload(*text);
  if (!parsed.upload) return refuse(proto::kInvalidUpload, parsed.error);
  const auto* compactFlag = [&]() -> const bool* {
    auto it = request.parameters.find(proto::kParamCompact);
    return it == request.parameters.end() ? nullptr : std::get_if<bool>(&it->second);
  }();
  if (request.parameters.count(proto::kParamCompact) && !compactFlag)
    return refuse(proto::kInvalidUpload, "parameter 3 must be a bool");
  const bool compact = compactFlag && *compactFlag;

  NameCheck name = NormaliseName(parsed.upload->name);
  if (!name.name) {
    spdlog::info("{}: upload refused: {}", s->peer, name.error);
    // One fixed reason on the wire: whole-board answers are kept per reason.
    Queue(Pending{s, ticket, true, proto::kNameRefused, "the name is not allowed: invisible or control characters, or only spaces",
                  nullptr, compact, {}});
    return;
  }
  parsed.upload->name = std::move(*name.name);

  UploadOutcome outcome;
  bool created = false;
  try {
    outcome = board_.Apply(*parsed.upload, *token, HasNameAllowance(s->address), &created);
  } catch (const std::exception& e) {
    spdlog::error("storing the upload of {} failed: {}", parsed.upload->name, e.what());
    Queue(Pending{s, ticket, false, proto::kServerError, "",
                  FixedResponse(op, proto::kServerError, "the server could not store the upload"), false, {}});
    return;
  }
  if (outcome == UploadOutcome::NewNameRefused) {
    LogRefusal(s->address + ": new names refused: the hourly allowance is spent");
    Queue(Pending{s, ticket, false, proto::kTooManyNewNames, "",
                  FixedResponse(op, proto::kTooManyNewNames, "too many new names from this address; try again later"),
                  false, {}});
    return;
  }
  if (outcome == UploadOutcome::NameTaken) {
    spdlog::info("{}: upload for \"{}\" refused: the name belongs to another token", s->peer, parsed.upload->name);
    Queue(Pending{s, ticket, true, proto::kNameTaken, "the name belongs to another player", nullptr, compact, {}});
    return;
  }
  if (created) SpendNameAllowance(s->address);
  spdlog::debug("{}: upload {} {}", s->peer, *text, outcome == UploadOutcome::Recorded ? "recorded" : "unchanged");
  Queue(Pending{s, ticket, true, proto::kOk, "", nullptr, compact, std::move(parsed.upload->name)});
}

void Server::Queue(Pending p) {
  batch_.push_back(std::move(p));
  if (flushPosted_) return;
  flushPosted_ = true;
  // Runs after the reads that completed together with this one: one commit, one ranking.
  asio::post(io_, [this] { Flush(); });
}

void Server::Flush() {
  flushPosted_ = false;
  // With the store full of batches the next one gathers; it goes when one is back.
  if (inStore_ >= (board_.WritesAsync() ? kMaxWritesInFlight : kMaxBatchesInStore)) return;
  std::vector<Pending> batch;
  batch.swap(batch_);
  if (batch.empty()) return;
  if (board_.RecordsAsync()) {
    Board::SharedBatch uploads = board_.TakeSharedBatch();
    if (!uploads.players.empty()) return CommitAsync(std::move(batch), std::move(uploads));
  }
  if (board_.WritesAsync()) {
    Board::Writes writes = board_.TakeWrites();
    // With nothing written or being written, the board is what the store holds: answer now.
    if (!writes.changes.empty() || inStore_ > 0) return WriteAsync(std::move(batch), std::move(writes));
  }
  std::string error;
  const bool committed = board_.Commit(&error);
  if (!committed) spdlog::error("committing {} uploads failed: {}", batch.size(), error);
  AnswerBatch(batch, committed);
}

std::shared_ptr<std::vector<Server::Pending>> Server::AnswerFixed(std::vector<Pending>& batch) {
  auto waiting = std::make_shared<std::vector<Pending>>();
  for (Pending& p : batch) {
    if (p.ranking)
      waiting->push_back(std::move(p));
    else if (!p.session->Closed())
      p.session->Answer(p.ticket, std::move(p.frame));
  }
  return waiting;
}

void Server::BatchBack(std::vector<Pending>& waiting, bool committed) {
  --inStore_;
  AnswerBatch(waiting, committed);
  Flush();
  if (stopping_ && inStore_ == 0) CloseAll();
}

void Server::WriteAsync(std::vector<Pending> batch, Board::Writes writes) {
  ++inStore_;
  const std::size_t count = writes.changes.size();
  auto waiting = std::make_shared<std::vector<Pending>>();
  // The writer starts on the commit first, and the answers are made while it commits. They
  // show the board as this batch left it: nothing else runs on this thread before they are
  // made, and the commit's answer comes back on it only after.
  board_.WriteLocal(io_, std::move(writes), [this, waiting, count](bool committed, bool readBack, const std::string& why) {
    if (!committed) spdlog::error("committing {} uploads failed: {}", count, why);
    if (readBack) {
      // What was taken in since this batch left was taken into the memory that is gone.
      std::vector<Pending> gathered;
      gathered.swap(batch_);
      AnswerBatch(gathered, false);
    }
    // Committed, the answers are ready: one job hands them all to the sending thread.
    // Answering them from the writer's thread instead was slower on a busy machine: the
    // sending thread, woken from there, often waited for the writer's core.
    if (committed) {
      Session::AnswerAll(*sending_, *waiting);
      waiting->clear();
    }
    BatchBack(*waiting, committed);
  });
  *waiting = std::move(*AnswerFixed(batch));
  // A local board's answers read nothing from the store.
  for (Pending& p : *waiting)
    if (!p.session->Closed()) p.frame = RankingAnswer(p);
}

void Server::CommitAsync(std::vector<Pending> batch, Board::SharedBatch uploads) {
  ++inStore_;
  // Answers that do not wait for the store go now, each in its place among its connection's.
  auto waiting = AnswerFixed(batch);
  auto sent = std::make_shared<Board::SharedBatch>(std::move(uploads));
  board_.RecordShared(io_, *sent, [this, waiting, sent](std::optional<SharedRecords> records, const std::string& why) {
    std::string error = why;
    bool committed = records.has_value();
    if (committed) {
      try {
        board_.FinishShared(*sent, *records);
      } catch (const StoreError& e) {
        committed = false;
        error = e.what();
      }
    }
    if (!committed) spdlog::error("committing {} uploads failed: {}", sent->players.size(), error);
    BatchBack(*waiting, committed);
  });
}

void Server::AnswerBatch(std::vector<Pending>& batch, bool committed) {
  std::shared_ptr<const Message> failed;
  auto fail = [&] {
    if (!failed) failed = FixedResponse(proto::kOpUpload, proto::kServerError, "the server could not store the upload");
    return failed;
  };
  for (Pending& p : batch) {
    if (p.session->Closed()) continue;
    if (!p.ranking) {
      p.session->Answer(p.ticket, std::move(p.frame));
    } else if (!committed) {
      p.session->Answer(p.ticket, fail());
    } else if (p.frame) {
      p.session->Answer(p.ticket, std::move(p.frame));
    } else {
      // A shared store is asked for the ranking now, and may have gone away since the upload.
      try {
        p.session->Answer(p.ticket, RankingAnswer(p));
      } catch (const StoreError& e) {
        spdlog::error("reading the ranking failed: {}", e.what());
        p.session->Answer(p.ticket, fail());
      }
    }
  }
}

std::shared_ptr<const Message> Server::RankingAnswer(const Pending& p) {
  return p.compact ? board_.CompactMessage(p.returnCode, p.reason, p.ownName.empty() ? nullptr : &p.ownName)
                   : board_.RankingMessage(p.returnCode, p.reason);
}

// Whether a name is free for the player who asks: the name entry says at once when it is
// taken, before the name is fixed for good. Read-only; counted against the request rate as
// every request is.
void Server::NameCheckRequest(const std::shared_ptr<Session>& s, std::uint64_t ticket, const net::Frame& request) {
  auto answer = [&](std::int16_t rc, const std::string& reason) {
    Queue(Pending{s, ticket, false, rc, "", FixedResponse(proto::kOpNameCheck, rc, reason), false, {}});
  };
  const std::string* text = net::TextAt(request.parameters, proto::kParamText);
  const std::string* token = net::TextAt(request.parameters, proto::kParamToken);
  if (!text) return answer(proto::kInvalidUpload, "parameter 1 must hold the name");
  if (!token || !IsValidToken(*token))
    return answer(proto::kInvalidUpload, "parameter 2 must hold the player's token (16-128 printable characters)");
  NameCheck name = NormaliseName(*text);
  if (!name.name) return answer(proto::kNameRefused, name.error);
  try {
    if (board_.CheckName(*name.name, *token) == NameState::Taken)
      return answer(proto::kNameTaken, "the name belongs to another player");
  } catch (const std::exception& e) {
    spdlog::error("checking the name {} failed: {}", *name.name, e.what());
    return answer(proto::kServerError, "the server could not read the board");
  }
  answer(proto::kOk, "");
}

void Server::AccountRequest(const std::shared_ptr<Session>& s, std::uint64_t ticket, const net::Frame& request) {
  AccountCaller caller;
  caller.session = reinterpret_cast<std::uintptr_t>(s.get());
  caller.address = s->address;
  caller.peer = s->peer;
  // Events travel like responses, so they count against the same unread limit.
  caller.push = [weak = std::weak_ptr<Session>(s)](net::Frame event) {
    auto live = weak.lock();
    if (!live || live->Closed()) return;
    ++live->awaiting;
    live->Push(MessageOf(net::Encode(event)));
  };
  // A sign-in answers when its hash is done, after the uploads behind it have been queued:
  // the ticket keeps its place among the connection's answers.
  accounts_->Handle(caller, request, [this, weak = std::weak_ptr<Session>(s), ticket](net::Frame response) {
    auto live = weak.lock();
    if (!live || live->Closed()) return;
    Queue(Pending{live, ticket, false, response.returnCode, "", MessageOf(net::Encode(response)), false, {}});
  });
}

void Server::Touch(Session* s) {
  s->lastActive = std::chrono::steady_clock::now();
  byActivity_.splice(byActivity_.end(), byActivity_, s->place);
}

bool Server::Busy() const {
  return static_cast<double>(sessions_.size()) >= 0.9 * static_cast<double>(options_.limits.maxConnections);
}

bool Server::EvictIdlest() {
  // One waiting for its answer is not idle.
  for (Session* s : byActivity_) {
    if (s->awaiting > 0 || s->Closed()) continue;
    const double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - s->lastActive).count();
    LogRefusal("closed the connections idle longest to let new ones in");
    s->Drop(spdlog::level::debug, "idle " + std::to_string(static_cast<int>(idle)) + " s, making room for a new connection");
    return true;
  }
  return false;
}

void Server::SweepIdle() {
  sweeping_ = false;
  if (stopping_ || !Busy()) return;
  const auto cutoff = std::chrono::steady_clock::now() - Seconds(options_.limits.busyIdleSeconds);
  std::vector<Session*> idle;
  for (Session* s : byActivity_) {
    if (s->lastActive > cutoff) break;
    if (s->awaiting == 0) idle.push_back(s);
  }
  if (!idle.empty()) LogRefusal("busy: closing connections idle for the busy idle time");
  for (Session* s : idle) s->Drop(spdlog::level::debug, "idle while the server is busy");
  sweeping_ = true;
  sweep_.expires_after(std::chrono::milliseconds(500));
  sweep_.async_wait([this](std::error_code ec) {
    if (!ec) SweepIdle();
  });
}

void Server::Remove(Session* s) {
  auto it = sessions_.find(s);
  if (it == sessions_.end()) return;
  if (accounts_) accounts_->SessionClosed(reinterpret_cast<std::uintptr_t>(s));
  byActivity_.erase(s->place);
  if (auto count = perAddress_.find(s->address); count != perAddress_.end() && --count->second <= 0)
    perAddress_.erase(count);
  // The session may be running its own handler: keep it alive until that returns.
  auto keep = std::move(it->second);
  sessions_.erase(it);
  asio::post(io_, [keep] {});
}

std::string Server::AddressKey(const asio::ip::address& address) {
  if (address.is_v6()) {
    const asio::ip::address_v6 v6 = address.to_v6();
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    // One subscriber usually has a whole /64: counting addresses inside it would count nothing.
    asio::ip::address_v6::bytes_type b = v6.to_bytes();
    for (std::size_t i = 8; i < b.size(); ++i) b[i] = 0;
    return asio::ip::address_v6(b).to_string() + "/64";
  }
  return address.to_string();
}

bool Server::HasNameAllowance(const std::string& address) {
  const double perHour = options_.limits.newNamesPerHour;
  if (perHour <= 0) return false;
  const auto now = std::chrono::steady_clock::now();
  // Full allowances are the same as none recorded: forget them now and then, so the table
  // cannot grow with every address ever seen.
  if (now - lastPrune_ > std::chrono::minutes(10)) {
    lastPrune_ = now;
    for (auto it = allowances_.begin(); it != allowances_.end();) {
      const double hours = std::chrono::duration<double>(now - it->second.at).count() / 3600.0;
      it = it->second.names + hours * perHour >= perHour ? allowances_.erase(it) : std::next(it);
    }
  }
  auto [it, added] = allowances_.try_emplace(address, Allowance{perHour, now});
  Allowance& a = it->second;
  const double hours = std::chrono::duration<double>(now - a.at).count() / 3600.0;
  a.names = std::min(perHour, a.names + hours * perHour);
  a.at = now;
  return a.names >= 1.0;
}

void Server::SpendNameAllowance(const std::string& address) {
  auto it = allowances_.find(address);
  if (it != allowances_.end()) it->second.names -= 1.0;
}

void Server::LogRefusal(const std::string& what) {
  // An attack repeats the same refusal thousands of times a second: log the first of each
  // kind and then every thousandth, with the count.
  const std::uint64_t n = ++refusals_[what];
  if (n == 1 || n % 1000 == 0) spdlog::warn("{} ({} times)", what, n);
  if (refusals_.size() > 10000) refusals_.clear();
}

void Server::Stop() {
  asio::post(io_, [this] { StopNow(); });
}

void Server::StopNow() {
  if (stopping_) return;
  stopping_ = true;
  std::error_code ignored;
  acceptor_.close(ignored);
  tlsAcceptor_.close(ignored);
  sweep_.cancel();
  for (auto& [raw, s] : sessions_) s->StopReading();
  Flush();
  // Batches still in the store are answered first.
  if (inStore_ == 0) CloseAll();
}

void Server::CloseAll() {
  std::vector<std::shared_ptr<Session>> open;
  for (auto& [raw, s] : sessions_) open.push_back(s);
  for (auto& s : open) s->CloseAfterWrites();
}

}  // namespace lb
