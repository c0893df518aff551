/*
 * Turns component calls into voices on one shared mixer, keeping just the voice's id. Play first
 * registers the frame step that advances and ends voices. Disabling the component stops its voice.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

namespace tov {

namespace {
void EnsureSystem() {
  World::AddSystem("audio", SystemPhase::Animate, 30,
                   [] { Audio::mixer().Advance(Time::unscaledDeltaTime); });
  World::AddResetHook("audio", [] { Audio::mixer().StopAll(); });
}
}  // namespace

Mixer& Audio::mixer() {
  static Mixer mixer;
  return mixer;
}

MixerMode Audio::OpenDevice() {
  EnsureSystem();
  return mixer().Open(MixerMode::Device);
}

void AudioSource::volume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  if (voice_) Audio::mixer().SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  EnsureSystem();
  Mixer& m = Audio::mixer();
  if (voice_) m.Stop(voice_);
  // Cleared before the checks below, so a disabled source or null clip leaves no old id.
  voice_ = {};
  if (!isActiveAndEnabled()) {
    Debug::Log("Can not play a disabled audio source");
    return;
  }
  if (clip) voice_ = m.Play(clip, volume_, loop);
}

void AudioSource::Stop() {
  if (voice_) Audio::mixer().Stop(voice_);
  voice_ = {};
}

// voice_ keeps its id after a clip runs out, so the mixer must be asked too.
bool AudioSource::isPlaying() const { return voice_ && Audio::mixer().IsPlaying(voice_); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace tov
