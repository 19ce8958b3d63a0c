/*
 * Carries a press of the sign-in button through the dialog, the profile request and the start of
 * compliance. Each failure on the way leaves the sign-in button showing, so the player can try
 * again.
 */
#include "shell/ButtonKivo登录.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/services/AccountClient.h"
#include "platform/ui/Widgets.h"
#include "shell/KivoLoginController.h"
#include "shell/KivoLoginDialog.h"

void ButtonKivo登录::OnFirstFrame() {
  btLogin = node().Get<Button>();
  if (btLogin) btLogin->AddListener([this] { OnButtonLogin(); });
}

void ButtonKivo登录::OnButtonLogin() { KivoKivoLogin(); }

void ButtonKivo登录::KivoKivoLogin() {
  KivoLoginController* ctl = kivoLoginController;
  if (!ctl || !ctl->dialog || !ctl->client()) return;
  // Closing the dialog ends the sign-in and leaves the screen as it was.
  ctl->dialog->Open([this](const AccountResult& r) { OnSignedIn(r); }, [] {});
}

void ButtonKivo登录::OnSignedIn(const AccountResult& r) {
  KivoLoginController* ctl = kivoLoginController;
  if (!ctl) return;
  // After a refusal the dialog is still open with the reason in it, so no message is shown here.
  if (!r.ok()) {
    Log::Info("登录失败: {}", r.message);
    ctl->RefreshUI(true, false);
    return;
  }
  // The answer may come after the screen that asked is gone.
  ctl->client()->GetProfile([ctl, alive = MakeHandle(*ctl)](const AccountResult& p) {
    if (alive.Get() != ctl) return;
    if (!p.ok()) {
      Log::Info("获取账号资料失败: {}", p.message);
      ctl->RefreshUI(true, false);
      ctl->ShowMessage(DescribeAccountResult(p));
      return;
    }
    // True means compliance was started and its verdict switches the screen later.
    if (!ctl->Start防沉迷(p.profileJson)) ctl->RefreshUI(true, false);
  });
}
