/*
 * Opens the audio device and hands back a backend that plays clips by name, or a silent one if
 * either opening step fails. Callers hold ids, not mixer channel numbers; an id that is unknown or
 * already closed is ignored. Loaded clips are shared by the channels and live until the backend is
 * destroyed, which also closes what the factory opened.
 */
#include "render/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

namespace {

class MixerAudio : public AudioBackend {
 public:
  explicit MixerAudio(std::string soundDir) : soundDir_(std::move(soundDir)) {}

  // Playback stops before the chunks are freed, and they are freed while the mixer is still open.
  ~MixerAudio() override {
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : clips_)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int OpenChannel() override {
    int mixer;
    if (!free_.empty()) {
      mixer = free_.back();
      free_.pop_back();
    } else {
      mixer = allocated_++;
      Mix_AllocateChannels(allocated_);
    }
    // Ids are not reused though mixer channels are: open 0 and 1, close 0, and the next open gives
    // id 2 on mixer channel 0, so a stale id 0 cannot reach it.
    int id = nextId_++;
    channels_[id] = mixer;
    return id;
  }

  void CloseChannel(int channel) override {
    auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    Mix_HaltChannel(it->second);
    // The mixer channel keeps its volume, so it is reset for the next owner.
    Mix_Volume(it->second, MIX_MAX_VOLUME);
    free_.push_back(it->second);
    channels_.erase(it);
  }

  void Play(int channel, const std::string& clip, bool loop) override {
    int mixer = MixerOf(channel);
    if (mixer < 0) return;
    Mix_Chunk* chunk = Clip(clip);
    if (!chunk) return;
    // Playing on a busy channel cuts off what it played, which is how a channel behaves.
    Mix_PlayChannel(mixer, chunk, loop ? -1 : 0);
  }

  void Stop(int channel) override {
    if (int mixer = MixerOf(channel); mixer >= 0) Mix_HaltChannel(mixer);
  }

  void SetVolume(int channel, float volume) override {
    int mixer = MixerOf(channel);
    if (mixer < 0) return;
    // NaN would pass through the clamp, so non-finite values become silence; 0.5 gives 64 of 128.
    float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    Mix_Volume(mixer, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
  }

 private:
  int MixerOf(int channel) const {
    auto it = channels_.find(channel);
    return it == channels_.end() ? -1 : it->second;
  }

  Mix_Chunk* Clip(const std::string& clip) {
    auto it = clips_.find(clip);
    if (it != clips_.end()) return it->second;
    std::string path = soundDir_.empty() ? clip + ".wav" : soundDir_ + "/" + clip + ".wav";
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    // A missing file is reported once and then stays silent, rather than failing every play.
    if (!chunk) Log::Warn("cannot load the sound {}: {}", path, Mix_GetError());
    // A failed load is stored as null too, so later plays find it and skip the disk.
    clips_[clip] = chunk;
    return chunk;
  }

  std::string soundDir_;
  std::map<std::string, Mix_Chunk*> clips_;
  std::map<int, int> channels_;  // our channel id -> mixer channel
  std::vector<int> free_;        // mixer channels of closed ids, for reuse
  int allocated_ = 0;
  int nextId_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSdlAudio(const std::string& soundDir) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warn("no audio device ({}); the game plays silently", SDL_GetError());
    return std::make_unique<SilentAudio>();
  }
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Warn("no audio device ({}); the game plays silently", Mix_GetError());
    // The silent backend does not shut SDL audio down, so it is undone here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<SilentAudio>();
  }
  // Dropping the mixer's default channels makes its count match allocated_, which starts at 0.
  Mix_AllocateChannels(0);  // channels are allocated as the game opens them
  Log::Info("sound through SDL2_mixer, clips from {}", soundDir.empty() ? std::string(".") : soundDir);
  return std::make_unique<MixerAudio>(soundDir);
}
