/*
 * Steps a test world and checks that an audio source starts, ends, loops and falls silent when it
 * should. Make builds a source that waits for an explicit Play, and world.Step then moves time on
 * by a sixtieth of a second per step. PlayingCount asks the mixer behind Audio, so it also shows a
 * voice left behind by a destroyed object.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "support/test_world.h"

using namespace tov;

namespace {

struct AudioSourceTest : ::testing::Test {
  test::TestWorld world;
  AudioSource* Make(float seconds, bool loop) {
    ConstructionScope scope;
    auto* s = CreateGameObject("source")->AddComponent<AudioSource>();
    s->clip = Synth::Tone(440, seconds, Synth::Wave::Sine, Synth::Envelope{}, 0.5f);
    s->loop = loop;
    s->playOnAwake = false;
    return s;
  }
};

TEST_F(AudioSourceTest, StopsWhenItsClipTimeHasPassed) {
  AudioSource* s = Make(0.5f, false);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  world.Step(27);  // 0.45 s
  EXPECT_TRUE(s->isPlaying());
  world.Step(4);  // 0.517 s
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, TwoSourcesPlayAtOnceAndALoopKeepsPlaying) {
  AudioSource* a = Make(0.3f, false);
  AudioSource* b = Make(0.3f, true);
  a->Play();
  b->Play();
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  // Sixty steps are 1 s: the 0.3 s one-shot is long over, while the loop is in its fourth pass.
  world.Step(60);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  b->Stop();
  EXPECT_FALSE(b->isPlaying());
}

TEST_F(AudioSourceTest, PlaysOnAwakeAndStopsWithItsObject) {
  AudioSource* s = nullptr;
  {
    ConstructionScope scope;
    s = CreateGameObject("music")->AddComponent<AudioSource>();
    s->clip = Synth::Tone(220, 2.0f, Synth::Wave::Sine, Synth::Envelope{}, 0.5f);
    s->loop = true;
  }
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(Audio::mixer().PlayingCount(), 1);
  Destroy(s->gameObject());
  world.Step();
  EXPECT_EQ(Audio::mixer().PlayingCount(), 0);
}

TEST_F(AudioSourceTest, PausedGameStillAdvancesSound) {
  AudioSource* s = Make(0.2f, false);
  s->Play();
  Time::timeScale = 0;
  // 20 steps are 0.333 s, past the 0.2 s clip, although game time stands still.
  world.Step(20);
  EXPECT_FALSE(s->isPlaying());
}

}  // namespace
