// The connection owner of one main screen: the socket client, the rows of the last answer,
// and the upload that the leaderboard tab sends each time it is switched on.
//
// It connects when the main screen starts, whether or not the leaderboard is ever opened.
// After a failed attempt the first retry goes at once and later ones back off (0.5 s
// doubling to 30 s), counted in game time. A connection the server closed (it closes idle
// ones) is made again by the next upload.
#pragma once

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
  std::vector<Data排行榜> list排行榜;  // rows of the last accepted answer, as received
  std::string address;                // empty: play without a leaderboard
  int port = 10001;

  void Connect逻辑();
  // Sends the player's record (and token); the answer is the ranking.
  void Upload排行榜();

  // From the client's callbacks.
  void OnConnectFailed();
  void OnConnectSucceeded();
  // Game seconds until the next connection attempt, or a negative number when none is due.
  float RetryIn() const { return retryIn_; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

 private:
  BackOff backOff_;
  float retryIn_ = -1.0f;
};
