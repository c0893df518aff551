// Rays cast among gathered prims (what a vision cone casts) against plain Raycast: at the
// edges of what a gather may leave out, and with changes made after the gather.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace tov {
namespace {

BodyDesc Box(glm::vec3 pos, glm::vec3 size, int layer, bool isStatic = true) {
  BodyDesc d;
  d.shape = ShapeDesc::Box({0, 0, 0}, size);
  d.position = pos;
  d.layer = layer;
  d.isStatic = isStatic;
  return d;
}

glm::vec3 Yaw(float degrees) {
  const float r = glm::radians(degrees);
  return {std::sin(r), 0.0f, std::cos(r)};
}

void ExpectSame(const std::optional<RayHit>& got, const std::optional<RayHit>& want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!want) return;
  EXPECT_EQ(got->body, want->body);
  EXPECT_NEAR(got->distance, want->distance, 1e-5f);
  EXPECT_LT(glm::distance(got->point, want->point), 1e-5f);
  EXPECT_LT(glm::distance(got->normal, want->normal), 1e-5f);
}

constexpr int kWalls = 3;
constexpr int kOther = 4;
const glm::vec3 kEye(0.0f, 0.5f, 0.0f);

class RayGatherTest : public ::testing::Test {
 protected:
  void SetUp() override { Debug::SetEcho(false); }

  // From the centre, the single-ray short way must give the same answer.
  std::optional<RayHit> Fan(const glm::vec3& dir, float length, const glm::vec3& from = kEye) {
    const std::optional<RayHit> got = world.RaycastGathered(gather, from, dir, length);
    if (from == gather.center) {
      RayHit hit;
      const bool found = world.RaycastFromCenter(gather, dir, length, hit);
      ExpectSame(found ? std::optional<RayHit>(hit) : std::nullopt, got);
    }
    return got;
  }
  std::optional<RayHit> Plain(const glm::vec3& dir, float length, const glm::vec3& from = kEye) {
    return world.Raycast(from, dir, length, LayerBit(kWalls));
  }

  PhysicsWorld world;
  RayGather gather;
};

// Shapes around the eye at the edges of the horizontal path: one whose bottom face lies in
// the rays' plane, one just above it, one the eye stands in, rotated ones, a sphere and a
// capsule; and a wall on another layer in front of them all.
TEST_F(RayGatherTest, HorizontalRaysHitWhatRaycastHits) {
  world.Add(Box({3, 0.5f, 0}, {1, 2, 1}, kWalls));
  world.Add(Box({0, 1.0f, 3}, {1, 1, 1}, kWalls));           // bottom face at the eye's height
  world.Add(Box({-3, 1.0001f, 0}, {1, 1, 1}, kWalls));       // just above: never hit
  world.Add(Box({0, 0.5f, 0}, {0.4f, 0.4f, 0.4f}, kWalls));  // the eye is inside: passed out of
  BodyDesc turned = Box({-2, 0.5f, -2}, {2, 1, 0.3f}, kWalls);
  turned.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  world.Add(turned);
  BodyDesc tilted = Box({2, 0.5f, -3}, {2, 1, 0.3f}, kWalls);
  tilted.rotation = glm::angleAxis(glm::radians(20.0f), glm::normalize(glm::vec3(1, 0, 1)));
  world.Add(tilted);
  BodyDesc ball;
  ball.shape = ShapeDesc::Sphere({0, 0, 0}, 0.5f);
  ball.position = {-3, 0.9f, 3};  // reaches down past the eye's height by 0.1
  ball.layer = kWalls;
  world.Add(ball);
  BodyDesc pill;
  pill.shape = ShapeDesc::Capsule({0, 0, 0}, 0.3f, 2.0f, 0);
  pill.position = {3, 0.5f, 3};
  pill.layer = kWalls;
  world.Add(pill);
  world.Add(Box({0, 0.5f, -1.5f}, {0.5f, 1, 0.2f}, kOther));

  world.GatherForRays(kEye, 6.0f, LayerBit(kWalls), QueryTriggers::Collide, gather);
  int hits = 0;
  for (int step = 0; step < 3600; ++step) {
    const glm::vec3 dir = Yaw(step * 0.1f);
    SCOPED_TRACE(testing::Message() << "yaw " << step * 0.1f);
    const std::optional<RayHit> want = Plain(dir, 6.0f);
    ExpectSame(Fan(dir, 6.0f), want);
    if (want) ++hits;
  }
  EXPECT_GT(hits, 900);
  EXPECT_LT(hits, 3600);
  // The box whose bottom face the rays graze is hit; the one just above is not.
  ASSERT_TRUE(Fan(Yaw(0), 6.0f));
  EXPECT_NEAR(Fan(Yaw(0), 6.0f)->distance, 2.5f, 1e-5f);
  EXPECT_FALSE(Fan(Yaw(270), 6.0f));
}

// What the fan cannot answer from its sectors is cast the ordinary way: rays off the plane,
// from elsewhere or beyond the radius, and anything the gather no longer shows.
TEST_F(RayGatherTest, ChangesAndOtherRaysAfterTheGatherAreSeen) {
  world.Add(Box({4, 0.5f, 0}, {1, 2, 1}, kWalls));
  const BodyId mover = world.Add(Box({0, 0.5f, 9}, {1, 1, 1}, kWalls, false));
  const BodyId stranger = world.Add(Box({0, 0.5f, -2}, {1, 1, 1}, kOther, false));
  world.GatherForRays(kEye, 6.0f, LayerBit(kWalls), QueryTriggers::Collide, gather);

  ExpectSame(Fan(glm::normalize(glm::vec3(1, 0.1f, 0)), 6.0f),
             Plain(glm::normalize(glm::vec3(1, 0.1f, 0)), 6.0f));
  ExpectSame(Fan(Yaw(90), 3.0f, kEye + glm::vec3(0, 0.2f, 0)),
             Plain(Yaw(90), 3.0f, kEye + glm::vec3(0, 0.2f, 0)));
  ExpectSame(Fan(Yaw(0), 20.0f), Plain(Yaw(0), 20.0f));
  ASSERT_TRUE(Fan(Yaw(0), 20.0f));  // the mover, beyond the radius

  // A moving body on the mask moves into the ray.
  world.SetTransform(mover, {0, 0.5f, 2}, glm::quat(1, 0, 0, 0), glm::vec3(1));
  ASSERT_TRUE(Fan(Yaw(0), 6.0f));
  EXPECT_EQ(Fan(Yaw(0), 6.0f)->body, mover);

  // With no moving body on the mask the gather leaves the moving tree alone; one that comes
  // onto the mask later is still seen.
  world.SetLayer(mover, kOther);
  Plain(Yaw(0), 6.0f);
  world.GatherForRays(kEye, 6.0f, LayerBit(kWalls), QueryTriggers::Collide, gather);
  ASSERT_FALSE(gather.usesMoving);
  EXPECT_FALSE(Fan(Yaw(0), 6.0f));
  world.SetLayer(stranger, kWalls);
  ASSERT_TRUE(Fan(Yaw(180), 6.0f));
  EXPECT_EQ(Fan(Yaw(180), 6.0f)->body, stranger);
  // A wall is built after the gather.
  const BodyId late = world.Add(Box({-3, 0.5f, 0}, {1, 1, 1}, kWalls));
  ASSERT_TRUE(Fan(Yaw(270), 6.0f));
  EXPECT_EQ(Fan(Yaw(270), 6.0f)->body, late);
  // And one is taken away.
  world.Remove(late);
  EXPECT_FALSE(Fan(Yaw(270), 6.0f));
}

// Evenly spaced directions of a cone `opening` degrees wide from yaw `first`, in the order
// a cone casts them or backwards.
std::vector<glm::vec3> Cone(float first, float opening, int steps, bool backwards) {
  std::vector<glm::vec3> dirs;
  for (int i = 0; i <= steps; ++i) {
    const int k = backwards ? steps - i : i;
    dirs.push_back(Yaw(first + opening * static_cast<float>(k) / static_cast<float>(steps)));
  }
  return dirs;
}

// Whole cones at once against plain rays, round a scene of edge cases: corners the rays
// graze, a box the eye touches, one it stands in, boxes just inside and just beyond the
// radius, a box on another layer in front, shapes that are not upright boxes, a moving box
// on the mask, and one above the plane that only tilted rays reach. Cones of every width up
// to a full turn, both ways round, from every heading (the turns wrap where a ray points
// along +x).
TEST_F(RayGatherTest, ConesCastAtOnceHitWhatRaycastHits) {
  world.Add(Box({3, 0.5f, 0}, {1, 2, 1}, kWalls));
  world.Add(Box({-2.5f, 0.5f, -2.5f}, {1, 1, 1}, kWalls));        // corner on the 225-degree ray
  world.Add(Box({0.25f, 0.5f, -1.0f}, {0.5f, 1, 0.5f}, kWalls));  // a face through the eye's x
  world.Add(Box({0, 0.5f, 5.95f}, {1, 1, 0.1f}, kWalls));         // near face 0.1 inside 6
  world.Add(Box({1.5f, 0.5f, 6.05f}, {1, 1, 0.1f}, kWalls));      // near face just beyond 6
  BodyDesc turned = Box({-3, 0.5f, 2}, {2, 1, 0.3f}, kWalls);
  turned.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  world.Add(turned);
  BodyDesc tilted = Box({2, 0.5f, -3}, {2, 1, 0.3f}, kWalls);
  tilted.rotation = glm::angleAxis(glm::radians(20.0f), glm::normalize(glm::vec3(1, 0, 1)));
  world.Add(tilted);
  BodyDesc ball;
  ball.shape = ShapeDesc::Sphere({0, 0, 0}, 0.5f);
  ball.position = {-1, 0.9f, 3};
  ball.layer = kWalls;
  world.Add(ball);
  BodyDesc pill;
  pill.shape = ShapeDesc::Capsule({0, 0, 0}, 0.3f, 2.0f, 0);
  pill.position = {3, 0.5f, 3};
  pill.layer = kWalls;
  world.Add(pill);
  world.Add(Box({-1.2f, 0.5f, 0}, {0.2f, 1, 3}, kOther));
  world.Add(Box({4.5f, 0.5f, -1.5f}, {0.5f, 1, 0.5f}, kWalls, false));
  world.Add(Box({-0.5f, 1.5f, -3.0f}, {1, 1, 1}, kWalls));  // over the rays' plane

  // Eyes: open ground, touching a face, a hair in front of one (which then spans nearly half
  // a turn), inside a box, on its corner.
  const glm::vec3 eyes[] = {
      kEye, {0.0f, 0.5f, -0.75f}, {0.25f, 0.5f, -0.748f}, {3.0f, 0.5f, 0.2f}, {2.5f, 0.5f, 0.5f}};
  std::vector<std::optional<RayHit>> hits;
  int rays = 0, hit = 0;
  for (const glm::vec3& eye : eyes) {
    world.GatherForRays(eye, 6.0f, LayerBit(kWalls), QueryTriggers::Collide, gather);
    // Of 6, 8, 46, 48, 79, 101 and 181 rays: some with a tail after the last four.
    for (float opening : {10.0f, 14.0f, 90.0f, 94.0f, 157.0f, 200.0f, 360.0f}) {
      for (float first = 0.0f; first < 360.0f; first += 7.5f) {
        for (int variant = 0; variant < 3; ++variant) {
          // Forwards, backwards, and tilted upwards (a cone's shape, but not in the plane).
          std::vector<glm::vec3> dirs =
              Cone(first, opening, static_cast<int>(opening * 0.5f), variant == 1);
          if (variant == 2)
            for (glm::vec3& d : dirs) d.y = 0.25f;
          // A stale hit in every place: each miss must clear its own.
          hits.assign(dirs.size(), RayHit{glm::vec3(-7.0f), glm::vec3(0.0f), -1.0f, BodyId{}});
          world.RaycastGathered(gather, eye, dirs, 6.0f, hits);
          for (std::size_t r = 0; r < dirs.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "eye " << eye.x << "," << eye.z << " cone "
                                            << opening << " from " << first << " ray " << r);
            const std::optional<RayHit> want = Plain(dirs[r], 6.0f, eye);
            ExpectSame(hits[r], want);
            ++rays;
            if (want) ++hit;
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
  EXPECT_GT(hit, rays / 4);
  EXPECT_LT(hit, rays);
}

// Walls all round the eye, so that a ray tested against the wrong prims, or not at all,
// comes out different.
void Ring(PhysicsWorld& world) {
  for (int k = 0; k < 12; ++k) {
    BodyDesc wall = Box({0, 0.5f, 0}, {1.2f, 2, 0.3f}, kWalls);
    const float yaw = glm::radians(30.0f * static_cast<float>(k) + 7.0f);
    const float at = 2.0f + 0.3f * static_cast<float>(k % 4);
    wall.position = {at * std::sin(yaw), 0.5f, at * std::cos(yaw)};
    wall.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    world.Add(wall);
  }
}

// Fans that do not run one way, or run further than one fan may, are still cast right: out of
// order early, late and at the very end, turning back, and a fan of more than a half turn.
TEST_F(RayGatherTest, FansThatDoNotRunOneWayHitWhatRaycastHits) {
  Ring(world);
  world.GatherForRays(kEye, 6.0f, LayerBit(kWalls), QueryTriggers::Collide, gather);
  std::vector<std::vector<glm::vec3>> fans;
  for (std::size_t swap : {std::size_t{1}, std::size_t{5}, std::size_t{30}, std::size_t{44}}) {
    std::vector<glm::vec3> dirs = Cone(20.0f, 90.0f, 45, false);
    std::swap(dirs[swap], dirs[swap + 1]);
    fans.push_back(dirs);
    std::reverse(dirs.begin(), dirs.end());
    fans.push_back(dirs);
  }
  std::vector<glm::vec3> back = Cone(100.0f, 60.0f, 20, false);
  for (const glm::vec3& d : Cone(100.0f, 60.0f, 20, true)) back.push_back(d);
  fans.push_back(back);
  fans.push_back(Cone(300.0f, 170.0f, 85, false));
  fans.push_back(Cone(300.0f, 170.0f, 85, true));
  std::vector<std::optional<RayHit>> hits;
  int hit = 0;
  for (std::size_t f = 0; f < fans.size(); ++f) {
    hits.assign(fans[f].size(), std::nullopt);
    world.RaycastGathered(gather, kEye, fans[f], 6.0f, hits);
    for (std::size_t r = 0; r < fans[f].size(); ++r) {
      SCOPED_TRACE(testing::Message() << "fan " << f << " ray " << r);
      const std::optional<RayHit> want = Plain(fans[f][r], 6.0f);
      ExpectSame(hits[r], want);
      if (want) ++hit;
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(hit, 100);
}

// The short way from the centre normalises a direction that is not of unit length as the
// gathered ray does: the very same bits, for sines and cosines that round off unit length and
// for longer and shorter directions.
TEST_F(RayGatherTest, TheShortWayHasTheBitsOfTheGatheredRay) {
  Ring(world);
  world.GatherForRays(kEye, 6.0f, LayerBit(kWalls), QueryTriggers::Collide, gather);
  int notUnit = 0, hits = 0;
  for (int step = 0; step < 720; ++step) {
    for (float scale : {1.0f, 2.5f, 0.3f}) {
      const glm::vec3 dir = Yaw(static_cast<float>(step) * 0.5f) * scale;
      if (glm::dot(dir, dir) != 1.0f) ++notUnit;
      SCOPED_TRACE(testing::Message() << "yaw " << step * 0.5f << " scale " << scale);
      const std::optional<RayHit> want = world.RaycastGathered(gather, kEye, dir, 5.0f);
      RayHit got;
      ASSERT_EQ(world.RaycastFromCenter(gather, dir, 5.0f, got), want.has_value());
      if (!want) continue;
      ++hits;
      EXPECT_EQ(got.body, want->body);
      EXPECT_EQ(got.distance, want->distance);
      EXPECT_EQ(got.point, want->point);
      EXPECT_EQ(got.normal, want->normal);
    }
  }
  EXPECT_GT(notUnit, 720);
  EXPECT_GT(hits, 720);
  // Nothing to normalise: no hit, as the gathered ray has none.
  RayHit none;
  EXPECT_FALSE(world.RaycastFromCenter(gather, glm::vec3(0.0f), 5.0f, none));
  EXPECT_FALSE(world.RaycastFromCenter(gather, glm::vec3(NAN, 0.0f, 1.0f), 5.0f, none));
}

}  // namespace
}  // namespace tov
