/*
 * Runs what switching a tab on must also do: every page's reaction first, then the hooks of two
 * particular tabs.
 */
#include "shell/BottomCtl.h"

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"
#include "state/Game.h"

void BottomCtl::OnCreate() {
  for (int i = 0; i < static_cast<int>(listToggle.size()); ++i)
    listToggle[i]->AddListener([this, i](bool on) { OnToggleChange(on, i); });
}

void BottomCtl::OnToggleChange(bool boo, int tempIndex) {
  if (!boo) return;
  game::Click();
  const Toggle& tab = *listToggle[tempIndex];
  const std::string& name = tab.node().name;
  for (const auto& react : onTabOn) react(name);
  if (name == "魔塔" && on魔塔Tab) on魔塔Tab();
  // Matched by position: reordering listToggle would move this hook.
  if (tempIndex == 8 && on排行榜Tab) on排行榜Tab();
}
