#pragma once
// The game's sounds, synthesised once per run and shared: one short cue per sound type and
// the looping background track. The clips exist at once and make their samples on first
// use (deferred clips), so building the sound service costs nothing; MakeInBackground
// makes them all ahead on a worker, and a clip played before the worker reached it is made
// (or waited for) right then.
#include <string>
#include <vector>

#include "frontend/sound_manager.h"
#include "platform/audio/audio_clip.h"

namespace tov::sounds {

// The clip of a cue; null for a value that names no cue.
AudioClipPtr Cue(SoundManager::SoundType type);
// About 19 seconds, made to loop without a seam.
AudioClipPtr BackgroundTrack();

// The background track's samples, read from `keptFile` when it holds them for this score
// and synthesiser, else synthesised and kept there (a damaged file is logged and written
// again); an empty name only synthesises. What the music clip does when first used.
std::vector<float> BackgroundTrackSamples(const std::string& keptFile);

// Starts the worker that synthesises every clip (about a tenth of a second of work, the
// music first). Called once at launch; a second call does nothing. With a
// `keptMusicFile` (in the data folder) the music is read from there when it was made from
// the same score by the same synthesiser, else made and kept there for the next run.
// StopBackgroundWork ends the worker (after the clip it is making) and waits for it; the
// program calls it at exit.
void MakeInBackground(const std::string& keptMusicFile = {});
void StopBackgroundWork();

// Fills every clip field of the service.
void AssignClips(SoundManager& service);

// The sound service object: "SoundManager" with the music source "backgroundAudioSource"
// (looping, quiet) and the cue source "audioSource" as children, neither playing on its
// own. A copy made while a service lives removes itself (the first one stays).
GameObject* CreateSoundService();

}  // namespace tov::sounds
