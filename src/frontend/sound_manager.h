#pragma once
// The sound service: background music and short cues, all behind the one saved sound
// switch. Cues play on the main source; while it is busy a cue gets a temporary source of
// its own that removes itself when the cue ends. The first service lives for the whole run;
// copies that reloaded scenes bring destroy themselves.
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace tov {

class SoundManager : public Behaviour {
 public:
  enum class SoundType : int {
    GameCompletion = 0,
    GameLose = 1,
    GameplayBG = 2,
    ButtonClick = 3,
    SpinWheel = 4,
    Coin = 5,
    MenuBg = 6,
    ShapeSwitch = 7,
    Diamond = 8,
    StopEnemies = 9,
    SlowEnemies = 10,
    FastPlayer = 11,
  };

  inline static Ref<SoundManager> instance;

  Ref<AudioSource> backgroundAudioSource;  // music; clip and looping come with the scene
  Ref<AudioSource> audioSource;            // the main source for cues
  AudioClipPtr shapeSwitch;
  AudioClipPtr gameCompletion;
  AudioClipPtr gameLose;
  AudioClipPtr gameplayBG;
  AudioClipPtr buttonClick;
  AudioClipPtr spinWheel;
  AudioClipPtr coin;
  AudioClipPtr menuBg;
  AudioClipPtr diamond;
  AudioClipPtr stopEnemies;
  AudioClipPtr slowEnemies;
  AudioClipPtr fastPlayer;

  // Plays the cue unless sound is switched off. Never queues or drops a cue.
  void PlaySound(SoundType soundType);
  // true starts the music from the beginning of its clip; false stops it.
  void PlayBackGroundSound(bool isMusicOn);

  void Awake() override;
  void Start() override;

 private:
  AudioClipPtr GetAudioClip(SoundType soundType) const;
  // A new empty object in the current scene with a source that does not play on its own.
  AudioSource* GetAudioSource();
};

}  // namespace tov
