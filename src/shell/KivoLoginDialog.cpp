/*
 * Collects an account name and password, plus a birth date for registering, and sends them to the
 * account client. One request runs at a time: busy_ is set when it is sent and cleared by Finish,
 * which closes the dialog on success or keeps it open with the reason. The frame pass retires old
 * messages and handles Enter.
 */
#include "shell/KivoLoginDialog.h"

#include "platform/core/Node.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/services/AccountClient.h"
#include "platform/ui/Widgets.h"

void KivoLoginDialog::OnCreate() {
  bt登录->AddListener([this] { OnButton登录(); });
  bt注册->AddListener([this] { OnButton注册(); });
  bt取消->AddListener([this] { OnButton取消(); });
}

void KivoLoginDialog::OnDestroy() { alive_.reset(); }

// The newlines keep the fields apart: "ab" with "c" differs from "a" with "bc".
std::string KivoLoginDialog::Typed() const {
  return input账号->TextValue() + '\n' + input密码->TextValue() + '\n' + input出生日期->TextValue();
}

void KivoLoginDialog::OnFrame(float) {
  // A hidden dialog must not submit on Enter.
  if (!node().ActiveInHierarchy() || !textMessage) return;
  // A refusal answers what was typed then; once that changes it no longer applies. The
  // waiting message stays until the answer replaces it.
  const std::string typed = Typed();
  // Messages are noticed by polling, so the typed text is recorded on the frame after Finish
  // emptied the password, and that clearing does not count as a change by the player.
  if (textMessage->text != seenMessage_) {
    seenMessage_ = textMessage->text;
    typedAtMessage_ = typed;
  } else if (!busy_ && !seenMessage_.empty() && typed != typedAtMessage_) {
    ShowMessage("");
    seenMessage_.clear();
  }
  if (!busy_ && world().input().GetKeyDown(Input::kEnter)) {
    if (input出生日期->TextValue().empty())
      OnButton登录();
    else
      OnButton注册();
  }
}

void KivoLoginDialog::Open(std::function<void(const AccountResult&)> done, std::function<void()> cancelled) {
  done_ = std::move(done);
  cancelled_ = std::move(cancelled);
  busy_ = false;
  // The account name and birth date stay from the last time; the password does not.
  input密码->SetText("");
  ShowMessage("");
  node().SetActive(true);
}

void KivoLoginDialog::Close() {
  input密码->SetText("");
  node().SetActive(false);
}

void KivoLoginDialog::ShowMessage(const std::string& text) {
  if (!textMessage) return;
  textMessage->text = text;
}

void KivoLoginDialog::OnButton登录() {
  AccountClient* client = world().Service<AccountClient>();
  if (busy_ || !client) return;
  if (input账号->TextValue().empty() || input密码->TextValue().empty()) return ShowMessage("请输入账号和密码");
  busy_ = true;
  ShowMessage("登录中...");
  // The answer may come after this component is destroyed; the weak pointer is tested before
  // `this` is used.
  std::weak_ptr<int> alive = alive_;
  client->SignIn(input账号->TextValue(), input密码->TextValue(), [this, alive](const AccountResult& r) {
    if (!alive.expired()) Finish(r);
  });
}

void KivoLoginDialog::OnButton注册() {
  AccountClient* client = world().Service<AccountClient>();
  if (busy_ || !client) return;
  if (input账号->TextValue().empty() || input密码->TextValue().empty() || input出生日期->TextValue().empty())
    return ShowMessage("注册需要账号、密码和出生日期");
  busy_ = true;
  ShowMessage("注册中...");
  std::weak_ptr<int> alive = alive_;
  client->Register(input账号->TextValue(), input密码->TextValue(), input出生日期->TextValue(),
                   [this, alive](const AccountResult& r) {
                     if (!alive.expired()) Finish(r);
                   });
}

void KivoLoginDialog::OnButton取消() {
  // A request under way cannot be cancelled, so its answer finds the dialog still open.
  if (busy_) return;
  Close();
  if (cancelled_) cancelled_();
}

void KivoLoginDialog::Finish(const AccountResult& r) {
  busy_ = false;
  if (r.ok()) {
    ShowMessage("");
    Close();
  } else {
    // Wrong input keeps what was typed but the password, and says why.
    input密码->SetText("");
    ShowMessage(DescribeAccountResult(r));
  }
  // Runs last, when the dialog is already in its final state. done_ is kept, so a retry after a
  // refusal is reported too.
  if (done_) done_(r);
}

void KivoLoginDialog::Reflect(Fields& f) {
  f("input账号", input账号)("input密码", input密码)("input出生日期", input出生日期)("bt登录", bt登录)("bt注册", bt注册)(
      "bt取消", bt取消)("textMessage", textMessage);
}
