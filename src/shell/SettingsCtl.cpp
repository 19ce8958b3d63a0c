/*
 * Ties the settings widgets to the live services and the preferences. OnCreate attaches the
 * listeners, and each handler changes the running state first or stores the choice itself where it
 * has a key for it. RefreshUI carries values the other way, from the state into the widgets, when
 * the panel is shown and after a speed or quality choice. Most widgets and services may be absent,
 * so they are checked before use.
 */
#include "shell/SettingsCtl.h"

#include "platform/core/SimulationClock.h"
#include "platform/scene/Graphics.h"
#include "platform/core/World.h"
#include "platform/services/AccountClient.h"
#include "platform/services/CloudSync.h"
#include "platform/services/WindowMode.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Widgets.h"
#include "shell/KivoLoginController.h"
#include "shell/新手Panel.h"
#include "state/CloudRestore.h"
#include "state/Game.h"
#include "state/Services.h"

namespace {

constexpr const char* kSignedOutMessage = "已退出登录:登录原账号或换一个账号";

// A null button is skipped, so a panel built without some of its controls still works.
void Wire(Button* b, std::function<void()> fn) {
  if (b) b->AddListener(std::move(fn));
}

}  // namespace

void SettingsCtl::OnCreate() {
  for (Slider* s : {sliderMusic, sliderEffects})
    if (s) s->AddListener([this](float) { OnVolumes(); });
  // Stops at the shorter of the two lists. The speed is captured by value because the loop
  // variable is gone by the time the button is pressed.
  for (std::size_t i = 0; i < listSpeed.size() && i < std::size(SimulationClock::kSpeeds); ++i) {
    const int speed = SimulationClock::kSpeeds[i];
    Wire(listSpeed[i], [this, speed] { OnButtonSpeed(speed); });
  }
  if (toggle全屏) toggle全屏->AddListener([this](bool on) { OnToggle全屏(on); });
  if (toggle云存档) toggle云存档->AddListener([this](bool on) { OnToggle云存档(on); });
  Wire(bt退出登录, [this] { OnButton退出登录(); });
  Wire(bt新手指引, [this] { OnButton新手指引(); });
  Wire(btClose, [this] { OnButtonClose(); });
  for (std::size_t i = 0; i < list画质.size(); ++i) Wire(list画质[i], [this, i] { OnButton画质(static_cast<int>(i)); });
}

void SettingsCtl::OnShow() { RefreshUI(); }

void SettingsCtl::RefreshUI() {
  // OnVolumes sends both sliders together. If it ran between the two SetValue calls, it would
  // store the new music volume with the effects slider's old value.
  refreshing_ = true;
  if (const auto volumes = game::Volumes()) {
    if (sliderMusic) sliderMusic->SetValue(volumes->first, false);
    if (sliderEffects) sliderEffects->SetValue(volumes->second, false);
  }
  refreshing_ = false;
  const int speed = world().Clock().Speed();
  for (std::size_t i = 0; i < listSpeed.size() && i < std::size(SimulationClock::kSpeeds); ++i)
    ui::MarkChosen(listSpeed[i], SimulationClock::kSpeeds[i] == speed);
  if (GraphicsSettings* graphics = world().Service<GraphicsSettings>()) {
    // Button 0 is auto, so a preset sits one place after its enum value. This needs the
    // enumerators to run Low, Medium, High from 0, in step with kQualities in OnButton画质.
    const int chosen = graphics->Chosen() ? static_cast<int>(*graphics->Chosen()) + 1 : 0;
    for (std::size_t i = 0; i < list画质.size(); ++i) ui::MarkChosen(list画质[i], static_cast<int>(i) == chosen);
  }
  // Asks the window itself rather than the stored preference, and without notifying, so that
  // showing the state does not run OnToggle全屏.
  if (toggle全屏)
    if (WindowMode* mode = world().Service<WindowMode>()) toggle全屏->SetIsOnWithoutNotify(mode->Fullscreen());
  if (bt退出登录) {
    AccountClient* accounts = world().Service<AccountClient>();
    bt退出登录->interactable = accounts && accounts->Enabled();
  }
  if (toggle云存档) {
    toggle云存档->interactable = world().Service<CloudSync>() != nullptr;
    // Without a CloudSync service the toggle shows off even if the stored setting is 1; the
    // setting itself is left alone.
    toggle云存档->SetIsOnWithoutNotify(toggle云存档->interactable && Prefs(*this).GetInt(cloud::kSettingKey, 0) != 0);
  }
  // Fills in the cloud status line now instead of at the next frame.
  OnFrame(0.0f);
}

// The sending runs on its own: the row follows it while the panel is open.
void SettingsCtl::OnFrame(float) {
  if (!text云存档) return;
  CloudSync* sync = world().Service<CloudSync>();
  text云存档->text = sync ? DescribeCloudStatus(sync->status()) : "需要登录账号";
}

void SettingsCtl::OnVolumes() {
  if (refreshing_) return;
  // A missing slider counts as full volume, 1.0.
  game::SetVolumes(sliderMusic ? sliderMusic->Value() : 1.0f, sliderEffects ? sliderEffects->Value() : 1.0f);
}

// The battle buttons change the same speed; the program keeps it for the next battle.
void SettingsCtl::OnButtonSpeed(int speed) {
  world().Clock().SetSpeed(speed);
  game::Click();
  RefreshUI();
}

// The world pass and the painter read the preset every frame: the change shows at once.
void SettingsCtl::OnButton画质(int choice) {
  GraphicsSettings* graphics = world().Service<GraphicsSettings>();
  if (!graphics) return;
  constexpr GraphicsQuality kQualities[] = {GraphicsQuality::Low, GraphicsQuality::Medium, GraphicsQuality::High};
  std::optional<GraphicsQuality> quality;
  // Choice 2 gives kQualities[1], Medium. Choice 0, or anything outside 1 to 3, leaves the
  // optional empty, which is stored as "auto".
  if (choice >= 1 && choice <= 3) quality = kQualities[choice - 1];
  graphics->Choose(quality);
  PrefStore& prefs = Prefs(*this);
  prefs.SetString(GraphicsSettings::kPref, quality ? QualityName(*quality) : "auto");
  prefs.Flush();
  game::Click();
  RefreshUI();
}

void SettingsCtl::OnToggle全屏(bool on) {
  if (WindowMode* mode = world().Service<WindowMode>()) mode->SetFullscreen(on);
  // Stored even when there is no WindowMode to switch, since start-up reads this key.
  PrefStore& prefs = Prefs(*this);
  prefs.SetInt(kFullscreenKey, on ? 1 : 0);
  prefs.Flush();
  game::Click();
}

void SettingsCtl::OnToggle云存档(bool on) {
  CloudSync* sync = world().Service<CloudSync>();
  // Without the service nothing is stored either, so the setting changes only where it can take
  // effect.
  if (!sync) return;
  PrefStore& prefs = Prefs(*this);
  prefs.SetInt(cloud::kSettingKey, on ? 1 : 0);
  prefs.Flush();
  sync->SetOptedIn(on);
  // The game as it stands goes up at the next save point, not only after the next change.
  if (on) game::SaveAgain();
  game::Click();
  OnFrame(0.0f);
}

void SettingsCtl::OnButton退出登录() {
  AccountClient* accounts = world().Service<AccountClient>();
  // The button's interactable flag dates from the last RefreshUI, so the service is asked again
  // here.
  if (!accounts || !accounts->Enabled()) return;
  game::Click();
  accounts->SignOut();
  KivoLoginController::BackToSignIn(world(), kSignedOutMessage);
}

// The tutorial shows again at once, and on every entry until it is confirmed again.
void SettingsCtl::OnButton新手指引() {
  PrefStore& prefs = Prefs(*this);
  prefs.DeleteKey("新手引导");
  prefs.Flush();
  game::Click();
  // This panel closes before the tutorial opens, so the two are not up together. If no tutorial is
  // found, the deleted key still stands for the next entry.
  node().SetActive(false);
  if (auto* tutorial = world().FindComponent<新手Panel>()) tutorial->node().SetActive(true);
}

void SettingsCtl::OnButtonClose() {
  node().SetActive(false);
  game::Click();
}

void SettingsCtl::Reflect(Fields& f) {
  f("sliderMusic", sliderMusic)("sliderEffects", sliderEffects)("listSpeed", listSpeed)("toggle全屏", toggle全屏)("toggle云存档", toggle云存档)("text云存档", text云存档)(
      "list画质", list画质)("bt退出登录", bt退出登录)("bt新手指引", bt新手指引)("btClose", btClose);
}
