#pragma once
// The game's mixer: a fixed pool of voices, each playing one clip, summed into stereo.
//
// Two clocks run side by side. The main loop's Advance(realSeconds) moves every voice's
// play position and alone decides when a one-shot voice ends, so IsPlaying behaves the same
// with a sound card, with SDL's dummy driver and with no audio at all (headless tests).
// The audio device's callback only renders: it keeps its own read cursor per voice, and a
// voice it has read to the end just renders silence until Advance ends it.
//
// Threading: every member except Render is for the main thread only. Render is called by
// the device's callback (or directly by tests) and shares voice state with the main thread
// under one short lock; it never allocates.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"

namespace tov {

enum class MixerMode {
  Device,  // SDL audio: the sound card, else SDL's dummy driver, else Silent
  Silent,  // no device; voices still advance with Advance()
};

// Names one voice started by Play. Ids are never reused, so a stale id just reports
// "not playing". The default id names no voice.
struct VoiceId {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(VoiceId, VoiceId) = default;
};

class Mixer {
 public:
  static constexpr int kSampleRate = 44100;   // Hz, output
  static constexpr int kChannels = 2;         // interleaved L, R
  static constexpr int kMaxVoices = 64;       // voices sounding at once
  static constexpr int kDeviceFrames = 1024;  // frames per device callback (~23 ms)
  static constexpr int kFadeFrames = 256;     // stop fade (~6 ms) so a cut never clicks
  // Output above this level is bent smoothly towards 1 instead of clipping.
  static constexpr float kLimiterKnee = 0.8f;

  Mixer();  // starts Silent
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Opens (or reopens) the output. Device tries the default SDL driver, then SDL's dummy
  // driver, then falls back to Silent; one log line says which it chose. Only one mixer in
  // the process can hold the device: a second one asking for it gets Silent. Voices
  // already playing carry on. Returns the mode obtained.
  MixerMode Open(MixerMode requested);
  void Close();  // back to Silent; voices carry on
  MixerMode Mode() const;
  const std::string& DriverName() const;  // SDL driver in use, empty when Silent

  // Starts `clip` from its beginning. volume 0..1, pan -1 (left) .. +1 (right), both
  // clamped. A null or empty clip starts nothing and returns the empty id. When every
  // voice is busy the one-shot voice nearest its end is taken over; if all of them loop,
  // nothing starts (logged) and the empty id comes back.
  VoiceId Play(const AudioClipPtr& clip, float volume = 1.0f, bool loop = false, float pan = 0.0f);
  void Stop(VoiceId id);  // fades out over kFadeFrames; unknown ids are ignored
  void StopAll();
  bool IsPlaying(VoiceId id) const;
  void SetVolume(VoiceId id, float volume);  // 0..1; ramps over one render block
  void SetPan(VoiceId id, float pan);        // -1..1
  // Turning looping off lets the voice finish its current pass and then end.
  void SetLoop(VoiceId id, bool loop);
  double Position(VoiceId id) const;  // seconds into the clip by the main clock; 0 if none
  int PlayingCount() const;

  void SetMasterVolume(float volume);  // 0..1, clamped; applies to every voice
  float MasterVolume() const;

  // Called once per frame with the real (unscaled) frame time in seconds. Ends one-shot
  // voices whose clip time has passed and wraps looping ones. Negative or non-finite
  // values are logged and ignored.
  void Advance(double realSeconds);

  // Mixes `frames` stereo frames into `interleaved` (2 * frames floats, overwritten) and
  // moves the render cursors on. The device callback uses it; tests call it directly.
  void Render(float* interleaved, int frames);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tov
