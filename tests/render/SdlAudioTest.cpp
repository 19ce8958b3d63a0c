// The mixer backend on SDL's "dummy" audio driver, which needs no sound card, with the
// game's own WAV files.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "render/SdlAudio.h"

namespace {

// Points SDL_AUDIODRIVER at the named driver for one scope. Declare it before the backend: locals
// are destroyed in reverse, so the backend is gone before the variable is put back.
class AudioDriver {
 public:
  explicit AudioDriver(const char* name) {
    // Copied into a string, since the setenv below may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~AudioDriver() {
    if (previous_.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", previous_.c_str(), 1);
  }

 private:
  std::string previous_;
};

// Counts matching lines, not matches within a line. The history adds up, so the tests clear it
// before the step they measure.
int LogLinesContaining(const std::string& needle) {
  const auto& h = Log::History();
  return static_cast<int>(std::count_if(h.begin(), h.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}

const std::string kSounds = std::string(LEGIONS_SOURCE_DIR) + "/assets/sounds";

TEST(SdlAudio, PlaysTheGameSoundsOnSeparateChannels) {
  AudioDriver driver("dummy");
  auto audio = CreateSdlAudio(kSounds);
  // The silent fallback would also return a usable object, so the type is checked before the mixer
  // counts are relied on.
  ASSERT_EQ(dynamic_cast<SilentAudio*>(audio.get()), nullptr) << "the dummy driver should open";
  const int music = audio->OpenChannel();
  const int effects = audio->OpenChannel();
  EXPECT_NE(music, effects);
  Log::ClearHistory();
  for (const char* clip : {"home", "fight", "click", "error", "equip", "levelup", "change"}) {
    audio->Play(effects, clip, false);
    // The history is not cleared between clips, so one bad clip fails the later checks too; the
    // first name reported is the culprit.
    EXPECT_EQ(LogLinesContaining("cannot load"), 0) << clip;
  }
  audio->Play(music, "home", true);
  audio->SetVolume(music, 0.5f);
  // -1 asks for all channels: the looping music plus "change", the last effect started.
  EXPECT_EQ(Mix_Playing(-1), 2);
  // One channel plays one sound: starting another replaces it.
  audio->Play(effects, "click", false);
  EXPECT_EQ(Mix_Playing(-1), 2);
  audio->Stop(music);
  EXPECT_EQ(Mix_Playing(-1), 1);
  audio->CloseChannel(effects);
  EXPECT_EQ(Mix_Playing(-1), 0);
  // A closed channel's id is not reused; calls on it do nothing.
  const int again = audio->OpenChannel();
  EXPECT_NE(again, effects);
  audio->Play(effects, "click", false);
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST(SdlAudio, MissingSoundIsReportedOnceAndStaysSilent) {
  AudioDriver driver("dummy");
  auto audio = CreateSdlAudio(kSounds);
  ASSERT_EQ(dynamic_cast<SilentAudio*>(audio.get()), nullptr);
  const int ch = audio->OpenChannel();
  Log::ClearHistory();
  audio->Play(ch, "no-such-sound", false);
  audio->Play(ch, "no-such-sound", false);
  // Two plays of the same missing name leave one line, so a repeated effect cannot flood the log.
  EXPECT_EQ(LogLinesContaining("cannot load the sound"), 1);
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST(SdlAudio, NoDeviceFallsBackToSilence) {
  AudioDriver driver("no-such-driver");
  Log::ClearHistory();
  auto audio = CreateSdlAudio(kSounds);
  EXPECT_NE(dynamic_cast<SilentAudio*>(audio.get()), nullptr);
  EXPECT_EQ(LogLinesContaining("plays silently"), 1);
  // The silent backend takes the same calls.
  int ch = audio->OpenChannel();
  // Nothing is measured here; the calls only have to return.
  audio->Play(ch, "click", true);
  audio->SetVolume(ch, 0.2f);
}

}  // namespace
