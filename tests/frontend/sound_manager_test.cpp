/*
 * Checks how SoundManager shares out its audio sources: one looping source for the music, one main
 * source for cues, and a temporary object for a cue that arrives while the main source is busy.
 * Most tests use SoundStage, play cues by type, step the world past the clips' ends and look at
 * the sources and the mixer's count of playing sounds. The sound switch in GlobalValues decides
 * whether anything is heard. Further tests cover when clips are synthesised and how the service
 * outlives scene loads.
 */
#include "frontend/sound_manager.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "content/sounds/sounds.h"
#include "economy/global_values.h"
#include "frontend/destroy_audio_source.h"
#include "platform/audio/synth.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace tov {
namespace {

using Type = SoundManager::SoundType;

// Collects the temporary cue objects, recognised by their DestroyAudioSource component. They come
// in hierarchy order, which the tests rely on to match each object to the cue that made it.
std::vector<GameObject*> CueObjects() {
  std::vector<GameObject*> out;
  for (GameObject* go : World::Get().HierarchyOrder())
    if (go->GetComponent<DestroyAudioSource>()) out.push_back(go);
  return out;
}

// Prefs is opened in the world's data directory before the sound switch is set. The destructor
// body closes it before the world member is destroyed, so the store never outlives its directory's
// owner.
struct SoundStage {
  test::TestWorld world;
  SoundManager* service = nullptr;

  explicit SoundStage(bool soundOn = true) {
    Prefs::Open(world.dataDir() + "/prefs.db");
    GlobalValues::isMusicOn(soundOn);
    service = sounds::CreateSoundService()->GetComponent<SoundManager>();
    // Short cues of known length, so the tests can wait for their ends.
    service->coin = Synth::Tone(880.0f, 0.25f, Synth::Wave::Sine);
    service->diamond = Synth::Tone(660.0f, 0.25f, Synth::Wave::Sine);
    service->buttonClick = Synth::Tone(440.0f, 0.25f, Synth::Wave::Sine);
  }
  ~SoundStage() { Prefs::Close(); }
};

// Every clip of the game's sound set, the music last.
std::vector<AudioClipPtr> GameClips() {
  std::vector<AudioClipPtr> clips;
  // Types 0 to 11 are the twelve cues; with the music the list holds thirteen clips.
  for (int t = 0; t <= 11; ++t) clips.push_back(sounds::Cue(static_cast<Type>(t)));
  clips.push_back(sounds::BackgroundTrack());
  return clips;
}

// Sets up its own world instead of using SoundStage, whose replacement tones would hide whether
// the game's own coin clip gets made on demand. Clips stay ready for the rest of the process, so
// the test can only run before anything else has made them.
TEST(SoundManager, TheServiceIsBuiltWithoutSynthesisingAndCuesPlayWholeBeforeTheWorker) {
  for (const AudioClipPtr& clip : GameClips())
    if (clip->IsReady()) GTEST_SKIP() << "an earlier test in this process made the sounds";
  test::TestWorld world;
  Prefs::Open(world.dataDir() + "/prefs.db");
  GlobalValues::isMusicOn(true);
  auto* service = sounds::CreateSoundService()->GetComponent<SoundManager>();
  for (const AudioClipPtr& clip : GameClips()) EXPECT_FALSE(clip->IsReady()) << clip->Name();

  // No worker: the cue asked for is made then, and plays for its whole length.
  service->PlaySound(Type::Coin);
  const AudioClipPtr coin = sounds::Cue(Type::Coin);
  EXPECT_TRUE(coin->IsReady());
  EXPECT_EQ(service->audioSource->clip, coin);
  EXPECT_TRUE(service->audioSource->isPlaying());
  // Stops 0.05 s before the clip's end, and the next step goes 0.05 s past it. Together they show
  // that the cue is neither cut short nor left running.
  world.StepSeconds(coin->Length() - 0.05);
  EXPECT_TRUE(service->audioSource->isPlaying());
  world.StepSeconds(0.1);
  EXPECT_FALSE(service->audioSource->isPlaying());
  EXPECT_FALSE(sounds::Cue(Type::Diamond)->IsReady()) << "only what was asked for";

  // The worker makes the rest.
  sounds::MakeInBackground();
  auto allReady = [] {
    for (const AudioClipPtr& clip : GameClips())
      if (!clip->IsReady()) return false;
    return true;
  };
  // Waits in real time, since the worker does not depend on world steps. The limit of 2000 waits
  // of 5 ms is about ten seconds; after that the checks below name each clip that is still
  // missing.
  for (int i = 0; i < 2000 && !allReady(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sounds::StopBackgroundWork();
  for (const AudioClipPtr& clip : GameClips()) {
    EXPECT_TRUE(clip->IsReady()) << clip->Name();
    EXPECT_FALSE(clip->Empty()) << clip->Name();
  }
  Prefs::Close();
}

TEST(SoundManager, StartsTheMusicWhenSoundIsOn) {
  SoundStage stage;
  // The instance is registered on creation, before any step has run.
  EXPECT_EQ(SoundManager::instance.get(), stage.service);
  stage.world.Step();
  ASSERT_TRUE(stage.service->backgroundAudioSource);
  EXPECT_TRUE(stage.service->backgroundAudioSource->isPlaying());
  EXPECT_TRUE(stage.service->backgroundAudioSource->loop);
}

TEST(SoundManager, WithSoundOffNothingPlaysAtAll) {
  SoundStage stage(false);
  stage.world.Step();
  EXPECT_FALSE(stage.service->backgroundAudioSource->isPlaying());
  for (int t = 0; t <= 11; ++t) stage.service->PlaySound(static_cast<Type>(t));
  stage.service->PlaySound(Type::ButtonClick);
  stage.world.Step();
  EXPECT_FALSE(stage.service->audioSource->isPlaying());
  EXPECT_TRUE(CueObjects().empty());
  EXPECT_EQ(Audio::mixer().PlayingCount(), 0);

  // Switching on again brings the music back and replays no cue.
  GlobalValues::isMusicOn(true);
  stage.service->PlayBackGroundSound(GlobalValues::isMusicOn());
  EXPECT_TRUE(stage.service->backgroundAudioSource->isPlaying());
  EXPECT_FALSE(stage.service->audioSource->isPlaying());
  // The one playing sound is the music.
  EXPECT_EQ(Audio::mixer().PlayingCount(), 1);

  // The switch is read at every cue, not remembered from the start.
  stage.service->PlaySound(Type::Coin);
  EXPECT_TRUE(stage.service->audioSource->isPlaying());
  GlobalValues::isMusicOn(false);
  // The coin still holds the main source, so a diamond that slipped past the switch would show up
  // as a temporary object. Both that and a changed main clip are ruled out.
  stage.service->PlaySound(Type::Diamond);
  EXPECT_TRUE(CueObjects().empty());
  EXPECT_EQ(stage.service->audioSource->clip, stage.service->coin);
}

TEST(SoundManager, CuesInOneFrameShareNothingAndTemporarySourcesRemoveThemselves) {
  SoundStage stage;
  stage.world.Step();
  stage.service->PlaySound(Type::Coin);
  stage.service->PlaySound(Type::Diamond);
  stage.service->PlaySound(Type::ButtonClick);

  AudioSource* main = stage.service->audioSource.get();
  EXPECT_TRUE(main->isPlaying());
  EXPECT_EQ(main->clip, stage.service->coin);  // not interrupted by the later cues
  const std::vector<GameObject*> extras = CueObjects();
  ASSERT_EQ(extras.size(), 2u);
  // The references turn false once their objects are removed, whereas the plain pointers in extras
  // must not be used after that.
  std::vector<Ref<GameObject>> alive;
  std::vector<AudioClipPtr> clips;
  for (GameObject* go : extras) {
    auto* source = go->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isPlaying());
    clips.push_back(source->clip);
    alive.emplace_back(go);
  }
  EXPECT_EQ(clips, (std::vector<AudioClipPtr>{stage.service->diamond, stage.service->buttonClick}));

  // The frame after a clip has ended, its temporary object is gone.
  Ref<AudioSource> first = extras[0]->GetComponent<AudioSource>();
  // The cap of 120 frames, two seconds, ends the loop even if the clip never stops. A 0.25 s clip
  // needs about 15.
  int frames = 0;
  while (first && first->isPlaying() && frames < 120) {
    stage.world.Step();
    ++frames;
  }
  ASSERT_TRUE(first) << "removed while its clip was still playing";
  EXPECT_GE(frames / 60.0, 0.25 - 1e-9);
  stage.world.Step();
  EXPECT_FALSE(alive[0]);
  EXPECT_FALSE(alive[1]);
  EXPECT_TRUE(SoundManager::instance);  // the service itself stays
}

TEST(SoundManager, AFreeMainSourceTakesTheNextCue) {
  SoundStage stage;
  stage.service->PlaySound(Type::Coin);
  // Longer than the 0.25 s cue, so the main source is free again and no temporary object is
  // needed.
  stage.world.StepSeconds(0.4);
  ASSERT_FALSE(stage.service->audioSource->isPlaying());
  stage.service->PlaySound(Type::Diamond);
  EXPECT_TRUE(stage.service->audioSource->isPlaying());
  EXPECT_EQ(stage.service->audioSource->clip, stage.service->diamond);
  EXPECT_TRUE(CueObjects().empty());
}

TEST(SoundManager, AnUnknownTypePlaysSilenceOnTheMainSource) {
  SoundStage stage;
  // 42 lies outside the known types 0 to 11. The main source ends up with no clip instead of
  // keeping an earlier one.
  stage.service->PlaySound(static_cast<Type>(42));
  EXPECT_EQ(stage.service->audioSource->clip, nullptr);
  EXPECT_FALSE(stage.service->audioSource->isPlaying());
}

TEST(SoundManager, OneServiceAndOneMusicSourceSurviveReloads) {
  SoundStage stage;  // the service the first scene brought
  // Every load of this scene creates another service, as a real scene would, so each load tests
  // that the newcomer gives way to the one already registered.
  SceneManager::Register("Sound Reload Scene", [] {
    sounds::CreateSoundService();
    CreateGameObject("Scene Content");
  });
  stage.world.Step();
  // A cue still sounding on a temporary source goes with the scene it was played in.
  stage.service->PlaySound(Type::Coin);
  // The coin took the main source just before, so the diamond goes to a temporary object.
  stage.service->PlaySound(Type::Diamond);
  ASSERT_EQ(CueObjects().size(), 1u);
  Ref<GameObject> temporary(CueObjects().front());
  for (int load = 0; load < 2; ++load) {
    SceneManager::LoadScene("Sound Reload Scene");
    // Two loads of two frames each come to about 0.07 s, so a cue of 0.25 s cannot have ended by
    // itself.
    stage.world.Step(2);
  }
  EXPECT_FALSE(temporary);       // well before its clip would have ended
  stage.world.StepSeconds(0.3);  // the main source's cue ends too
  const std::vector<SoundManager*> services = FindObjectsOfType<SoundManager>(true);
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services.front(), stage.service);
  EXPECT_EQ(SoundManager::instance.get(), stage.service);
  int music = 0;
  // Only the music source loops, so counting looping sources counts music sources.
  for (AudioSource* source : FindObjectsOfType<AudioSource>(true)) music += source->loop ? 1 : 0;
  EXPECT_EQ(music, 1);
  EXPECT_TRUE(stage.service->backgroundAudioSource->isPlaying());
  EXPECT_EQ(Audio::mixer().PlayingCount(), 1);
  // Proves that the scene really was loaded, without which the checks above would show little.
  EXPECT_NE(FindAnyObject("Scene Content"), nullptr);
}

}  // namespace
}  // namespace tov
