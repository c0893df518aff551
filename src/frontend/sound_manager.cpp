#include "frontend/sound_manager.h"

#include "economy/global_values.h"
#include "frontend/destroy_audio_source.h"

namespace tov {

void SoundManager::Awake() {
  if (instance && instance.get() != this && !instance->isBeingDestroyed()) {
    // A reloaded scene brought its own copy: the first service and its music stay.
    Destroy(gameObject());
    return;
  }
  instance = this;
  DontDestroyOnLoad(gameObject());
}

void SoundManager::Start() { PlayBackGroundSound(GlobalValues::isMusicOn()); }

void SoundManager::PlaySound(SoundType soundType) {
  if (!GlobalValues::isMusicOn()) return;
  AudioClipPtr clip = GetAudioClip(soundType);
  if (!audioSource || audioSource->isPlaying()) {
    // The earlier cue goes on undisturbed; this one gets a source of its own.
    AudioSource* extra = GetAudioSource();
    extra->clip = std::move(clip);
    extra->gameObject()->AddComponent<DestroyAudioSource>();
    extra->Play();
    return;
  }
  audioSource->Stop();
  audioSource->clip = std::move(clip);
  audioSource->Play();
}

void SoundManager::PlayBackGroundSound(bool isMusicOn) {
  if (!backgroundAudioSource) return;
  if (isMusicOn)
    backgroundAudioSource->Play();
  else
    backgroundAudioSource->Stop();
}

AudioClipPtr SoundManager::GetAudioClip(SoundType soundType) const {
  switch (soundType) {
    case SoundType::GameCompletion: return gameCompletion;
    case SoundType::GameLose: return gameLose;
    case SoundType::GameplayBG: return gameplayBG;
    case SoundType::ButtonClick: return buttonClick;
    case SoundType::SpinWheel: return spinWheel;
    case SoundType::Coin: return coin;
    case SoundType::MenuBg: return menuBg;
    case SoundType::ShapeSwitch: return shapeSwitch;
    case SoundType::Diamond: return diamond;
    case SoundType::StopEnemies: return stopEnemies;
    case SoundType::SlowEnemies: return slowEnemies;
    case SoundType::FastPlayer: return fastPlayer;
  }
  return nullptr;
}

AudioSource* SoundManager::GetAudioSource() {
  // Built in a scope so the source wakes with play-on-start already off.
  ConstructionScope scope;
  GameObject* holder = CreateGameObject("Cue Source");
  auto* source = holder->AddComponent<AudioSource>();
  source->playOnAwake = false;
  return source;
}

}  // namespace tov
