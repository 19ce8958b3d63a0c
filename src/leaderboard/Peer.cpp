#include "leaderboard/Peer.h"

#include "leaderboard/ConnectManager.h"
#include "leaderboard/LeaderboardProtocol.h"
#include "leaderboard/排行榜Ctl.h"
#include "leaderboard/排行榜Rules.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"

// The answer to an upload is the ranking: the compact one the game asks for, or the whole
// board from a server that does not know it. Refusals are dropped, except that a name owned
// by another player's token, or one the server does not allow, still brings the ranking,
// and the page says why the player's own record is not in it.
void Peer::OnOperationResponse(short opCode, const ReceiveResponse& response) {
  ConnectManager* cm = &owner_;
  const bool nameTaken =
      response.returnCode == leaderboard::kNameTaken || response.returnCode == leaderboard::kNameRefused;
  if (response.returnCode != leaderboard::kOk && !nameTaken) return;
  const std::string* json = net::TextAt(response.parameters, leaderboard::kParamText);
  std::optional<排行榜Compact> compact = json ? Read排行榜Compact(*json) : std::nullopt;
  std::optional<std::vector<Data排行榜>> rows = json && !compact ? Read排行榜Rows(*json) : std::nullopt;
  if (!compact && !rows) {
    Log::Warn("排行榜数据无法读取");
    return;
  }
  cm->compact = compact.has_value();
  if (compact) {
    cm->list排行榜Top = std::move(compact->top);
    cm->my名次 = compact->my名次;
    cm->list排行榜.clear();
  } else {
    cm->list排行榜 = std::move(*rows);
  }
  cm->OnAnswered();
  if (排行榜Ctl* page = cm->排行榜Ctl) {
    page->Set名字被占用(nameTaken);
    if (page->panelLoad) page->panelLoad->SetActive(false);
    page->RefreshUI();
  }
}

void Peer::OnEvent(short eventCode, const net::ParameterMap& parameters) {
  const std::string* text = net::TextAt(parameters, leaderboard::kParamText);
  Log::Info("服务器事件:{}", text ? *text : std::string());
}

void Peer::OnDisConnect(const PeerError& connectException) {
  Log::Info("断开连接");
  spdlog::debug("leaderboard: {}", connectException.message);
  owner_.OnConnectionLost();
}

void Peer::OnConnected(std::string message) {
  Log::Info("连接成功");
  spdlog::debug("leaderboard: {}", message);
  owner_.OnConnectSucceeded();
}

void Peer::OnException(const PeerError& exception) {
  owner_.OnConnectFailed();
  Log::Info("连接异常");
  spdlog::debug("leaderboard: {}", exception.message);
  owner_.OnConnectionLost();
}
