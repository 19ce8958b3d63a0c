/*
 * Plays music and interface clips on two channels and keeps their volumes in the preferences.
 * Creation claims the static Instance and finds the channels; the first frame then reads the
 * stored volume and shares. Later changes from the slider or the shares pass through ApplyVolume
 * and are flushed at once. A clip method does nothing when its channel was not found.
 */
#include "state/AudioManager.h"

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"
#include "state/Services.h"

AudioManager* AudioManager::Instance = nullptr;

void AudioManager::OnCreate() {
  if (Instance && Instance != this) {
    world().Destroy(node());
    return;
  }
  Instance = this;
  audioBg = node().Get<AudioChannel>();
  if (Node* ui = node().Find("UI")) audioUI = ui->Get<AudioChannel>();
  world().KeepAcrossScenes(node());
}

void AudioManager::OnFirstFrame() {
  // Keeps a copy that did not become Instance from listening to the slider or setting volumes,
  // should its first frame still run.
  if (Instance != this) return;
  PrefStore& prefs = Prefs(*this);
  float volume = prefs.HasKey("audio") ? prefs.GetFloat("audio", 0.5f) : 0.5f;
  if (slider) {
    slider->AddListener([this](float v) { OnSlider(v); });
    slider->SetValue(volume, false);
    // Read back so that the channels start at the value the slider really holds.
    volume = slider->Value();
  }
  musicShare_ = std::clamp(prefs.GetFloat(kMusicKey, 1.0f), 0.0f, 1.0f);
  effectsShare_ = std::clamp(prefs.GetFloat(kEffectsKey, 1.0f), 0.0f, 1.0f);
  ApplyVolume(volume);
}

void AudioManager::ApplyVolume(float volume) {
  // Kept without the shares, so SetShares can apply new ones to it: volume 0.5 with a music share
  // of 0.4 plays at 0.2.
  volume_ = volume;
  if (audioBg) audioBg->SetVolume(volume * musicShare_);
  if (audioUI) audioUI->SetVolume(volume * effectsShare_);
}

void AudioManager::SetShares(float music, float effects) {
  musicShare_ = std::clamp(music, 0.0f, 1.0f);
  effectsShare_ = std::clamp(effects, 0.0f, 1.0f);
  ApplyVolume(volume_);
  PrefStore& prefs = Prefs(*this);
  prefs.SetFloat(kMusicKey, musicShare_);
  prefs.SetFloat(kEffectsKey, effectsShare_);
  prefs.Flush();
}

void AudioManager::OnDestroy() {
  // A discarded copy must not clear the pointer to the living owner.
  if (Instance == this) Instance = nullptr;
}

void AudioManager::OnSlider(float value) {
  ApplyVolume(value);
  PrefStore& prefs = Prefs(*this);
  prefs.SetFloat("audio", value);
  prefs.Flush();
}

void AudioManager::Bg_Home() {
  if (audioBg) audioBg->Play(clipHome);
}
void AudioManager::Bg_Fight() {
  if (audioBg) audioBg->Play(clipFight);
}
void AudioManager::UI_Click() {
  if (audioUI) audioUI->Play(clipClick);
}
void AudioManager::UI_Error() {
  if (audioUI) audioUI->Play(clipError);
}
void AudioManager::UI_Equip() {
  if (audioUI) audioUI->Play(clipEquip);
}
void AudioManager::UI_角色升级() {
  if (audioUI) audioUI->Play(clip角色升级);
}
void AudioManager::UI_Equip变化() {
  if (audioUI) audioUI->Play(clipEquip变化);
}

void AudioManager::Reflect(Fields& f) {
  f("audioBg", audioBg)("audioUI", audioUI)("slider", slider)("clipHome", clipHome)("clipFight", clipFight)(
      "clipClick", clipClick)("clipError", clipError)("clipEquip", clipEquip)("clip角色升级", clip角色升级)(
      "clipEquip变化", clipEquip变化);
}
