/*
 * Splits a socket client between the caller's thread and one I/O thread that runs an asio
 * io_context. Public calls post work to the I/O thread, which owns the current Link and takes it
 * through resolve, connect, optional TLS handshake, then a read loop and a write queue. Results
 * come back as Delivery records in a mutex-guarded queue that Service() drains. A generation
 * number, raised by Connect() and DisConnect(), ties each request and delivery to one connection
 * so that stale ones are dropped. The public methods share unlocked fields, so they must be called
 * from one thread.
 */
#include "platform/net/PeerBase.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>

#include "platform/net/TlsPin.h"

#include <array>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <optional>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using asio::ip::tcp;

namespace {

enum class DeliveryKind { Connected, Exception, Disconnected, Response, Event };

// One queued callback. Exception and Disconnected fill error, Connected fills message, Response
// fills response, and Event fills eventCode and parameters; the other fields keep their defaults.
struct Delivery {
  Delivery(DeliveryKind kind, std::uint64_t generation) : kind(kind), generation(generation) {}
  DeliveryKind kind;
  std::uint64_t generation;
  PeerError error;
  std::string message;
  ReceiveResponse response;
  short eventCode = 0;
  net::ParameterMap parameters;
};

}  // namespace

struct PeerBase::Impl {
  // One connection and everything about it; touched only on the I/O thread.
  struct Link : std::enable_shared_from_this<Link> {
    Link(Impl& impl, std::uint64_t generation)
        : impl(impl), generation(generation), socket(impl.io), resolver(impl.io), timer(impl.io),
          reader(impl.options.maxFrameBytes) {}
    Impl& impl;
    std::uint64_t generation;
    tcp::socket socket;
    // Refers to socket, so it is declared after it and destroyed before it.
    std::optional<asio::ssl::stream<tcp::socket&>> tls;  // over socket, when TLS is on
    tcp::resolver resolver;
    asio::steady_timer timer;
    net::FrameReader reader;
    std::array<std::uint8_t, 64 * 1024> buffer{};
    // The front entry is the one being written; it stays here until its write completes.
    std::deque<std::shared_ptr<const net::Bytes>> writes;
    bool connected = false;
    bool writing = false;
    // Handlers that still run after a close test this first, which keeps aborted operations from
    // being reported as new failures.
    bool finished = false;  // closed or failed: no more deliveries from this link
    std::string where;      // "host:port" for messages
    std::string host;       // as given to Connect, for the certificate's name
  };

  explicit Impl(Options o) : options(std::move(o)) {
    if (options.tls) {
      tlsContext.emplace(asio::ssl::context::tls_client);
      tlsContext->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                              asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                              asio::ssl::context::no_tlsv1_1);
      tlsContext->set_verify_mode(asio::ssl::verify_peer);
      // Handshake() compares the pin with ==, so it is folded to lower case once here. The
      // unsigned char parameter matters because tolower is undefined for negative values.
      std::transform(options.tlsPin.begin(), options.tlsPin.end(), options.tlsPin.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (options.tlsPin.empty()) {
        std::error_code ignored;
        tlsContext->set_default_verify_paths(ignored);
      }
    }
    // run() returns normally only once the work guard is gone and no operation is pending. An
    // exception from a handler leaves run() early, and the loop enters it again.
    thread = std::thread([this] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception&) {
          // A handler threw; the failing link has already reported. Keep serving the rest.
        }
      }
    });
  }

  // The close is posted because links belong to the I/O thread. Without it a pending read would
  // keep run() busy and join() would never return. Joining here also means no handler can touch
  // the members once they are being destroyed.
  ~Impl() {
    asio::post(io, [this] { CloseLink(); });
    work.reset();
    thread.join();
  }

  void Push(Delivery d) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(d));
  }

  // The first failure wins: finished is set before Shut() cancels the rest, so one broken
  // connection queues one Exception. The Link stays in link until the next Start() or CloseLink(),
  // which is why Send() tests finished too.
  void Fail(const std::shared_ptr<Link>& l, std::error_code code, std::string message) {
    if (l->finished) return;
    l->finished = true;
    Delivery d{DeliveryKind::Exception, l->generation};
    d.error = {code, std::move(message)};
    Push(std::move(d));
    Shut(*l);
  }

  // Errors are ignored because the socket may never have been opened or connected.
  static void Shut(Link& l) {
    std::error_code ignored;
    l.timer.cancel();
    l.resolver.cancel();
    l.socket.shutdown(tcp::socket::shutdown_both, ignored);
    l.socket.close(ignored);
    l.writes.clear();
  }

  // Closes without queuing a delivery; DisConnect() queues its own.
  void CloseLink() {
    if (!link) return;
    link->finished = true;
    Shut(*link);
    link.reset();
  }

  void Start(std::uint64_t generation, const std::string& address, int port) {
    CloseLink();
    link = std::make_shared<Link>(*this, generation);
    auto l = link;
    l->where = address + ":" + std::to_string(port);
    l->host = address;
    if (port <= 0 || port > 65535) {
      Fail(l, std::make_error_code(std::errc::invalid_argument), "invalid port " + std::to_string(port));
      return;
    }
    // Started before the name lookup, so lookup, connect and handshake share one time limit.
    l->timer.expires_after(options.connectTimeout);
    l->timer.async_wait([this, l](std::error_code ec) {
      // An expiry already queued when Up() cancels the timer still arrives without an error; the
      // connected test keeps it from failing a live connection.
      if (!ec && !l->connected) Fail(l, asio::error::timed_out, "connecting to " + l->where + " timed out");
    });
    std::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    if (!ec) {
      ConnectTo(l, std::vector<tcp::endpoint>{tcp::endpoint(ip, static_cast<unsigned short>(port))});
      return;
    }
    l->resolver.async_resolve(address, std::to_string(port),
                              [this, l](std::error_code rec, tcp::resolver::results_type results) {
                                if (l->finished) return;
                                if (rec) {
                                  Fail(l, rec, "cannot resolve " + l->where + ": " + rec.message());
                                  return;
                                }
                                ConnectTo(l, std::vector<tcp::endpoint>(results.begin(), results.end()));
                              });
  }

  void ConnectTo(const std::shared_ptr<Link>& l, std::vector<tcp::endpoint> endpoints) {
    // Tries the endpoints in turn until one accepts, so a name with several addresses fails only
    // when they all do.
    asio::async_connect(l->socket, endpoints, [this, l](std::error_code ec, const tcp::endpoint&) {
      if (l->finished) return;
      if (ec) {
        Fail(l, ec, "cannot connect to " + l->where + ": " + ec.message());
        return;
      }
      std::error_code ignored;
      // Turns off Nagle's algorithm so that small requests are not held back. A failure costs only
      // latency, so it is ignored.
      l->socket.set_option(tcp::no_delay(true), ignored);
      if (tlsContext) return Handshake(l);
      Up(l, "connected to " + l->where);
    });
  }

  // The handshake runs under the connect time-out; nothing queued is written before it is done.
  void Handshake(const std::shared_ptr<Link>& l) {
    l->tls.emplace(l->socket, *tlsContext);
    SSL* ssl = l->tls->native_handle();
    // An error here means host is a name, not an address literal. Only names are sent as the TLS
    // server name, since that extension does not carry IP addresses.
    std::error_code notIp;
    asio::ip::make_address(l->host, notIp);
    if (notIp) SSL_set_tlsext_host_name(ssl, l->host.c_str());
    if (options.tlsPin.empty()) {
      l->tls->set_verify_callback(asio::ssl::host_name_verification(l->host));
    } else {
      // Only the server's own certificate matters, and only its key: a pinned key proves the
      // server by itself (the handshake makes the server show it holds the private half).
      l->tls->set_verify_callback([pin = options.tlsPin](bool, asio::ssl::verify_context& ctx) {
        X509_STORE_CTX* store = ctx.native_handle();
        if (X509_STORE_CTX_get_error_depth(store) > 0) return true;
        return net::TlsPinOf(X509_STORE_CTX_get_current_cert(store)) == pin;
      });
    }
    l->tls->async_handshake(asio::ssl::stream_base::client, [this, l](std::error_code ec) {
      if (l->finished) return;
      if (ec) {
        const bool untrusted = SSL_get_verify_result(l->tls->native_handle()) != X509_V_OK ||
                               ec.category() == asio::error::get_ssl_category();
        Fail(l, ec,
             "TLS with " + l->where + " failed: " +
                 (untrusted && !options.tlsPin.empty() ? std::string("the server's key is not the pinned one")
                                                        : ec.message()));
        return;
      }
      Up(l, "connected to " + l->where + " (TLS)");
    });
  }

  // Reached after the TCP connect, or after the handshake when TLS is on. Setting connected opens
  // the gate in Write(), and the call to Write() starts on requests queued in the meantime.
  void Up(const std::shared_ptr<Link>& l, std::string message) {
    l->connected = true;
    l->timer.cancel();
    Delivery d{DeliveryKind::Connected, l->generation};
    d.message = std::move(message);
    Push(std::move(d));
    Read(l);
    Write(l);
  }

  // Keeps one read outstanding at a time: the handler starts the next only after it has used up
  // the buffer, which both reads share.
  void Read(const std::shared_ptr<Link>& l) {
    auto done = [this, l](std::error_code ec, std::size_t n) {
      if (l->finished) return;
      if (ec == asio::ssl::error::stream_truncated) ec = asio::error::eof;  // closed without a TLS goodbye
      if (ec == asio::error::eof) {
        if (l->reader.InFrame()) {
          Fail(l, ec, "the server closed the connection in the middle of a frame");
          return;
        }
        // The end fell between frames, so this is reported as Disconnected rather than through
        // Fail(), with the same finished-then-Shut steps.
        l->finished = true;
        Delivery d{DeliveryKind::Disconnected, l->generation};
        d.error = {ec, "the server closed the connection"};
        Push(std::move(d));
        Shut(*l);
        return;
      }
      if (ec) {
        Fail(l, ec, "connection to " + l->where + " lost: " + ec.message());
        return;
      }
      const std::uint8_t* p = l->buffer.data();
      // One read may hold several frames or only part of one. Feed() stops at a frame's end, so
      // with two and a half frames in the buffer the loop delivers two and the reader keeps the
      // half for the next read.
      while (n > 0) {
        const std::size_t used = l->reader.Feed(p, n);
        p += used;
        n -= used;
        if (l->reader.Failed()) {
          Fail(l, std::make_error_code(std::errc::protocol_error),
               std::string("the server sent a bad frame: ") + net::Describe(l->reader.error()));
          return;
        }
        if (std::optional<net::Frame> f = l->reader.Take()) {
          // Deliver() returns false once it has failed the link; returning here drops the
          // remaining bytes and starts no further read.
          if (!Deliver(l, std::move(*f))) return;
        }
      }
      Read(l);
    };
    if (l->tls)
      l->tls->async_read_some(asio::buffer(l->buffer), std::move(done));
    else
      l->socket.async_read_some(asio::buffer(l->buffer), std::move(done));
  }

  bool Deliver(const std::shared_ptr<Link>& l, net::Frame f) {
    if (f.kind == net::FrameKind::Request) {
      Fail(l, std::make_error_code(std::errc::protocol_error), "the server sent a request");
      return false;
    }
    Delivery d{f.kind == net::FrameKind::Response ? DeliveryKind::Response : DeliveryKind::Event, l->generation};
    if (f.kind == net::FrameKind::Response) {
      d.response = ReceiveResponse{f.code, f.returnCode, std::move(f.parameters)};
    } else {
      d.eventCode = f.code;
      d.parameters = std::move(f.parameters);
    }
    Push(std::move(d));
    return true;
  }

  void Send(std::uint64_t generation, std::shared_ptr<const net::Bytes> bytes) {
    // The link may have been replaced or have failed since the request was posted; the bytes are
    // then dropped, although SendRequest() returned true.
    if (!link || link->generation != generation || link->finished) return;
    link->writes.push_back(std::move(bytes));
    Write(link);
  }

  // Writes one frame at a time, since overlapping async_write calls could mix their bytes. With A
  // and B queued, A is sent, its handler pops it and calls Write() again for B, and the empty
  // queue ends the chain.
  void Write(const std::shared_ptr<Link>& l) {
    if (!l->connected || l->writing || l->writes.empty() || l->finished) return;
    l->writing = true;
    auto done = [this, l](std::error_code ec, std::size_t) {
      l->writing = false;
      // Must come before pop_front(): Shut() has emptied the queue of a finished link.
      if (l->finished) return;
      if (ec) {
        Fail(l, ec, "sending to " + l->where + " failed: " + ec.message());
        return;
      }
      l->writes.pop_front();
      Write(l);
    };
    if (l->tls)
      asio::async_write(*l->tls, asio::buffer(*l->writes.front()), std::move(done));
    else
      asio::async_write(l->socket, asio::buffer(*l->writes.front()), std::move(done));
  }

  Options options;
  std::optional<asio::ssl::context> tlsContext;
  // Declared before link, so the Link's socket, resolver and timer are destroyed before the
  // context they use.
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::shared_ptr<Link> link;  // the current connection (I/O thread only)
  std::mutex mutex;
  std::vector<Delivery> queue;
  std::thread thread;
};

PeerBase::PeerBase() : PeerBase(Options{}) {}
PeerBase::PeerBase(Options options) : impl_(std::make_unique<Impl>(options)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
PeerBase::~PeerBase() = default;

void PeerBase::Connect(const std::string& address, int port) {
  // Raised at once on the caller's thread, so deliveries already queued for the earlier connection
  // are stale before the I/O thread has even closed it.
  const std::uint64_t generation = ++generation_;
  active_ = true;
  connected_ = false;
  asio::post(impl_->io, [impl = impl_.get(), generation, address, port] { impl->Start(generation, address, port); });
}

void PeerBase::Service() {
  std::vector<Delivery> due;
  {
    // The lock covers only the swap. A callback may call DisConnect(), which locks the same mutex
    // in Push() and would deadlock if it were still held. Anything queued meanwhile waits for the
    // next Service().
    std::lock_guard lock(impl_->mutex);
    due.swap(impl_->queue);
  }
  for (Delivery& d : due) {
    // A callback may have called Connect() or DisConnect(): what follows is then stale.
    if (d.generation != generation_) continue;
    switch (d.kind) {
      case DeliveryKind::Connected:
        connected_ = true;
        OnConnected(std::move(d.message));
        break;
      case DeliveryKind::Exception:
        // Cleared before the callback, so that a Connect() made inside OnException or OnDisConnect
        // is not undone afterwards.
        active_ = connected_ = false;
        OnException(d.error);
        break;
      case DeliveryKind::Disconnected:
        active_ = connected_ = false;
        OnDisConnect(d.error);
        break;
      case DeliveryKind::Response:
        OnOperationResponse(d.response.operationCode, d.response);
        break;
      case DeliveryKind::Event:
        OnEvent(d.eventCode, d.parameters);
        break;
    }
  }
}

bool PeerBase::SendRequest(std::int16_t operationCode, const net::ParameterMap& parameters) {
  if (!active_) return false;
  std::shared_ptr<const net::Bytes> bytes;
  try {
    // Encoded on the caller's thread so that a framing error can be returned, and so that the I/O
    // thread never reads the caller's map.
    bytes = std::make_shared<const net::Bytes>(net::Encode(net::MakeRequest(operationCode, parameters)));
  } catch (const net::FrameEncodeError&) {
    return false;
  }
  // Posts from one thread run in order on the single I/O thread, so this follows the Start() that
  // Connect() posted.
  asio::post(impl_->io, [impl = impl_.get(), generation = generation_, bytes] { impl->Send(generation, bytes); });
  return true;
}

void PeerBase::DisConnect() {
  if (!active_) return;
  // The new number makes everything queued for the old connection stale, even a server close not
  // yet serviced, and the delivery below carries it. If Connect() made 1, this makes 2 and only
  // the Disconnected marked 2 gets through; a Connect() before the next Service() makes 3 and
  // drops that as well.
  const std::uint64_t generation = ++generation_;
  active_ = connected_ = false;
  asio::post(impl_->io, [impl = impl_.get()] { impl->CloseLink(); });
  Delivery d{DeliveryKind::Disconnected, generation};
  d.error = {std::error_code{}, "closed by this client"};
  impl_->Push(std::move(d));
}
