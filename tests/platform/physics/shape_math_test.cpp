/*
 * Checks the ray and overlap functions against distances and normals worked out by hand. The ray
 * tests share one contract: the entry distance comes back through a reference, the normal through
 * an optional pointer, and a ray that starts inside a solid or points away from it misses. Many
 * checks come in pairs just either side of a limit, so a changed comparison or tolerance shows up.
 * Exact contact counts as a hit throughout.
 */
#include "platform/physics/shape_math.h"

#include <gtest/gtest.h>

#include <ostream>

#include <glm/gtc/quaternion.hpp>

namespace tov {
namespace {

using namespace shape_math;

// The distance and normal are compared only when hit is true, so the miss rows leave them zero.
// The direction need not be unit length, because the test normalises it.
struct RayCase {
  const char* name;
  glm::vec3 origin;
  glm::vec3 dir;
  bool hit;
  float distance;
  glm::vec3 normal;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RayCase.
// It makes failures show the case name instead of raw bytes.
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

// Unit box centred at (0, 1, 0) with half extents (1, 1, 2), turned 90 degrees about y:
// in the world it spans x -2..2, y 0..2, z -1..1.
class RayBoxCases : public ::testing::TestWithParam<RayCase> {};

// The matrix columns send local x to world -z and local z to world x, which is why the half extent
// of 2 lies along world x.
TEST_P(RayBoxCases, FirstEntryAndFaceNormal) {
  const RayCase& c = GetParam();
  // Written out rather than built from a quaternion so that edge cases stay exact.
  const glm::mat3 axes(glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0));
  float t = -1.0f;
  glm::vec3 n(0.0f);
  const bool hit =
      RayBox(c.origin, glm::normalize(c.dir), {0, 1, 0}, axes, {1, 1, 2}, 100.0f, t, &n);
  ASSERT_EQ(hit, c.hit);
  if (!hit) return;
  EXPECT_NEAR(t, c.distance, 1e-5f);
  EXPECT_NEAR(glm::distance(n, c.normal), 0.0f, 1e-5f);
}

// In Diagonal the ray reaches z = 1 after 1.5 units per axis but x = 2 only after 2, so the later
// x face is the entry, at 2 * sqrt(2). GrazesTopEdge runs exactly in two face planes and still
// hits, while 0.0001 higher misses.
INSTANTIATE_TEST_SUITE_P(
    ShapeMath, RayBoxCases,
    ::testing::Values(
        RayCase{"FromPlusX", {5, 1, 0}, {-1, 0, 0}, true, 3.0f, {1, 0, 0}},
        RayCase{"FromMinusZ", {0, 1, -4}, {0, 0, 1}, true, 3.0f, {0, 0, -1}},
        RayCase{"FromAbove", {1.5f, 6, 0.5f}, {0, -1, 0}, true, 4.0f, {0, 1, 0}},
        RayCase{"InsideGoesOut", {0, 1, 0}, {1, 0, 0}, false, 0, {}},
        RayCase{"BoxBehind", {5, 1, 0}, {1, 0, 0}, false, 0, {}},
        RayCase{"ParallelOutsideSlab", {5, 2.5f, 0}, {-1, 0, 0}, false, 0, {}},
        RayCase{"GrazesTopEdge", {5, 2, 1}, {-1, 0, 0}, true, 3.0f, {1, 0, 0}},
        RayCase{"JustAboveTopEdge", {5, 2.0001f, 1}, {-1, 0, 0}, false, 0, {}},
        RayCase{"Diagonal", {4, 1, 2.5f}, {-1, 0, -1}, true, 2.0f * 1.41421356f, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeMath, RayBoxRespectsMaxDistance) {
  float t = 0;
  // The near face is at x = 1, exactly 4 from the origin, so the limit itself is included and 3.99
  // falls short.
  EXPECT_TRUE(RayBox({5, 0, 0}, {-1, 0, 0}, {0, 0, 0}, glm::mat3(1.0f), {1, 1, 1}, 4.0f, t));
  EXPECT_FALSE(RayBox({5, 0, 0}, {-1, 0, 0}, {0, 0, 0}, glm::mat3(1.0f), {1, 1, 1}, 3.99f, t));
}

TEST(ShapeMath, RaySphereEntryInsideAndTangent) {
  float t = -1;
  glm::vec3 n;
  ASSERT_TRUE(RaySphere({0, 0, -5}, {0, 0, 1}, {0, 0, 0}, 2.0f, 100.0f, t, &n));
  EXPECT_NEAR(t, 3.0f, 1e-6f);
  EXPECT_NEAR(n.z, -1.0f, 1e-6f);
  // Off-centre: entry at z = -sqrt(4 - 1).
  ASSERT_TRUE(RaySphere({1, 0, -5}, {0, 0, 1}, {0, 0, 0}, 2.0f, 100.0f, t));
  EXPECT_NEAR(t, 5.0f - std::sqrt(3.0f), 1e-5f);
  EXPECT_FALSE(RaySphere({0, 0, 0.5f}, {0, 0, 1}, {0, 0, 0}, 2.0f, 100.0f, t)) << "starts inside";
  EXPECT_FALSE(RaySphere({0, 0, 5}, {0, 0, 1}, {0, 0, 0}, 2.0f, 100.0f, t)) << "behind";
  // The ray passes the centre at exactly the radius, so entry and exit coincide; 0.001 further out
  // there is no contact.
  EXPECT_TRUE(RaySphere({2, 0, -5}, {0, 0, 1}, {0, 0, 0}, 2.0f, 100.0f, t)) << "tangent touches";
  EXPECT_FALSE(RaySphere({2.001f, 0, -5}, {0, 0, 1}, {0, 0, 0}, 2.0f, 100.0f, t));
}

TEST(ShapeMath, RayCapsuleSideCapsAndInside) {
  // Segment (0,0,0)..(0,2,0), radius 0.5.
  const glm::vec3 a(0, 0, 0), b(0, 2, 0);
  float t = -1;
  glm::vec3 n;
  ASSERT_TRUE(RayCapsule({3, 1, 0}, {-1, 0, 0}, a, b, 0.5f, 100.0f, t, &n));
  EXPECT_NEAR(t, 2.5f, 1e-5f);
  EXPECT_NEAR(n.x, 1.0f, 1e-5f);
  ASSERT_TRUE(RayCapsule({0, 5, 0}, {0, -1, 0}, a, b, 0.5f, 100.0f, t, &n));
  EXPECT_NEAR(t, 2.5f, 1e-5f) << "top cap";
  EXPECT_NEAR(n.y, 1.0f, 1e-5f);
  // At 0.3 off the axis the cap surface lies sqrt(0.25 - 0.09) = 0.4 below its centre, so the ray
  // from y = -3 enters at y = -0.4.
  ASSERT_TRUE(RayCapsule({0.3f, -3, 0}, {0, 1, 0}, a, b, 0.5f, 100.0f, t));
  EXPECT_NEAR(t, 3.0f - 0.4f, 1e-5f) << "bottom cap off-axis";
  // Level with the top cap, beside the segment: only the cap sphere can be hit.
  ASSERT_TRUE(RayCapsule({3, 2.3f, 0}, {-1, 0, 0}, a, b, 0.5f, 100.0f, t));
  EXPECT_NEAR(t, 3.0f - 0.4f, 1e-5f);
  EXPECT_FALSE(RayCapsule({0, 1, 0.2f}, {1, 0, 0}, a, b, 0.5f, 100.0f, t)) << "starts inside";
  EXPECT_FALSE(RayCapsule({0.6f, -3, 0}, {0, 1, 0}, a, b, 0.5f, 100.0f, t)) << "misses";
}

TEST(ShapeMath, RayTriangleIsTwoSidedWithNormalTowardOrigin) {
  const glm::vec3 v0(0, 0, 0), v1(1, 0, 0), v2(0, 0, 1);
  float t = -1;
  glm::vec3 n;
  // By winding, cross(v1 - v0, v2 - v0) points to -y, yet +y is expected from above and -y from
  // below: the normal follows the ray's side, not the vertex order.
  ASSERT_TRUE(RayTriangle({0.2f, 3, 0.2f}, {0, -1, 0}, v0, v1, v2, 100.0f, t, &n));
  EXPECT_NEAR(t, 3.0f, 1e-6f);
  EXPECT_NEAR(n.y, 1.0f, 1e-6f);
  ASSERT_TRUE(RayTriangle({0.2f, -2, 0.2f}, {0, 1, 0}, v0, v1, v2, 100.0f, t, &n));
  EXPECT_NEAR(t, 2.0f, 1e-6f);
  EXPECT_NEAR(n.y, -1.0f, 1e-6f);
  // Both coordinates are inside the unit square, but 0.6 + 0.6 exceeds 1, which is beyond the edge
  // from v1 to v2.
  EXPECT_FALSE(RayTriangle({0.6f, 3, 0.6f}, {0, -1, 0}, v0, v1, v2, 100.0f, t))
      << "outside the hypotenuse";
  EXPECT_FALSE(RayTriangle({0.2f, 3, 0.2f}, {1, 0, 0}, v0, v1, v2, 100.0f, t)) << "parallel";
}

TEST(ShapeMath, SphereOverlapsAreExactAtCornersAndCaps) {
  const glm::mat3 id(1.0f);
  // Box corner at (1,1,1): a sphere of radius 0.5 at distance sqrt(3)*0.3 ~ 0.52 misses
  // although its bounds overlap the box bounds.
  EXPECT_FALSE(SphereBox(glm::vec3(1.3f), 0.5f, {0, 0, 0}, id, {1, 1, 1}));
  // The corner is now 0.28 * sqrt(3), about 0.485, away and within the radius.
  EXPECT_TRUE(SphereBox(glm::vec3(1.28f), 0.5f, {0, 0, 0}, id, {1, 1, 1}));
  EXPECT_TRUE(SphereBox({1.5f, 0, 0}, 0.5f, {0, 0, 0}, id, {1, 1, 1})) << "touching counts";
  EXPECT_TRUE(SphereCapsule({0, 3.0f, 0}, 0.5f, {0, 0, 0}, {0, 2, 0}, 0.5f));
  // The centre is 0.75 out and 0.75 up from the segment's end, about 1.06 away against radii
  // summing to 1. The bounding boxes overlap, so a bounds test alone would wrongly report contact.
  EXPECT_FALSE(SphereCapsule({0.75f, 2.75f, 0}, 0.5f, {0, 0, 0}, {0, 2, 0}, 0.5f));
  EXPECT_TRUE(SphereSphere({3, 0, 0}, 1.0f, {0, 0, 0}, 2.0f));
  EXPECT_FALSE(SphereSphere({3.01f, 0, 0}, 1.0f, {0, 0, 0}, 2.0f));
  // Triangle: closest feature is the vertex (1,0,0).
  EXPECT_TRUE(SphereTriangle({1.3f, 0.3f, -0.3f}, 0.52f, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
  // The vertex is sqrt(3 * 0.09), about 0.5196, away, so radii 0.52 and 0.51 bracket it.
  EXPECT_FALSE(SphereTriangle({1.3f, 0.3f, -0.3f}, 0.51f, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
}

}  // namespace
}  // namespace tov
