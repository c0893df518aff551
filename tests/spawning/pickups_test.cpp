// Coins, diamonds and the two decorations, on the real templates.
#include <string>

#include <gtest/gtest.h>

#include "content/templates/templates.h"
#include "economy/currency_manager.h"
#include "match/match_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/tween/tween.h"
#include "spawning/coin.h"
#include "spawning/diamond.h"
#include "spawning/fly.h"
#include "spawning/rotate.h"
#include "spawning/spawn_points.h"

namespace tov {
namespace {

// Long enough to outlast the frames a test steps after a cue.
AudioClipPtr CueClip(const std::string& name) {
  return MakeClip(name, std::vector<float>(AudioClip::kDefaultSampleRate * 2, 0.0f));
}

constexpr glm::vec3 kCoinPoint{4.0f, 3.0f, -2.0f};  // stored high: the coin floats lower
constexpr glm::vec3 kDiamondPoint{-3.0f, 0.0f, 6.0f};

struct PickupStage : ::testing::Test {
  test::MatchStage match;
  CurrencyManager* wallet = nullptr;

  void SetUp() override {
    SoundManager::instance->coin = CueClip("Coin");
    SoundManager::instance->diamond = CueClip("Diamond");
    wallet = CreateGameObject("CurrencyManager")->AddComponent<CurrencyManager>();
    {
      ConstructionScope scope;
      GameObject* level = CreateGameObject("Level");
      CreateGameObject("enemyPointsContainer", level->transform());
      CreateGameObject("coinPointsContainer", level->transform())
          ->AddComponent<WaypointGroup>()
          ->waypoints = {{kCoinPoint}};
      CreateGameObject("diamondPointsContainer", level->transform())
          ->AddComponent<WaypointGroup>()
          ->waypoints = {{kDiamondPoint}};
      templates::AddSpawnPoints(*level);
    }
    match.manager->coinObjective = Objective{0, 1};
    match.manager->diamondsObjective = Objective{0, 1};
    match.world.Step(1);
  }

  // Something that moves, with a collider but no tag: a box carried on a moving body.
  GameObject* Walker(const glm::vec3& at) {
    GameObject* walker = CreateGameObject("Walker");
    walker->AddComponent<Rigidbody>();
    walker->AddComponent<SphereCollider>()->radius = 0.5f;
    walker->transform()->position(at + glm::vec3(0.0f, 0.0f, 20.0f));
    return walker;
  }
  void WalkOnto(GameObject* walker, const glm::vec3& at) {
    walker->transform()->position(at);
    match.world.Step(2);
  }
  static bool ColliderOn(GameObject* go) { return go->GetComponent<BoxCollider>()->enabled(); }
};

TEST_F(PickupStage, ACoinFloatsAtOneAndAHalfAndSpinsItsModel) {
  GameObject* coin = Instantiate(templates::CoinPrefab());
  match.world.Step(1);
  EXPECT_EQ(coin->transform()->position(), glm::vec3(kCoinPoint.x, 1.5f, kCoinPoint.z));
  Transform* model = coin->GetComponent<Coin>()->coin.get();
  ASSERT_EQ(model, coin->transform()->GetChild(0));
  // A half turn about y in 5 s, linear, looping.
  match.world.StepSeconds(2.5);
  EXPECT_NEAR(model->localEulerAngles().y, 90.0f, 1.5f);
  match.world.StepSeconds(2.5);
  match.world.StepSeconds(1.25);
  EXPECT_NEAR(model->localEulerAngles().y, 45.0f, 1.5f);  // back at the start, and again
  EXPECT_EQ(Tween::Count(model->gameObject()), 1);
}

TEST_F(PickupStage, AnyColliderCollectsACoinOnceAndItEndsSpentInPlace) {
  GameObject* coin = Instantiate(templates::CoinPrefab());
  match.world.Step(1);
  GameObject* walker = Walker(coin->transform()->position());
  match.world.Step(1);
  WalkOnto(walker, coin->transform()->position());
  EXPECT_FALSE(ColliderOn(coin));
  // Out and in again at once: still one coin.
  WalkOnto(walker, coin->transform()->position() + glm::vec3(0, 0, 5));
  WalkOnto(walker, coin->transform()->position());
  match.world.Step(10);
  EXPECT_EQ(wallet->Coins(), 201);
  EXPECT_EQ(match.manager->coinObjective->currentAmount, 1);
  EXPECT_EQ(test::MatchStage::Cues(), (std::vector<std::string>{"Coin"}));

  // Lifts 1 along its own y in 0.5 s, drops back and shrinks in 0.3 s.
  Transform* model = coin->transform()->GetChild(0);
  match.world.StepSeconds(1.5);
  EXPECT_EQ(model->localScale(), glm::vec3(0.0f));
  EXPECT_NEAR(model->localPosition().y, 0.0f, 1e-4f);
  EXPECT_EQ(Tween::Count(model->gameObject()), 0);
  EXPECT_FALSE(ColliderOn(coin));
  EXPECT_FALSE(coin->isBeingDestroyed());
  match.world.StepSeconds(5.0);
  EXPECT_EQ(model->localScale(), glm::vec3(0.0f));
}

TEST_F(PickupStage, ACoinAfterItsGoalStillPaysAndLeavesTheGoalAtItsTarget) {
  match.manager->coinObjective = Objective{1, 1};
  GameObject* coin = Instantiate(templates::CoinPrefab());
  match.world.Step(1);
  GameObject* walker = Walker(coin->transform()->position());
  match.world.Step(1);
  WalkOnto(walker, coin->transform()->position());
  match.world.Step(3);
  EXPECT_EQ(wallet->Coins(), 201);
  EXPECT_EQ(match.manager->coinObjective->currentAmount, 1);
}

TEST_F(PickupStage, ACoinWithNoRegisteredWalletFindsTheOneInTheScene) {
  GameObject* coin = Instantiate(templates::CoinPrefab());
  match.world.Step(1);
  CurrencyManager::instance = nullptr;
  GameObject* walker = Walker(coin->transform()->position());
  match.world.Step(1);
  WalkOnto(walker, coin->transform()->position());
  match.world.Step(3);
  EXPECT_EQ(CurrencyManager::instance.get(), wallet);
  EXPECT_EQ(wallet->Coins(), 201);
}

TEST_F(PickupStage, ADiamondFloatsSpinsAboutItsOwnZAndShrinksWithItsEffect) {
  GameObject* diamond = Instantiate(templates::DiamondPrefab());
  match.world.Step(1);
  EXPECT_EQ(diamond->transform()->position(), glm::vec3(kDiamondPoint.x, 1.5f, kDiamondPoint.z));
  const glm::vec3 atRest = diamond->transform()->position();
  // A quarter of the half turn about its own z, which stays pointing up. (With x at -90
  // the Euler angles cannot tell z from y, so the axes are read instead.)
  match.world.StepSeconds(2.5);
  const glm::quat turned = diamond->transform()->rotation();
  EXPECT_NEAR(glm::dot(turned * glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(turned * glm::vec3(1, 0, 0), glm::vec3(1, 0, 0)), 0.0f, 0.03f);

  GameObject* walker = Walker(atRest);
  match.world.Step(1);
  WalkOnto(walker, atRest);
  EXPECT_FALSE(ColliderOn(diamond));
  match.world.Step(10);
  EXPECT_EQ(wallet->Diamonds(), 21);
  EXPECT_EQ(match.manager->diamondsObjective->currentAmount, 1);
  EXPECT_EQ(test::MatchStage::Cues(), (std::vector<std::string>{"Diamond"}));

  match.world.StepSeconds(1.0);
  EXPECT_EQ(diamond->transform()->localScale(), glm::vec3(0.0f));
  EXPECT_EQ(diamond->transform()->GetChild(0)->localScale(), glm::vec3(0.0f));
  // Its own z points up: the lift and the drop go up and down, back to where it floated.
  EXPECT_NEAR(diamond->transform()->position().y, 1.5f, 1e-3f);
  // The long collection spin keeps turning the shrunken gem.
  EXPECT_EQ(Tween::Count(diamond), 1);
  EXPECT_FALSE(ColliderOn(diamond));
}

TEST(PickupDecorations, RotateTurnsAtAHundredDegreesASecondAndFlyStepsPerFrame) {
  test::TestWorld world;
  GameObject* spinner = CreateGameObject("Spinner");
  spinner->transform()->eulerAngles({0.0f, 30.0f, 0.0f});
  spinner->AddComponent<Rotate>();
  world.Step(1);  // starts with its own angles
  world.StepSeconds(0.5);
  EXPECT_NEAR(spinner->GetComponent<Rotate>()->angle.y, 30.0f + 50.0f + 100.0f / 60.0f, 0.05f);

  GameObject* flier = CreateGameObject("Flier");
  flier->transform()->eulerAngles({0.0f, 90.0f, 0.0f});  // own -z is world -x
  flier->AddComponent<fly>();
  world.Step(10, 1.0 / 60.0);
  EXPECT_NEAR(flier->transform()->position().x, -4.0f, 1e-4f);
  world.Step(10, 1.0 / 20.0);  // slower frames, the same step each
  EXPECT_NEAR(flier->transform()->position().x, -8.0f, 1e-4f);
  EXPECT_NEAR(flier->transform()->position().z, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace tov
