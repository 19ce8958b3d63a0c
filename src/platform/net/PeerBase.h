// A request/response socket client over TCP.
//
// Connect() and SendRequest() return at once: the socket work runs on an I/O thread of the
// client's own. What happens there is queued and handed to the subclass only from Service(),
// on the thread that calls it (the game's main thread, once per frame), so a subclass never
// needs a lock.
//
// Outcomes, each delivered by exactly one callback:
//   OnConnected(message)      the connection is up
//   OnException(error)        a connection attempt failed, the connection broke, or the
//                             server broke the protocol (the client closes it then)
//   OnDisConnect(error)       the server closed the connection in an orderly way (between
//                             frames), or DisConnect() was called
//   OnOperationResponse(...)  a response arrived
//   OnEvent(...)              an event arrived
// After Connect() is called again, nothing more is delivered about earlier connections.
//
// With TLS on, the connection counts as up only after the handshake, and nothing is sent
// before: a server whose key is not the pinned one (or, with no pin, whose certificate the
// system does not trust for the host name) fails the attempt with OnException, having been
// told nothing. There is no falling back to a plain connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "platform/net/Frame.h"

struct PeerError {
  std::error_code code;  // the system's reason, when there is one
  std::string message;   // for people and logs
};

struct ReceiveResponse {
  std::int16_t operationCode = 0;
  std::int16_t returnCode = 0;  // 0 means success
  net::ParameterMap parameters;
};

class PeerBase {
 public:
  struct Options {
    // Responses above this are refused (and the connection dropped). A whole ranking of
    // 100,000 players is about 8 MB.
    std::size_t maxFrameBytes = 64u << 20;
    // A connection attempt that has not succeeded by then fails with OnException.
    std::chrono::milliseconds connectTimeout{5000};
    // TLS: on, and the pin (64 hex digits, net::TlsPinOf) the server's key must have;
    // an empty pin trusts the system's certificate authorities for the host name instead.
    bool tls = false;
    std::string tlsPin;
  };

  PeerBase();
  explicit PeerBase(Options options);
  virtual ~PeerBase();
  PeerBase(const PeerBase&) = delete;
  PeerBase& operator=(const PeerBase&) = delete;

  // Starts connecting to address (dotted IPv4, IPv6 or a host name) and port, closing any
  // earlier connection without a callback. Never blocks.
  void Connect(const std::string& address, int port);
  // Delivers the callbacks that became due, in the order things happened.
  void Service();
  // Hands a request to the connection. Requests made while connecting go out once it is
  // up. Returns false, sending nothing, when there is no connection and none is being made,
  // or when the parameters cannot be framed (text that is not UTF-8).
  bool SendRequest(std::int16_t operationCode, const net::ParameterMap& parameters);
  // Closes the connection; OnDisConnect follows from Service() if there was one.
  void DisConnect();
  // Whether OnConnected has been delivered for the current connection and nothing since.
  bool IsConnected() const { return connected_; }

  // Declared in this order on purpose: subclasses list them the same way.
  virtual void OnOperationResponse(short opCode, const ReceiveResponse& response) = 0;
  virtual void OnEvent(short eventCode, const net::ParameterMap& parameters) = 0;
  virtual void OnDisConnect(const PeerError& error) = 0;
  virtual void OnConnected(std::string message) = 0;
  virtual void OnException(const PeerError& error) = 0;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint64_t generation_ = 0;  // which Connect() the deliveries must belong to
  bool active_ = false;           // connecting or connected, as far as Service() has told
  bool connected_ = false;
};
