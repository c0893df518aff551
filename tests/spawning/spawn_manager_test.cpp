#include "spawning/spawn_manager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/tween/ease.h"
#include "support/test_world.h"

namespace tov {
namespace {

// Plain stand-ins for the templates: the spawner's timing and naming do not depend on
// what it creates.
Prefab Marker(const std::string& name) {
  return {name, [](GameObject& root) { root.transform()->localScale(glm::vec3(2.0f)); }};
}

int CountNamed(const std::string& prefix) {
  int n = 0;
  for (GameObject* go : World::Get().HierarchyOrder())
    if (go->name.rfind(prefix, 0) == 0) ++n;
  return n;
}

struct SpawnerStage {
  test::TestWorld world;
  GameObject* enemies = nullptr;
  SpawnManager* spawner = nullptr;

  SpawnerStage() {
    Debug::ClearBuffer();
    enemies = CreateGameObject("Enemies");
    ConstructionScope scope;
    spawner = CreateGameObject("SpawnManager")->AddComponent<SpawnManager>();
    spawner->coinPrefab = Marker("Coin");
    spawner->diamondPrefab = Marker("Diamond");
    spawner->enemyPrefab = Marker("Enemy");
    spawner->boxPrefab = Marker("Reward Box");
    spawner->enemyParent = enemies->transform();
  }
};

// Calls UpdateCounterValues from inside a frame, the way the match set-up does, and notes
// how many of each kind exist right after the call and in the same frame's late update.
class SetUpProbe : public Behaviour {
 public:
  Ref<SpawnManager> spawner;
  int coins = 0, diamonds = 0, enemies = 0;
  std::vector<int> afterCall;  // coins, diamonds, enemies, boxes
  std::vector<int> inLateUpdate;
  bool called = false;

  void Update() override {
    if (called) return;
    called = true;
    spawner->UpdateCounterValues(coins, diamonds, enemies, true);
    afterCall = Counts();
  }
  void LateUpdate() override {
    if (inLateUpdate.empty() && called) inLateUpdate = Counts();
  }
  static std::vector<int> Counts() {
    return {CountNamed("Coin : "), CountNamed("Diamond : "), CountNamed("Enemy : "),
            CountNamed("Reward Box")};
  }
};

TEST(SpawnManager, RegistersWhenCreated) {
  SpawnerStage stage;
  EXPECT_EQ(SpawnManager::instance.get(), stage.spawner);
}

TEST(SpawnManager, FirstOfEachKindInsideTheCallThenOneMorePerFrameEnd) {
  SpawnerStage stage;
  auto* probe = CreateGameObject("Probe")->AddComponent<SetUpProbe>();
  probe->spawner = stage.spawner;
  probe->coins = 3;
  probe->diamonds = 2;
  probe->enemies = 4;

  stage.world.Step();
  EXPECT_EQ(probe->afterCall, (std::vector<int>{1, 1, 1, 1}));
  // Late updates run before the end of the frame: still one of each.
  EXPECT_EQ(probe->inLateUpdate, (std::vector<int>{1, 1, 1, 1}));
  // The end of that same frame brought the second of each kind.
  EXPECT_EQ(SetUpProbe::Counts(), (std::vector<int>{2, 2, 2, 1}));
  stage.world.Step();
  EXPECT_EQ(SetUpProbe::Counts(), (std::vector<int>{3, 2, 3, 1}));
  stage.world.Step(5);
  EXPECT_EQ(SetUpProbe::Counts(), (std::vector<int>{3, 2, 4, 1}));
  EXPECT_EQ(stage.spawner->coinCount, 3);
  EXPECT_EQ(stage.spawner->diamondCount, 2);
  EXPECT_EQ(stage.spawner->enemyCount, 4);
}

TEST(SpawnManager, NamesIndexesAndParents) {
  SpawnerStage stage;
  stage.spawner->UpdateCounterValues(3, 3, 3, true);
  stage.world.Step(3);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    GameObject* coin = FindAnyObject("Coin : " + n);
    GameObject* diamond = FindAnyObject("Diamond : " + n);
    GameObject* enemy = FindAnyObject("Enemy : " + n);
    ASSERT_TRUE(coin && diamond && enemy) << "index " << i;
    EXPECT_EQ(coin->transform()->parent(), nullptr);
    EXPECT_EQ(diamond->transform()->parent(), nullptr);
    EXPECT_EQ(enemy->transform()->parent(), stage.enemies->transform());
  }
  GameObject* box = FindAnyObject("Reward Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->transform()->parent(), nullptr);
  EXPECT_EQ(FindAnyObject("Coin : 3"), nullptr);
}

TEST(SpawnManager, CoinsGrowFromNothingDiamondsAppearAtFullSize) {
  SpawnerStage stage;
  stage.spawner->UpdateCounterValues(1, 1, 0, true);
  GameObject* coin = FindAnyObject("Coin : 0");
  GameObject* diamond = FindAnyObject("Diamond : 0");
  ASSERT_TRUE(coin && diamond);
  EXPECT_EQ(coin->transform()->localScale(), glm::vec3(0.0f));
  EXPECT_EQ(diamond->transform()->localScale(), glm::vec3(2.0f));
  // A fifth of a second on the ease-out exponential curve: most of the growth comes first.
  stage.world.Step(3);  // a quarter of the way in time
  EXPECT_NEAR(coin->transform()->localScale().x, 2.0f * Evaluate(Ease::OutExpo, 0.25f), 1e-4f);
  stage.world.Step(8);  // one frame short of 0.2 s
  EXPECT_LT(coin->transform()->localScale().x, 2.0f);
  stage.world.Step(1);
  EXPECT_EQ(coin->transform()->localScale(), glm::vec3(2.0f));
  EXPECT_EQ(diamond->transform()->localScale(), glm::vec3(2.0f));
}

TEST(SpawnManager, CountsAreReadAgainAtEveryStep) {
  SpawnerStage stage;
  stage.spawner->UpdateCounterValues(1, 0, 0, true);
  stage.spawner->coinCount = 3;  // before the first end of frame: the routine goes on
  stage.world.Step(4);
  EXPECT_EQ(CountNamed("Coin : "), 3);
}

TEST(SpawnManager, WithoutInitializeOnlyStoresTheCounts) {
  SpawnerStage stage;
  stage.spawner->UpdateCounterValues(4, 3, 2, false);
  stage.world.Step(5);
  EXPECT_EQ(stage.spawner->coinCount, 4);
  EXPECT_EQ(stage.spawner->diamondCount, 3);
  EXPECT_EQ(stage.spawner->enemyCount, 2);
  EXPECT_EQ(SetUpProbe::Counts(), (std::vector<int>{0, 0, 0, 0}));
}

TEST(SpawnManager, ZeroOfAKindCreatesNoneOfItButTheBoxComes) {
  SpawnerStage stage;
  stage.spawner->UpdateCounterValues(0, 2, 0, true);
  stage.world.Step(4);
  EXPECT_EQ(SetUpProbe::Counts(), (std::vector<int>{0, 2, 0, 1}));
}

TEST(SpawnManager, AMissingTemplateIsLoggedAndTheRestGoesOn) {
  SpawnerStage stage;
  stage.spawner->coinPrefab = Prefab{};
  stage.spawner->UpdateCounterValues(2, 2, 2, true);
  stage.world.Step(3);
  EXPECT_TRUE(Debug::Contains("The spawner has no template for Coin : 0"));
  EXPECT_EQ(SetUpProbe::Counts(), (std::vector<int>{0, 2, 2, 1}));
}

}  // namespace
}  // namespace tov
