#include "shell/BottomCtl.h"

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"
#include "roster/TeamCtl.h"
#include "roster/军团Ctl.h"
#include "state/AudioManager.h"
#include "state/GameManager.h"

void BottomCtl::OnCreate() {
  for (int i = 0; i < static_cast<int>(listToggle.size()); ++i)
    listToggle[i]->AddListener([this, i](bool on) { OnToggleChange(on, i); });
}

void BottomCtl::OnToggleChange(bool boo, int tempIndex) {
  if (!boo) return;
  if (AudioManager::Instance) AudioManager::Instance->UI_Click();
  const Toggle& tab = *listToggle[tempIndex];
  const std::string& name = tab.node().name;
  GameManager* gm = GameManager::Instance;
  if (gm && gm->teamCtl) {
    if (name == "队伍")
      gm->teamCtl->Refresh添加Panel("队伍", 0);
    else
      gm->teamCtl->Hide();
  }
  if (gm && gm->军团Ctl) {
    if (name == "军团")
      gm->军团Ctl->Refresh添加Panel("军团", 0);
    else
      gm->军团Ctl->Hide();
  }
  if (name == "魔塔" && on魔塔Tab) on魔塔Tab();
  if (tempIndex == 8 && on排行榜Tab) on排行榜Tab();
}
