/*
 * Keeps a channel's state and passes it to the world's AudioBackend only if one exists and
 * OnCreate has opened an id; playing_ and playCount_ change either way.
 */
#include "platform/audio/Audio.h"

#include "platform/core/World.h"

AudioBackend* AudioChannel::Backend() const { return world().Service<AudioBackend>(); }

void AudioChannel::OnCreate() {
  if (auto* b = Backend()) {
    channel_ = b->OpenChannel();
    // A volume set before creation reached only volume_, so the new channel gets it here.
    b->SetVolume(channel_, volume_);
  }
  if (playOnCreate && !clip.empty()) Play();
}

void AudioChannel::OnDestroy() {
  if (auto* b = Backend(); b && channel_ >= 0) b->CloseChannel(channel_);
  channel_ = -1;
}

void AudioChannel::Play() {
  playing_ = true;
  ++playCount_;
  if (auto* b = Backend(); b && channel_ >= 0) b->Play(channel_, clip, loop);
}

void AudioChannel::Stop() {
  playing_ = false;
  if (auto* b = Backend(); b && channel_ >= 0) b->Stop(channel_);
}

void AudioChannel::SetVolume(float v) {
  volume_ = v;
  if (auto* b = Backend(); b && channel_ >= 0) b->SetVolume(channel_, v);
}
