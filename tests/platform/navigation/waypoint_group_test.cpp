/*
 * Checks that a waypoint group hands out its points by index exactly as stored, and that
 * instantiating an object above it gives the copy a separate list.
 */
#include "platform/navigation/waypoint_group.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/test_world.h"

namespace tov {
namespace {

TEST(WaypointGroupTest, HoldsOrderedPositionsAndGuardsTheIndex) {
  test::TestWorld world;
  GameObject* go = CreateGameObject("route");
  // Off the origin on purpose: point 0 must read back as (1, 0, 2), not (8, 0, 9) with the group's
  // position added.
  go->transform()->position({7, 0, 7});
  auto* group = go->AddComponent<WaypointGroup>();
  EXPECT_EQ(group->Count(), 0);
  group->waypoints = {{{1, 0, 2}}, {{3, 0, 4}}, {{5, 0, 6}}};
  EXPECT_EQ(group->Count(), 3);
  EXPECT_EQ(group->PositionAt(0), glm::vec3(1, 0, 2));
  EXPECT_EQ(group->PositionAt(2), glm::vec3(5, 0, 6));
  // Stored positions stay where they are when the group moves.
  go->transform()->position({0, 0, 0});
  EXPECT_EQ(group->PositionAt(1), glm::vec3(3, 0, 4));

  // With three points the valid indices are 0 to 2, so these sit just outside either end.
  for (int bad : {-1, 3}) {
    Debug::ClearBuffer();
    // No stored point is the origin, so a zero result can't be a real waypoint.
    EXPECT_EQ(group->PositionAt(bad), glm::vec3(0, 0, 0)) << bad;
    EXPECT_TRUE(Debug::Contains("no waypoint " + std::to_string(bad))) << bad;
  }
}

TEST(WaypointGroupTest, CopiesKeepTheirOwnPoints) {
  test::TestWorld world;
  GameObject* spawn = CreateGameObject("EnemyPoint");
  GameObject* child = CreateGameObject("route", spawn->transform());
  auto* group = child->AddComponent<WaypointGroup>();
  group->waypoints = {{{1, 0, 1}}, {{2, 0, 2}}};
  group->looped = false;

  GameObject* copy = Instantiate(spawn);
  auto* copied = copy->GetComponentInChildren<WaypointGroup>();
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied, group);
  EXPECT_EQ(copied->Count(), 2);
  EXPECT_EQ(copied->PositionAt(1), glm::vec3(2, 0, 2));
  EXPECT_FALSE(copied->looped);
  // The copy grows to three points; a shared list would make the source report three as well.
  copied->waypoints.push_back({{3, 0, 3}});
  EXPECT_EQ(group->Count(), 2);
}

}  // namespace
}  // namespace tov
