#include "leaderboard/ConnectManager.h"

#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/LeaderboardToken.h"
#include "leaderboard/排行榜Ctl.h"
#include "leaderboard/排行榜Rules.h"
#include "platform/core/Log.h"
#include "state/Game.h"
#include "state/Services.h"

ConnectManager* ConnectManager::Instance = nullptr;

void ConnectManager::OnCreate() {
  Instance = this;
  list排行榜.clear();
}

void ConnectManager::OnFirstFrame() {
  PeerBase::Options options;
  options.tls = tls || !tlsPin.empty();
  options.tlsPin = tlsPin;
  peer = std::make_unique<Peer>(*this, options);
  if (address.empty()) {
    Log::Info("排行榜未配置服务器");
    return;
  }
  Connect逻辑();
}

void ConnectManager::Connect逻辑() {
  if (!peer || address.empty()) return;
  retryIn_ = -1.0f;
  peer->Connect(address, port);
}

void ConnectManager::OnConnectFailed() {
  const double delay = backOff_.NextDelay();
  if (delay <= 0.0) {
    Connect逻辑();
  } else {
    retryIn_ = static_cast<float>(delay);
  }
}

void ConnectManager::OnConnectSucceeded() {
  backOff_.Reset();
  if (awaiting_ && queued_) {
    queued_ = false;
    Log::Info("已传送数据");  // the upload waiting for the connection goes out now
  } else if (wanted_ && !awaiting_) {
    Upload排行榜();  // the page is still waiting: the connection is back, so ask again
  }
}

void ConnectManager::OnConnectionLost() {
  if (awaiting_) {
    awaiting_ = false;
    if (!resent_) {
      resent_ = true;
      if (SendUpload()) return;
    }
  }
  if (wanted_) SayOffline();
}

void ConnectManager::OnAnswered() {
  wanted_ = false;
  awaiting_ = false;
  queued_ = false;
  resent_ = false;
}

void ConnectManager::SayOffline() {
  if (排行榜Ctl) 排行榜Ctl->ShowOffline(!address.empty());
}

void ConnectManager::Retry() {
  backOff_.Reset();
  awaiting_ = false;
  resent_ = false;
  Upload排行榜();
}

void ConnectManager::OnFrame(float dt) {
  if (!peer) return;
  if (retryIn_ >= 0.0f) {
    retryIn_ -= dt;
    if (retryIn_ <= 0.0f) Connect逻辑();
  }
  peer->Service();
}

void ConnectManager::Upload排行榜() {
  if (!peer || !game::HasPlayer()) return;
  wanted_ = true;
  if (address.empty()) {
    SayOffline();
    return;
  }
  if (排行榜Ctl) 排行榜Ctl->ShowLoading();
  resent_ = false;
  if (!SendUpload()) SayOffline();
}

bool ConnectManager::SendUpload() {
  PrefStore& prefs = Prefs(*this);
  const net::ParameterMap map = {
      {leaderboard::kParamText, Upload排行榜Text(prefs.GetString("Name", ""), game::Player())},
      {leaderboard::kParamToken, LeaderboardToken(prefs)},
      {leaderboard::kParamCompact, true},
  };
  // Without a connection (the server closed an idle one, or a retry is waiting) the player
  // opening the page is reason enough to connect now; the request waits for the connection.
  if (peer->SendRequest(leaderboard::kOpUpload, map)) {
    awaiting_ = true;
    queued_ = !peer->IsConnected();  // connecting: logged as sent when the connection is up
    if (!queued_) Log::Info("已传送数据");
    return true;
  }
  Connect逻辑();
  if (!peer->SendRequest(leaderboard::kOpUpload, map)) return false;
  awaiting_ = true;
  queued_ = true;
  return true;
}

void ConnectManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  peer.reset();
}

void ConnectManager::Reflect(Fields& f) {
  f("排行榜Ctl", 排行榜Ctl)("address", address)("port", port)("tls", tls)("tlsPin", tlsPin);
}
