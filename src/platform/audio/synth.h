#pragma once
// Sound synthesis for the game's cues and music: every clip is made in code at 44100 Hz.
// Every clip starts and ends at zero (attack and release of at least kMinEdge) and peaks at
// or below kMaxPeak, so clips never click and a few of them mixed stay clear of clipping.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace tov::Synth {

constexpr int kSampleRate = AudioClip::kDefaultSampleRate;  // Hz
constexpr float kMaxPeak = 0.85f;                           // largest sample any helper returns
constexpr float kMinEdge = 0.003f;                          // seconds: shortest attack and release
constexpr float kMaxSeconds = 600.0f;                       // longest clip a helper makes
// Bump when a helper makes other samples from the same arguments: clips kept in files are
// then made again.
constexpr int kVersion = 1;

enum class Wave { Sine, Square, Triangle, Saw };

// Times in seconds, sustain as a level 0..1. When attack + decay + release exceed the note,
// they shrink in proportion to fit.
struct Envelope {
  float attack = 0.01f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.05f;
};

// One step of a sequence: frequency in Hz (0 for a rest) and length in beats.
struct Note {
  float freqHz = 0.0f;
  float beats = 1.0f;
};

// `volume` is the peak level 0..1 of the result, scaled by kMaxPeak.
AudioClipPtr Tone(float freqHz, float seconds, Wave wave, Envelope envelope = {},
                  float volume = 0.5f);
// Frequency glides exponentially from f0 to f1 (Hz) over the clip.
AudioClipPtr Sweep(float f0Hz, float f1Hz, float seconds, Wave wave, Envelope envelope = {},
                   float volume = 0.5f);
// White noise through a one-pole low-pass at `lowpassHz`; the same seed gives the same clip.
AudioClipPtr Noise(float seconds, Envelope envelope, float lowpassHz, float volume = 0.4f,
                   std::uint32_t seed = 1);
// Several notes at once, each with the envelope; the sum is kept under kMaxPeak.
AudioClipPtr Chord(std::span<const float> freqsHz, float seconds, Wave wave, Envelope envelope = {},
                   float volume = 0.5f);
AudioClipPtr Chord(std::initializer_list<float> freqsHz, float seconds, Wave wave,
                   Envelope envelope = {}, float volume = 0.5f);
// Notes one after another; each note gets the full envelope, rests are silence.
AudioClipPtr Sequence(std::span<const Note> notes, float bpm, Wave wave, Envelope envelope = {},
                      float volume = 0.5f);
AudioClipPtr Sequence(std::initializer_list<Note> notes, float bpm, Wave wave,
                      Envelope envelope = {}, float volume = 0.5f);

// Sums clips sample by sample (as long as the longest); scaled down if the sum would pass
// kMaxPeak. Null clips are skipped.
AudioClipPtr Mix(std::span<const AudioClipPtr> clips);
AudioClipPtr Mix(std::initializer_list<AudioClipPtr> clips);
// Plays clips one after another. Null clips are skipped.
AudioClipPtr Concat(std::span<const AudioClipPtr> clips);
AudioClipPtr Concat(std::initializer_list<AudioClipPtr> clips);
// `seconds` of silence.
AudioClipPtr Silence(float seconds);

// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(int midiNote);

}  // namespace tov::Synth
