// The start screen's sign-in button: opens the sign-in dialog, then starts compliance for
// the account that signed in.
#pragma once

#include "platform/core/Component.h"

class Button;
class KivoLoginController;
struct AccountResult;

class ButtonKivo登录 : public Component {
  LEGIONS_COMPONENT(ButtonKivo登录)
 public:
  KivoLoginController* kivoLoginController = nullptr;
  Button* btLogin = nullptr;

  void OnFirstFrame() override;
  void OnButtonLogin();
  void KivoKivoLogin();
  void Reflect(Fields& f) override { f("kivoLoginController", kivoLoginController)("btLogin", btLogin); }

 private:
  void OnSignedIn(const AccountResult& r);
};
