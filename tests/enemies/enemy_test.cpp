/*
 * Drives enemies built from the game's template through patrolling, chasing, taunting and speed
 * changes, mostly by stepping a small world and reading state, waypoint index and agent
 * destination. The route has to exist before an enemy's first frame, because it takes its
 * waypoints when it starts. PlayerMovement::isGameEnded is a shared static switch: while it is
 * true an enemy still starts but makes no decisions, which some tests use to hold it still.
 * Broadcasts travel through static events on EnemyManager and reach only enemies that have
 * started.
 */
#include "enemies/enemy.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enemy_stage.h"
#include "platform/render/components.h"

namespace tov {
namespace {

using enemytest::EnemyStage;
using enemytest::Flat;

// The corners lie 12 units apart, far beyond the arrival distance, so a position or destination
// near one of them identifies a single index.
const std::vector<glm::vec3> kSquare = {{-6, 0, -6}, {6, 0, -6}, {6, 0, 6}, {-6, 0, 6}};

class EnemyTest : public EnemyStage {};

TEST_F(EnemyTest, StartsOnItsFirstWaypointAndWalksTheRouteInOrder) {
  Routes({kSquare});
  Enemy* enemy = Spawn("Enemy : 0");
  Step(1);
  EXPECT_EQ(enemy->spawnPoint, kSquare[0]);
  // Spawn left the enemy at (15, 0, 15), so this shows that starting moved it onto the route.
  EXPECT_LT(Flat(enemy->transform()->position(), kSquare[0]), 0.1f);
  EXPECT_TRUE(enemy->agent->enabled());
  EXPECT_EQ(enemy->wayPoints.size(), kSquare.size());
  // Its first update already picked waypoint 1.
  EXPECT_EQ(enemy->currentPointIndex, 1);
  EXPECT_EQ(enemy->state, EnemyState::Marching);

  // Each time the index moves on, the enemy stands at the waypoint it walked to.
  std::vector<int> visited;
  int walkingTo = enemy->currentPointIndex;
  // The limit of 1800 frames is 30 simulated seconds, so an enemy that gets stuck fails the
  // comparison below instead of looping forever.
  for (int frame = 0; frame < 60 * 30 && visited.size() < 6; ++frame) {
    Step(1);
    if (enemy->currentPointIndex == walkingTo) continue;
    // The tolerance is a little wider than the half unit that counts as arrival in the state
    // table, leaving room for movement between arriving and picking the next point.
    EXPECT_LT(Flat(enemy->transform()->position(), kSquare[walkingTo]), 0.6f)
        << "left waypoint " << walkingTo << " early";
    walkingTo = enemy->currentPointIndex;
    visited.push_back(walkingTo);
  }
  EXPECT_EQ(visited, (std::vector<int>{2, 3, 0, 1, 2, 3}));
  EXPECT_EQ(enemy->state, EnemyState::Marching);
}

TEST_F(EnemyTest, TakesNoDecisionWhileTheMatchIsNotUnderWay) {
  Routes({kSquare});
  Enemy* enemy = Spawn("Enemy : 0");
  // Set before the first frame, so the enemy is placed on its route but never gets to leave Idle
  // or advance from index 0.
  PlayerMovement::isGameEnded = true;
  StepSeconds(2.0);
  EXPECT_EQ(enemy->state, EnemyState::Idle);
  EXPECT_EQ(enemy->currentPointIndex, 0);
  EXPECT_LT(Flat(enemy->transform()->position(), kSquare[0]), 0.1f);
  PlayerMovement::isGameEnded = false;
  Step(2);
  EXPECT_EQ(enemy->state, EnemyState::Marching);
  EXPECT_EQ(enemy->currentPointIndex, 1);
}

// One frame of the state table, from a prepared situation.
TEST_F(EnemyTest, StateTable) {
  struct Case {
    const char* name;
    EnemyState from;
    int index;
    glm::vec3 at;      // where the enemy stands
    bool seen, close;  // what the vision reports
    bool agentStopped;
    EnemyState to;
    int indexAfter;
    glm::vec3 heading;  // the agent's destination afterwards
  };
  // Away from all four corners, so a destination here can only come from chasing.
  const glm::vec3 player(-2, 0, 3);
  const glm::vec3 far(0, 0, 0);
  // Entering a chase leaves the destination at waypoint 2; only an update that begins in Chasing
  // sends the agent to the player. Arrival likewise only changes the state to Idle, and the index
  // moves in a later update: from 3 in a route of four it wraps to 0. Losing the player skips Idle
  // and goes from index 2 straight to 3.
  const Case cases[] = {
      {"idle picks the next waypoint", EnemyState::Idle, 0, far, false, false, false,
       EnemyState::Marching, 1, kSquare[1]},
      {"idle after the last goes back to 0", EnemyState::Idle, 3, far, false, false, false,
       EnemyState::Marching, 0, kSquare[0]},
      {"marching on", EnemyState::Marching, 2, far, false, false, false, EnemyState::Marching, 2,
       kSquare[2]},
      {"arrival within half a unit", EnemyState::Marching, 2, kSquare[2] + glm::vec3(0.45f, 0, 0),
       false, false, false, EnemyState::Idle, 2, kSquare[2]},
      {"a stopped agent has arrived", EnemyState::Marching, 2, far, false, false, true,
       EnemyState::Idle, 2, kSquare[2]},
      {"a sighting during an arrival chases at once", EnemyState::Marching, 2,
       kSquare[2] + glm::vec3(0.2f, 0, 0), true, false, false, EnemyState::Chasing, 2, kSquare[2]},
      {"close alone starts a chase", EnemyState::Marching, 2, far, false, true, false,
       EnemyState::Chasing, 2, kSquare[2]},
      {"chasing while seen heads for the player", EnemyState::Chasing, 2, far, true, false, false,
       EnemyState::Chasing, 2, player},
      {"chasing while close behind a wall", EnemyState::Chasing, 2, far, false, true, false,
       EnemyState::Chasing, 2, player},
      {"a lost player sends it to the waypoint after", EnemyState::Chasing, 2, far, false, false,
       false, EnemyState::Marching, 3, kSquare[3]},
      {"dance ignores a sighting", EnemyState::Dance, 2, far, true, true, false, EnemyState::Dance,
       2, kSquare[2]},
      {"dead does nothing", EnemyState::Dead, 1, far, true, false, false, EnemyState::Dead, 1,
       kSquare[2]},
  };
  Routes({kSquare});
  Enemy* enemy = Spawn("Enemy : 0");
  GameObject* target = CreateGameObject("Player");
  target->transform()->position(player);
  PlayerMovement::isGameEnded = true;  // the enemy starts, then holds
  Step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enemy->agent->Warp(c.at);
    // Waypoint 2 is set whatever index the case uses. The dead case has index 1 and still expects
    // waypoint 2, which shows that its destination was left alone.
    enemy->agent->SetDestination(kSquare[2]);
    enemy->agent->isStopped(c.agentStopped);
    enemy->state = c.from;
    enemy->currentPointIndex = c.index;
    EnemyFieldOfView& view = *enemy->view;
    view.visibleTargets.clear();
    if (c.seen) view.visibleTargets.emplace_back(target->transform());
    view.playerIsClose = c.close;
    view.playerTranform = target->transform();
    // The switch is opened for exactly one direct Update. The world is not stepped inside the
    // loop, so the vision cannot overwrite the sighting prepared above.
    PlayerMovement::isGameEnded = false;
    enemy->Update();
    PlayerMovement::isGameEnded = true;
    EXPECT_EQ(enemy->state, c.to);
    EXPECT_EQ(enemy->currentPointIndex, c.indexAfter);
    EXPECT_LT(Flat(enemy->agent->destination(), c.heading), 0.05f);
  }
}

TEST_F(EnemyTest, ARouteOfOneWaypointKeepsReturningIt) {
  Routes({{{3, 0, 3}}});
  Enemy* enemy = Spawn("Enemy : 0");
  Step(1);
  // Advancing from 0 in a route of length 1 wraps back to 0, so repeated calls must neither run
  // past the end nor change the index.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(enemy->GetNextPoint(), glm::vec3(3, 0, 3));
    EXPECT_EQ(enemy->currentPointIndex, 0);
  }
}

TEST_F(EnemyTest, SpeedZeroStopsWithoutAStateChangeAndTheVisionGoesOn) {
  Routes({kSquare});
  Enemy* enemy = Spawn("Enemy : 0");
  StepSeconds(1.0);
  ASSERT_EQ(enemy->state, EnemyState::Marching);
  EnemyManager::ChangeEnemtSpeedTo(0.0f);
  // Lets the agent come to rest before its position is recorded, since the later comparison is
  // exact.
  Step(2);
  const glm::vec3 held = enemy->transform()->position();
  const glm::vec3 destination = enemy->agent->destination();
  const int index = enemy->currentPointIndex;
  StepSeconds(1.0);
  EXPECT_EQ(enemy->transform()->position(), held);
  EXPECT_EQ(enemy->state, EnemyState::Marching);
  EXPECT_EQ(enemy->currentPointIndex, index);
  EXPECT_EQ(enemy->agent->destination(), destination);
  EXPECT_EQ(enemy->agent->speed(), 0.0f);

  // Its vision still searches: a player stepping in front of it is seen and chased.
  const glm::vec3 ahead = held + enemy->view->transform()->forward() * 3.0f;
  Target({ahead.x, 0.0f, ahead.z});
  StepSeconds(0.25);
  EXPECT_TRUE(enemy->view->IsPlayerInFieldOfView());
  EXPECT_EQ(enemy->state, EnemyState::Chasing);

  EnemyManager::ChangeEnemtSpeedTo(4.0f);
  StepSeconds(0.5);
  // At speed 4 half a second covers at most 2 units, so asking for more than 1 leaves room for the
  // agent to accelerate.
  EXPECT_GT(Flat(enemy->transform()->position(), held), 1.0f);
}

TEST_F(EnemyTest, DanceBroadcastTauntsEveryEnemyAndHidesTheCones) {
  Routes({kSquare, {{0, 0, -3}, {0, 0, 3}}});
  Enemy* a = Spawn("Enemy : 0");
  Enemy* b = Spawn("Enemy : 1");
  StepSeconds(0.5);
  EXPECT_EQ(EnemyManager::ChangeState.SubscriberCount(), 2);
  EXPECT_EQ(EnemyManager::ChangeSpeed.SubscriberCount(), 2);
  // One enemy whose animator is gone: logged, the state stands, the other still dances.
  Destroy(a->playerAnimator.get());
  // Gives the destruction a frame to take effect, so the broadcast meets an enemy whose animator
  // is really missing.
  Step(1);
  EnemyManager::ChangeEnemyStateTo(EnemyState::Dance, "Taunt", true);
  PlayerMovement::isGameEnded = true;
  EXPECT_TRUE(Debug::Contains("Enemy : 0 has no animator to set Taunt on"));
  for (Enemy* e : {a, b}) {
    SCOPED_TRACE(e->gameObject()->name);
    EXPECT_EQ(e->state, EnemyState::Dance);
    EXPECT_FALSE(e->view->meshRenderer->enabled());
  }
  EXPECT_TRUE(b->playerAnimator->GetBool("Taunt"));
  // Setting the bool only requests the taunt; the animator needs some frames to reach its Dance
  // state.
  StepSeconds(0.5);
  EXPECT_EQ(b->playerAnimator->currentState(), "Dance");
  // The cone is still rebuilt, only not shown.
  EXPECT_EQ(b->view->viewMesh->Vertices().size(), 47u);
}

TEST_F(EnemyTest, BroadcastsWithNoEnemyDoNothing) {
  // The events are static and outlive a single test, so zero here also shows that enemies of
  // earlier tests in the same run have unsubscribed.
  EXPECT_EQ(EnemyManager::ChangeState.SubscriberCount(), 0);
  EXPECT_EQ(EnemyManager::ChangeSpeed.SubscriberCount(), 0);
  // Marks the current end of the log, so that only lines written by the two broadcasts are
  // examined.
  const std::size_t logged = Debug::LineCount();
  EnemyManager::ChangeEnemyStateTo(EnemyState::Dance, "Taunt", true);
  EnemyManager::ChangeEnemtSpeedTo(0.0f);
  EXPECT_TRUE(Debug::Lines(logged).empty());
  // An enemy made but not yet started has not subscribed either.
  Routes({kSquare});
  Enemy* enemy = Spawn("Enemy : 0");
  EnemyManager::ChangeEnemyStateTo(EnemyState::Dance, "Taunt", true);
  EXPECT_EQ(enemy->state, EnemyState::Idle);
}

// Matches played one after another in one run: each reload destroys the enemies, and a
// broadcast reaches exactly the current ones.
TEST_F(EnemyTest, AfterAHundredRestartsTheListsHoldOnlyTheCurrentEnemies) {
  SceneManager::Register("Enemy Restart Stage", [this] {
    CreateGameObject("Enemies")->AddComponent<EnemyManager>();
    // Loading the scene replaces the parent made in SetUp, and Spawn places enemies under this
    // pointer, so it must be refreshed before the first Spawn.
    enemies = FindAnyObject("Enemies");
    Routes({kSquare, {{0, 0, -3}, {0, 0, 3}}, {{4, 0, 4}}});
    for (int i = 0; i < 3; ++i) Spawn("Enemy : " + std::to_string(i));
  });
  std::vector<int> reached;
  for (int match = 0; match < 100; ++match) {
    SceneManager::LoadScene("Enemy Restart Stage");
    Step(3);
    std::vector<Enemy*> current = FindObjectsOfType<Enemy>();
    ASSERT_EQ(current.size(), 3u);
    // Slots are counted so that entries left behind by destroyed enemies would show: if they
    // stayed, the second match would already have 6.
    EXPECT_EQ(EnemyManager::ChangeState.SlotCount(), 3u) << "match " << match;
    EXPECT_EQ(EnemyManager::ChangeSpeed.SlotCount(), 3u) << "match " << match;
    // The speed cycles through 0 to 6, so a template default that happens to equal one value
    // cannot satisfy every match. These small whole numbers are exact as floats, which makes the
    // equality below reliable.
    EnemyManager::ChangeEnemtSpeedTo(static_cast<float>(match % 7));
    int count = 0;
    for (Enemy* e : current) count += e->agent->speed() == static_cast<float>(match % 7);
    reached.push_back(count);
  }
  EXPECT_EQ(reached, std::vector<int>(100, 3));
  EnemyManager::ChangeEnemyStateTo(EnemyState::Dance, "Taunt", true);
  for (Enemy* e : FindObjectsOfType<Enemy>()) EXPECT_EQ(e->state, EnemyState::Dance);
}

TEST_F(EnemyTest, EnemyWithoutARouteStandsAndSaysSo) {
  // No Routes call comes first, so there is no registry to take waypoints from. The enemy still
  // passes from Idle to Marching but stays where it was spawned.
  Enemy* enemy = Spawn("Enemy : 0", {2, 0, 2});
  Step(3);
  EXPECT_TRUE(Debug::Contains("Enemy : 0 found no route to walk"));
  EXPECT_EQ(enemy->state, EnemyState::Marching);
  EXPECT_LT(Flat(enemy->transform()->position(), {2, 0, 2}), 0.1f);
}

}  // namespace
}  // namespace tov
