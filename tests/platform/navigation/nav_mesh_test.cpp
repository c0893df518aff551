/*
 * Tests building a navigation mesh from floors and obstacles, and the queries made on the result:
 * nearest point, path, connection and raycast. Most query tests share one mesh of the common test
 * map, built once for the suite and used through a const reference. Tests of unusual or failing
 * input build their own small meshes. Expected values follow from the map's sizes and the 0.5 m
 * agent radius, with slack for the cells the surface is built from.
 */
#include "platform/navigation/nav_mesh.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "nav_test_map.h"
#include "platform/core/log.h"

namespace tov {
namespace {

using navtest::MakeInput;

// The mesh is static because gtest makes a new fixture object for each test, and building it again
// each time would be wasted work. Tests must leave it unchanged.
class NavMeshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Debug::SetEcho(false);
    std::string error;
    // release hands ownership to the raw static pointer, and TearDownTestSuite deletes it.
    mesh_ = NavMesh::Build(MakeInput(), &error).release();
    ASSERT_NE(mesh_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete mesh_;
    mesh_ = nullptr;
  }
  const NavMesh& mesh() const { return *mesh_; }

  static NavMesh* mesh_;
};
NavMesh* NavMeshTest::mesh_ = nullptr;

// --- Boxes -----------------------------------------------------------------------------

TEST(NavBoxTest, YawTurnsLocalForwardToSinCos) {
  // Long along local z; at 90 degrees local +z faces +x.
  const NavBox box{{0, 1, 0}, {0.5f, 1.0f, 2.0f}, 90.0f};
  EXPECT_TRUE(box.FootprintContains({1.9f, 0.0f}));
  EXPECT_FALSE(box.FootprintContains({0.0f, 1.9f}));
  // The second argument widens the footprint. The half width along z is now 0.5, so a margin of
  // 0.2 reaches 0.7: 0.6 is inside and 0.8 is not.
  EXPECT_TRUE(box.FootprintContains({0.0f, 0.6f}, 0.2f));
  EXPECT_FALSE(box.FootprintContains({0.0f, 0.8f}, 0.2f));

  const NavBox turned{{0, 0, 0}, {0.1f, 1.0f, 2.0f}, 30.0f};
  // A quarter turn looks the same in both directions, so the sign of the yaw needs a 30 degree
  // case. Forward is about (0.5, 0.87); its mirror image in x lies about 1.6 m from the box's long
  // axis at this length, far beyond the 0.1 half width.
  const glm::vec2 forward(std::sin(glm::radians(30.0f)), std::cos(glm::radians(30.0f)));
  EXPECT_TRUE(turned.FootprintContains(forward * 1.9f));
  EXPECT_FALSE(turned.FootprintContains(glm::vec2(-forward.x, forward.y) * 1.9f));
}

TEST(NavBoxTest, MeshHasTheBoxCornersAndFacesOutward) {
  const NavBox box{{1, 2, 3}, {0.5f, 1.0f, 2.0f}, 90.0f};
  const NavTriangleMesh m = box.ToMesh();
  // The 8 corners are shared between faces: 6 faces of 2 triangles with 3 indices each make 36.
  ASSERT_EQ(m.vertices.size(), 8u);
  ASSERT_EQ(m.indices.size(), 36u);
  glm::vec3 lo(1e9f);
  glm::vec3 hi(-1e9f);
  for (glm::vec3 v : m.vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // Turned a quarter: the 2 m half extent now runs along x.
  EXPECT_NEAR(lo.x, -1.0f, 1e-5f);
  EXPECT_NEAR(hi.x, 3.0f, 1e-5f);
  EXPECT_NEAR(lo.z, 2.5f, 1e-5f);
  EXPECT_NEAR(hi.z, 3.5f, 1e-5f);
  // Yaw leaves height alone: 2 plus or minus 1.
  EXPECT_NEAR(lo.y, 1.0f, 1e-5f);
  EXPECT_NEAR(hi.y, 3.0f, 1e-5f);
  const glm::vec3 center(1, 2, 3);
  // The box is convex and its centre is inside, so a face normal points outward exactly when it
  // agrees with the direction from the centre to a corner of that face. One wrongly wound triangle
  // turns the product negative.
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const glm::vec3 a = m.vertices[m.indices[t]];
    const glm::vec3 n =
        glm::cross(m.vertices[m.indices[t + 1]] - a, m.vertices[m.indices[t + 2]] - a);
    EXPECT_GT(glm::dot(n, (a - center)), 0.0f) << "triangle " << t / 3;
  }
}

// --- Build -----------------------------------------------------------------------------

TEST_F(NavMeshTest, SurfaceKeepsClearOfSolidsAndTheirTops) {
  const std::vector<glm::vec3> tris = mesh().Triangles();
  ASSERT_GT(mesh().PolygonCount(), 0);
  ASSERT_FALSE(tris.empty());
  for (glm::vec3 v : tris) {
    // Eroded by the agent radius (0.5; cells and simplification may take a little).
    EXPECT_FALSE(navtest::NearSolid(v, 0.3f)) << v.x << ", " << v.z;
    // Only the floor and the low step are walkable; the crate and wall tops are not.
    EXPECT_LT(v.y, 0.45f) << v.x << ", " << v.z;
    // The floor ends at 15 and erosion brings that to about 14.5, which leaves 0.3 of slack.
    EXPECT_LE(std::abs(v.x), 14.8f);
    EXPECT_LE(std::abs(v.z), 14.8f);
  }
}

TEST_F(NavMeshTest, LowStepIsWalkableTallTopsAreNot) {
  // The step stays part of the floor (its surface may be drawn a little low); the crate
  // and the wall leave holes with no surface on or around them.
  const glm::vec3 step = navtest::kStepTop - glm::vec3(0, 0.15f, 0);
  const auto onStep = mesh().SamplePosition(step, 0.3f);
  ASSERT_TRUE(onStep.has_value());
  // Compares x and z alone. A hit pushed off the step to the floor beside it would be much further
  // away sideways.
  EXPECT_LT(glm::distance(glm::vec2(onStep->x, onStep->z), glm::vec2(step.x, step.z)), 0.05f);
  // Nearest floor is about 1.5 m sideways (half width 1 plus radius 0.5) and 0.5 m down, some 1.58
  // m away. A hit within 1 m could therefore only be a surface in or on the crate.
  EXPECT_FALSE(mesh().SamplePosition(navtest::kCrateTop - glm::vec3(0, 0.5f, 0), 1.0f).has_value());
  EXPECT_FALSE(mesh().SamplePosition(navtest::kCrateTop, 1.0f).has_value());
  EXPECT_FALSE(mesh().SamplePosition({-4.0f, 3.0f, 0.0f}, 1.0f).has_value());  // wall top
}

TEST_F(NavMeshTest, ClosedPropHasNoFloorInside) {
  // The prop is given as a surface only; its inside must still count as solid.
  EXPECT_FALSE(mesh().SamplePosition(navtest::kPropCenter, 2.0f).has_value());
}

TEST_F(NavMeshTest, EnclosedRoomKeepsItsOwnFloor) {
  // The room is made of four separate wall boxes, so its floor is open from above and must stay,
  // even though no path leads there. The partial path tests depend on this.
  EXPECT_TRUE(mesh().SamplePosition(navtest::kRoomCenter, 0.05f).has_value());
}

TEST_F(NavMeshTest, TurnedBoxCutsItsOwnFootprint) {
  const NavBox box = navtest::TurnedBox();
  const glm::vec3 forward(std::sin(glm::radians(30.0f)), 0, std::cos(glm::radians(30.0f)));
  // The box stands on the floor, so its centre is dropped to y = 0 before the short searches.
  const glm::vec3 floorCenter(box.center.x, 0, box.center.z);
  // Inside the turned box, outside the box turned the other way and the unturned one.
  EXPECT_FALSE(mesh().SamplePosition(floorCenter + forward * 2.5f, 0.05f).has_value());
  EXPECT_TRUE(
      mesh().SamplePosition(floorCenter + glm::vec3(-forward.x, 0, forward.z) * 2.5f, 0.05f));
  // 2.5 m along z is 1.25 m from the turned box's long axis, more than the 0.3 half width plus the
  // 0.5 radius.
  EXPECT_TRUE(mesh().SamplePosition(floorCenter + glm::vec3(0, 0, 2.5f), 0.05f).has_value());
}

TEST(NavMeshBuildTest, FloorWindingDoesNotMatter) {
  Debug::SetEcho(false);
  for (bool flip : {false, true}) {
    NavMeshBuildInput input;
    NavTriangleMesh floor = NavTriangleMesh::Quad({0, 0, 0}, 5.0f, 5.0f);
    if (flip) {
      // Swapping two corners of a triangle reverses its winding and so its normal.
      for (std::size_t t = 0; t < floor.indices.size(); t += 3)
        std::swap(floor.indices[t + 1], floor.indices[t + 2]);
    }
    const glm::vec3 a = floor.vertices[floor.indices[0]];
    const float ny =
        glm::cross(floor.vertices[floor.indices[1]] - a, floor.vertices[floor.indices[2]] - a).y;
    // Makes sure the two rounds really differ: the plain quad must face up and the flipped one
    // down.
    ASSERT_EQ(ny < 0, flip);
    input.floors.push_back(floor);
    std::string error;
    auto mesh = NavMesh::Build(input, &error);
    ASSERT_NE(mesh, nullptr) << "flipped " << flip << ": " << error;
    EXPECT_TRUE(mesh->SamplePosition({1, 0, 1}, 0.05f).has_value()) << "flipped " << flip;
  }
}

TEST(NavMeshBuildTest, BadInputFailsWithAReason) {
  Debug::SetEcho(false);
  // The input is stored by value, so each case keeps its own copy after the block that made it
  // ends.
  struct Case {
    const char* name;
    NavMeshBuildInput input;
  };
  std::vector<Case> cases;
  cases.push_back({"no floor", {}});
  {
    NavMeshBuildInput wallOnly;  // a vertical "floor" is too steep to walk
    wallOnly.floors.push_back({{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}}, {0, 1, 2, 0, 2, 3}});
    cases.push_back({"vertical floor", wallOnly});
  }
  {
    NavMeshBuildInput covered;  // the obstacle covers the whole floor
    covered.floors.push_back(NavTriangleMesh::Quad({0, 0, 0}, 3, 3));
    // Half extents of 4 against a floor of 3 leave no uncovered border to walk on.
    covered.obstacleBoxes.push_back({{0, 1, 0}, {4, 1, 4}, 0});
    cases.push_back({"covered floor", covered});
  }
  {
    NavMeshBuildInput bad;  // only broken triangles
    // Two vertices, but the last index asks for number 7. With its one triangle dropped, the floor
    // is empty.
    bad.floors.push_back({{{0, 0, 0}, {1, 0, 0}}, {0, 1, 7}});
    cases.push_back({"bad indices", bad});
  }
  for (const Case& c : cases) {
    // The log is not cleared between cases, so growth in the line count shows that this case
    // logged something, and Contains shows that the log holds the same reason the caller was
    // given.
    const std::size_t logBefore = Debug::LineCount();
    std::string error;
    EXPECT_EQ(NavMesh::Build(c.input, &error), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_GT(Debug::LineCount(), logBefore) << c.name;
    EXPECT_TRUE(Debug::Contains(error)) << c.name;
  }
}

TEST(NavMeshBuildTest, BrokenTrianglesAreSkippedNotFatal) {
  Debug::SetEcho(false);
  NavMeshBuildInput input;
  NavTriangleMesh floor = NavTriangleMesh::Quad({0, 0, 0}, 5.0f, 5.0f);
  // One triangle with an index past the quad's vertices, next to good ones.
  floor.indices.insert(floor.indices.end(), {0, 1, 99});
  input.floors.push_back(floor);
  input.obstacleBoxes.push_back({{0, 1, 0}, {0, 1, 1}, 0});  // empty box
  std::string error;
  auto mesh = NavMesh::Build(input, &error);
  ASSERT_NE(mesh, nullptr) << error;
  // One triangle and one box share a single count of bad parts.
  EXPECT_TRUE(Debug::Contains("skipped 2 bad"));
  // The empty box stands here, so a hit shows that it cut nothing out of the floor.
  EXPECT_TRUE(mesh->SamplePosition({0, 0, 0}, 0.05f).has_value());
}

TEST(NavMeshBuildTest, BuildsOnAWorkerThreadLikeOnTheCaller) {
  Debug::SetEcho(false);
  auto here = NavMesh::Build(MakeInput());
  ASSERT_NE(here, nullptr);
  // The async policy forces a new thread. The default one could run the build later on the calling
  // thread, inside get.
  std::future<std::unique_ptr<NavMesh>> a =
      std::async(std::launch::async, [] { return NavMesh::Build(MakeInput()); });
  std::future<std::unique_ptr<NavMesh>> b =
      std::async(std::launch::async, [] { return NavMesh::Build(MakeInput()); });
  auto there = a.get();
  auto other = b.get();
  ASSERT_NE(there, nullptr);
  ASSERT_NE(other, nullptr);
  // Exact equality: two builds running at the same time must neither disturb each other nor depend
  // on the thread.
  EXPECT_EQ(here->Triangles(), there->Triangles());
  EXPECT_EQ(here->Triangles(), other->Triangles());
}

// --- SamplePosition ----------------------------------------------------------------------

TEST_F(NavMeshTest, SampleOnTheFloorReturnsThePointItself) {
  const auto hit = mesh().SamplePosition({2.0f, 0.0f, -5.0f}, 0.1f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_LT(glm::distance(*hit, glm::vec3(2.0f, 0.0f, -5.0f)), 0.05f);
}

TEST_F(NavMeshTest, SampleCountsHeightAndSidewaysAsOneDistance) {
  // Height alone.
  const auto below = mesh().SamplePosition({2.0f, 0.5f, -5.0f}, 1.0f);
  ASSERT_TRUE(below.has_value());
  EXPECT_NEAR(below->y, 0.0f, 0.05f);
  EXPECT_FALSE(mesh().SamplePosition({2.0f, 0.5f, -5.0f}, 0.3f).has_value());

  // Find the mesh's east edge, then step 0.5 m out and 0.5 m up: about 0.71 m away, so
  // each offset is within 0.6 but the point is not.
  const auto edge = mesh().SamplePosition({20.0f, 0.0f, -5.0f}, 6.0f);
  ASSERT_TRUE(edge.has_value());
  EXPECT_GT(edge->x, 14.0f);
  EXPECT_LT(edge->x, 14.8f);
  const glm::vec3 off = *edge + glm::vec3(0.5f, 0.5f, 0.0f);
  EXPECT_FALSE(mesh().SamplePosition(off, 0.6f).has_value());
  const auto near = mesh().SamplePosition(off, 0.8f);
  ASSERT_TRUE(near.has_value());
  EXPECT_LE(glm::distance(*near, off), 0.8f);
  EXPECT_NEAR(near->x, edge->x, 0.05f);
}

TEST_F(NavMeshTest, SampleFindsNothingFarFromTheMesh) {
  EXPECT_FALSE(mesh().SamplePosition({40.0f, 0.0f, 0.0f}, 5.0f).has_value());
  EXPECT_FALSE(mesh().SamplePosition({2.0f, 10.0f, -5.0f}, 5.0f).has_value());
  EXPECT_FALSE(mesh().SamplePosition({-4.0f, 0.0f, 0.0f}, 0.3f).has_value());  // inside the wall
  const auto inWall = mesh().SamplePosition({-4.0f, 0.0f, 0.0f}, 2.0f);
  ASSERT_TRUE(inWall.has_value());  // pushed out to one side of the wall
  // The point is in the middle of the wall, so either side is an equally good answer. The surface
  // starts about 0.7 m out: 0.2 of wall and 0.5 of radius.
  EXPECT_GT(std::abs(inWall->z), 0.5f);
}

// --- Paths -------------------------------------------------------------------------------

TEST_F(NavMeshTest, PathGoesThroughTheDoorway) {
  const glm::vec3 from(0, 0, -5);
  const glm::vec3 to(0, 0, 5);
  const NavPath path = mesh().CalculatePath(from, to);
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  // A straight line would have two corners, so a third means the path bends.
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_LT(glm::distance(path.corners.front(), from), 0.05f);
  EXPECT_LT(glm::distance(path.corners.back(), to), 0.05f);
  // Via x in [8, 10]: at least twice the 8-9 m detour on each side.
  EXPECT_GT(path.Length(), 18.0f);
  bool throughDoor = false;
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    const glm::vec3 a = path.corners[i - 1];
    const glm::vec3 b = path.corners[i];
    EXPECT_FALSE(navtest::SegmentNearSolid(a, b, 0.0f)) << "segment " << i << " crosses a solid";
    // The wider margin catches a path that misses the solids but runs closer than an agent could
    // walk.
    EXPECT_FALSE(navtest::SegmentNearSolid(a, b, 0.3f)) << "segment " << i << " grazes a solid";
    if ((a.z < 0) != (b.z < 0)) {
      // Finds x where the segment meets z = 0. With a.z = -1 and b.z = 3 that is a quarter of the
      // way from a to b. The signs differ, so the divisor cannot be zero.
      const float x = a.x + (b.x - a.x) * (0 - a.z) / (b.z - a.z);
      throughDoor = x > 8.0f && x < 10.0f;
    }
  }
  EXPECT_TRUE(throughDoor);
}

TEST_F(NavMeshTest, OpenGroundPathIsTheStraightLine) {
  const NavPath path = mesh().CalculatePath({-3, 0, -5}, {12, 0, -4});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  // Just the start and the end, with no extra corners where the line passes from one polygon to
  // another.
  EXPECT_EQ(path.corners.size(), 2u);
  EXPECT_NEAR(path.Length(), glm::distance(glm::vec3(-3, 0, -5), glm::vec3(12, 0, -4)), 0.05f);
  EXPECT_TRUE(mesh().IsReachable({-3, 0, -5}, {12, 0, -4}));
}

TEST_F(NavMeshTest, EnclosedRoomIsOnlyPartlyReachable) {
  const glm::vec3 from(0, 0, -5);
  const NavPath path = mesh().CalculatePath(from, navtest::kRoomCenter);
  ASSERT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  const glm::vec3 end = path.corners.back();
  const glm::vec3 d = glm::abs(end - navtest::kRoomCenter);
  // The room is square, so a point is inside when both offsets are below the half size. The larger
  // one being above it is enough to be outside.
  EXPECT_GT(std::max(d.x, d.z), navtest::kRoomInnerHalf) << "ends inside the room";
  EXPECT_FALSE(mesh().IsReachable(from, navtest::kRoomCenter));
  // And the other way out of it.
  EXPECT_EQ(mesh().CalculatePath(navtest::kRoomCenter, from).status, NavPathStatus::Partial);
}

TEST_F(NavMeshTest, PathEndFarOffTheMeshIsInvalid) {
  // Partial means the end is on the mesh but cut off. This end is 45 m past the floor on both
  // axes, so there is no place to aim for and no corners are given.
  const NavPath path = mesh().CalculatePath({0, 0, -5}, {60, 0, 60});
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
  EXPECT_TRUE(path.corners.empty());
  EXPECT_FALSE(mesh().IsReachable({60, 0, 60}, {0, 0, -5}));
}

TEST_F(NavMeshTest, ConnectedAgreesWithACompletePathOnTheTestMap) {
  const glm::vec3 from(0, 0, -5);
  int connected = 0;
  // 17 values on each axis, 289 points in all. The step of 1.75 is exact in a float, so the last
  // value is 14 and is not lost to rounding.
  for (float z = -14.0f; z <= 14.0f; z += 1.75f) {
    for (float x = -14.0f; x <= 14.0f; x += 1.75f) {
      const glm::vec3 to(x, 0, z);
      SCOPED_TRACE(testing::Message() << "(" << x << ", " << z << ")");
      const bool reachable = mesh().IsReachable(from, to);
      EXPECT_EQ(mesh().Connected(from, to), reachable);
      // Connection must not depend on direction.
      EXPECT_EQ(mesh().Connected(to, from), reachable);
      connected += reachable;
    }
  }
  EXPECT_GT(connected, 100);  // most of the map, but not the room or inside the solids
  EXPECT_FALSE(mesh().Connected(from, navtest::kRoomCenter));
  // Two points in the closed room are connected to each other, though not to the rest.
  EXPECT_TRUE(mesh().Connected(navtest::kRoomCenter, navtest::kRoomCenter + glm::vec3(1, 0, 1)));
  EXPECT_FALSE(mesh().Connected(from, {60, 0, 60}));
  // NaN compares false with everything, so it can slip through range checks. It has to end as not
  // connected.
  EXPECT_FALSE(mesh().Connected(from, {0, std::nanf(""), 0}));
}

// A town of small rooms, each with a doorway in its south and west walls, makes a mesh of
// thousands of polygons: a path from corner to corner is more than a path search may expand,
// yet the far corner is plainly connected.
TEST(NavMeshConnectedTest, FarCornerOfALargeMeshIsConnected) {
  constexpr int kRooms = 24;
  // 24 rooms of 5 m make a 120 m square, from -60 to 60.
  constexpr float kSize = 5.0f, kLo = -kRooms * kSize / 2, kDoor = 2.2f;
  NavMeshBuildInput input;
  input.floors.push_back(NavTriangleMesh::Quad({0, 0, 0}, -kLo, -kLo));
  auto wall = [&](glm::vec2 a, glm::vec2 b) {  // axis-aligned, 0.2 thick
    // The added 0.1 gives the thickness across the wall and also lengthens it by 0.1 at each end,
    // so walls meet without gaps. It narrows a doorway too, from 2.2 to 2.0 m, still wide enough
    // for an agent of radius 0.5.
    const glm::vec2 c = (a + b) * 0.5f, h = glm::abs(b - a) * 0.5f + 0.1f;
    input.obstacleBoxes.push_back({{c.x, 1.5f, c.y}, {h.x, 1.5f, h.y}, 0.0f});
  };
  for (int rz = 0; rz < kRooms; ++rz) {
    for (int rx = 0; rx < kRooms; ++rx) {
      const float x0 = kLo + rx * kSize, z0 = kLo + rz * kSize, mid = kSize / 2;
      // Two pieces per side leave the doorway in the middle: from 0 to 1.4 and from 3.6 to 5 along
      // the room.
      wall({x0, z0}, {x0 + mid - kDoor / 2, z0});
      wall({x0 + mid + kDoor / 2, z0}, {x0 + kSize, z0});
      wall({x0, z0}, {x0, z0 + mid - kDoor / 2});
      wall({x0, z0 + mid + kDoor / 2}, {x0, z0 + kSize});
    }
  }
  // A room with its doorways closed, which nothing outside reaches.
  const float cx = kLo + 12 * kSize, cz = kLo + 12 * kSize;
  wall({cx + kSize / 2 - kDoor / 2, cz}, {cx + kSize / 2 + kDoor / 2, cz});
  wall({cx, cz + kSize / 2 - kDoor / 2}, {cx, cz + kSize / 2 + kDoor / 2});
  // The east and north doorways belong to the neighbouring rooms' west and south walls, so a full
  // wall is laid over each of those sides.
  wall({cx + kSize, cz}, {cx + kSize, cz + kSize});
  wall({cx, cz + kSize}, {cx + kSize, cz + kSize});
  std::string error;
  const std::unique_ptr<NavMesh> mesh = NavMesh::Build(input, &error);
  ASSERT_NE(mesh, nullptr) << error;
  const glm::vec3 a(kLo + 2.5f, 0, kLo + 2.5f), b(-kLo - 2.5f, 0, -kLo - 2.5f);
  // Both ends must be on the mesh, or the path below would fail for a reason that has nothing to
  // do with its length.
  ASSERT_TRUE(mesh->SamplePosition(a, 0.5f) && mesh->SamplePosition(b, 0.5f));
  // Keeps the test meaningful: if the path were complete, the mesh would be too small to show
  // where Connected and CalculatePath differ.
  EXPECT_NE(mesh->CalculatePath(a, b).status, NavPathStatus::Complete) << mesh->PolygonCount();
  EXPECT_TRUE(mesh->Connected(a, b));
  EXPECT_FALSE(mesh->Connected(a, {cx + kSize / 2, 0, cz + kSize / 2}));
}

// --- Raycast -----------------------------------------------------------------------------

TEST_F(NavMeshTest, RaycastStopsAtTheWallsEdge) {
  const NavRaycastHit hit = mesh().Raycast({0, 0, -5}, {0, 0, 5});
  ASSERT_TRUE(hit.hit);
  // The wall's face is at z = -0.2 and the surface stops about 0.5 before it, near -0.7. The ray
  // ends at the surface's edge, not at the wall.
  EXPECT_GT(hit.position.z, -1.2f);
  EXPECT_LT(hit.position.z, -0.5f);
  EXPECT_NEAR(hit.position.x, 0.0f, 1e-3f);
  EXPECT_NEAR(hit.distance, hit.position.z + 5.0f, 1e-3f);
  EXPECT_LT(hit.normal.z, -0.9f);  // faces back toward the start
}

TEST_F(NavMeshTest, RaycastOverOpenGroundReachesTheEnd) {
  const NavRaycastHit hit = mesh().Raycast({-3, 0, -5}, {12, 0, -5});
  EXPECT_FALSE(hit.hit);
  // Without a hit, distance and position describe the whole ray.
  EXPECT_NEAR(hit.distance, 15.0f, 1e-3f);
  EXPECT_LT(glm::distance(hit.position, glm::vec3(12, 0, -5)), 0.05f);
}

// --- Threads -----------------------------------------------------------------------------

TEST_F(NavMeshTest, ConcurrentQueriesAgreeWithSerialOnes) {
  std::vector<std::pair<glm::vec3, glm::vec3>> pairs;
  // The ends sweep across the map so that different kinds of answer are compared. For example, i =
  // 8 starts at (-8.2, -10.6), inside the closed room.
  for (int i = 0; i < 40; ++i) {
    const float t = static_cast<float>(i);
    pairs.emplace_back(glm::vec3(-13 + 0.6f * t, 0, -13 + 0.3f * t),
                       glm::vec3(13 - 0.5f * t, 0, 13 - 0.6f * t));
  }
  std::vector<NavPath> serial;
  std::vector<std::optional<glm::vec3>> samples;
  for (const auto& [a, b] : pairs) {
    serial.push_back(mesh().CalculatePath(a, b));
    samples.push_back(mesh().SamplePosition(a, 2.0f));
  }

  std::vector<std::thread> threads;
  // One slot per thread, so counting needs no lock. The slots are read after the joins.
  std::vector<int> mismatches(4, 0);
  for (int k = 0; k < 4; ++k) {
    // k is captured by value because the loop goes on changing it while the thread runs. The rest
    // is shared by reference and outlives the threads.
    threads.emplace_back([&, k] {
      for (int round = 0; round < 10; ++round) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
          const NavPath p = mesh().CalculatePath(pairs[i].first, pairs[i].second);
          if (p.status != serial[i].status || p.corners != serial[i].corners) ++mismatches[k];
          if (mesh().SamplePosition(pairs[i].first, 2.0f) != samples[i]) ++mismatches[k];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}

}  // namespace
}  // namespace tov
