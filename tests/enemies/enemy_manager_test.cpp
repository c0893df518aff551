/*
 * Checks the register in which visions keep one in-range flag each, and the answer drawn from it
 * on whether an enemy notices the player. Visions are either built by the fixture and registered
 * by hand, which gives exact control of their flags, or spawned with enemies and left to register
 * as they start. A vision's instanceId is its index into the flag list, so registration has to
 * come before an update.
 */
#include "enemies/enemy_manager.h"

#include <nlohmann/json.hpp>
#include <vector>

#include <gtest/gtest.h>

#include "enemies/enemy_field_of_view.h"
#include "enemy_stage.h"

namespace tov {
namespace {

using enemytest::EnemyStage;

class EnemyManagerTest : public EnemyStage {
 protected:
  // A vision that has not started: the test registers it by hand.
  EnemyFieldOfView* Vision(bool close, bool seen) {
    GameObject* go = CreateGameObject("view", enemies->transform());
    auto* v = go->AddComponent<EnemyFieldOfView>();
    v->playerIsClose = close;
    if (seen) v->visibleTargets.emplace_back(go->transform());
    v->instanceId = -1;
    return v;
  }
};

TEST_F(EnemyManagerTest, RegisterIndexesVisionsInOrderAndAnyTrueFlagCounts) {
  EnemyFieldOfView* a = Vision(false, false);
  EnemyFieldOfView* b = Vision(true, false);
  EnemyFieldOfView* c = Vision(false, false);
  for (EnemyFieldOfView* v : {a, b, c}) manager->AddInRecord(*v);
  EXPECT_EQ(a->instanceId, 0);
  EXPECT_EQ(b->instanceId, 1);
  EXPECT_EQ(c->instanceId, 2);
  EXPECT_EQ(manager->inRangeVariableList, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(manager->IsPlayerInRange());

  // Close or seen both count; the answer turns false only when every flag is false.
  b->playerIsClose = false;
  c->visibleTargets.emplace_back(c->transform());
  // The list holds plain bools, so changed fields count only after the vision is passed in again.
  for (EnemyFieldOfView* v : {a, b, c}) manager->UpdateInRangeValue(*v);
  EXPECT_EQ(manager->inRangeVariableList, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(manager->IsPlayerInRange());
  c->visibleTargets.clear();
  manager->UpdateInRangeValue(*c);
  EXPECT_FALSE(manager->IsPlayerInRange());
}

TEST_F(EnemyManagerTest, AVisionThatNeverRegisteredHereChangesNothing) {
  EnemyFieldOfView* a = Vision(false, false);
  manager->AddInRecord(*a);
  // With one vision registered, 0 is the sole valid index: -1 lies below it, 1 is the first past
  // the end. Each stray is close and seeing, so a write to the wrong flag would show.
  for (int id : {-1, 1, 7}) {
    EnemyFieldOfView* stray = Vision(true, true);
    stray->instanceId = id;
    manager->UpdateInRangeValue(*stray);
  }
  EXPECT_EQ(manager->inRangeVariableList, std::vector<bool>{false});
  EXPECT_FALSE(manager->IsPlayerInRange());
}

TEST_F(EnemyManagerTest, StartingMakesItTheInstanceWithAnEmptyRegister) {
  // The leftover true lets the empty list below prove that starting clears it.
  manager->inRangeVariableList = {true};
  Step(1);
  EXPECT_EQ(EnemyManager::instance.get(), manager);
  EXPECT_TRUE(manager->inRangeVariableList.empty());
}

TEST_F(EnemyManagerTest, VisionsRegisterThemselvesWhenTheyStart) {
  Routes({{{-4, 0, 0}, {4, 0, 0}}, {{0, 0, -4}, {0, 0, 4}}});
  Spawn("Enemy : 0");
  Spawn("Enemy : 1");
  // The manager and the visions all start in this frame. Starting empties the register, so the
  // manager has to go first or the two flags reported below would be gone.
  Step(1);
  std::vector<EnemyFieldOfView*> views = FindObjectsOfType<EnemyFieldOfView>();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0]->instanceId, 0);
  EXPECT_EQ(views[1]->instanceId, 1);
  EXPECT_EQ(views[0]->enemyManager.get(), manager);

  nlohmann::json fields;
  manager->Report(fields);
  EXPECT_EQ(fields["inRangeVariableList"], nlohmann::json::array({false, false}));
  EXPECT_EQ(fields["ChangeState"], 2);
  EXPECT_EQ(fields["ChangeSpeed"], 2);
}

}  // namespace
}  // namespace tov
