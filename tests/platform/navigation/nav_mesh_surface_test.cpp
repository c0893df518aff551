/*
 * Checks how a surface component on a level object sets and clears the one active navigation mesh.
 * The fixture creates levels around a shared mesh, then the tests activate, disable, copy or
 * destroy them and look at Navigation::ActiveMesh. Destruction is checked after a world step.
 */
#include "platform/navigation/nav_mesh_surface.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nav_test_map.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "support/test_world.h"

namespace tov::navtest {
namespace {

struct NavMeshSurfaceTest : ::testing::Test {
  test::TestWorld world;
  std::shared_ptr<NavMesh> mesh{NavMesh::Build(MakeInput())};
  // Same input as mesh but a separate object. ActiveMesh is compared by pointer, so equal contents
  // cannot hide a mix-up between the two.
  std::shared_ptr<NavMesh> other{NavMesh::Build(MakeInput())};

  // Built in a scope, as levels are: the surface wakes with its mesh set.
  GameObject* Level(const std::shared_ptr<NavMesh>& navMesh, bool active = true) {
    ConstructionScope scope;
    GameObject* level = CreateGameObject("Level");
    level->SetActive(active);
    level->AddComponent<NavMeshSurface>()->navMesh = navMesh;
    return level;
  }
};

TEST_F(NavMeshSurfaceTest, TheMeshIsActiveFromEnableUntilItsObjectIsDestroyed) {
  GameObject* level = Level(mesh, false);
  EXPECT_EQ(Navigation::ActiveMesh(), nullptr) << "not before the object is active";
  level->SetActive(true);
  EXPECT_EQ(Navigation::ActiveMesh(), mesh);
  // Disabling alone keeps the level walkable (a paused level keeps its mesh).
  level->GetComponent<NavMeshSurface>()->enabled(false);
  EXPECT_EQ(Navigation::ActiveMesh(), mesh);
  Destroy(level);
  world.Step();
  EXPECT_EQ(Navigation::ActiveMesh(), nullptr);
}

TEST_F(NavMeshSurfaceTest, DestroyingALevelWhoseMeshWasReplacedLeavesTheNewOne) {
  GameObject* old = Level(mesh);
  Level(other);
  EXPECT_EQ(Navigation::ActiveMesh(), other);
  // The old level goes after its mesh has already been replaced. Clearing the active mesh
  // regardless of whose it is would leave the new level with none.
  Destroy(old);
  world.Step();
  EXPECT_EQ(Navigation::ActiveMesh(), other);
}

TEST_F(NavMeshSurfaceTest, ACopyOfTheLevelSharesTheMeshAndReportsIt) {
  GameObject* original = Level(mesh, false);
  GameObject* copy = Instantiate(original);
  // The original stays inactive, so the active mesh can have come from the copy alone.
  copy->SetActive(true);
  EXPECT_EQ(Navigation::ActiveMesh(), mesh);
  nlohmann::json fields;
  copy->GetComponent<NavMeshSurface>()->Report(fields);
  EXPECT_EQ(fields["polygons"], mesh->PolygonCount());
  EXPECT_GT(fields["polygons"].get<int>(), 0);
  EXPECT_EQ(fields["active"], true);
  // Replaces the mesh behind the component's back. Report must compare with the mesh active at
  // that moment, not remember that it once set its own.
  Navigation::SetActiveMesh(other);
  copy->GetComponent<NavMeshSurface>()->Report(fields);
  EXPECT_EQ(fields["active"], false);
}

}  // namespace
}  // namespace tov::navtest
