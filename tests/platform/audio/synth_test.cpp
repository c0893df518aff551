// Synthesised clips: length, level, clean edges, and that they sound like what was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "audio_test_util.h"
#include "platform/audio/synth.h"

namespace tov {
namespace {

using Synth::Envelope;
using Synth::Note;
using Synth::Wave;
using testing::LogWatch;

// Held as a double so that conversions between seconds and samples divide without integer
// truncation.
constexpr double kRate = Synth::kSampleRate;

// Loudest sample in [from, to), cut off at the end of the clip. An empty range gives 0, the same
// as silence, so tests that expect silence check the clip's size first.
float MaxAbs(const std::vector<float>& s, std::size_t from, std::size_t to) {
  float m = 0.0f;
  for (std::size_t i = from; i < to && i < s.size(); ++i) m = std::max(m, std::fabs(s[i]));
  return m;
}

// Root mean square level of a time window, with the end held to the clip's size. An empty window
// gives 0 rather than dividing by zero.
float Rms(const std::vector<float>& s, double fromSec, double toSec) {
  const auto from = static_cast<std::size_t>(fromSec * kRate);
  const auto to = std::min(s.size(), static_cast<std::size_t>(toSec * kRate));
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0.0f;
}

// Rising zero crossings per second between two times: the pitch of a plain waveform.
double CrossingRate(const std::vector<float>& s, double fromSec, double toSec) {
  const auto from = static_cast<std::size_t>(fromSec * kRate);
  const auto to = std::min(s.size(), static_cast<std::size_t>(toSec * kRate));
  int crossings = 0;
  // Only a step from below zero to zero or above counts, so a sample of exactly 0 is not counted
  // twice. The loop starts at from + 1 because each sample is compared with the one before it.
  for (std::size_t i = from + 1; i < to; ++i) crossings += (s[i - 1] < 0.0f && s[i] >= 0.0f);
  // Divides by the window asked for, not by the part the clip covers, so the window must lie
  // inside the clip or the rate reads low. The count can be off by one, which is 10 Hz in a 0.1 s
  // window but only 1.25 Hz in 0.8 s.
  return crossings / (toSec - fromSec);
}

// Amplitude of one frequency in the clip (a single DFT bin).
double Amplitude(const std::vector<float>& s, double hz) {
  double re = 0.0, im = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double w = 2.0 * std::numbers::pi * hz * double(i) / kRate;
    re += s[i] * std::cos(w);
    im += s[i] * std::sin(w);
  }
  // A sine of amplitude 1 gives a sum of about n / 2, so 2 / n brings it back to 1. Taking the
  // hypotenuse of both parts makes the result independent of phase. The clip must not be empty.
  return 2.0 * std::hypot(re, im) / double(s.size());
}

// One way to make a clip and the length it should have. The clip comes from a function so that it
// is made inside the test body, while the LogWatch there is listening. The label also becomes part
// of the test's name, so it must be unique and hold only letters, digits and underscores.
struct Generated {
  std::string label;
  std::function<AudioClipPtr()> make;
  double seconds;
};

// GoogleTest finds this through the argument's namespace and shows the label in failures; without
// it the struct would be printed as raw bytes.
void PrintTo(const Generated& g, std::ostream* os) { *os << g.label; }

class SynthClips : public ::testing::TestWithParam<Generated> {
 protected:
  void SetUp() override { Debug::SetEcho(false); }
};

TEST_P(SynthClips, HaveTheRequestedLengthAGentlePeakAndCleanEdges) {
  LogWatch log;
  const AudioClipPtr clip = GetParam().make();
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->SampleRate(), Synth::kSampleRate);
  // Allows one and a half samples, as a length in seconds rarely falls on a whole sample.
  EXPECT_NEAR(clip->Length(), GetParam().seconds, 1.5 / kRate);

  const auto& s = clip->Samples();
  ASSERT_FALSE(s.empty());
  EXPECT_LE(clip->Peak(), Synth::kMaxPeak);
  EXPECT_LT(clip->Peak(), 0.9f);
  EXPECT_GT(clip->Peak(), 0.1f) << "practically silent";

  // No click: the clip fades in from zero and out to zero.
  EXPECT_LT(std::fabs(s.front()), 1e-3f);
  EXPECT_LT(std::fabs(s.back()), 1e-3f);
  // 0.0005 * 44100 is 22 samples at each end. The first and last samples alone could be zero by
  // chance, so this short stretch has to be quiet as well.
  const std::size_t halfMs = static_cast<std::size_t>(0.0005 * kRate);
  EXPECT_LT(MaxAbs(s, 0, halfMs), 0.1f);
  EXPECT_LT(MaxAbs(s, s.size() - halfMs, s.size()), 0.1f);
  EXPECT_TRUE(log.Lines().empty()) << "good input logs nothing";
}

// The values are attack, decay, sustain level and release, with the times in seconds.
const Envelope kPluck{0.005f, 0.1f, 0.4f, 0.08f};
// Attack, decay and release add up to 0.65 s, longer than the 0.5 s triangle tone below, so that
// case also covers an envelope that has to shrink.
const Envelope kPad{0.15f, 0.2f, 0.8f, 0.3f};

INSTANTIATE_TEST_SUITE_P(
    Helpers, SynthClips,
    ::testing::Values(
        Generated{"ToneSine", [] { return Synth::Tone(440, 0.3f, Wave::Sine); }, 0.3},
        Generated{"ToneSquare", [] { return Synth::Tone(330, 0.25f, Wave::Square, kPluck, 1.0f); },
                  0.25},
        Generated{"ToneTriangle", [] { return Synth::Tone(660, 0.5f, Wave::Triangle, kPad); }, 0.5},
        Generated{"ToneSaw", [] { return Synth::Tone(110, 0.4f, Wave::Saw, kPluck, 1.0f); }, 0.4},
        Generated{"ToneNoEnvelopeEdges",
                  [] {
                    // No attack and no release at full sustain: the clean edges must come from the
                    // synth itself, not from the envelope.
                    return Synth::Tone(523, 0.2f, Wave::Square, {0, 0, 1, 0}, 1.0f);
                  },
                  0.2},
        Generated{"SweepUp", [] { return Synth::Sweep(200, 1200, 0.5f, Wave::Sine); }, 0.5},
        Generated{"SweepDown", [] { return Synth::Sweep(900, 150, 0.35f, Wave::Saw, kPluck); },
                  0.35},
        Generated{"Noise", [] { return Synth::Noise(0.4f, kPluck, 2000); }, 0.4},
        Generated{"Chord",
                  [] {
                    return Synth::Chord({Synth::NoteHz(60), Synth::NoteHz(64), Synth::NoteHz(67)},
                                        0.8f, Wave::Square, kPad, 1.0f);
                  },
                  0.8},
        Generated{"Sequence",
                  [] {
                    // A frequency of 0 is a rest. The beats add up to 1 + 1 + 0.5 + 1.5 = 4, which
                    // at 120 beats a minute is 2 s.
                    return Synth::Sequence({{Synth::NoteHz(72), 1},
                                            {0, 1},
                                            {Synth::NoteHz(76), 0.5f},
                                            {Synth::NoteHz(79), 1.5f}},
                                           120, Wave::Triangle, kPluck);
                  },
                  2.0},
        Generated{"MixOfLoudClips",
                  [] {
                    // A mix lasts as long as its longest input, here the 0.5 s sweep. All three
                    // are at full volume, so their sum has to be held within the peak limit.
                    return Synth::Mix({Synth::Tone(440, 0.3f, Wave::Square, kPluck, 1.0f),
                                       Synth::Sweep(300, 600, 0.5f, Wave::Saw, kPluck, 1.0f),
                                       Synth::Tone(220, 0.2f, Wave::Sine, kPluck, 1.0f)});
                  },
                  0.5},
        Generated{"Concat",
                  [] {
                    return Synth::Concat({Synth::Tone(440, 0.3f, Wave::Sine, kPluck),
                                          Synth::Noise(0.4f, kPluck, 5000)});
                  },
                  0.7}),
    [](const auto& info) { return info.param.label; });

TEST(Synth, TonesHaveTheirPitch) {
  struct Case {
    Wave wave;
    float hz;
  };
  const Case cases[] = {{Wave::Sine, 440},     {Wave::Sine, 97}, {Wave::Square, 261.6f},
                        {Wave::Triangle, 880}, {Wave::Saw, 150}, {Wave::Saw, 1760},
                        {Wave::Square, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.wave)) + " at " + std::to_string(c.hz) + " Hz");
    const AudioClipPtr clip = Synth::Tone(c.hz, 1.0f, c.wave);
    // Leaves out the first and last 0.1 s, where the envelope is moving. One crossing more or less
    // in 0.8 s shifts the rate by 1.25 Hz, hence the tolerance of 2.
    EXPECT_NEAR(CrossingRate(clip->Samples(), 0.1, 0.9), c.hz, 2.0);
  }
}

TEST(Synth, HighSquareAndSawNotesStayCleanOfFoldedHarmonics) {
  // At 5 kHz the 7th harmonic (35 kHz) folds back to 9.1 kHz in a naive waveform, at
  // about a seventh of the fundamental's level.
  for (Wave wave : {Wave::Saw, Wave::Square}) {
    SCOPED_TRACE(int(wave));
    const auto clip = Synth::Tone(5000, 1.0f, wave, {0.01f, 0, 1, 0.01f}, 1.0f);
    const double fundamental = Amplitude(clip->Samples(), 5000);
    EXPECT_GT(fundamental, 0.3);
    // A naive waveform would leave about 0.14 here. Both 5000 and 9100 Hz fit a whole number of
    // cycles into the 1 s clip, so hardly any of the fundamental spills into this bin.
    EXPECT_LT(Amplitude(clip->Samples(), 9100), 0.03 * fundamental);
  }
}

TEST(Synth, ChordIsItsNotesTogetherAtTheAskedLevel) {
  const Envelope e{0.02f, 0.05f, 0.8f, 0.05f};
  const auto chord = Synth::Chord({440.0f, 660.0f}, 0.5f, Wave::Sine, e, 0.4f);
  // The volume sets the peak of the whole chord, not of each note: 0.4 of the highest peak
  // allowed, however many notes there are.
  EXPECT_NEAR(chord->Peak(), 0.4f * Synth::kMaxPeak, 1e-5f);
  EXPECT_GT(Amplitude(chord->Samples(), 440), 0.1);
  EXPECT_GT(Amplitude(chord->Samples(), 660), 0.1);
  // 550 Hz lies between the two notes and must be nearly absent, which shows that the other two
  // bins hold real tones and not broad noise.
  EXPECT_LT(Amplitude(chord->Samples(), 550), 0.01);
  // The same shape as the notes summed by hand.
  const auto a = Synth::Tone(440, 0.5f, Wave::Sine, e, 1.0f);
  const auto b = Synth::Tone(660, 0.5f, Wave::Sine, e, 1.0f);
  const auto byHand = Synth::Mix({a, b});
  ASSERT_EQ(byHand->SampleCount(), chord->SampleCount());
  // Mix and Chord may settle on different levels, so the hand-made sum is scaled to the chord's
  // peak and only the shape is compared.
  const float k = chord->Peak() / byHand->Peak();
  for (std::size_t i = 0; i < chord->SampleCount(); i += 101)
    ASSERT_NEAR(chord->Samples()[i], k * byHand->Samples()[i], 1e-5f);
}

TEST(Synth, SweepGlidesFromTheFirstToTheSecondFrequency) {
  const AudioClipPtr up = Synth::Sweep(200, 1600, 1.0f, Wave::Sine, {0.01f, 0, 1, 0.01f});
  // Exponential glide: the frequency at time t is 200 * 8^t.
  EXPECT_NEAR(CrossingRate(up->Samples(), 0.05, 0.15), 200 * std::pow(8.0, 0.1), 25);
  // Each window is centred on the time used in the formula: about 246 Hz at 0.1 s, 566 Hz at 0.5 s
  // and 1300 Hz at 0.9 s. A linear glide would be at 900 Hz halfway. The tolerances grow because
  // the pitch moves further within a window as it rises.
  EXPECT_NEAR(CrossingRate(up->Samples(), 0.45, 0.55), 200 * std::pow(8.0, 0.5), 40);
  EXPECT_NEAR(CrossingRate(up->Samples(), 0.85, 0.95), 200 * std::pow(8.0, 0.9), 80);
  const AudioClipPtr down = Synth::Sweep(1600, 200, 1.0f, Wave::Sine, {0.01f, 0, 1, 0.01f});
  // The falling sweep passes about 1300 Hz in the first window and 246 Hz in the last, a ratio
  // above 5, so a factor of 2 leaves plenty of room.
  EXPECT_GT(CrossingRate(down->Samples(), 0.05, 0.15),
            2.0 * CrossingRate(down->Samples(), 0.85, 0.95));
}

TEST(Synth, EnvelopeShapesTheLevel) {
  const float volume = 0.6f;
  const AudioClipPtr clip = Synth::Tone(440, 1.0f, Wave::Sine, {0.1f, 0.1f, 0.5f, 0.2f}, volume);
  const auto& s = clip->Samples();
  const float full = volume * Synth::kMaxPeak;
  EXPECT_NEAR(clip->Peak(), full, 0.01f);
  // The peak comes at the end of the attack.
  const auto peakAt = std::distance(
      s.begin(), std::max_element(s.begin(), s.end(),
                                  [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
  // The sine has a crest roughly every 1.1 ms, so the loudest sample can only be near the end of
  // the attack, not exactly on it.
  EXPECT_NEAR(double(peakAt) / kRate, 0.1, 0.01);
  const float sine = 1.0f / std::sqrt(2.0f);                 // RMS of a unit sine
  EXPECT_LT(Rms(s, 0.0, 0.02), 0.1f * full * sine);          // barely started
  // Attack and decay are over at 0.2 s and the release starts at 0.8 s, so this window sees only
  // the sustain.
  EXPECT_NEAR(Rms(s, 0.3, 0.7), 0.5f * full * sine, 0.01f);  // sustain level
  EXPECT_LT(Rms(s, 0.97, 1.0), 0.1f * full * sine);          // nearly released
}

TEST(Synth, EnvelopeLongerThanTheNoteShrinksToFit) {
  // The envelope asks for 3 s in a 0.3 s note. Cutting it off instead of shrinking it would end
  // the clip during the attack, with a loud last sample.
  const AudioClipPtr clip = Synth::Tone(440, 0.3f, Wave::Sine, {1.0f, 1.0f, 0.5f, 1.0f});
  EXPECT_EQ(clip->SampleCount(), std::size_t(0.3 * kRate));
  EXPECT_GT(clip->Peak(), 0.1f);
  EXPECT_LT(std::fabs(clip->Samples().back()), 1e-3f);
}

TEST(Synth, SequencePlacesNotesAndRestsOnTheBeat) {
  const float bpm = 150;  // 0.4 s a beat
  const AudioClipPtr clip = Synth::Sequence({{440, 1}, {0, 2}, {660, 0.5f}, {0, 0.5f}}, bpm,
                                            Wave::Square, {0.01f, 0.02f, 0.7f, 0.02f});
  const auto& s = clip->Samples();
  // 1 + 2 + 0.5 + 0.5 beats of 0.4 s make 1.6 s. This has to hold before the checks below, because
  // MaxAbs would report a missing stretch as silence and s[at(0.4) - 1] is read without a bounds
  // check.
  ASSERT_EQ(s.size(), std::size_t(4 * 0.4 * kRate));
  const auto at = [](double sec) { return static_cast<std::size_t>(sec * kRate); };
  EXPECT_GT(MaxAbs(s, at(0.05), at(0.35)), 0.2f);  // first note
  // Rests are compared with exactly 0, so even a faint tail of the first note running past its
  // beat would fail.
  EXPECT_EQ(MaxAbs(s, at(0.4), at(1.2)), 0.0f);    // two beats of rest
  EXPECT_GT(MaxAbs(s, at(1.22), at(1.38)), 0.2f);  // the half-beat note
  EXPECT_EQ(MaxAbs(s, at(1.4), at(1.6)), 0.0f);    // the closing rest
  EXPECT_NEAR(CrossingRate(s, 0.05, 0.35), 440, 10);
  EXPECT_NEAR(CrossingRate(s, 1.22, 1.38), 660, 15);
  // Each note closes on silence before the next begins.
  EXPECT_LT(std::fabs(s[at(0.4) - 1]), 1e-3f);
}

TEST(Synth, NoiseIsRepeatableAndTheLowPassDarkensIt) {
  const Envelope flat{0.01f, 0, 1, 0.01f};
  const auto a = Synth::Noise(0.5f, flat, 1000, 0.5f, 7);
  // The last argument decides the random sequence: 7 twice gives identical samples, and 8 gives
  // others.
  const auto b = Synth::Noise(0.5f, flat, 1000, 0.5f, 7);
  const auto c = Synth::Noise(0.5f, flat, 1000, 0.5f, 8);
  EXPECT_EQ(a->Samples(), b->Samples());
  EXPECT_NE(a->Samples(), c->Samples());

  // Mean step between samples, relative to level: small for dark noise, large for bright.
  const auto roughness = [](const AudioClipPtr& clip) {
    const auto& s = clip->Samples();
    double steps = 0.0, level = 0.0;
    for (std::size_t i = 1; i < s.size(); ++i) {
      steps += std::fabs(s[i] - s[i - 1]);
      level += std::fabs(s[i]);
    }
    // Dividing by the level cancels the volume, so two clips of different loudness can be
    // compared.
    return steps / level;
  };
  // Both clips leave the last argument at its default, so only the low-pass frequency differs
  // between them.
  const double dark = roughness(Synth::Noise(0.5f, flat, 300, 0.5f));
  const double bright = roughness(Synth::Noise(0.5f, flat, 15000, 0.5f));
  EXPECT_LT(dark * 4.0, bright);
}

TEST(Synth, MixSumsQuietClipsExactlyAndScalesLoudOnesDown) {
  const Envelope e{0.01f, 0, 1, 0.01f};
  const auto quiet = Synth::Tone(440, 0.2f, Wave::Sine, e, 0.2f);
  // The null clip is skipped: it adds neither sound nor length.
  const auto sum = Synth::Mix({quiet, quiet, nullptr});
  ASSERT_EQ(sum->SampleCount(), quiet->SampleCount());
  for (std::size_t i = 0; i < sum->SampleCount(); ++i)
    ASSERT_FLOAT_EQ(sum->Samples()[i], 2.0f * quiet->Samples()[i]);

  const auto loud = Synth::Tone(440, 0.2f, Wave::Sine, e, 1.0f);
  const auto scaled = Synth::Mix({loud, loud, loud});
  EXPECT_NEAR(scaled->Peak(), Synth::kMaxPeak, 1e-5f);
  // Scaled, not clipped: the shape is the original's.
  const float k = scaled->Peak() / loud->Peak();
  // Every sample has to be the same multiple of the original. Clipping would flatten the crests
  // and leave the rest alone, which no single factor can match.
  for (std::size_t i = 0; i < loud->SampleCount(); i += 97)
    ASSERT_NEAR(scaled->Samples()[i], k * loud->Samples()[i], 1e-5f);
}

TEST(Synth, ConcatPlaysClipsInOrder) {
  const auto a = Synth::Tone(440, 0.1f, Wave::Sine);
  const auto b = Synth::Tone(880, 0.2f, Wave::Saw);
  // The null entry leaves no gap, so b starts right after the last sample of a.
  const auto ab = Synth::Concat({a, nullptr, b});
  ASSERT_EQ(ab->SampleCount(), a->SampleCount() + b->SampleCount());
  EXPECT_TRUE(std::equal(a->Samples().begin(), a->Samples().end(), ab->Samples().begin()));
  EXPECT_TRUE(std::equal(b->Samples().begin(), b->Samples().end(),
                         ab->Samples().begin() + static_cast<long>(a->SampleCount())));
}

// Twelve steps double the frequency, with note 69 at 440 Hz. Note 60 is nine steps lower: 440 *
// 2^(-9/12) = 261.626.
TEST(Synth, NoteNumbersAreEqualTempered) {
  EXPECT_FLOAT_EQ(Synth::NoteHz(69), 440.0f);
  EXPECT_FLOAT_EQ(Synth::NoteHz(81), 880.0f);
  EXPECT_FLOAT_EQ(Synth::NoteHz(57), 220.0f);
  EXPECT_NEAR(Synth::NoteHz(60), 261.626f, 0.01f);
}

TEST(Synth, BadInputIsLoggedAndGivesASafeClip) {
  struct Case {
    std::string label;
    std::function<AudioClipPtr()> make;
    std::size_t samples;
    std::string logged;
  };
  // Bad values are replaced one at a time and the rest of the request is kept. A negative
  // frequency still gives 0.1 s, or 4410 samples. With a tempo of 0, two beats come out as 1 s,
  // which is 120 beats a minute. A negative beat count adds no length, so one beat at 60 is left,
  // again 44100 samples.
  const Case cases[] = {
      {"negative length", [] { return Synth::Tone(440, -1.0f, Wave::Sine); }, 0, "Synth::Tone"},
      {"NaN length", [] { return Synth::Noise(NAN, {}, 1000); }, 0, "Synth::Noise"},
      {"negative frequency", [] { return Synth::Tone(-5, 0.1f, Wave::Sine); }, 4410, "frequency"},
      {"zero tempo",
       [] {
         return Synth::Sequence({{440, 1}, {0, 1}}, 0, Wave::Sine);
       },
       44100, "tempo"},
      {"negative beats",
       [] {
         return Synth::Sequence({{440, -1}, {440, 1}}, 60, Wave::Sine);
       },
       44100, "beats"},
      {"too long", [] { return Synth::Silence(1e6f); }, std::size_t(Synth::kMaxSeconds * kRate),
       "too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made anew for each case, so a line logged by an earlier case cannot satisfy this one.
    LogWatch log;
    const AudioClipPtr clip = c.make();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->SampleCount(), c.samples);
    EXPECT_LE(clip->Peak(), Synth::kMaxPeak);
    EXPECT_TRUE(log.Saw(c.logged));
  }
  LogWatch log;
  EXPECT_LE(Synth::Tone(440, 0.1f, Wave::Square, {}, 3.0f)->Peak(), Synth::kMaxPeak);
  EXPECT_TRUE(log.Saw("volume"));
  // Half the rate is 22050 Hz, so 30000 would fold back to 14100. The tone is held at 0.45 * 44100
  // = 19845 Hz instead.
  const AudioClipPtr high = Synth::Tone(30000, 0.5f, Wave::Sine);
  // Held just under Nyquist instead of folding back to a lower alias.
  EXPECT_NEAR(CrossingRate(high->Samples(), 0.1, 0.4), 0.45 * kRate, 300);
  EXPECT_TRUE(log.Saw("too high"));
}

TEST(AudioClip, LengthAndPeakComeFromTheSamples) {
  LogWatch log;
  const auto clip = MakeClip("blip", {0.0f, -0.7f, 0.25f, 0.0f}, 8000);
  EXPECT_EQ(clip->Name(), "blip");
  EXPECT_DOUBLE_EQ(clip->Length(), 4.0 / 8000.0);
  // The peak ignores sign: -0.7 is the loudest sample, not 0.25.
  EXPECT_FLOAT_EQ(clip->Peak(), 0.7f);
  clip->SetName("coin");
  EXPECT_EQ(clip->Name(), "coin");
  EXPECT_TRUE(log.Lines().empty());

  // A rate of 0 would make the length a division by zero. The default of 44100 takes its place, so
  // 44100 samples last 1 s.
  const auto bad = MakeClip("bad", std::vector<float>(44100, 0.0f), 0);
  EXPECT_EQ(bad->SampleRate(), AudioClip::kDefaultSampleRate);
  EXPECT_DOUBLE_EQ(bad->Length(), 1.0);
  EXPECT_TRUE(log.Saw("sample rate"));
  EXPECT_EQ(MakeClip("empty", {})->Peak(), 0.0f);
}

}  // namespace
}  // namespace tov
