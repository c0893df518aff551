#pragma once
// Removes a temporary cue object once its source has finished playing.
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace tov {

class DestroyAudioSource : public Behaviour {
 public:
  Ref<AudioSource> audioSource;  // taken from the own object when the component starts

  void Start() override;
  void Update() override;
};

}  // namespace tov
