#include "shell/KivoLoginController.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/AccountClient.h"
#include "platform/services/AccountProtocol.h"
#include "shell/CloudOffer.h"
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
    if (c && c->settings().offlineProfile) ShowMessage(kOfflineProfile);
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
    // The name entry shows at once, but nobody enters before the verdict.
    RefreshUI(false, true);
    ShowMessage(kChecking);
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
  unionid_ = profile["unionid"].get<std::string>();
  playAllowed_ = false;
  client()->StartCompliance(unionid_);
  return true;
}

bool KivoLoginController::ClaimSave(const std::string& unionid) {
  const std::string& file = client()->settings().ownerFile;
  if (file.empty()) return true;
  std::string owner;
  if (std::ifstream in(file); in) std::getline(in, owner);
  if (!owner.empty()) return owner == unionid;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Warn("cannot record the save's account in {}", file);
    return true;  // the save stays unclaimed: the next verdict claims it
  }
  const std::string line = unionid + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written) ::unlink(file.c_str());
  return true;
}

void KivoLoginController::On防沉迷Verdict(int code, const std::string& message) {
  switch (code) {
    case account::kVerdictPlay:
      if (!ClaimSave(unionid_)) {
        playAllowed_ = false;
        RefreshUI(true, false);
        ShowMessage(kOtherAccount);
        break;
      }
      playAllowed_ = true;
      client()->EnterGame();
      RefreshUI(false, true);
      LookAtTheCloud();
      break;
    case account::kVerdictTimeUp:
    case account::kVerdictUnverified:
      playAllowed_ = false;
      RefreshUI(true, false);
      ShowMessage(MessageFor(code, message));
      break;
    default:
      break;
  }
}

void KivoLoginController::LookAtTheCloud() {
  if (!cloudOffer || cloudLooked_) return;
  cloudLooked_ = true;
  cloudLooking_ = true;
  ShowMessage(CloudOfferCtl::kChecking);
  std::weak_ptr<int> alive = alive_;
  cloudOffer->Check([this, alive](const std::string& message) {
    if (alive.expired()) return;
    cloudLooking_ = false;
    ShowMessage(message);
  });
}

void KivoLoginController::On防沉迷Error(const std::string& message) {
  Log::Info("防沉迷初始化异常");
  playAllowed_ = false;
  RefreshUI(true, false);
  ShowMessage(message);
}

void KivoLoginController::Reflect(Fields& f) {
  f("kivoLoginGo", kivoLoginGo)("gameStarGo", gameStarGo)("clientID", clientID)("textMessage", textMessage)(
      "dialog", dialog)("cloudOffer", cloudOffer);
}
