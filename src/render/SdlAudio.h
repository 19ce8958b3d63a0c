// Sound through SDL2_mixer: one mixer channel per AudioChannel, clips read once from
// <soundDir>/<clip>.wav and kept.
#pragma once

#include <memory>
#include <string>

class AudioBackend;

// The mixer backend, or a silent one (logged once) when no audio device opens, as on CI
// machines, under Xvfb and on servers.
std::unique_ptr<AudioBackend> CreateSdlAudio(const std::string& soundDir);
