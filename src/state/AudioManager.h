// The audio owner: music on its own channel, interface sounds on its child "UI", one volume
// for both. The first one created lives for the whole run; a later copy removes itself.
//
// The settings panel adds a share for each channel (music, effects: 0..1, kept in the
// preferences); a channel plays at the volume times its share, so the one volume control
// still turns everything up and down together.
#pragma once

#include <string>

#include "platform/core/Component.h"

class AudioChannel;
class Slider;

class AudioManager : public Component {
  LEGIONS_COMPONENT(AudioManager)
 public:
  static AudioManager* Instance;

  AudioChannel* audioBg = nullptr;
  AudioChannel* audioUI = nullptr;
  Slider* slider = nullptr;
  std::string clipHome = "home";
  std::string clipFight = "fight";
  std::string clipClick = "click";
  std::string clipError = "error";
  std::string clipEquip = "equip";
  std::string clip角色升级 = "levelup";
  std::string clipEquip变化 = "change";

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;
  void OnSlider(float value);
  static constexpr const char* kMusicKey = "volumeMusic";
  static constexpr const char* kEffectsKey = "volumeEffects";
  float MusicShare() const { return musicShare_; }
  float EffectsShare() const { return effectsShare_; }
  // Sets and keeps the two shares (each clamped to 0..1).
  void SetShares(float music, float effects);

  void Bg_Home();
  void Bg_Fight();
  void UI_Click();
  void UI_Error();
  void UI_Equip();
  void UI_角色升级();
  void UI_Equip变化();
  void Reflect(Fields& f) override;

 private:
  void ApplyVolume(float volume);
  float volume_ = 0.5f;
  float musicShare_ = 1.0f;
  float effectsShare_ = 1.0f;
};
