#include "shell/开始Panel.h"

#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/Services.h"

void 开始Panel::OnCreate() {
  buttonBegin->AddListener([this] { OnButtonBegin(); });
  PrefStore& prefs = Prefs(*this);
  if (prefs.HasKey("Name")) {
    input名字->editable = false;
    input名字->SetText(prefs.GetString("Name"));
  }
  buttonBegin->node().SetActive(!input名字->TextValue().empty());
}

void 开始Panel::OnFrame(float) { buttonBegin->node().SetActive(!input名字->TextValue().empty()); }

void 开始Panel::OnButtonBegin() {
  PrefStore& prefs = Prefs(*this);
  prefs.SetString("Name", input名字->TextValue());
  prefs.Flush();
  world().LoadScene("GameMain");
}
