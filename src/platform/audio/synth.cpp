/*
 * Computes audio samples in memory and hands the finished buffer to MakeClip. Arguments are
 * checked first: a bad value is logged and replaced, so a caller gets a usable clip and not an
 * error. Tone and Sweep run an oscillator, apply gain, shape the result with an envelope and cap
 * its peak, while Noise filters random numbers and scales them before the envelope. Chord and
 * Sequence are built on Tone, and Mix and Concat combine finished clips of the right sample rate.
 * Nothing is kept between calls, so equal arguments give equal samples.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/log.h"

namespace tov::Synth {

namespace {

// 0.45 * 44100 = 19845 Hz, a little below half the sample rate (22050 Hz). It also holds the
// oscillator's phase step to about 0.45 of a cycle, which PolyBlep relies on.
constexpr float kNyquistGuard = 0.45f * kSampleRate;  // highest frequency we synthesise, Hz

// Infinity and NaN give an empty clip like a negative length does; they are not cut to
// kMaxSeconds. Zero is accepted without a log line.
std::size_t SampleCountFor(float seconds, const char* who) {
  if (!std::isfinite(seconds) || seconds < 0.0f) {
    Debug::Log(std::string("Synth::") + who + ": length " + std::to_string(seconds) +
               " s is not valid; making an empty clip");
    return 0;
  }
  if (seconds > kMaxSeconds) {
    Debug::Log(std::string("Synth::") + who + ": length " + std::to_string(seconds) +
               " s is too long; cut to " + std::to_string(kMaxSeconds) + " s");
    seconds = kMaxSeconds;
  }
  // Multiplied as double because 600 s is 26,460,000 samples, beyond the 16,777,216 up to which a
  // float holds every whole number.
  return static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * kSampleRate));
}

// A finite volume is clamped to the nearer end, so 1.5 becomes 1; NaN and infinity have no
// sensible nearer end and become 0.5.
float CheckedVolume(float volume, const char* who) {
  if (std::isfinite(volume) && volume >= 0.0f && volume <= 1.0f) return volume;
  const float fixed = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.5f;
  Debug::Log(std::string("Synth::") + who + ": volume " + std::to_string(volume) +
             " is outside 0..1; using " + std::to_string(fixed));
  return fixed;
}

// Frequencies must be positive and below Nyquist; returns 0 for "cannot play".
float CheckedFrequency(float hz, const char* who) {
  if (!std::isfinite(hz) || hz <= 0.0f) {
    Debug::Log(std::string("Synth::") + who + ": frequency " + std::to_string(hz) +
               " Hz is not valid; making silence");
    return 0.0f;
  }
  if (hz > kNyquistGuard) {
    Debug::Log(std::string("Synth::") + who + ": frequency " + std::to_string(hz) +
               " Hz is too high; using " + std::to_string(kNyquistGuard) + " Hz");
    return kNyquistGuard;
  }
  return hz;
}

// Maps 0..1 onto 0..1 with zero slope at both ends (0.5 stays 0.5), so envelope stages join
// without a corner. x must already lie in 0..1.
float Smooth(float x) { return x * x * (3.0f - 2.0f * x); }

// Shapes the samples in place. The attack, decay and sustain level is multiplied by a separate
// release fade measured back from the end, so the release needs no stage of its own in the
// branches below.
void ApplyEnvelope(std::vector<float>& samples, Envelope e) {
  const std::size_t n = samples.size();
  if (n == 0) return;
  auto seconds = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
  // Negative or non-finite times count as zero, then attack and release are raised to kMinEdge so
  // the clip cannot start or stop abruptly. Decay may stay zero.
  float attack = std::max(seconds(e.attack), kMinEdge);
  float decay = seconds(e.decay);
  float release = std::max(seconds(e.release), kMinEdge);
  const float sustain = std::isfinite(e.sustain) ? std::clamp(e.sustain, 0.0f, 1.0f) : 1.0f;
  const float total = static_cast<float>(n) / kSampleRate;
  const float edges = attack + decay + release;
  // Shrinking all three by one factor keeps their proportions: 0.01 + 0.05 + 0.05 = 0.11 s in a
  // 0.055 s note gives fit 0.5, hence 0.005, 0.025 and 0.025 s. Here the edges may drop below
  // kMinEdge.
  if (edges > total) {
    const float fit = total / edges;
    attack *= fit;
    decay *= fit;
    release *= fit;
  }
  // At least one sample, because attackN and releaseN are divisors. decayN needs no such floor:
  // when it is 0 the decay branch below cannot be entered, so nothing is divided by it.
  const float attackN = std::max(1.0f, attack * kSampleRate);
  const float decayN = decay * kSampleRate;
  const float releaseN = std::max(1.0f, release * kSampleRate);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i);
    float level;
    if (t < attackN)
      level = Smooth(t / attackN);
    else if (t < attackN + decayN)
      level = 1.0f - (1.0f - sustain) * Smooth((t - attackN) / decayN);
    else
      level = sustain;
    // Counted from the last sample, so the clip ends on an exact zero.
    const float tail = std::min(1.0f, static_cast<float>(n - 1 - i) / releaseN);
    // At i = 0 the level is Smooth(0) = 0, and at the last sample the tail is 0, so both ends are
    // exactly zero whatever the waveform holds there.
    samples[i] *= level * Smooth(tail);
  }
}

// Scales up as well as down, so the largest absolute sample lands on `peak`. An all-zero or empty
// buffer is left alone, which avoids dividing by zero.
void ScaleToPeak(std::vector<float>& samples, float peak) {
  float current = 0.0f;
  for (float s : samples) current = std::max(current, std::fabs(s));
  if (current <= 0.0f) return;
  const float k = peak / current;
  for (float& s : samples) s *= k;
}

// Unlike ScaleToPeak this does not raise a quiet buffer, so a volume already applied by the caller
// survives.
void LimitPeak(std::vector<float>& samples) {
  float current = 0.0f;
  for (float s : samples) current = std::max(current, std::fabs(s));
  if (current > kMaxPeak) ScaleToPeak(samples, kMaxPeak);
}

// Removes the step discontinuity of a naive waveform so high notes do not alias harshly.
double PolyBlep(double t, double dt) {
  // `t` is the phase in 0..1 and `dt` the phase step per sample. The correction covers one step on
  // each side of the wrap, running from 0 up to 1 just before it and from -1 back to 0 after it.
  // The two windows stay apart because dt is below 0.5.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Expects phase in [0, 1), which Oscillate maintains.
double WaveAt(Wave wave, double phase, double dt) {
  switch (wave) {
    case Wave::Sine: return std::sin(2.0 * std::numbers::pi * phase);
    case Wave::Square: {
      double v = phase < 0.5 ? 1.0 : -1.0;
      // The rising edge sits at phase 0: there 1 + (-1) = 0, halfway between the two levels.
      v += PolyBlep(phase, dt);
      // The falling edge sits at phase 0.5, so the phase is moved half a cycle to bring it to the
      // wrap, and the correction is subtracted because the step goes down.
      v -= PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
      return v;
    }
    case Wave::Triangle:
      // Starts at 0 rising, like the sine.
      return 1.0 - 4.0 * std::fabs(std::fmod(phase + 0.75, 1.0) - 0.5);
    // The ramp drops from 1 to -1 at the wrap, a downward step, so the correction is subtracted:
    // at phase 0 the result is -1 + 1 = 0.
    case Wave::Saw: return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
  }
  return 0.0;
}

// `freqAt(i)` gives the frequency in Hz at sample i; the phase runs on continuously.
template <typename FreqAt>
std::vector<float> Oscillate(std::size_t n, Wave wave, FreqAt freqAt) {
  std::vector<float> out(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dt = freqAt(i) / kSampleRate;
    out[i] = static_cast<float>(WaveAt(wave, phase, dt));
    // Adding up steps keeps the wave unbroken while the frequency changes; working out the phase
    // from i and the current frequency would make it jump. At 441 Hz the step is 0.01, so a cycle
    // takes 100 samples.
    phase += dt;
    // Wrapped back into [0, 1), which WaveAt needs and which keeps precision from fading in long
    // clips.
    phase -= std::floor(phase);
  }
  return out;
}

std::string Hz(float f) { return std::to_string(static_cast<int>(std::lround(f))) + "Hz"; }

}  // namespace

// Twelve notes double the frequency: 81 gives 440 * 2 = 880 Hz and 57 gives 220 Hz. The range is
// not checked here; from note 135 (about 19912 Hz) up, Tone lowers the result to kNyquistGuard.
float NoteHz(int midiNote) {
  return 440.0f * std::pow(2.0f, static_cast<float>(midiNote - 69) / 12.0f);
}

AudioClipPtr Silence(float seconds) {
  return MakeClip("silence", std::vector<float>(SampleCountFor(seconds, "Silence"), 0.0f));
}

AudioClipPtr Tone(float freqHz, float seconds, Wave wave, Envelope envelope, float volume) {
  const std::size_t n = SampleCountFor(seconds, "Tone");
  // Volume is relative to kMaxPeak: 0.5 gives a gain of 0.5 * 0.85 = 0.425.
  const float gain = CheckedVolume(volume, "Tone") * kMaxPeak;
  const float f = CheckedFrequency(freqHz, "Tone");
  // An unplayable frequency still yields a clip of the requested length, so a Sequence or Chord
  // built from it keeps its timing.
  if (f == 0.0f) return MakeClip("tone silent", std::vector<float>(n, 0.0f));
  std::vector<float> s = Oscillate(n, wave, [f](std::size_t) { return static_cast<double>(f); });
  for (float& v : s) v *= gain;
  ApplyEnvelope(s, envelope);
  LimitPeak(s);
  return MakeClip("tone " + Hz(f), std::move(s));
}

AudioClipPtr Sweep(float f0Hz, float f1Hz, float seconds, Wave wave, Envelope envelope,
                   float volume) {
  const std::size_t n = SampleCountFor(seconds, "Sweep");
  const float gain = CheckedVolume(volume, "Sweep") * kMaxPeak;
  const float f0 = CheckedFrequency(f0Hz, "Sweep");
  const float f1 = CheckedFrequency(f1Hz, "Sweep");
  if (f0 == 0.0f || f1 == 0.0f) return MakeClip("sweep silent", std::vector<float>(n, 0.0f));
  // Equal times give equal frequency ratios, so the pitch moves evenly to the ear: 220 to 880 Hz
  // passes 440 Hz at the midpoint.
  const double ratio = static_cast<double>(f1) / f0;
  // Dividing by n - 1 puts the last sample exactly on f1. The fallback of 1 avoids a zero divisor
  // for a single sample and an unsigned wrap for none.
  const double span = n > 1 ? static_cast<double>(n - 1) : 1.0;
  std::vector<float> s = Oscillate(
      n, wave, [&](std::size_t i) { return f0 * std::pow(ratio, static_cast<double>(i) / span); });
  for (float& v : s) v *= gain;
  ApplyEnvelope(s, envelope);
  LimitPeak(s);
  return MakeClip("sweep " + Hz(f0) + "-" + Hz(f1), std::move(s));
}

AudioClipPtr Noise(float seconds, Envelope envelope, float lowpassHz, float volume,
                   std::uint32_t seed) {
  const std::size_t n = SampleCountFor(seconds, "Noise");
  const float gain = CheckedVolume(volume, "Noise") * kMaxPeak;
  float cutoff = lowpassHz;
  if (!std::isfinite(cutoff) || cutoff <= 0.0f) {
    Debug::Log("Synth::Noise: low-pass " + std::to_string(lowpassHz) +
               " Hz is not valid; leaving the noise unfiltered");
    cutoff = kNyquistGuard;
  }
  // One-pole low-pass coefficient; at or above the guard the filter is left open.
  const float a = cutoff >= kNyquistGuard
                      ? 1.0f
                      : 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * cutoff / kSampleRate);
  std::uint32_t state = seed != 0 ? seed : 1u;  // xorshift32 must not start at 0
  std::vector<float> s(n);
  float y = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    // The three shifts form one xorshift32 step. A nonzero state cannot become zero, and seed 0
    // gives the same clip as seed 1.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 maps the 32-bit state to 0..2, and subtracting 1 centres it on zero.
    const float white = static_cast<float>(state) / 2147483648.0f - 1.0f;
    // Moves y towards the new value by the fraction a. With a = 1 the noise passes unchanged; a
    // cutoff of 1000 Hz gives a of about 0.13, which smooths fast changes away.
    y += a * (white - y);
    s[i] = y;
  }
  // Filtering lowers the level by an amount that depends on cutoff and seed, so the peak is set
  // afterwards. The envelope can then only reduce it.
  ScaleToPeak(s, gain);
  ApplyEnvelope(s, envelope);
  return MakeClip("noise", std::move(s));
}

AudioClipPtr Chord(std::span<const float> freqsHz, float seconds, Wave wave, Envelope envelope,
                   float volume) {
  const std::size_t n = SampleCountFor(seconds, "Chord");
  const float gain = CheckedVolume(volume, "Chord") * kMaxPeak;
  std::vector<float> sum(n, 0.0f);
  for (float f : freqsHz) {
    // Notes are made at full volume because the sum is rescaled below. Tone does the frequency
    // check, so a bad entry adds silence and the other notes still sound.
    const AudioClipPtr note = Tone(f, seconds, wave, envelope, 1.0f);
    const auto& s = note->Samples();
    for (std::size_t i = 0; i < n && i < s.size(); ++i) sum[i] += s[i];
  }
  // Sets the peak whatever the number of notes: volume 0.5 gives 0.425 for one note or four. An
  // empty list leaves n samples of silence.
  ScaleToPeak(sum, gain);
  return MakeClip("chord", std::move(sum));
}

AudioClipPtr Chord(std::initializer_list<float> freqsHz, float seconds, Wave wave,
                   Envelope envelope, float volume) {
  // The list's array outlives this call, so the span over it stays valid while the samples are
  // made.
  return Chord(std::span<const float>(freqsHz.begin(), freqsHz.size()), seconds, wave, envelope,
               volume);
}

AudioClipPtr Sequence(std::span<const Note> notes, float bpm, Wave wave, Envelope envelope,
                      float volume) {
  if (!std::isfinite(bpm) || bpm <= 0.0f) {
    Debug::Log("Synth::Sequence: tempo " + std::to_string(bpm) + " bpm is not valid; using 120");
    bpm = 120.0f;
  }
  const double beatSeconds = 60.0 / bpm;
  std::vector<float> out;
  double beats = 0.0;
  for (const Note& note : notes) {
    if (!std::isfinite(note.beats) || note.beats <= 0.0f) {
      Debug::Log("Synth::Sequence: a note of " + std::to_string(note.beats) + " beats was skipped");
      // A skipped note takes no time: the beat count is untouched and the next note starts in its
      // place.
      continue;
    }
    // Note boundaries come from the running beat count, so rounding never drifts.
    beats += note.beats;
    // At 130 bpm a beat is 20353.85 samples, so four one-beat notes end at 20354, 40708, 61062 and
    // 81415. Rounding each length by itself would end at 81416.
    const auto end = static_cast<std::size_t>(std::llround(beats * beatSeconds * kSampleRate));
    // The note that would cross the limit is dropped whole together with those after it, so the
    // clip ends on the previous note boundary.
    if (end > static_cast<std::size_t>(kMaxSeconds * kSampleRate)) {
      Debug::Log("Synth::Sequence: longer than " + std::to_string(kMaxSeconds) + " s; cut");
      break;
    }
    // Each pass that adds a note leaves out.size() equal to its `end`, so this is the gap to fill.
    // The min keeps the unsigned subtraction from wrapping.
    const std::size_t length = end - std::min(end, out.size());
    // Exactly 0 is a rest and makes no log line. A negative frequency goes on to Tone, which logs
    // it and returns silence.
    if (note.freqHz == 0.0f) {
      out.resize(out.size() + length, 0.0f);
      continue;
    }
    const AudioClipPtr tone =
        Tone(note.freqHz, static_cast<float>(length) / kSampleRate, wave, envelope, volume);
    const auto& s = tone->Samples();
    out.insert(out.end(), s.begin(), s.end());
    // The length went through float seconds and back, which can shift it by a sample or so;
    // trimming or padding to `end` keeps the next note on its boundary.
    out.resize(end, 0.0f);
  }
  return MakeClip("sequence", std::move(out));
}

AudioClipPtr Sequence(std::initializer_list<Note> notes, float bpm, Wave wave, Envelope envelope,
                      float volume) {
  return Sequence(std::span<const Note>(notes.begin(), notes.size()), bpm, wave, envelope, volume);
}

AudioClipPtr Mix(std::span<const AudioClipPtr> clips) {
  std::vector<float> sum;
  for (const AudioClipPtr& clip : clips) {
    if (!clip) continue;
    // Samples are added index by index without resampling, so a clip at another rate would play at
    // the wrong speed and pitch.
    if (clip->SampleRate() != kSampleRate) {
      Debug::Log("Synth::Mix: clip '" + clip->Name() + "' is not at " +
                 std::to_string(kSampleRate) + " Hz; skipped");
      continue;
    }
    const auto& s = clip->Samples();
    // Growing with zeros lets clips of different lengths come in any order; a shorter one simply
    // stops contributing.
    if (s.size() > sum.size()) sum.resize(s.size(), 0.0f);
    for (std::size_t i = 0; i < s.size(); ++i) sum[i] += s[i];
  }
  // Limited once, after all clips are in, so their balance is kept: a sum peaking at 1.7 is halved
  // to 0.85, and a quieter one is unchanged.
  LimitPeak(sum);
  return MakeClip("mix", std::move(sum));
}

AudioClipPtr Mix(std::initializer_list<AudioClipPtr> clips) {
  return Mix(std::span<const AudioClipPtr>(clips.begin(), clips.size()));
}

AudioClipPtr Concat(std::span<const AudioClipPtr> clips) {
  std::vector<float> out;
  for (const AudioClipPtr& clip : clips) {
    if (!clip) continue;
    if (clip->SampleRate() != kSampleRate) {
      Debug::Log("Synth::Concat: clip '" + clip->Name() + "' is not at " +
                 std::to_string(kSampleRate) + " Hz; skipped");
      continue;
    }
    // Samples are copied unscaled, so the loudest input sets the peak of the result.
    out.insert(out.end(), clip->Samples().begin(), clip->Samples().end());
  }
  return MakeClip("concat", std::move(out));
}

AudioClipPtr Concat(std::initializer_list<AudioClipPtr> clips) {
  return Concat(std::span<const AudioClipPtr>(clips.begin(), clips.size()));
}

}  // namespace tov::Synth
