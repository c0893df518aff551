/*
 * Destroys its own object once the source is missing or no longer playing.
 */
#include "frontend/destroy_audio_source.h"

namespace tov {

void DestroyAudioSource::Start() { audioSource = GetComponent<AudioSource>(); }

void DestroyAudioSource::Update() {
  if (!audioSource || !audioSource->isPlaying()) Destroy(gameObject());
}

}  // namespace tov
