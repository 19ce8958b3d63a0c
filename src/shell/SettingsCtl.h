// The settings panel, opened from the gear in the top bar: music and effect volumes (shares
// of the one volume control), the battle speed a battle starts at, fullscreen, the graphics
// preset (auto, low, medium, high), signing out to switch accounts, the cloud copy of the
// save (with how its sending goes), and showing the tutorial again. Every choice is kept in
// the preferences.
#pragma once

#include <vector>

#include "platform/core/Component.h"

class Button;
class Slider;
class Text;
class Toggle;

class SettingsCtl : public Component {
  LEGIONS_COMPONENT(SettingsCtl)
 public:
  static constexpr const char* kFullscreenKey = "fullscreen";  // 1 or 0; read at start-up

  Slider* sliderMusic = nullptr;
  Slider* sliderEffects = nullptr;
  std::vector<Button*> listSpeed;  // x1, x2, x4 in the order of SimulationClock::kSpeeds
  Toggle* toggle全屏 = nullptr;
  std::vector<Button*> list画质;   // auto, low, medium, high
  Button* bt退出登录 = nullptr;   // locked when no account service is configured
  Toggle* toggle云存档 = nullptr;  // the same; on: each save also goes to the cloud
  Text* text云存档 = nullptr;      // how the sending goes, quietly
  Button* bt新手指引 = nullptr;
  Button* btClose = nullptr;

  void OnCreate() override;
  void OnShow() override;
  void RefreshUI();
  void OnButtonSpeed(int speed);
  // 0: auto (by the renderer), 1 to 3: low, medium, high.
  void OnButton画质(int choice);
  void OnToggle全屏(bool on);
  void OnToggle云存档(bool on);
  void OnFrame(float dt) override;
  void OnButton退出登录();
  void OnButton新手指引();
  void OnButtonClose();
  void Reflect(Fields& f) override;

 private:
  void OnVolumes();
  bool refreshing_ = false;  // sliders set from the state must not write it back
};
