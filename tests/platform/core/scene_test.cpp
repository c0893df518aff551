/*
 * Steps a small test world frame by frame to check when scene loads take effect, what survives
 * them and on which thread their parts run. The fixture registers one scene with only a build
 * function and one whose prepare function makes data that build then turns into objects. A plain
 * load is carried out by the next Step, while an async load is polled over many Steps until it is
 * done. Build counts and thread ids go into globals, which lambdas without captures can write.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "support/test_world.h"

using namespace tov;

namespace {

struct Counter : Behaviour {
  int ticks = 0;
  int value = 0;
  void Start() override { StartCoroutine(Tick()); }
  // Counts before it suspends, so ticks goes up once as the routine starts and once more each time
  // a frame resumes it.
  Routine Tick() {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  }
};

int g_builds = 0;
std::thread::id g_prepareThread;
std::thread::id g_buildThread;

struct SceneTest : ::testing::Test {
  test::TestWorld world;
  void SetUp() override {
    // Globals outlive the fixture, so the count must go back to zero or builds from an earlier
    // test would be added to this one's.
    g_builds = 0;
    SceneManager::Register("Plain", [] {
      ++g_builds;
      CreateGameObject("plainObject");
    });
    SceneDefinition heavy;
    heavy.prepare = [](LoadProgress& progress) -> std::shared_ptr<void> {
      g_prepareThread = std::this_thread::get_id();
      for (int i = 1; i <= 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The last report is 10 / 10 = 1, yet the async test wants the operation below 1 until the
        // scene is active, so this value must not reach the caller unchanged.
        progress.Report(i / 10.0f);
      }
      return std::make_shared<int>(42);
    };
    heavy.build = [](std::shared_ptr<void> data) {
      ++g_builds;
      g_buildThread = std::this_thread::get_id();
      CreateGameObject("heavy" + std::to_string(*std::static_pointer_cast<int>(data)));
    };
    SceneManager::Register("Heavy", heavy);
  }
};

TEST_F(SceneTest, LoadSceneReplacesAllButSurvivors) {
  GameObject* keeper = CreateGameObject("keeper");
  auto* counter = keeper->AddComponent<Counter>();
  counter->value = 9;
  DontDestroyOnLoad(keeper);
  // A Ref turns false once its object is destroyed, so the check after the load need not touch a
  // raw pointer to it.
  Ref<GameObject> doomed = CreateGameObject("doomed");
  world.Step(2);
  int ticksBefore = counter->ticks;

  SceneManager::LoadScene("Plain");
  EXPECT_EQ(g_builds, 0);  // switches at the end of the frame
  world.Step();
  EXPECT_EQ(g_builds, 1);
  EXPECT_FALSE(doomed);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Plain");
  EXPECT_NE(FindAnyObject("plainObject"), nullptr);
  ASSERT_EQ(FindAnyObject("keeper"), keeper);
  world.Step(3);
  EXPECT_EQ(counter->value, 9);
  // One tick comes from the Step that switches scenes and three from Step(3), so the switching
  // frame must not skip or restart the routine.
  EXPECT_EQ(counter->ticks, ticksBefore + 4);  // its routine kept running across the load
}

TEST_F(SceneTest, ASwitchPreparesTheNewSceneOnceTheOldOneIsGone) {
  // Two levels alive at once would double the memory a switch needs.
  SceneDefinition watched;
  // Both flags start at the opposite of what is expected, so the test also fails if prepare never
  // runs.
  bool oldSceneSeen = true, survivorSeen = false;
  watched.prepare = [&](LoadProgress&) -> std::shared_ptr<void> {
    oldSceneSeen = FindAnyObject("oldLevel") != nullptr;
    survivorSeen = FindAnyObject("keeper") != nullptr;
    return std::make_shared<int>(1);
  };
  watched.build = [](std::shared_ptr<void>) { CreateGameObject("newLevel"); };
  SceneManager::Register("Watched", watched);
  DontDestroyOnLoad(CreateGameObject("keeper"));
  CreateGameObject("oldLevel");
  world.Step();

  SceneManager::LoadScene("Watched");
  world.Step();
  EXPECT_FALSE(oldSceneSeen);
  EXPECT_TRUE(survivorSeen);
  EXPECT_NE(FindAnyObject("newLevel"), nullptr);
  EXPECT_EQ(FindAnyObject("oldLevel"), nullptr);
}

TEST_F(SceneTest, AsyncLoadReportsNonDecreasingProgressAndActivatesOnce) {
  CreateGameObject("old");
  auto op = SceneManager::LoadSceneAsync("Heavy");
  float last = -1;
  int frames = 0;
  // The frame limit turns a load that never finishes into a failed assertion below instead of a
  // hang.
  while (!op->isDone() && frames < 2000) {
    float p = op->progress();
    EXPECT_GE(p, last);
    EXPECT_LT(p, 1.0f);  // 1 only once the scene is active
    last = p;
    world.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++frames;
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(g_builds, 1);
  EXPECT_NE(FindAnyObject("heavy42"), nullptr);
  EXPECT_EQ(FindAnyObject("old"), nullptr);
  // The heavy part ran on a worker; the objects were made on the frame thread.
  EXPECT_NE(g_prepareThread, std::this_thread::get_id());
  EXPECT_EQ(g_buildThread, std::this_thread::get_id());
  world.Step(5);
  EXPECT_EQ(g_builds, 1);
}

// A setting the game may change while a load is under way; the load must use the value
// it had when the load was asked for.
int g_setting = 0;

TEST_F(SceneTest, ALoadUsesTheSettingsOfTheMomentItWasAskedFor) {
  std::thread::id beginThread;
  std::atomic<bool> release{false};
  SceneDefinition settled;
  settled.beginLoad = [&beginThread, &release] {
    beginThread = std::this_thread::get_id();
    // The value is copied here and captured by value, so later writes to g_setting cannot reach
    // the loader, wherever it runs.
    const int setting = g_setting;
    return SceneLoader([setting, &release](LoadProgress&) -> std::shared_ptr<void> {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return std::make_shared<int>(setting);
    });
  };
  settled.build = [](std::shared_ptr<void> data) {
    CreateGameObject("built with " + std::to_string(*std::static_pointer_cast<int>(data)));
  };
  SceneManager::Register("Settled", settled);

  g_setting = 1;
  auto op = SceneManager::LoadSceneAsync("Settled");
  // The loader is still held back by release, so a matching id shows that beginLoad ran inside the
  // LoadSceneAsync call itself.
  EXPECT_EQ(beginThread, std::this_thread::get_id());
  g_setting = 2;  // changed while the worker waits
  release = true;
  for (int frames = 0; !op->isDone() && frames < 2000; ++frames) {
    world.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_NE(FindAnyObject("built with 1"), nullptr);

  // The same for a load at the end of the frame.
  g_setting = 3;
  // The release flag is still true from the first load, so this loader does not wait and one Step
  // is enough.
  SceneManager::LoadScene("Settled");
  g_setting = 4;
  world.Step();
  EXPECT_NE(FindAnyObject("built with 3"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndNothingChanges) {
  CreateGameObject("stay");
  SceneManager::LoadScene("Nowhere");
  world.Step();
  // The object was not marked to survive, so a switch to another scene would have destroyed it.
  EXPECT_NE(FindAnyObject("stay"), nullptr);
  EXPECT_TRUE(Debug::Contains("Nowhere"));
}

}  // namespace
