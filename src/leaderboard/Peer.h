// The game's socket client: what the leaderboard does with each thing the connection says.
// Every callback arrives from ConnectManager's once-a-frame Service() call.
#pragma once

#include <utility>

#include "platform/net/PeerBase.h"

class ConnectManager;

class Peer : public PeerBase {
 public:
  // The owner hears every callback; it holds the peer and ends it before it goes.
  Peer(ConnectManager& owner, Options options) : PeerBase(std::move(options)), owner_(owner) {}

  void OnOperationResponse(short opCode, const ReceiveResponse& response) override;
  void OnEvent(short eventCode, const net::ParameterMap& parameters) override;
  void OnDisConnect(const PeerError& connectException) override;
  void OnConnected(std::string message) override;
  void OnException(const PeerError& exception) override;

 private:
  ConnectManager& owner_;
};
