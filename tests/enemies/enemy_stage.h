#pragma once
// A small gameplay stage for the enemy tests: a flat 40 x 40 floor with its navmesh, an
// "Enemies" parent carrying the EnemyManager, a spawn point registry whose agent points
// carry the given routes, walls on the "Walls" layer and a target on the "Player" layer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/templates/templates.h"
#include "enemies/enemy.h"
#include "enemies/enemy_field_of_view.h"
#include "enemies/enemy_manager.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/collider.h"
#include "player/player_movement.h"
#include "spawning/spawn_points.h"
#include "support/test_world.h"

namespace tov::enemytest {

inline constexpr double kFrame = 1.0 / 60.0;

// Distance in the ground plane.
inline float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

class EnemyStage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Debug::SetEcho(false);
    NavMeshBuildInput input;
    input.floors.push_back(NavTriangleMesh::Quad({0, 0, 0}, 20.0f, 20.0f));
    std::string error;
    mesh_ = std::shared_ptr<NavMesh>(NavMesh::Build(input, &error));
    ASSERT_NE(mesh_, nullptr) << error;
  }
  static void TearDownTestSuite() { mesh_.reset(); }

  void SetUp() override {
    Navigation::SetActiveMesh(mesh_);
    Debug::ClearBuffer();
    EnemyFieldOfView::maxDistance = 5.0f;
    PlayerMovement::isGameEnded = false;
    enemies = CreateGameObject("Enemies");
    manager = enemies->AddComponent<EnemyManager>();
  }
  void TearDown() override {
    World::Reset();
    EnemyFieldOfView::maxDistance = 5.0f;
    PlayerMovement::isGameEnded = false;
  }

  // The registry with one agent point per route.
  void Routes(const std::vector<std::vector<glm::vec3>>& routes) {
    GameObject* level = CreateGameObject("Level");
    GameObject* container = CreateGameObject("enemyPointsContainer", level->transform());
    for (std::size_t i = 0; i < routes.size(); ++i) {
      GameObject* point =
          CreateGameObject("EnemyPoint " + std::to_string(i), container->transform());
      auto* group = point->AddComponent<WaypointGroup>();
      for (const glm::vec3& p : routes[i]) group->waypoints.push_back({p});
    }
    ConstructionScope scope;
    auto* registry = level->AddComponent<SpawnPoints>();
    registry->enemyPointsContainer = container->transform();
  }

  // An enemy from the game's template, under the manager, standing where the template stood.
  Enemy* Spawn(const std::string& name, glm::vec3 at = glm::vec3(15, 0, 15)) {
    GameObject* go = Instantiate(templates::EnemyPrefab(), enemies->transform());
    go->name = name;
    go->transform()->position(at);
    return go->GetComponent<Enemy>();
  }

  GameObject* Wall(glm::vec3 center, glm::vec3 size, float yaw = 0.0f) {
    GameObject* go = CreateGameObject("Wall");
    go->layer = LayerMask::NameToLayer("Walls");
    go->transform()->position(center);
    go->transform()->eulerAngles({0.0f, yaw, 0.0f});
    go->AddComponent<BoxCollider>()->size = size;
    return go;
  }

  // A stand-in for the player: a sphere on the "Player" layer.
  GameObject* Target(glm::vec3 at) {
    GameObject* go = CreateGameObject("Player");
    go->layer = LayerMask::NameToLayer("Player");
    go->tag = "Player";
    go->transform()->position(at);
    go->AddComponent<SphereCollider>()->radius = 0.5f;
    return go;
  }

  void Step(int frames = 1) { world.Step(frames, kFrame); }
  void StepSeconds(double seconds) { world.StepSeconds(seconds, kFrame); }

  static std::shared_ptr<NavMesh> mesh_;
  test::TestWorld world;
  GameObject* enemies = nullptr;
  EnemyManager* manager = nullptr;
};
inline std::shared_ptr<NavMesh> EnemyStage::mesh_;

}  // namespace tov::enemytest

namespace tov {
// The vision's private steps, for tests that check one of them on its own.
struct EnemyFieldOfViewAccess {
  static void FindVisibleTargets(EnemyFieldOfView& v) { v.FindVisibleTargets(); }
  static void DrawFieldOfView(EnemyFieldOfView& v) { v.DrawFieldOfView(); }
  static ViewCastInfo ViewCast(const EnemyFieldOfView& v, float angle) { return v.ViewCast(angle); }
  static const std::vector<glm::vec3>& ViewPoints(const EnemyFieldOfView& v) {
    return v.viewPoints_;
  }
  static std::size_t DirectionKernelCount() { return EnemyFieldOfView::DirectionKernelCount(); }
  static void UseDirectionKernel(std::size_t k) { EnemyFieldOfView::UseDirectionKernel(k); }
};
}  // namespace tov
