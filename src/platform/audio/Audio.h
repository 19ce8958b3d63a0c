// Audio channels. A channel plays one clip at a time: starting a clip replaces and restarts
// whatever it was playing. The backend makes the sound; headless runs use the silent one,
// which keeps the same state so tests can read what would be heard.
#pragma once

#include <string>

#include "platform/core/Component.h"

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // A channel id is handed out once per channel and never reused.
  virtual int OpenChannel() = 0;
  virtual void CloseChannel(int channel) = 0;
  virtual void Play(int channel, const std::string& clip, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual void SetVolume(int channel, float volume) = 0;  // 0..1
};

class SilentAudio : public AudioBackend {
 public:
  int OpenChannel() override { return next_++; }
  void CloseChannel(int) override {}
  void Play(int, const std::string&, bool) override {}
  void Stop(int) override {}
  void SetVolume(int, float) override {}

 private:
  int next_ = 0;
};

class AudioChannel : public Component {
  LEGIONS_COMPONENT(AudioChannel)
 public:
  std::string clip;       // the clip that plays (or would play)
  bool loop = false;
  bool playOnCreate = false;

  void OnCreate() override;
  void OnDestroy() override;

  void Play();                        // (re)starts `clip`
  void Play(const std::string& c) { clip = c; Play(); }
  void Stop();
  void SetVolume(float v);
  float Volume() const { return volume_; }
  bool Playing() const { return playing_; }
  int PlayCount() const { return playCount_; }  // how many times a clip was started

  void Reflect(Fields& f) override { f("clip", clip)("loop", loop); }

 private:
  AudioBackend* Backend() const;
  int channel_ = -1;
  float volume_ = 1.0f;
  bool playing_ = false;
  int playCount_ = 0;
};
