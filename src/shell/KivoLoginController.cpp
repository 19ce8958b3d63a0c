#include "shell/KivoLoginController.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"
#include "shell/KivoLoginDialog.h"
#include "platform/ui/Widgets.h"

KivoLoginController* KivoLoginController::Instance = nullptr;

namespace {

// A verdict that arrived while no start screen was up (the play window closed during play):
// its message waits for the start screen it sends the player back to.
std::string gPendingMessage;

std::string MessageFor(int code, const std::string& fromService) {
  if (code == account::kVerdictTimeUp)
    return fromService.empty() ? std::string("当前不在未成年人游戏时段") : fromService;
  if (code == account::kVerdictUnverified) return "账号无法验证,请重新登录";
  return fromService;
}

}  // namespace

AccountClient* KivoLoginController::client() const { return world().Service<AccountClient>(); }

void KivoLoginController::OnCreate() {
  Instance = this;
  AccountClient* c = client();
  off_ = !c || !c->Enabled();
  if (off_) {
    RefreshUI(false, true);
    return;
  }
  clientID = c->settings().clientId;
  InitKivoSdk();
  Init防沉迷();
  // Neither until the silent check has answered, so nothing flashes.
  RefreshUI(false, false);
  if (!gPendingMessage.empty()) {
    ShowMessage(gPendingMessage);
    gPendingMessage.clear();
  }
}

void KivoLoginController::OnDestroy() {
  alive_.reset();
  if (Instance == this) Instance = nullptr;
}

void KivoLoginController::OnFirstFrame() {
  if (!off_) LoginState();
}

void KivoLoginController::RefreshUI(bool login, bool gameStar) {
  if (kivoLoginGo) kivoLoginGo->SetActive(login);
  if (gameStarGo) gameStarGo->SetActive(gameStar);
  if (textMessage && !login) textMessage->node().SetActive(false);
}

void KivoLoginController::ShowMessage(const std::string& text) {
  if (!textMessage) return;
  textMessage->text = text;
  textMessage->node().SetActive(!text.empty());
}

void KivoLoginController::InitKivoSdk() {
  // The client's connection settings come from the configuration; the client token is a
  // secret and is never logged.
  Log::Info("账号服务: {}:{} ({})", client()->settings().host, client()->settings().port, clientID);
}

void KivoLoginController::Init防沉迷() {
  World* w = &world();
  client()->InitCompliance(
      [w](int code, const std::string& message) {
        if (Instance) return Instance->On防沉迷Verdict(code, message);
        // During play: a closed window or a lost verification sends the player back.
        if (code == account::kVerdictTimeUp || code == account::kVerdictUnverified) {
          gPendingMessage = MessageFor(code, message);
          if (w->SceneName() != "Start") w->LoadScene("Start");
        }
      },
      [w](const std::string& message) {
        if (Instance) return Instance->On防沉迷Error(message);
        BackToSignIn(*w, message);
      });
}

// A check that fails after the player has left the start screen (the name entry showed while
// it ran) sends the player back to sign in.
void KivoLoginController::BackToSignIn(World& w, const std::string& message) {
  gPendingMessage = message;
  if (w.SceneName() != "Start") w.LoadScene("Start");
}

void KivoLoginController::LoginState() {
  std::weak_ptr<int> alive = alive_;
  World* w = &world();
  client()->GetAccessToken([this, alive, w](std::optional<std::string> token) {
    if (alive.expired()) return;
    if (!token) {
      // No earlier sign-in: the start object must not show before one.
      Log::Info("没有登录记录");
      RefreshUI(true, false);
      return;
    }
    RefreshUI(false, true);
    w->Service<AccountClient>()->GetProfile([this, alive, w](const AccountResult& r) {
      if (alive.expired()) {
        if (!r.ok()) BackToSignIn(*w, DescribeAccountResult(r));
        return;
      }
      if (!r.ok()) {
        Log::Info("登录检查失败: {}", r.message);
        RefreshUI(true, false);
        ShowMessage(DescribeAccountResult(r));
        return;
      }
      if (!Start防沉迷(r.profileJson)) RefreshUI(true, false);
    });
  });
}

bool KivoLoginController::Start防沉迷(const std::string& profileJson) {
  const nlohmann::json profile = nlohmann::json::parse(profileJson, nullptr, false);
  if (!profile.is_object() || !profile.contains("unionid") || !profile["unionid"].is_string()) {
    Log::Info("账号资料没有 unionid");
    ShowMessage("账号资料无法读取,请重新登录");
    return false;
  }
  client()->StartCompliance(profile["unionid"].get<std::string>());
  return true;
}

void KivoLoginController::On防沉迷Verdict(int code, const std::string& message) {
  switch (code) {
    case account::kVerdictPlay:
      client()->EnterGame();
      RefreshUI(false, true);
      break;
    case account::kVerdictTimeUp:
    case account::kVerdictUnverified:
      RefreshUI(true, false);
      ShowMessage(MessageFor(code, message));
      break;
    default:
      break;
  }
}

void KivoLoginController::On防沉迷Error(const std::string& message) {
  Log::Info("防沉迷初始化异常");
  RefreshUI(true, false);
  ShowMessage(message);
}

void KivoLoginController::Reflect(Fields& f) {
  f("kivoLoginGo", kivoLoginGo)("gameStarGo", gameStarGo)("clientID", clientID)("textMessage", textMessage)(
      "dialog", dialog);
}
