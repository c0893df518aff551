// The physics layer's gathered fan of rays (what the vision cones cast) against ordinary
// ray casts on the shipped maps: random rays from random points, the same answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

namespace tov {
namespace {

class RayFanOnMaps : public ::testing::TestWithParam<std::string> {};

// Casts `dirs` at once through `fan` and checks each answer against Physics::Raycast with the
// same length and mask; counts the hits in `manyHits`.
void ExpectBatchMatchesRaycast(Physics::RayFan& fan, const glm::vec3& origin,
                               const std::vector<glm::vec3>& dirs, float length, std::uint32_t mask,
                               float distanceTolerance, bool compareNormals, int fanIndex,
                               std::vector<std::optional<RaycastHit>>& many, int& manyHits) {
  many.assign(dirs.size(), std::nullopt);
  fan.Raycast(dirs, length, many);
  for (std::size_t r = 0; r < dirs.size(); ++r) {
    RaycastHit a;
    const bool expected = Physics::Raycast(origin, dirs[r], &a, length, mask);
    ASSERT_EQ(many[r].has_value(), expected) << "fan " << fanIndex << " ray " << r;
    if (!expected) continue;
    ++manyHits;
    EXPECT_EQ(many[r]->collider, a.collider) << "fan " << fanIndex << " ray " << r;
    EXPECT_NEAR(many[r]->distance, a.distance, distanceTolerance);
    EXPECT_LT(glm::distance(many[r]->point, a.point), 1e-4f);
    if (compareNormals) {
      EXPECT_LT(glm::distance(many[r]->normal, a.normal), 1e-4f);
    }
  }
}

TEST_P(RayFanOnMaps, GivesTheAnswersOfPhysicsRaycast) {
  test::TestWorld world;
  level::PrepareResult prepared = level::PrepareLevelFile(level::LevelPath(GetParam()));
  ASSERT_TRUE(prepared.level);
  level::BuildLevel(*prepared.level);
  world.Step(1);

  std::mt19937 rng(2026);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const glm::vec2 lo = prepared.level->map.bounds.min, hi = prepared.level->map.bounds.max;
  const std::uint32_t masks[] = {LayerMask::GetMask({"Walls"}), LayerMask::Everything};
  Physics::RayFan fan;
  std::vector<glm::vec3> dirs;
  std::vector<std::optional<RaycastHit>> many;
  int hits = 0, rays = 0, manyHits = 0;
  for (int fanIndex = 0; fanIndex < 400; ++fanIndex) {
    // Mostly in the cones' plane just above the floor, some higher up.
    const float y = fanIndex % 4 == 0 ? 0.2f + 2.5f * unit(rng) : 0.06f;
    const glm::vec3 origin(lo.x + (hi.x - lo.x) * unit(rng), y, lo.y + (hi.y - lo.y) * unit(rng));
    const float radius = 2.0f + 10.0f * unit(rng);
    const std::uint32_t mask = masks[fanIndex % 2];
    fan.Gather(origin, radius, mask);
    dirs.clear();
    for (int r = 0; r < 24; ++r) {
      const float yaw = 6.2831853f * unit(rng);
      const glm::vec3 dir(std::sin(yaw), r % 6 == 0 ? 0.3f * (unit(rng) - 0.5f) : 0.0f,
                          std::cos(yaw));
      dirs.push_back(dir);
      const float length = r % 8 == 0 ? radius * 1.5f : radius * unit(rng);  // some too long
      RaycastHit a, b;
      const bool expected = Physics::Raycast(origin, dir, &a, length, mask);
      const bool got = fan.Raycast(dir, &b, length);
      ++rays;
      ASSERT_EQ(got, expected) << "fan " << fanIndex << " ray " << r;
      if (!expected) continue;
      ++hits;
      EXPECT_NEAR(b.distance, a.distance, 1e-5f);
      EXPECT_LT(glm::distance(b.point, a.point), 1e-4f);
    }
    // The same directions at once, all as long: within the radius, or a fifth too long.
    const float length = fanIndex % 5 == 0 ? radius * 1.2f : radius;
    ExpectBatchMatchesRaycast(fan, origin, dirs, length, mask, 1e-5f, /*compareNormals=*/false,
                              fanIndex, many, manyHits);
    if (HasFatalFailure()) return;
  }
  // The rays met walls often enough to mean something.
  EXPECT_GT(hits, rays / 10);
  EXPECT_LT(hits, rays);
  EXPECT_GT(manyHits, rays / 10);
}

// Fans as the vision cones cast them: horizontal rays from points of the navmesh (at its
// height, the cones' height just above it, and higher), every mask the game casts with,
// among moving bodies that move between fans. Each hit must be the same collider, at the
// same point, with the same normal.
TEST_P(RayFanOnMaps, HorizontalRaysFromNavMeshPointsHitWhatRaycastHits) {
  test::TestWorld world;
  level::PrepareResult prepared = level::PrepareLevelFile(level::LevelPath(GetParam()));
  ASSERT_TRUE(prepared.level);
  ASSERT_TRUE(prepared.level->navMesh);
  const NavMesh& nav = *prepared.level->navMesh;
  level::BuildLevel(*prepared.level);

  std::mt19937 rng(77);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const glm::vec2 lo = prepared.level->map.bounds.min, hi = prepared.level->map.bounds.max;
  auto navPoint = [&]() -> glm::vec3 {
    for (;;) {
      const glm::vec3 p(lo.x + (hi.x - lo.x) * unit(rng), 0.0f, lo.y + (hi.y - lo.y) * unit(rng));
      if (const auto on = nav.SamplePosition(p, 2.0f)) return *on;
    }
  };
  // Moving bodies (carried by rigidbodies) on the layers the game gives its movers.
  const char* moverLayers[] = {"Player", "Enemies", "Pickups", "Walls"};
  std::vector<Transform*> movers;
  for (int i = 0; i < 24; ++i) {
    GameObject* go = CreateGameObject("mover" + std::to_string(i));
    go->layer = LayerMask::NameToLayer(moverLayers[i % 4]);
    go->AddComponent<Rigidbody>();
    if (i % 2 == 0)
      go->AddComponent<BoxCollider>()->size = glm::vec3(0.6f, 1.8f, 0.6f);
    else
      go->AddComponent<SphereCollider>()->radius = 0.4f;
    go->transform()->position(navPoint() + glm::vec3(0.0f, 0.5f, 0.0f));
    movers.push_back(go->transform());
  }
  world.Step(1);

  const std::uint32_t masks[] = {LayerMask::GetMask({"Walls"}), LayerMask::GetMask({"Shapes"}),
                                 LayerMask::GetMask({"Player"}),
                                 LayerMask::GetMask({"Walls", "Enemies"}), LayerMask::Everything};
  Physics::RayFan fan;
  std::vector<glm::vec3> dirs;
  std::vector<std::optional<RaycastHit>> many;
  int hits = 0, rays = 0, moverHits = 0, manyHits = 0;
  for (int fanIndex = 0; fanIndex < 500; ++fanIndex) {
    // Some movers walk on between two fans.
    for (int m = fanIndex % 3; m < static_cast<int>(movers.size()); m += 3)
      movers[static_cast<std::size_t>(m)]->position(navPoint() + glm::vec3(0.0f, 0.5f, 0.0f));
    const float heights[] = {0.0f, 0.061f, 0.3f + 2.0f * unit(rng)};
    const glm::vec3 origin = navPoint() + glm::vec3(0.0f, heights[fanIndex % 3], 0.0f);
    const float radius = 3.0f + 9.0f * unit(rng);
    const std::uint32_t mask = masks[fanIndex % 5];
    fan.Gather(origin, radius, mask);
    dirs.clear();
    for (int r = 0; r < 40; ++r) {
      const float yaw = 360.0f * unit(rng) * 0.017453292f;
      const glm::vec3 dir(static_cast<float>(std::sin(static_cast<double>(yaw))), 0.0f,
                          static_cast<float>(std::cos(static_cast<double>(yaw))));
      dirs.push_back(dir);
      const float length = radius * unit(rng);
      RaycastHit a, b;
      const bool expected = Physics::Raycast(origin, dir, &a, length, mask);
      const bool got = fan.Raycast(dir, &b, length);
      ++rays;
      ASSERT_EQ(got, expected) << "fan " << fanIndex << " ray " << r;
      if (!expected) continue;
      ++hits;
      if (a.collider->GetComponent<Rigidbody>()) ++moverHits;
      EXPECT_EQ(b.collider, a.collider) << "fan " << fanIndex << " ray " << r;
      EXPECT_NEAR(b.distance, a.distance, 1e-4f);
      EXPECT_LT(glm::distance(b.point, a.point), 1e-4f);
      EXPECT_LT(glm::distance(b.normal, a.normal), 1e-4f);
    }
    // A cone's worth at once: the same directions, each as long as the radius.
    ExpectBatchMatchesRaycast(fan, origin, dirs, radius, mask, 1e-4f, /*compareNormals=*/true,
                              fanIndex, many, manyHits);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(hits, rays / 10);
  EXPECT_LT(hits, rays);
  EXPECT_GT(moverHits, 20);
  EXPECT_GT(manyHits, rays / 10);
}

// Whole cones cast at once, as the enemies cast them, at the walls' edge cases: the first
// ray aimed at a wall's corner, the eye touching a wall's face or standing inside a wall, a
// wall just inside or just beyond the cone's radius; on the masks the game casts with. Each
// ray must hit what Physics::Raycast hits, where and as it hits it.
TEST_P(RayFanOnMaps, ConesAtWallCornersAndFacesHitWhatRaycastHits) {
  test::TestWorld world;
  level::PrepareResult prepared = level::PrepareLevelFile(level::LevelPath(GetParam()));
  ASSERT_TRUE(prepared.level);
  level::BuildLevel(*prepared.level);
  world.Step(1);

  const int wallsLayer = LayerMask::NameToLayer("Walls");
  std::vector<BoxCollider*> walls;
  for (BoxCollider* box : FindObjectsOfType<BoxCollider>())
    if (box->gameObject()->layer == wallsLayer) walls.push_back(box);
  ASSERT_GT(walls.size(), 10u);

  std::mt19937 rng(4242);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const std::uint32_t masks[] = {LayerMask::GetMask({"Walls"}),
                                 LayerMask::GetMask({"Walls", "Shapes"}), LayerMask::Everything};
  const float openings[] = {30.0f, 90.0f, 150.0f};
  Physics::RayFan fan;
  std::vector<glm::vec3> dirs;
  std::vector<std::optional<RaycastHit>> many;
  int rays = 0, manyHits = 0, cornersHit = 0, cornerFans = 0;
  for (int fanIndex = 0; fanIndex < 800; ++fanIndex) {
    const BoxCollider& wall =
        *walls[std::uniform_int_distribution<std::size_t>(0, walls.size() - 1)(rng)];
    const Transform& t = *wall.transform();
    const glm::vec3 half = wall.size * 0.5f;
    const float y = std::min(0.06f + 1.5f * unit(rng), wall.size.y) - half.y;  // on the wall
    auto at = [&](float x, float z) { return t.TransformPoint(wall.center + glm::vec3(x, y, z)); };
    glm::vec3 eye, aim;
    float radius = 3.0f + 5.0f * unit(rng);
    const int kind = fanIndex % 4;
    switch (kind) {
      case 0: {  // from outside, the first ray at a corner
        aim = at(unit(rng) < 0.5f ? -half.x : half.x, unit(rng) < 0.5f ? -half.z : half.z);
        const float away = 6.2831853f * unit(rng);
        eye = aim + glm::vec3(std::sin(away), 0.0f, std::cos(away)) * (0.3f + 5.0f * unit(rng));
        break;
      }
      case 1:  // touching a face, looking along it
        eye = at(half.x * (unit(rng) - 0.5f), half.z);
        aim = at(half.x, 2.0f * half.z);
        break;
      case 2:  // inside the wall
        eye = at(half.x * (unit(rng) - 0.5f), 0.0f);
        aim = eye + glm::vec3(std::sin(fanIndex * 1.7f), 0.0f, std::cos(fanIndex * 1.7f));
        break;
      default: {  // facing a face, the radius just short of it or just past it
        const float gap = 0.5f + 4.0f * unit(rng);
        eye = at(0.0f, half.z + gap);
        aim = at(0.0f, half.z);
        radius = gap + (fanIndex % 8 == 3 ? -1e-3f : 1e-3f);
        break;
      }
    }
    const float opening = openings[fanIndex % 3];
    const float aimYaw = std::atan2(aim.x - eye.x, aim.z - eye.z) * 57.29578f;
    const float first = kind == 0 ? aimYaw : aimYaw - opening * 0.5f;
    const int steps = static_cast<int>(opening * 0.5f);
    dirs.clear();
    for (int i = 0; i <= steps; ++i) {
      const float degrees = first + opening * static_cast<float>(i) / static_cast<float>(steps);
      const double yaw = static_cast<double>(degrees) * 0.017453292519943295;
      dirs.emplace_back(static_cast<float>(std::sin(yaw)), 0.0f, static_cast<float>(std::cos(yaw)));
    }
    // Backwards as often as forwards.
    if (fanIndex % 5 < 2) std::reverse(dirs.begin(), dirs.end());
    const std::uint32_t mask = masks[(fanIndex / 4) % 3];
    fan.Gather(eye, radius, mask);
    ExpectBatchMatchesRaycast(fan, eye, dirs, radius, mask, 1e-4f, /*compareNormals=*/true,
                              fanIndex, many, manyHits);
    if (HasFatalFailure()) return;
    rays += static_cast<int>(dirs.size());
    if (kind == 0) {
      ++cornerFans;
      const std::optional<RaycastHit>& cornerRay = fanIndex % 5 < 2 ? many.back() : many.front();
      if (cornerRay) ++cornersHit;
    }
  }
  EXPECT_GT(manyHits, rays / 10);
  EXPECT_LT(manyHits, rays);
  // The rays at the corners go either way, as the plain casts decide.
  EXPECT_GT(cornersHit, 0);
  EXPECT_LT(cornersHit, cornerFans);
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, RayFanOnMaps, ::testing::Values("Mall", "Home"));

}  // namespace
}  // namespace tov
