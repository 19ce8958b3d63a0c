// The connection owner of one main screen: the socket client, the rows of the last answer,
// and the upload that the leaderboard tab sends each time it is switched on.
//
// It connects when the main screen starts, whether or not the leaderboard is ever opened.
// After a failed attempt the first retry goes at once and later ones back off (0.5 s
// doubling to 30 s), counted in game time. A connection the server closed (it closes idle
// ones) is made again by the next upload.
//
// The upload asks for the compact answer (the top rows by each key and the player's own
// ranks). An upload that the connection lost before its answer came (the server closing an
// idle connection just then) is sent once more. While the page waits for an answer it
// cannot get, it says the leaderboard cannot be reached; the next connection that comes up
// uploads again by itself.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "leaderboard/Peer.h"
#include "platform/core/Component.h"
#include "platform/net/BackOff.h"
#include "state/Records.h"

class 排行榜Ctl;

class ConnectManager : public Component {
  LEGIONS_COMPONENT(ConnectManager)
 public:
  static ConnectManager* Instance;

  class 排行榜Ctl* 排行榜Ctl = nullptr;
  std::unique_ptr<Peer> peer;
  std::vector<Data排行榜> list排行榜;  // rows of the last accepted whole-board answer, as received
  // The last accepted compact answer (when compact is true): rows by each key, and own ranks.
  std::array<std::vector<Data排行榜>, 3> list排行榜Top;
  std::array<int, 3> my名次{-1, -1, -1};
  bool compact = false;
  std::string address;                // empty: play without a leaderboard
  int port = 10001;
  bool tls = false;                   // connect with TLS (on too when tlsPin is set)
  std::string tlsPin;                 // the key the server must show (net::TlsPinOf); empty: the system's CAs

  void Connect逻辑();
  // Sends the player's record (and token); the answer is the ranking.
  void Upload排行榜();
  // The page's retry button: a new connection attempt now, then the upload.
  void Retry();

  // From the client's callbacks.
  void OnConnectFailed();
  void OnConnectSucceeded();
  // The connection broke or was closed; an unanswered upload goes again once.
  void OnConnectionLost();
  // An answer to the upload was accepted.
  void OnAnswered();
  // Whether an upload waits for its answer.
  bool Awaiting() const { return awaiting_; }
  // Game seconds until the next connection attempt, or a negative number when none is due.
  float RetryIn() const { return retryIn_; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

 private:
  // Hands the upload to the client, connecting first when there is no connection.
  bool SendUpload();
  void SayOffline();

  BackOff backOff_;
  float retryIn_ = -1.0f;
  bool wanted_ = false;    // the page asked for a ranking and has not had one since
  bool awaiting_ = false;  // an upload is with the client, unanswered
  bool queued_ = false;    // ... and waits for the connection to come up
  bool resent_ = false;    // ... and was sent once more after a lost connection
};
