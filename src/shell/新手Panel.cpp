/*
 * Hides the panel on the first frame if its key is already in the preferences, and stores that key
 * when the button is pressed.
 */
#include "shell/新手Panel.h"

#include "platform/core/Node.h"
#include "platform/ui/Widgets.h"
#include "state/Game.h"
#include "state/Services.h"

void 新手Panel::OnCreate() { btSure->AddListener([this] { OnButtonSure(); }); }

void 新手Panel::OnFirstFrame() {
  if (Prefs(*this).HasKey("新手引导")) node().SetActive(false);
}

void 新手Panel::OnButtonSure() {
  node().SetActive(false);
  game::Click();
  PrefStore& prefs = Prefs(*this);
  prefs.SetString("新手引导", "新手引导");
  prefs.Flush();
}
