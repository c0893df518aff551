#include "content/sounds/sounds.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/synth.h"
#include "platform/core/keyed_file.h"
#include "platform/core/log.h"
#include "support/test_world.h"

namespace tov {
namespace {

using sounds::BackgroundTrackSamples;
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

// The file's identity: a file written anew (renamed over the old one) has another.
ino_t Inode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(Sounds, TheMusicIsKeptForTheNextRunAndMadeAgainWhenTheCopyIsNotIt) {
  test::TestWorld world;
  const std::string kept = world.dataDir() + "/sounds/music.kept";
  const std::vector<float> made = BackgroundTrackSamples("");
  ASSERT_GT(made.size(), 44100u * 8);

  // First run: made and kept.
  EXPECT_EQ(BackgroundTrackSamples(kept), made);
  ASSERT_TRUE(std::filesystem::exists(kept));
  const auto size = std::filesystem::file_size(kept);
  EXPECT_GE(size, made.size() * sizeof(float));

  // Next run: read back, the file left as it is.
  const ino_t first = Inode(kept);
  EXPECT_EQ(BackgroundTrackSamples(kept), made);
  EXPECT_EQ(Inode(kept), first);

  // A copy cut short: logged, made again and kept whole.
  std::filesystem::resize_file(kept, size / 2);
  Debug::ClearBuffer();
  EXPECT_EQ(BackgroundTrackSamples(kept), made);
  EXPECT_TRUE(Debug::Contains("music.kept is damaged"));
  EXPECT_EQ(std::filesystem::file_size(kept), size);

  // A whole copy of something else (another score, another synthesiser): not played.
  const std::vector<std::uint8_t> other(4000, 7);
  ASSERT_TRUE(WriteKeyedFile(kept, 12345, other));
  EXPECT_EQ(BackgroundTrackSamples(kept), made);
  EXPECT_EQ(std::filesystem::file_size(kept), size);
}

}  // namespace
}  // namespace tov
