#include "content/sounds/sounds.h"

#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/synth.h"

namespace tov {
namespace {

using Type = SoundManager::SoundType;

float EdgeLevel(const AudioClip& clip) {
  return std::max(std::fabs(clip.Samples().front()), std::fabs(clip.Samples().back()));
}

TEST(Sounds, EveryCueIsItsOwnShortCleanClip) {
  std::set<std::vector<float>> distinct;  // by their samples: no two cues are the same sound
  for (int t = 0; t <= 11; ++t) {
    SCOPED_TRACE(t);
    AudioClipPtr clip = sounds::Cue(static_cast<Type>(t));
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->Empty());
    EXPECT_LE(clip->Length(), 2.5);
    EXPECT_GT(clip->Peak(), 0.05f);
    EXPECT_LE(clip->Peak(), Synth::kMaxPeak + 1e-6f);
    EXPECT_LT(EdgeLevel(*clip), 0.01f);  // no click at either end
    distinct.insert(clip->Samples());
  }
  EXPECT_EQ(distinct.size(), 12u);
  EXPECT_EQ(sounds::Cue(static_cast<Type>(12)), nullptr);
}

TEST(Sounds, TheBackgroundTrackLoopsWithoutASeam) {
  AudioClipPtr music = sounds::BackgroundTrack();
  ASSERT_TRUE(music);
  EXPECT_GE(music->Length(), 8.0);
  EXPECT_LT(EdgeLevel(*music), 0.01f);
  EXPECT_LE(music->Peak(), Synth::kMaxPeak + 1e-6f);
}

TEST(Sounds, AssignClipsFillsEveryCueField) {
  SoundManager service;
  sounds::AssignClips(service);
  const AudioClipPtr fields[] = {service.gameCompletion, service.gameLose,    service.gameplayBG,
                                 service.buttonClick,    service.spinWheel,   service.coin,
                                 service.menuBg,         service.shapeSwitch, service.diamond,
                                 service.stopEnemies,    service.slowEnemies, service.fastPlayer};
  for (int t = 0; t <= 11; ++t) EXPECT_EQ(fields[t], sounds::Cue(static_cast<Type>(t))) << t;
}

}  // namespace
}  // namespace tov
