// The physics layer's gathered fan of rays (what the vision cones cast) against ordinary
// ray casts on the shipped maps: random rays from random points, the same answers.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace tov {
namespace {

class RayFanOnMaps : public ::testing::TestWithParam<std::string> {};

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
  int hits = 0, rays = 0;
  for (int fanIndex = 0; fanIndex < 400; ++fanIndex) {
    // Mostly in the cones' plane just above the floor, some higher up.
    const float y = fanIndex % 4 == 0 ? 0.2f + 2.5f * unit(rng) : 0.06f;
    const glm::vec3 origin(lo.x + (hi.x - lo.x) * unit(rng), y, lo.y + (hi.y - lo.y) * unit(rng));
    const float radius = 2.0f + 10.0f * unit(rng);
    const std::uint32_t mask = masks[fanIndex % 2];
    fan.Gather(origin, radius, mask);
    for (int r = 0; r < 24; ++r) {
      const float yaw = 6.2831853f * unit(rng);
      const glm::vec3 dir(std::sin(yaw), r % 6 == 0 ? 0.3f * (unit(rng) - 0.5f) : 0.0f,
                          std::cos(yaw));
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
  }
  // The rays met walls often enough to mean something.
  EXPECT_GT(hits, rays / 10);
  EXPECT_LT(hits, rays);
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, RayFanOnMaps, ::testing::Values("Mall", "Home"));

}  // namespace
}  // namespace tov
