// The start screen's sign-in controller: starts the account and compliance services, checks
// at start whether the player is already signed in, and switches the start screen between
// the sign-in button and the start object (the name entry) by the compliance verdicts.
//
// With no account service configured the start object shows at once: offline play needs
// no sign-in. A stored sign-in shows the start object at once while the account is checked;
// with none, only the sign-in button shows.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"

class Node;
class World;
class Text;
class AccountClient;
class KivoLoginDialog;
class CloudOfferCtl;

class KivoLoginController : public Component {
  LEGIONS_COMPONENT(KivoLoginController)
 public:
  static KivoLoginController* Instance;

  Node* kivoLoginGo = nullptr;   // the sign-in button's object
  Node* gameStarGo = nullptr;    // the start object
  std::string clientID;
  Text* textMessage = nullptr;   // why the sign-in button is back
  KivoLoginDialog* dialog = nullptr;
  CloudOfferCtl* cloudOffer = nullptr;  // looks at the cloud copy once the account may play

  void RefreshUI(bool login, bool gameStar);
  void InitKivoSdk();
  void Init防沉迷();
  void LoginState();
  // Starts compliance for the profile's "unionid"; false when the profile has none.
  bool Start防沉迷(const std::string& profileJson);
  void On防沉迷Verdict(int code, const std::string& message);
  void On防沉迷Error(const std::string& message);
  void ShowMessage(const std::string& text);
  static void BackToSignIn(World& w, const std::string& message);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

  AccountClient* client() const;
  bool SignInOff() const { return off_; }
  // Whether the player may enter the game now: sign-in is off (and this run plays its own
  // offline folder when the data folder belongs to an account), or the compliance service
  // allowed this account to play. Until then the name entry may show, but Begin waits.
  // The cloud copy is looked at (and chosen from) before that, too.
  bool PlayAllowed() const { return off_ || (playAllowed_ && !cloudLooking_); }
  // The same for whatever start screen is up; true where there is no sign-in controller.
  static bool PlayAllowedNow() { return !Instance || Instance->PlayAllowed(); }

  static constexpr const char* kChecking = "正在确认账号的游戏时间…";
  static constexpr const char* kOtherAccount = "这个存档属于另一个账号，请用该账号登录";
  static constexpr const char* kOfflineProfile = "登录已关闭：原存档属于一个账号，需登录后才能继续；现在使用单独的离线存档";

 private:
  // The data folder's account: the first account allowed to play claims it; after that only
  // that account's verdict lets the player in.
  bool ClaimSave(const std::string& unionid);
  // Once a start screen, after the first verdict to play: Begin waits for the answer.
  void LookAtTheCloud();

  bool off_ = false;
  bool playAllowed_ = false;
  bool cloudLooking_ = false;
  bool cloudLooked_ = false;  // once a start screen
  std::string unionid_;  // the account compliance was started for
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // answers after destroy are dropped
};
