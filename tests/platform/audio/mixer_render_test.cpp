// What the mixer writes to the output: sums, pan, volumes, limiter, fades, loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "audio_test_util.h"
#include "platform/audio/mixer.h"

namespace tov {
namespace {

using testing::ConstantClip;

// A Silent mixer, so only the test renders.
class MixerRender : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    mixer.Open(MixerMode::Silent);
  }

  struct Block {
    std::vector<float> left, right;
  };
  // Renders one block and splits the interleaved output, even indexes to the left and odd ones to
  // the right. The buffer starts at 123, so a sample the mixer fails to write shows up as a wrong
  // value instead of passing for silence.
  Block Render(int frames) {
    std::vector<float> interleaved(static_cast<std::size_t>(frames) * 2, 123.0f);
    mixer.Render(interleaved.data(), frames);
    Block b;
    for (int f = 0; f < frames; ++f) {
      b.left.push_back(interleaved[2 * f]);
      b.right.push_back(interleaved[2 * f + 1]);
    }
    return b;
  }

  // Largest step between neighbouring samples, which is how a click would show. Gives 0 for fewer
  // than two samples.
  static float MaxJump(const std::vector<float>& v) {
    float jump = 0.0f;
    for (std::size_t i = 1; i < v.size(); ++i) jump = std::max(jump, std::fabs(v[i] - v[i - 1]));
    return jump;
  }

  Mixer mixer;
};

TEST_F(MixerRender, SilenceWhenNothingPlays) {
  const Block b = Render(64);
  for (int f = 0; f < 64; ++f) {
    ASSERT_EQ(b.left[f], 0.0f);
    ASSERT_EQ(b.right[f], 0.0f);
  }
}

// 0.25 + 0.3 = 0.55 stays below the limiter's knee, so the plain sum can be compared exactly.
TEST_F(MixerRender, TwoVoicesAreSummed) {
  mixer.Play(ConstantClip(1.0, 0.25f));
  mixer.Play(ConstantClip(1.0, 0.3f));
  const Block b = Render(512);
  for (int f = 0; f < 512; ++f) {
    ASSERT_FLOAT_EQ(b.left[f], 0.55f) << f;
    ASSERT_FLOAT_EQ(b.right[f], 0.55f) << f;
  }
}

TEST_F(MixerRender, VolumePanAndMasterScaleEachSide) {
  struct Case {
    float volume, pan, master;
    float left, right;  // expected, for a clip of 0.4
  };
  // Pan lowers only the side it moves away from, in proportion: at pan 0.5 the left is 0.4 * (1 -
  // 0.5) = 0.2 and the right keeps 0.4. With volume, pan and master at 0.5, -0.5, 0.5 the left is
  // 0.4 * 0.5 * 0.5 = 0.1 and the right half of that, 0.05.
  const Case cases[] = {
      {1.0f, 0.0f, 1.0f, 0.4f, 0.4f},  {1.0f, -1.0f, 1.0f, 0.4f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f, 0.4f},  {1.0f, 0.5f, 1.0f, 0.2f, 0.4f},
      {0.5f, 0.0f, 1.0f, 0.2f, 0.2f},  {0.5f, -0.5f, 0.5f, 0.1f, 0.05f},
      {2.0f, 0.0f, 1.0f, 0.4f, 0.4f},   // volume clamps to 1
      {1.0f, -3.0f, 1.0f, 0.4f, 0.0f},  // pan clamps to -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.volume) + " pan " + std::to_string(c.pan) +
                 " master " + std::to_string(c.master));
    // A new mixer for each case, since voices left from earlier cases would add to the sum.
    Mixer m;
    m.SetMasterVolume(c.master);
    m.Play(ConstantClip(1.0, 0.4f), c.volume, false, c.pan);
    std::vector<float> out(2 * 32);
    m.Render(out.data(), 32);
    // Checks the last of the 32 frames, where any ramp towards the level across the block is over.
    EXPECT_NEAR(out[2 * 31], c.left, 1e-6);
    EXPECT_NEAR(out[2 * 31 + 1], c.right, 1e-6);
    EXPECT_FLOAT_EQ(m.MasterVolume(), c.master);
  }
}

TEST_F(MixerRender, LimiterLeavesQuietSumsAloneAndBendsLoudOnesBelowOne) {
  // Below the knee the sum passes unchanged.
  {
    Mixer m;
    m.Play(ConstantClip(1.0, 0.4f));
    m.Play(ConstantClip(1.0, 0.39f));
    std::vector<float> out(2);
    m.Render(out.data(), 1);
    EXPECT_FLOAT_EQ(out[0], 0.79f);
  }
  // Louder sums come out louder, yet never reach past 1.
  float previous = Mixer::kLimiterKnee;
  // The plain sums are 0.9, 1.35 and 1.8. The first must come out above the knee and each later
  // one above the one before, so a hard clip at 1 would fail: 1.35 and 1.8 would then sound
  // equally loud.
  for (int voices : {2, 3, 4}) {
    Mixer m;
    for (int i = 0; i < voices; ++i) m.Play(ConstantClip(1.0, 0.45f));
    std::vector<float> out(2 * 16);
    m.Render(out.data(), 16);
    SCOPED_TRACE(std::to_string(voices) + " voices of 0.45");
    for (float s : out) {
      EXPECT_LE(s, 1.0f);
      EXPECT_GT(s, previous);
    }
    previous = out[0];
  }
  // Negative sums bend the same way.
  Mixer m;
  // Forty times -0.9 asks for -36, so the curve has to be almost flat here and still not pass -1.
  for (int i = 0; i < 40; ++i) m.Play(ConstantClip(1.0, -0.9f));
  std::vector<float> out(2 * 16);
  m.Render(out.data(), 16);
  for (float s : out) {
    EXPECT_GE(s, -1.0f);
    EXPECT_LT(s, -0.99f);
  }
}

TEST_F(MixerRender, ClipIsReadInOrderThenSilentUntilTheMainClockEndsIt) {
  const VoiceId id = mixer.Play(MakeClip("ramp", {0.1f, 0.2f, 0.3f, 0.4f}));
  const Block b = Render(8);
  const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 0, 0};
  for (int f = 0; f < 8; ++f) {
    EXPECT_FLOAT_EQ(b.left[f], expected[f]) << f;
    EXPECT_FLOAT_EQ(b.right[f], expected[f]) << f;
  }
  // Reading to the end does not end the voice: the main clock does.
  EXPECT_TRUE(mixer.IsPlaying(id));
  // Four samples at the default 44100 Hz last exactly this long, so a single Advance reaches the
  // end.
  mixer.Advance(4.0 / 44100.0);
  EXPECT_FALSE(mixer.IsPlaying(id));
}

// The read position carries over from one Render to the next: the first block ends on the wrapped
// 0.1, and the second goes on with 0.2 instead of starting the clip again.
TEST_F(MixerRender, LoopingClipWrapsAround) {
  mixer.Play(MakeClip("ramp", {0.1f, 0.2f, 0.3f}), 1.0f, true);
  const Block first = Render(4);
  const Block second = Render(3);
  const float expected[] = {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f};
  for (int f = 0; f < 4; ++f) EXPECT_FLOAT_EQ(first.left[f], expected[f]) << f;
  for (int f = 0; f < 3; ++f) EXPECT_FLOAT_EQ(second.left[f], expected[4 + f]) << f;
}

TEST_F(MixerRender, LoopSwitchedOnAfterTheReadEndedSoundsAgain) {
  const VoiceId id = mixer.Play(MakeClip("ramp", {0.1f, 0.2f, 0.3f}));
  Render(4);  // read to the end; the main clock still has it playing
  mixer.SetLoop(id, true);
  // The read had run past the third sample, so the loop has to take it back to the first one.
  const Block b = Render(3);
  EXPECT_FLOAT_EQ(b.left[0], 0.1f);
  EXPECT_FLOAT_EQ(b.left[2], 0.3f);
}

TEST_F(MixerRender, ClipsAtOtherRatesAreResampled) {
  // 22050 Hz: each clip sample spans two output frames, halfway points interpolated.
  const AudioClipPtr clip = MakeClip("half rate", {0.0f, 0.2f, 0.4f, 0.6f}, 22050);
  EXPECT_DOUBLE_EQ(clip->Length(), 4.0 / 22050.0);
  mixer.Play(clip);
  // The read moves 22050 / 44100 = 0.5 clip samples per frame, so frame 1 lies halfway between 0.0
  // and 0.2 and gives 0.1. Six frames get to position 2.5, which still has a clip sample on both
  // sides.
  const Block b = Render(6);
  const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  for (int f = 0; f < 6; ++f) EXPECT_NEAR(b.left[f], expected[f], 1e-6) << f;
}

TEST_F(MixerRender, StopFadesOutInsteadOfCutting) {
  const VoiceId id = mixer.Play(ConstantClip(2.0, 0.5f), 1.0f, true);
  // The voice has to be sounding before Stop, or there would be no level to fade from. It loops,
  // so its end cannot come from the clip running out.
  Render(64);
  mixer.Stop(id);
  EXPECT_FALSE(mixer.IsPlaying(id));
  const Block b = Render(2 * Mixer::kFadeFrames);
  EXPECT_GT(b.left.front(), 0.49f);  // starts where the sound was
  // An even fade from 0.5 falls by 0.5 / kFadeFrames per frame; the limit is twice that, while a
  // cut would jump by the whole 0.5.
  EXPECT_LT(MaxJump(b.left), 2.0f * 0.5f / Mixer::kFadeFrames);
  for (std::size_t f = 1; f < b.left.size(); ++f) ASSERT_LE(b.left[f], b.left[f - 1]);
  for (std::size_t f = Mixer::kFadeFrames; f < b.left.size(); ++f) ASSERT_EQ(b.left[f], 0.0f);
  // Once faded, the voice is gone for good.
  const Block after = Render(64);
  EXPECT_EQ(*std::max_element(after.left.begin(), after.left.end()), 0.0f);
}

TEST_F(MixerRender, VolumeAndMasterChangesRampAcrossABlock) {
  const VoiceId id = mixer.Play(ConstantClip(2.0, 0.5f), 1.0f, true);
  Render(16);
  mixer.SetVolume(id, 0.0f);
  const Block fading = Render(256);
  EXPECT_GT(fading.left.front(), 0.49f);
  EXPECT_NEAR(fading.left.back(), 0.0f, 1e-6);
  // From 0.5 to 0 over 256 frames is about 0.002 per frame, well under the limit, while a sudden
  // change would be a jump of 0.5.
  EXPECT_LT(MaxJump(fading.left), 0.01f);
  EXPECT_TRUE(mixer.IsPlaying(id));
  const Block settled = Render(16);  // the ramp happens once, then the level holds
  EXPECT_EQ(*std::max_element(settled.left.begin(), settled.left.end()), 0.0f);

  mixer.SetVolume(id, 1.0f);
  // This short block takes up the ramp back to full volume, so the next block starts at 0.5 and
  // shows the master's ramp alone.
  Render(16);
  mixer.SetMasterVolume(0.0f);
  const Block master = Render(256);
  EXPECT_GT(master.left.front(), 0.49f);
  EXPECT_NEAR(master.left.back(), 0.0f, 1e-6);
  EXPECT_LT(MaxJump(master.left), 0.01f);
  const Block quiet = Render(16);
  EXPECT_EQ(*std::max_element(quiet.left.begin(), quiet.left.end()), 0.0f);
}

TEST_F(MixerRender, BrokenSamplesNeverReachTheOutput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  mixer.Play(MakeClip("broken", {0.1f, nan, std::numeric_limits<float>::infinity(), 0.1f}));
  const Block b = Render(4);
  for (int f = 0; f < 4; ++f) {
    EXPECT_TRUE(std::isfinite(b.left[f])) << f;
    EXPECT_LE(std::fabs(b.left[f]), 1.0f) << f;
  }
  // Frame 0 has the NaN as its next neighbour. Interpolating with a weight of 0 would still give
  // NaN, because 0 * NaN is NaN, so a good sample must not be spoiled by the one after it.
  EXPECT_FLOAT_EQ(b.left[0], 0.1f);
}

}  // namespace
}  // namespace tov
