// Voice timing on the main clock: the same in Silent mode and with a (dummy) device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "audio_test_util.h"
#include "platform/audio/mixer.h"

namespace tov {
namespace {

using testing::ConstantClip;
using testing::LogWatch;

class MixerTimeline : public ::testing::TestWithParam<MixerMode> {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    // Headless runs use SDL's dummy driver, which is paced in real time like a card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(mixer.Open(GetParam()), GetParam());
  }
  void TearDown() override { mixer.Close(); }

  // Advances in frames of `dt` until `total` seconds have gone by.
  void Run(double total, double dt = 1.0 / 60.0) {
    for (double t = 0.0; t < total - 1e-9; t += dt) mixer.Advance(dt);
  }

  Mixer mixer;
};

TEST_P(MixerTimeline, OneShotEndsOnTheFrameItsClipTimeHasPassed) {
  struct Case {
    double clipSeconds;
    double frameSeconds;
  };
  const Case cases[] = {{0.1, 1.0 / 60.0}, {0.5, 1.0 / 60.0}, {1.37, 1.0 / 30.0},
                        {0.25, 0.1},       {2.0, 0.25},       {0.3, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("clip " + std::to_string(c.clipSeconds) + " s, frame " +
                 std::to_string(c.frameSeconds) + " s");
    const AudioClipPtr clip = ConstantClip(c.clipSeconds, 0.1f);
    const VoiceId id = mixer.Play(clip);
    ASSERT_TRUE(id);
    EXPECT_TRUE(mixer.IsPlaying(id));
    double elapsed = 0.0;
    while (mixer.IsPlaying(id)) {
      ASSERT_LT(elapsed, clip->Length()) << "still playing after its length";
      mixer.Advance(c.frameSeconds);
      elapsed += c.frameSeconds;
    }
    // It ended on the first frame that reached the clip's length, not one earlier.
    EXPECT_GE(elapsed + 1e-9, clip->Length());
    EXPECT_LT(elapsed - c.frameSeconds, clip->Length());
  }
}

TEST_P(MixerTimeline, TwoVoicesPlayAtOnceAndEndOnTheirOwnClocks) {
  const VoiceId shortVoice = mixer.Play(ConstantClip(0.3, 0.1f));
  Run(0.1);
  const VoiceId longVoice = mixer.Play(ConstantClip(1.0, 0.1f));
  ASSERT_NE(shortVoice, longVoice);

  Run(0.1);  // t = 0.2: both sounding
  EXPECT_TRUE(mixer.IsPlaying(shortVoice));
  EXPECT_TRUE(mixer.IsPlaying(longVoice));
  EXPECT_EQ(mixer.PlayingCount(), 2);
  EXPECT_NEAR(mixer.Position(shortVoice), 0.2, 1e-6);
  EXPECT_NEAR(mixer.Position(longVoice), 0.1, 1e-6);

  Run(0.15);  // t = 0.35: the short one is over, the long one is not
  EXPECT_FALSE(mixer.IsPlaying(shortVoice));
  EXPECT_TRUE(mixer.IsPlaying(longVoice));
  EXPECT_EQ(mixer.PlayingCount(), 1);

  Run(0.8);  // t = 1.15: the long one started at 0.1, so it ended at 1.1
  EXPECT_FALSE(mixer.IsPlaying(longVoice));
  EXPECT_EQ(mixer.PlayingCount(), 0);
}

TEST_P(MixerTimeline, LoopingVoiceKeepsPlayingAndWrapsItsPosition) {
  const AudioClipPtr clip = ConstantClip(0.25, 0.1f);
  const VoiceId id = mixer.Play(clip, 1.0f, /*loop=*/true);
  double t = 0.0;
  const double dt = 1.0 / 60.0;
  for (int frame = 0; frame < 300; ++frame) {  // 5 s, twenty passes
    mixer.Advance(dt);
    t += dt;
    ASSERT_TRUE(mixer.IsPlaying(id)) << "at " << t << " s";
    ASSERT_LT(mixer.Position(id), clip->Length());
    // Compared around the loop: 0.2499999 and 0.0000001 are neighbours.
    const double d = std::fabs(mixer.Position(id) - std::fmod(t, clip->Length()));
    ASSERT_LT(std::min(d, clip->Length() - d), 1e-6) << "at " << t << " s";
  }
}

TEST_P(MixerTimeline, StopEndsOnlyThatVoiceAndStopAllEndsEvery) {
  const VoiceId a = mixer.Play(ConstantClip(1.0, 0.1f));
  const VoiceId b = mixer.Play(ConstantClip(1.0, 0.1f), 1.0f, true);
  const VoiceId c = mixer.Play(ConstantClip(1.0, 0.1f));
  Run(0.1);
  mixer.Stop(a);
  EXPECT_FALSE(mixer.IsPlaying(a));
  EXPECT_TRUE(mixer.IsPlaying(b));
  EXPECT_TRUE(mixer.IsPlaying(c));
  EXPECT_EQ(mixer.Position(a), 0.0);

  mixer.Stop(a);  // stopping twice is harmless
  mixer.StopAll();
  EXPECT_FALSE(mixer.IsPlaying(b));
  EXPECT_FALSE(mixer.IsPlaying(c));
  EXPECT_EQ(mixer.PlayingCount(), 0);

  // Ids are not reused: new voices never answer for old ones.
  std::vector<VoiceId> fresh;
  for (int i = 0; i < 3; ++i) fresh.push_back(mixer.Play(ConstantClip(1.0, 0.1f)));
  for (VoiceId id : fresh) {
    EXPECT_TRUE(mixer.IsPlaying(id));
    EXPECT_NE(id, a);
    EXPECT_NE(id, b);
    EXPECT_NE(id, c);
  }
  EXPECT_FALSE(mixer.IsPlaying(a));
}

TEST_P(MixerTimeline, LoopSwitchedOffFinishesTheCurrentPass) {
  const VoiceId id = mixer.Play(ConstantClip(0.5, 0.1f), 1.0f, true);
  Run(1.2, 0.1);  // third pass, 0.2 s in
  mixer.SetLoop(id, false);
  Run(0.2, 0.1);  // 0.4 s in
  EXPECT_TRUE(mixer.IsPlaying(id));
  Run(0.1, 0.1);  // 0.5 s: the pass is over
  EXPECT_FALSE(mixer.IsPlaying(id));

  const VoiceId once = mixer.Play(ConstantClip(0.5, 0.1f));
  mixer.SetLoop(once, true);
  Run(2.0, 0.1);
  EXPECT_TRUE(mixer.IsPlaying(once));
}

TEST_P(MixerTimeline, NothingPlaysForMissingClipsAndBadFrameTimesAreIgnored) {
  LogWatch log;
  EXPECT_FALSE(mixer.Play(nullptr));
  EXPECT_FALSE(mixer.Play(MakeClip("empty", {})));
  EXPECT_FALSE(mixer.IsPlaying(VoiceId{}));
  EXPECT_EQ(mixer.PlayingCount(), 0);

  const VoiceId id = mixer.Play(ConstantClip(0.5, 0.1f));
  mixer.Advance(0.1);
  mixer.Advance(-5.0);
  mixer.Advance(std::numeric_limits<double>::quiet_NaN());
  mixer.Advance(std::numeric_limits<double>::infinity());
  EXPECT_TRUE(mixer.IsPlaying(id));
  EXPECT_NEAR(mixer.Position(id), 0.1, 1e-9);
  EXPECT_EQ(log.Count("Audio: ignored a frame time"), 3);
}

TEST_P(MixerTimeline, FullPoolTakesOverTheOneShotNearestItsEnd) {
  std::vector<VoiceId> ids;
  for (int i = 0; i < Mixer::kMaxVoices; ++i) {
    ids.push_back(mixer.Play(ConstantClip(10.0, 0.01f)));
    mixer.Advance(0.01);  // the first one started has the least left
  }
  for (VoiceId id : ids) ASSERT_TRUE(mixer.IsPlaying(id));
  const VoiceId extra = mixer.Play(ConstantClip(10.0, 0.01f));
  EXPECT_TRUE(mixer.IsPlaying(extra));
  EXPECT_FALSE(mixer.IsPlaying(ids.front()));
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_TRUE(mixer.IsPlaying(ids[i]));
  EXPECT_EQ(mixer.PlayingCount(), Mixer::kMaxVoices);
}

TEST_P(MixerTimeline, FullPoolOfLoopsRefusesANewVoiceWithOneLogLine) {
  LogWatch log;
  for (int i = 0; i < Mixer::kMaxVoices; ++i)
    ASSERT_TRUE(mixer.Play(ConstantClip(1.0, 0.01f), 1.0f, true));
  EXPECT_FALSE(mixer.Play(ConstantClip(1.0, 0.01f)));
  EXPECT_FALSE(mixer.Play(ConstantClip(1.0, 0.01f)));
  EXPECT_EQ(log.Count("voices loop"), 1);
  mixer.StopAll();
  mixer.Advance(1.0);  // lets any fades finish (or time out)
  EXPECT_TRUE(mixer.Play(ConstantClip(1.0, 0.01f)));
}

TEST_P(MixerTimeline, RealTimeAloneNeverEndsAVoice) {
  // Only Advance moves the main clock, so a paused game keeps its cues "playing"
  // even while a device renders in the background.
  const VoiceId id = mixer.Play(ConstantClip(0.02, 0.1f));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_TRUE(mixer.IsPlaying(id));
  mixer.Advance(0.02);
  EXPECT_FALSE(mixer.IsPlaying(id));
}

INSTANTIATE_TEST_SUITE_P(Modes, MixerTimeline,
                         ::testing::Values(MixerMode::Silent, MixerMode::Device),
                         [](const auto& info) {
                           return info.param == MixerMode::Silent ? "Silent" : "Device";
                         });

}  // namespace
}  // namespace tov
