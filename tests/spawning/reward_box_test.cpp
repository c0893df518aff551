// The reward box on its real template: placement, the player-only trigger, the three
// rewards and their restores in game time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/templates/templates.h"
#include "enemies/enemy_manager.h"
#include "match/match_fixture.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/tween/tween.h"
#include "player/player_movement.h"
#include "spawning/reward_box.h"
#include "spawning/rotate.h"
#include "spawning/spawn_points.h"

namespace tov {
namespace {

// Long enough to outlast the frames a test steps after a cue.
AudioClipPtr CueClip(const std::string& name) {
  return MakeClip(name, std::vector<float>(AudioClip::kDefaultSampleRate * 2, 0.0f));
}

using Cue = SoundManager::SoundType;

struct RewardStage : ::testing::Test {
  test::MatchStage match;
  PlayerMovement* player = nullptr;
  std::vector<float> enemySpeeds;  // every speed broadcast, in order
  Subscription speedListener;

  void SetUp() override {
    SoundManager& sound = *SoundManager::instance;
    sound.fastPlayer = CueClip("FastPlayer");
    sound.slowEnemies = CueClip("SlowEnemies");
    sound.stopEnemies = CueClip("StopEnemies");
    {
      ConstructionScope scope;
      GameObject* level = CreateGameObject("Level");
      GameObject* agents = CreateGameObject("enemyPointsContainer", level->transform());
      // Routes start high and low; the box always stands at 2.0.
      const float heights[] = {7.0f, -1.0f, 0.0f};
      for (int i = 0; i < 3; ++i)
        CreateGameObject("Point " + std::to_string(i), agents->transform())
            ->AddComponent<WaypointGroup>()
            ->waypoints = {{{10.0f * i, heights[i], 3.0f}}, {{10.0f * i, 0.0f, 8.0f}}};
      CreateGameObject("coinPointsContainer", level->transform())->AddComponent<WaypointGroup>();
      CreateGameObject("diamondPointsContainer", level->transform())->AddComponent<WaypointGroup>();
      templates::AddSpawnPoints(*level);
    }
    GameObject* body = CreateGameObject("Player");
    body->tag = "Player";
    body->AddComponent<Rigidbody>();
    body->AddComponent<SphereCollider>()->radius = 0.5f;
    body->transform()->position({0.0f, 0.0f, -50.0f});
    player = body->AddComponent<PlayerMovement>();
    PlayerMovement::instance = player;
    speedListener =
        EnemyManager::ChangeSpeed.Subscribe([this](float s) { enemySpeeds.push_back(s); });
    match.world.Step(1);
  }
  void TearDown() override { PlayerMovement::instance = nullptr; }

  // A box with the reward `reward`, placed.
  GameObject* Box(Rewards reward) {
    GameObject* box = Instantiate(templates::RewardBoxPrefab());
    box->name = "Reward Box";
    match.world.Step(1);
    box->GetComponent<RewardBox>()->currentReward = reward;
    return box;
  }
  // Walks in and straight out again, so the moving box does not meet it twice.
  void Enter(GameObject* who, GameObject* box) {
    who->transform()->position(box->transform()->position());
    match.world.Step(2);
    who->transform()->position({0.0f, 0.0f, -50.0f});
    match.world.Step(1);
  }
};

TEST_F(RewardStage, TheBoxStandsAtTwoOnTheFirstWaypointOfARandomAgentPoint) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    Random::InitState(seed);
    GameObject* box = Instantiate(templates::RewardBoxPrefab());
    match.world.Step(1);
    const glm::vec3 at = box->transform()->position();
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);  // the route's first waypoint
    EXPECT_TRUE(at.x == 0.0f || at.x == 10.0f || at.x == 20.0f) << at.x;
  }
}

TEST_F(RewardStage, EveryRewardCanBeDrawn) {
  std::vector<bool> seen(3, false);
  for (std::uint64_t seed = 1; seed < 40; ++seed) {
    Random::InitState(seed);
    GameObject* box = Instantiate(templates::RewardBoxPrefab());
    match.world.Step(1);
    seen[static_cast<std::size_t>(ToInt(box->GetComponent<RewardBox>()->currentReward))] = true;
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
}

TEST_F(RewardStage, SomethingThatIsNotThePlayerChangesNothing) {
  GameObject* box = Box(Rewards::StopEnemies);
  GameObject* enemy = CreateGameObject("Enemy");
  enemy->AddComponent<Rigidbody>();
  enemy->AddComponent<SphereCollider>()->radius = 0.5f;
  match.world.Step(1);
  Enter(enemy, box);
  match.world.StepSeconds(1.0);
  EXPECT_TRUE(enemySpeeds.empty());
  EXPECT_TRUE(test::MatchStage::Cues().empty());
  EXPECT_EQ(box->transform()->localScale(), glm::vec3(1.0f));
}

TEST_F(RewardStage, TheSpeedBoostLastsTenSecondsAndTwoAddUp) {
  GameObject* box = Box(Rewards::IncreaseSpeed);
  Enter(player->gameObject(), box);
  EXPECT_FLOAT_EQ(player->speed, 11.0f);
  EXPECT_EQ(test::MatchStage::Cues(), (std::vector<std::string>{"FastPlayer"}));
  // In again before the box has gone: the trigger is still on.
  match.world.StepSeconds(0.1);
  Enter(player->gameObject(), box);
  EXPECT_FLOAT_EQ(player->speed, 13.0f);
  EXPECT_EQ(test::MatchStage::Cues().size(), 2u);
  EXPECT_TRUE(box->GetComponent<BoxCollider>()->enabled());

  // Someone else's change meanwhile survives the restores.
  player->speed += 0.5f;
  // The second entry came about 0.15 s after the first.
  match.world.StepSeconds(9.75);
  EXPECT_FLOAT_EQ(player->speed, 13.5f);
  match.world.StepSeconds(0.1);
  EXPECT_FLOAT_EQ(player->speed, 11.5f);  // the first restore
  match.world.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(player->speed, 9.5f);
  match.world.StepSeconds(5.0);
  EXPECT_FLOAT_EQ(player->speed, 9.5f);
  EXPECT_EQ(box->transform()->localScale(), glm::vec3(0.0f));
}

TEST_F(RewardStage, SlowAndStopSetEveryEnemyAndRestoreFour) {
  struct Case {
    Rewards reward;
    float during;
    const char* cue;
  };
  for (const Case& c : {Case{Rewards::DecreaseEnemySpeed, 2.0f, "SlowEnemies"},
                        Case{Rewards::StopEnemies, 0.0f, "StopEnemies"}}) {
    SCOPED_TRACE(c.cue);
    enemySpeeds.clear();
    const std::size_t cues = test::MatchStage::Cues().size();
    GameObject* box = Box(c.reward);
    Enter(player->gameObject(), box);
    EXPECT_EQ(enemySpeeds, std::vector<float>{c.during});
    EXPECT_EQ(test::MatchStage::Cues(cues), std::vector<std::string>{c.cue});
    match.world.StepSeconds(9.9);
    EXPECT_EQ(enemySpeeds, std::vector<float>{c.during});
    match.world.StepSeconds(0.2);
    EXPECT_EQ(enemySpeeds, (std::vector<float>{c.during, 4.0f}));
    EXPECT_FLOAT_EQ(player->speed, 9.0f);
  }
}

TEST_F(RewardStage, APauseHoldsTheWaitAndTheEndOfAMatchDoesNot) {
  GameObject* box = Box(Rewards::StopEnemies);
  Enter(player->gameObject(), box);
  Time::timeScale = 0;
  match.world.StepSeconds(20.0);
  EXPECT_EQ(enemySpeeds, std::vector<float>{0.0f});
  Time::timeScale = 1;
  // The match ends while the wait runs; the scene stays, and so does the restore.
  match.manager->IsGameCompleted(true, "");
  match.world.StepSeconds(10.1);
  EXPECT_EQ(enemySpeeds, (std::vector<float>{0.0f, 4.0f}));
}

TEST_F(RewardStage, TheBoxPushesAlongItsOwnXAndShrinksToNothing) {
  GameObject* box = Box(Rewards::IncreaseSpeed);
  box->GetComponent<Rotate>()->enabled(false);         // hold its heading still to read the push
  box->transform()->eulerAngles({0.0f, 90.0f, 0.0f});  // own x is world -z
  const glm::vec3 start = box->transform()->position();
  Enter(player->gameObject(), box);
  match.world.StepSeconds(0.5 - 3.0 / 60.0);
  EXPECT_NEAR(box->transform()->position().z, start.z - 1.0f, 0.05f);
  match.world.StepSeconds(0.4);
  EXPECT_NEAR(box->transform()->position().z, start.z, 1e-3f);
  EXPECT_EQ(box->transform()->localScale(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace tov
