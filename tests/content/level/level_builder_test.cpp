/*
 * Turns a small JSON map into a level and checks the objects, colliders, navigation mesh and floor
 * meshes that result. Data goes from ParseMap to PrepareLevel, which takes over the parsed map and
 * returns a prepared level holding the map, the navmesh and the floor meshes. BuildLevel, or
 * instantiating LevelPrefab, then makes the scene objects from it. Tests that need live objects
 * run inside a TestWorld, while those that look only at prepared data or paths need none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include <glm/geometric.hpp>

#include "content/level/level_builder.h"
#include "content/level/map_fixture.h"
#include "content/level/map_parser.h"
#include "platform/core/layers.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/navigation.h"
#include "platform/navigation/waypoint_group.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "support/test_world.h"

namespace tov::level {
namespace {

// Gives null when the map does not parse, so callers assert on the result before they use it.
std::shared_ptr<const PreparedLevel> PrepareFixture() {
  MapParseResult parsed = ParseMap(test::FixtureMap().dump());
  EXPECT_TRUE(parsed.ok());
  if (!parsed.ok()) return nullptr;
  // The heavy part runs off the main thread, as a background scene load does.
  auto pending = std::async(std::launch::async, [map = std::move(*parsed.map)]() mutable {
    return PrepareLevel(std::move(map));
  });
  // Waits for the worker and rethrows anything it threw, so a failure there fails the calling
  // test.
  PrepareResult prepared = pending.get();
  EXPECT_TRUE(prepared.errors.empty());
  return prepared.level;
}

class LevelBuilder : public ::testing::Test {
 protected:
  tov::test::TestWorld world;
};

TEST_F(LevelBuilder, BuildsTheTreeWithLayersNamesAndComponents) {
  auto level = PrepareFixture();
  ASSERT_TRUE(level);
  const MapData& map = level->map;
  // Goes through the prefab, while the tests below call BuildLevel directly. No step is taken, so
  // all that is checked here must exist as soon as Instantiate returns.
  GameObject* root = Instantiate(LevelPrefab(level));
  ASSERT_NE(root, nullptr);
  Transform* t = root->transform();

  Transform* walls = t->Find("Walls");
  ASSERT_NE(walls, nullptr);
  // Children keep the order of the map file, which lets a sibling index look up the matching map
  // entry below.
  ASSERT_EQ(walls->childCount(), static_cast<int>(map.walls.size()));
  std::set<const MeshRenderer*> renderers;
  for (Transform* w : walls->children()) {
    GameObject* go = w->gameObject();
    EXPECT_EQ(go->layer, LayerMask::NameToLayer("Walls")) << go->name;
    auto* renderer = go->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr) << go->name;
    renderers.insert(renderer);
    ASSERT_NE(go->GetComponent<BoxCollider>(), nullptr) << go->name;
    EXPECT_EQ(go->GetComponent<BoxCollider>()->size,
              map.walls[static_cast<std::size_t>(w->GetSiblingIndex())].size);
  }
  EXPECT_EQ(renderers.size(), map.walls.size());  // one see-through wall leaves the rest alone

  Transform* props = t->Find("Props");
  ASSERT_NE(props, nullptr);
  ASSERT_EQ(props->childCount(), static_cast<int>(map.props.size()));
  for (int i = 0; i < props->childCount(); ++i) {
    GameObject* go = props->GetChild(i)->gameObject();
    const PropDesc& prop = map.props[static_cast<std::size_t>(i)];
    // Props are named after their kind, so names repeat and only the index tells two of them
    // apart.
    EXPECT_EQ(go->name, prop.kind);
    EXPECT_EQ(go->layer, LayerMask::NameToLayer("Shapes")) << go->name;
    EXPECT_NE(go->GetComponent<Collider>(), nullptr) << go->name;
    auto* filter = go->GetComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh) << go->name;
    EXPECT_FALSE(filter->mesh->Vertices().empty()) << go->name;
    EXPECT_EQ(go->transform()->position(), prop.position);
  }

  // Spawn containers: one child per enemy point, each with its own route.
  Transform* enemies = t->Find("enemyPointsContainer");
  ASSERT_NE(enemies, nullptr);
  ASSERT_EQ(enemies->childCount(), static_cast<int>(map.enemyPoints.size()));
  for (int i = 0; i < enemies->childCount(); ++i) {
    auto* route = enemies->GetChild(i)->gameObject()->GetComponent<WaypointGroup>();
    ASSERT_NE(route, nullptr);
    const auto& want = map.enemyPoints[static_cast<std::size_t>(i)].route;
    ASSERT_EQ(route->Count(), static_cast<int>(want.size()));
    for (int k = 0; k < route->Count(); ++k)
      EXPECT_EQ(route->PositionAt(k), want[static_cast<std::size_t>(k)]);
  }
  // Unlike enemy points, the coins share one group and the diamonds another, each in file order.
  for (auto [name, want] : {std::pair{"coinPointsContainer", &map.coinPoints},
                            std::pair{"diamondPointsContainer", &map.diamondPoints}}) {
    Transform* c = t->Find(name);
    ASSERT_NE(c, nullptr) << name;
    auto* group = c->gameObject()->GetComponentInChildren<WaypointGroup>();
    ASSERT_NE(group, nullptr) << name;
    ASSERT_EQ(group->Count(), static_cast<int>(want->size())) << name;
    // A sample from inside the list; the fixture has 60 coin points and 9 diamond points, so index
    // 7 exists in both.
    EXPECT_EQ(group->PositionAt(7), (*want)[7]) << name;
  }
  Transform* start = t->Find("PlayerStart");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->position(), map.playerStart.position);
  EXPECT_NEAR(start->forward().x, 1.0f, 1e-5f);  // yaw 90 faces +x

  // The very mesh made by PrepareLevel is active, not a copy or a rebuilt one.
  EXPECT_EQ(Navigation::ActiveMesh(), level->navMesh);
}

TEST_F(LevelBuilder, CollidersAndNavmeshMatchTheWalls) {
  auto level = PrepareFixture();
  ASSERT_TRUE(level);
  BuildLevel(*level);
  // Lets the new objects go through a frame before the physics queries.
  world.Step();
  // The split wall stands on x = 0 from the south wall up to the doorway; a ray along x at
  // z = -8 meets its face at x = -0.15 and one through the doorway passes to the east wall.
  const std::uint32_t walls = LayerMask::GetMask({"Walls"});
  // The mask keeps props out of the way, so the first hit along the ray is a wall.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-10, 1.5f, -8}, {1, 0, 0}, &hit, Physics::kInfinity, walls));
  EXPECT_NEAR(hit.point.x, -0.15f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast({-10, 1.5f, 0}, {1, 0, 0}, &hit, Physics::kInfinity, walls));
  EXPECT_NEAR(hit.point.x, 14.85f, 1e-3f);
  // Floors carry the player.
  ASSERT_TRUE(Physics::Raycast({-10, 5, -2}, {0, -1, 0}, &hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);

  // Walking from the west half to the east half goes through the doorway.
  const NavPath path = level->navMesh->CalculatePath({-10, 0, -8}, {10, 0, -8});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  bool throughDoor = false;
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    const glm::vec3 a = path.corners[i - 1], b = path.corners[i];
    // The path crosses the split wall where x changes sign. The two x values then differ, so the
    // division is never by zero. From (-2, -1) to (2, 1) in x and z, the crossing is at z = -1 + 2
    // * 2 / 4 = 0.
    if ((a.x < 0) != (b.x < 0)) {
      const float z = a.z + (b.z - a.z) * (0 - a.x) / (b.x - a.x);
      throughDoor = throughDoor || std::fabs(z) < 1.5f;
    }
  }
  EXPECT_TRUE(throughDoor);
  // Even a path that cuts close to the near edge of the opening, at z = -1.5, measures 2 * sqrt(10
  // * 10 + 6.5 * 6.5), about 23.9, so 23 leaves a little room.
  EXPECT_GT(path.Length(), 23.0f);  // the straight line is 20; the door is 8 to the side
}

TEST_F(LevelBuilder, PropsAreObstaclesOnTheNavmesh) {
  auto level = PrepareFixture();
  ASSERT_TRUE(level);
  // The bench at props[7] (2 wide at (10, 0, -10)) leaves no walkable point at its centre.
  ASSERT_EQ(level->map.props[7].kind, "bench");
  auto nearest = level->navMesh->SamplePosition({10, 0, -10}, 3.0f);
  ASSERT_TRUE(nearest);
  EXPECT_GT(glm::length(*nearest - glm::vec3(10, 0, -10)), 0.3f);
}

TEST_F(LevelBuilder, TheNavmeshIsActiveWhileTheLevelLives) {
  auto level = PrepareFixture();
  ASSERT_TRUE(level);
  GameObject* root = BuildLevel(*level);
  ASSERT_NE(root->GetComponent<NavMeshSurface>(), nullptr);
  // Already active before the first step, and still active after it.
  EXPECT_EQ(Navigation::ActiveMesh(), level->navMesh);
  world.Step();
  EXPECT_EQ(Navigation::ActiveMesh(), level->navMesh);
  // The check waits for a step, after which the destroyed level must have withdrawn its mesh.
  Destroy(root);
  world.Step();
  EXPECT_EQ(Navigation::ActiveMesh(), nullptr);
}

TEST_F(LevelBuilder, GroundLeftOutOfTheNavmeshIsDrawnAndSolidButNotWalkable) {
  nlohmann::json file = test::FixtureMap();
  // Widens the map eastwards so that the added floor lies within the bounds.
  file["bounds"]["max"] = test::V2(25, 15);
  file["floors"].push_back({{"name", "Outside"},
                            {"min", test::V2(15, -15)},
                            {"max", test::V2(25, 15)},
                            {"navmesh", false}});
  MapParseResult parsed = ParseMap(file.dump());
  ASSERT_TRUE(parsed.ok()) << parsed.errors.front();
  // By default a floor marked "navmesh": false is left out of the navigation input; NavFloors::All
  // keeps it, giving two.
  EXPECT_EQ(BuildNavInput(*parsed.map).floors.size(), 1u);
  EXPECT_EQ(BuildNavInput(*parsed.map, NavFloors::All).floors.size(), 2u);
  PrepareResult prepared = PrepareLevel(std::move(*parsed.map));
  ASSERT_TRUE(prepared.level);
  GameObject* root = BuildLevel(*prepared.level);
  world.Step();
  // The slash walks down the tree: the child "Outside" under "Floors".
  Transform* outside = root->transform()->Find("Floors/Outside");
  ASSERT_NE(outside, nullptr);
  EXPECT_NE(outside->gameObject()->GetComponent<MeshRenderer>(), nullptr);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({20, 5, 0}, {0, -1, 0}, &hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
  // The walkable hall ends at x = 15, five units away, so a search radius of 1 finds nothing. The
  // player start below shows that the same query succeeds on walkable ground.
  EXPECT_FALSE(prepared.level->navMesh->SamplePosition({20, 0, 0}, 1.0f));
  EXPECT_TRUE(prepared.level->navMesh->SamplePosition({-10, 0, -2}, 1.0f));
}

// Only a pattern tile's top can be seen, so each is one upward square over the slab: the
// painted area is the pattern's, nothing else stands above the slab, and a tile costs two
// triangles (a thin box would cost twelve).
TEST(LevelFloors, PatternTilesAreUpwardSquaresOverTheSlab) {
  // One pattern floor with the area and the number of tiles it should give. The checker paints 1 +
  // 1 + 0.5 = 2.5, the stripes two strips of 1 x 2, so 4.
  struct Case {
    const char* pattern;
    glm::vec2 min, max;
    float paintedArea;
    int tiles;
  };
  // 2.5 x 2 cells of 1: checker cells (0,0), (1,1) and the clipped half cell (2,0).
  // 3 x 2 in stripes of 1: the first and the third.
  const Case cases[] = {{"checker", {15, -15}, {17.5f, -13}, 2.5f, 3},
                        {"stripes", {15, -10}, {18, -8}, 4.0f, 2}};
  nlohmann::json file = test::FixtureMap();
  file["bounds"]["max"] = test::V2(25, 15);
  for (const Case& c : cases)
    file["floors"].push_back({{"name", c.pattern},
                              {"min", test::V2(c.min.x, c.min.y)},
                              {"max", test::V2(c.max.x, c.max.y)},
                              {"navmesh", false},
                              {"pattern", c.pattern},
                              {"cell", 1}});
  MapParseResult parsed = ParseMap(file.dump());
  ASSERT_TRUE(parsed.ok()) << parsed.errors.front();
  PrepareResult prepared = PrepareLevel(std::move(*parsed.map));
  ASSERT_TRUE(prepared.level);
  const auto& meshes = prepared.level->floorMeshes;
  // The fixture's own hall comes first, so the mesh for case k is at k + 1.
  ASSERT_EQ(meshes.size(), 3u);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.pattern);
    const Mesh& mesh = *meshes[k + 1];
    const auto& v = mesh.Vertices();
    const auto& t = mesh.Triangles();
    // Twelve triangles for the slab's box and two per tile: 18 for the checker, 16 for the
    // stripes.
    EXPECT_EQ(t.size() / 3, 12u + 2u * static_cast<std::size_t>(c.tiles));
    const float slabTop = kFloorThickness * 0.5f;
    float painted = 0.0f;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      const glm::vec3 a = v[t[i]], b = v[t[i + 1]], d = v[t[i + 2]];
      // Skips the slab's own triangles, which have no corner above its top. The tolerance is far
      // below the 0.006 by which tiles are raised, so no tile is skipped.
      if (std::max({a.y, b.y, d.y}) <= slabTop + 1e-4f) continue;
      // The cross product's y sign tells which way the triangle faces, and its length is twice the
      // area, hence the half when it is added up.
      const glm::vec3 n = glm::cross(b - a, d - a);
      EXPECT_GT(n.y, 0.0f) << "a tile's triangle faces up";
      EXPECT_NEAR(std::min({a.y, b.y, d.y}), slabTop + 0.006f, 1e-5f) << "flat, just over the slab";
      EXPECT_NEAR(std::max({a.y, b.y, d.y}), slabTop + 0.006f, 1e-5f);
      painted += 0.5f * glm::length(n);
    }
    EXPECT_NEAR(painted, c.paintedArea, 1e-3f);
  }
}

// A file that cannot be read gives no level and exactly one message, and throws nothing.
TEST(LevelPrepare, FileErrorsComeBackAsTheParsersMessages) {
  const PrepareResult r = PrepareLevelFile("/nonexistent/mall.json");
  EXPECT_EQ(r.level, nullptr);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("cannot read the file"), std::string::npos);
}

// The name is lowered only for the file name; the directory is used as it is.
TEST(LevelPaths, NameMapsToLowerCaseFile) {
  EXPECT_EQ(LevelPath("Mall"), LevelsDir() + "/mall.json");
}

}  // namespace
}  // namespace tov::level
