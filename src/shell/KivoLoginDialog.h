// The account service's own sign-in dialog on the start screen: sign in with an account
// name and password, or register one with a birth date (which the play-time rules need).
// The password field draws dots; the password is never stored or logged by the game.
// Enter presses 注册 once a birth date is typed (only registering needs one), else 登录. A
// refusal's message goes away once the player changes what was typed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"

class Button;
class InputField;
class Text;
struct AccountResult;

class KivoLoginDialog : public Component {
  LEGIONS_COMPONENT(KivoLoginDialog)
 public:
  InputField* input账号 = nullptr;
  InputField* input密码 = nullptr;
  InputField* input出生日期 = nullptr;
  Button* bt登录 = nullptr;
  Button* bt注册 = nullptr;
  Button* bt取消 = nullptr;
  Text* textMessage = nullptr;

  // Shows the dialog; done hears the outcome of the sign-in or registration, cancelled
  // the player closing it.
  void Open(std::function<void(const AccountResult&)> done, std::function<void()> cancelled);
  void Close();
  void ShowMessage(const std::string& text);
  bool Busy() const { return busy_; }

  void OnCreate() override;
  void OnFrame(float dt) override;
  void OnDestroy() override;
  void Reflect(Fields& f) override;

 private:
  void OnButton登录();
  void OnButton注册();
  void OnButton取消();
  void Finish(const AccountResult& r);

  std::function<void(const AccountResult&)> done_;
  std::function<void()> cancelled_;
  std::string Typed() const;

  bool busy_ = false;
  // The message as last seen by the frame pass, and the fields' text when it first showed.
  std::string seenMessage_;
  std::string typedAtMessage_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
