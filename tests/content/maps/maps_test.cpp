#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/level/level_builder.h"
#include "content/level/map_parser.h"
#include "platform/navigation/nav_mesh.h"

namespace tov::level {
namespace {

// A jump of 8 units per second against a gravity of 20 lifts the player's feet 1.6 units.
constexpr float kJumpHeight = 8.0f * 8.0f / (2.0f * 20.0f);
// The reward box floats at this height above its point; about one unit across.
constexpr float kBoxHeight = 2.0f;
constexpr float kBoxHalfWidth = 0.5f;
// A pickup's trigger is about a unit across: points closer than this would touch.
constexpr float kPickupSpacing = 1.0f;
// An enemy sees about this far along its route; spots farther from every route are quiet.
constexpr float kPatrolReach = 8.0f;
constexpr float kQuiet = 6.0f;

float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Straight-line distance on the ground to the nearest leg of any patrol route.
float DistanceToPatrols(const MapData& map, glm::vec3 p) {
  float best = std::numeric_limits<float>::infinity();
  for (const EnemyPointDesc& e : map.enemyPoints) {
    for (std::size_t i = 0; i < e.route.size(); ++i) {
      const glm::vec3 a = e.route[i];
      const glm::vec3 b = e.route[(i + 1) % e.route.size()];
      best = std::min(best, SegmentDistance({p.x, p.z}, {a.x, a.z}, {b.x, b.z}));
    }
  }
  return best;
}

float MeanDistanceToPatrols(const MapData& map, const std::vector<glm::vec3>& points) {
  float sum = 0.0f;
  for (const glm::vec3& p : points) sum += DistanceToPatrols(map, p);
  return points.empty() ? 0.0f : sum / static_cast<float>(points.size());
}

class ShippedMap : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    PrepareResult prepared = PrepareLevelFile(LevelPath(GetParam()));
    ASSERT_TRUE(prepared.errors.empty()) << prepared.errors.front();
    level_ = prepared.level;
  }
  const MapData& map() const { return level_->map; }
  const NavMesh& nav() const { return *level_->navMesh; }

  // Walkable spots on a one-unit grid that the player can get to from the start.
  std::vector<glm::vec3> ReachableSpots() const {
    std::vector<glm::vec3> out;
    const glm::vec3 start = map().playerStart.position;
    for (float x = map().bounds.min.x + 0.5f; x < map().bounds.max.x; x += 1.0f) {
      for (float z = map().bounds.min.y + 0.5f; z < map().bounds.max.y; z += 1.0f) {
        const auto on = nav().SamplePosition({x, start.y, z}, 0.25f);
        if (on && nav().IsReachable(start, *on)) out.push_back(*on);
      }
    }
    return out;
  }

  std::shared_ptr<const PreparedLevel> level_;
};

TEST_P(ShippedMap, PatrolsCoverTheMapAndLeaveQuietCorners) {
  const std::vector<glm::vec3> spots = ReachableSpots();
  ASSERT_GT(spots.size(), 500u);
  std::size_t watched = 0;
  std::vector<glm::vec3> quiet;
  for (const glm::vec3& p : spots) {
    const float d = DistanceToPatrols(map(), p);
    if (d <= kPatrolReach) ++watched;
    if (d >= kQuiet) quiet.push_back(p);
  }
  const double share = static_cast<double>(watched) / static_cast<double>(spots.size());
  EXPECT_GE(share, 0.8) << "most of the map lies near some patrol";
  // Quiet spots in several places, not one dead end: count those at least 10 units apart.
  std::vector<glm::vec3> corners;
  for (const glm::vec3& q : quiet) {
    const bool apart = std::all_of(corners.begin(), corners.end(),
                                   [&q](glm::vec3 c) { return glm::length(q - c) >= 10.0f; });
    if (apart) corners.push_back(q);
  }
  EXPECT_GE(corners.size(), 3u) << quiet.size() << " quiet spots";
}

TEST_P(ShippedMap, DiamondsLieFartherFromThePatrolsThanCoins) {
  EXPECT_GT(MeanDistanceToPatrols(map(), map().diamondPoints),
            MeanDistanceToPatrols(map(), map().coinPoints) + 0.5f);
}

TEST_P(ShippedMap, TheOutlineCannotBeLeftNorJumped) {
  for (std::size_t i = 0; i < map().walls.size(); ++i) {
    EXPECT_GT(map().walls[i].size.y, kJumpHeight + 0.2f) << "walls[" << i << "]";
  }
  // Nothing along the outer edge of the map can be walked to from the start, on a navmesh
  // of every floor (the game's own leaves the ground outside the walls out).
  const std::unique_ptr<NavMesh> all = NavMesh::Build(BuildNavInput(map(), NavFloors::All));
  ASSERT_TRUE(all);
  const glm::vec3 start = map().playerStart.position;
  int edgeSpots = 0;
  const MapBounds& b = map().bounds;
  for (float t = 0.05f; t < 1.0f; t += 0.05f) {
    const glm::vec2 along = b.min + (b.max - b.min) * t;
    for (const glm::vec2 xz :
         {glm::vec2(along.x, b.min.y + 0.8f), glm::vec2(along.x, b.max.y - 0.8f),
          glm::vec2(b.min.x + 0.8f, along.y), glm::vec2(b.max.x - 0.8f, along.y)}) {
      const auto on = all->SamplePosition({xz.x, start.y, xz.y}, 0.5f);
      if (!on) continue;
      ++edgeSpots;
      EXPECT_FALSE(all->IsReachable(start, *on)) << "(" << xz.x << ", " << xz.y << ")";
    }
  }
  EXPECT_GT(edgeSpots, 0) << "the ground reaches the map's edge, so the view never ends in sky";
}

TEST_P(ShippedMap, RewardBoxHasRoomAboveEveryRouteStart) {
  const std::vector<MapObstacle> obstacles = MapObstacles(map());
  for (std::size_t i = 0; i < map().enemyPoints.size(); ++i) {
    const glm::vec3 p = map().enemyPoints[i].route.front();
    const glm::vec3 box{p.x, kBoxHeight, p.z};
    for (const MapObstacle& o : obstacles) {
      if (o.top < box.y - kBoxHalfWidth || o.bottom > box.y + kBoxHalfWidth) continue;
      // Distance from the box centre to the obstacle's footprint, in the obstacle's frame.
      const float yaw = glm::radians(o.box.yawDegrees);
      const glm::vec2 d{box.x - o.box.center.x, box.z - o.box.center.z};
      const glm::vec2 local{d.x * std::cos(yaw) - d.y * std::sin(yaw),
                            d.x * std::sin(yaw) + d.y * std::cos(yaw)};
      const glm::vec2 out = glm::max(
          glm::abs(local) - glm::vec2(o.box.halfExtents.x, o.box.halfExtents.z), glm::vec2(0.0f));
      EXPECT_GT(glm::length(out), kBoxHalfWidth) << "enemyPoints[" << i << "] under " << o.what;
    }
  }
}

TEST_P(ShippedMap, PickupPointsDoNotTouch) {
  for (const auto* points : {&map().coinPoints, &map().diamondPoints}) {
    for (std::size_t i = 0; i < points->size(); ++i) {
      for (std::size_t j = i + 1; j < points->size(); ++j) {
        const glm::vec3 d = (*points)[i] - (*points)[j];
        EXPECT_GE(std::hypot(d.x, d.z), kPickupSpacing)
            << (points == &map().coinPoints ? "coinPoints[" : "diamondPoints[") << i << "] and ["
            << j << "]";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedMap, ::testing::Values("Mall", "Home"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tov::level
