/*
 * Checks the static NavMesh queries, which answer on the active mesh, against the same queries
 * made directly on the fixture's mesh. It also checks that a world reset leaves no active mesh and
 * that queries then fail cleanly, overwriting whatever the caller's result held.
 */
#include "platform/navigation/navigation.h"

#include <gtest/gtest.h>

#include "nav_agent_fixture.h"

namespace tov::navtest {
namespace {

TEST_F(NavAgentTest, StaticQueriesAnswerOnTheActiveMesh) {
  struct Case {
    glm::vec3 point;
    float maxDistance;
  };
  // Two hits and two misses: on the floor, 1.2 m above it with enough reach and then with too
  // little, and in the middle of the wall, where the surface is about 0.7 m away.
  for (const Case& c : {Case{{3, 0, -5}, 0.5f}, Case{{3, 1.2f, -5}, 2.0f},
                        Case{{3, 1.2f, -5}, 0.5f}, Case{{0, 0, 0}, 0.3f}}) {
    NavMeshHit hit;
    const std::optional<glm::vec3> expected = mesh_->SamplePosition(c.point, c.maxDistance);
    EXPECT_EQ(NavMesh::SamplePosition(c.point, &hit, c.maxDistance), expected.has_value());
    EXPECT_EQ(hit.hit, expected.has_value());
    if (expected) {
      EXPECT_EQ(hit.position, *expected);
      EXPECT_FLOAT_EQ(hit.distance, glm::distance(*expected, c.point));
    } else {
      // A miss still writes the distance, so a caller can tell it from a hit at distance 0.
      EXPECT_EQ(hit.distance, kNavNoDistance);
    }
  }

  NavPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, &path));
  const NavPath expected = mesh_->CalculatePath({0, 0, -5}, {0, 0, 5});
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  EXPECT_EQ(path.corners, expected.corners);
  // A partial path counts as success here, so callers who need to arrive must look at the status
  // as well. The same path object is reused and must be overwritten by each call.
  EXPECT_TRUE(NavMesh::CalculatePath({0, 0, -5}, kRoomCenter, &path));
  EXPECT_EQ(path.status, NavPathStatus::Partial);
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, -5}, {0, 50, 0}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
}

TEST_F(NavAgentTest, NoActiveMeshFindsNothingAndResetClearsIt) {
  EXPECT_EQ(Navigation::ActiveMesh(), mesh_);
  World::Reset();
  EXPECT_EQ(Navigation::ActiveMesh(), nullptr);
  NavMeshHit hit;
  // Set to the opposite of the expected answer, as is the path status below. A query that returned
  // early without writing its result would be caught.
  hit.hit = true;
  EXPECT_FALSE(NavMesh::SamplePosition({3, 0, -5}, &hit, 1.0f));
  EXPECT_FALSE(hit.hit);
  NavPath path;
  path.status = NavPathStatus::Complete;
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
  EXPECT_TRUE(path.corners.empty());
}

}  // namespace
}  // namespace tov::navtest
