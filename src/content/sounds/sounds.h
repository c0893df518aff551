#pragma once
// The game's sounds, synthesised once and shared: one short cue per sound type and the
// looping background track.
#include "frontend/sound_manager.h"
#include "platform/audio/audio_clip.h"

namespace tov::sounds {

// The clip of a cue; null for a value that names no cue.
AudioClipPtr Cue(SoundManager::SoundType type);
// About 19 seconds, made to loop without a seam.
AudioClipPtr BackgroundTrack();

// Synthesises every clip now (about a tenth of a second, once per run). Safe on any thread,
// so a scene's loading thread can take the cost off the first scene build.
void Prepare();

// Fills every clip field of the service.
void AssignClips(SoundManager& service);

// The sound service object: "SoundManager" with the music source "backgroundAudioSource"
// (looping, quiet) and the cue source "audioSource" as children, neither playing on its
// own. A copy made while a service lives removes itself (the first one stays).
GameObject* CreateSoundService();

}  // namespace tov::sounds
