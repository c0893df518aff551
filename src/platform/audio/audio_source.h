#pragma once
// An audio source component: plays its clip through the process-wide mixer. Playback
// advances with real frame time, so isPlaying turns false when the clip would have ended,
// with or without a sound card.
#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/core/engine.h"

namespace tov {

class AudioSource : public Behaviour {
 public:
  AudioClipPtr clip;
  bool loop = false;
  bool playOnAwake = true;

  float volume() const { return volume_; }
  void volume(float v);  // 0..1

  void Play();  // from the start of the clip
  void Stop();
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override;

  AudioSource() = default;
  AudioSource(const AudioSource& other)
      : Behaviour(other),
        clip(other.clip),
        loop(other.loop),
        playOnAwake(other.playOnAwake),
        volume_(other.volume_) {}

 private:
  float volume_ = 1.0f;
  VoiceId voice_;
};

// The process-wide mixer behind every source. Silent until the app opens the device.
struct Audio {
  static Mixer& mixer();
  static MixerMode OpenDevice();  // falls back to silent, logged
};

}  // namespace tov
