/*
 * Checks the ray and sphere-overlap queries of PhysicsWorld, plus the LayerMatrix that decides
 * which layers interact. A typical test adds bodies with distances simple enough to work out by
 * hand, queries, then changes the world and queries again. Static and moving bodies sit in
 * separate trees that a raycast brings up to date, so several tests run once for each kind, and
 * some depend on whether an overlap is asked before or after a raycast. Expected distances run
 * from the ray's origin to the nearest surface, not to the body's centre.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace tov {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// `size` is the full edge length, so a box of size 1 at x = 3 spans 2.5 to 3.5 and a ray from the
// origin meets it at 2.5. Left to the defaults, the box is static and on layer 0.
BodyDesc Box(glm::vec3 pos, glm::vec3 size, int layer = 0, bool isStatic = true) {
  BodyDesc d;
  d.shape = ShapeDesc::Box({0, 0, 0}, size);
  d.position = pos;
  d.layer = layer;
  d.isStatic = isStatic;
  return d;
}

// gtest builds a new fixture for each test, so `world` starts empty. Tests that loop over static
// and moving bodies make a local world per pass instead, so that one pass leaves nothing for the
// next to hit.
class Queries : public ::testing::Test {
 protected:
  // Turning the echo off does not stop messages being recorded: BadMeshDataIsRepairedAndLogged
  // still finds its own through Debug::Contains.
  void SetUp() override { Debug::SetEcho(false); }
  PhysicsWorld world;
};

// Two unit boxes on the +x axis: near (x = 3, layer 1), far (x = 6, layer 2).
TEST_F(Queries, RaycastHonoursLayerMask) {
  for (bool isStatic : {true, false}) {
    PhysicsWorld w;
    const BodyId near = w.Add(Box({3, 0, 0}, {1, 1, 1}, 1, isStatic));
    const BodyId far = w.Add(Box({6, 0, 0}, {1, 1, 1}, 2, isStatic));
    struct Case {
      // An invalid `want` means that a miss is expected; `distance` is then not read.
      LayerBits mask;
      BodyId want;
      float distance;
    };
    for (const Case& c :
         {Case{kAllLayers, near, 2.5f}, Case{LayerBit(1), near, 2.5f}, Case{LayerBit(2), far, 5.5f},
          Case{LayerBit(0) | LayerBit(3), BodyId{}, 0}}) {
      SCOPED_TRACE(testing::Message() << "static " << isStatic << " mask " << c.mask);
      // The mask comes after the length limit, so an unlimited length has to be spelled out to
      // reach it.
      const auto hit = w.Raycast({0, 0, 0}, {1, 0, 0}, kInf, c.mask);
      ASSERT_EQ(hit.has_value(), c.want.Valid());
      if (!hit) continue;
      EXPECT_EQ(hit->body, c.want);
      EXPECT_NEAR(hit->distance, c.distance, 1e-5f);
      EXPECT_NEAR(hit->point.x, c.distance, 1e-5f);
      // The normal points back against the ray, out of the face that was hit.
      EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);
    }
  }
}

TEST_F(Queries, RayDirectionLengthAndLimits) {
  // Size 2 centred on x = 5 puts the near face at x = 4, which the limits below straddle.
  world.Add(Box({5, 0, 0}, {2, 2, 2}));
  const auto scaled = world.Raycast({0, 0, 0}, {10, 0, 0});
  ASSERT_TRUE(scaled);
  EXPECT_NEAR(scaled->distance, 4.0f, 1e-5f) << "distance is in units, not in direction lengths";
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0})) << "zero direction";
  // A NaN direction is a plain miss, like the zero one.
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {NAN, 0, 0}));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, 3.99f));
  // The limit is inclusive: a face exactly 4 units away is hit with length 4, while 3.99 falls
  // short.
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, 4.0f));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, -1.0f));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {-1, 0, 0}));
}

TEST_F(Queries, RayFromInsideAConvexColliderHitsWhatLiesBeyond) {
  // Both this box and the ball contain the ray's origin, so neither may be reported. The first hit
  // is the wall's near face, at 5 - 0.5 = 4.5.
  const BodyId inner = world.Add(Box({0, 0, 0}, {2, 2, 2}));
  const BodyId wall = world.Add(Box({5, 0, 0}, {1, 4, 4}));
  BodyDesc ball;
  ball.shape = ShapeDesc::Sphere({0, 0, 0}, 0.8f);
  ball.position = {0, 0, 0};
  const BodyId sphere = world.Add(ball);  // moving, inside the box
  const auto hit = world.Raycast({0, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, wall);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-5f);
  // From outside, the same shapes are hit.
  const auto back = world.Raycast({10, 0, 0}, {-1, 0, 0}, kInf, ~LayerBits{0});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->body, wall);
  const auto fromLeft = world.Raycast({-5, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(fromLeft);
  EXPECT_EQ(fromLeft->body, inner);
  // The box's left face is at x = -1, so 4 units from -5. It hides the ball, whose surface starts
  // at -0.8.
  EXPECT_NEAR(fromLeft->distance, 4.0f, 1e-5f);
  // With the box gone the same ray reaches the ball: 5 - 0.8 = 4.2.
  world.Remove(inner);
  const auto toSphere = world.Raycast({-5, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(toSphere);
  EXPECT_EQ(toSphere->body, sphere);
  EXPECT_NEAR(toSphere->distance, 4.2f, 1e-5f);
}

TEST_F(Queries, TriggersAreSeenUnlessIgnored) {
  BodyDesc t = Box({3, 0, 0}, {1, 1, 1});
  t.isTrigger = true;
  const BodyId trigger = world.Add(t);
  const BodyId solid = world.Add(Box({6, 0, 0}, {1, 1, 1}));
  auto seen = world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, kAllLayers, QueryTriggers::Collide);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->body, trigger);
  auto ignored = world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, kAllLayers, QueryTriggers::Ignore);
  ASSERT_TRUE(ignored);
  EXPECT_EQ(ignored->body, solid);
  // The sphere spans x from -1 to 7 and so takes in both boxes. The result is compared as an
  // ordered list, in creation order.
  EXPECT_EQ(world.OverlapSphere({3, 0, 0}, 4.0f), (std::vector<BodyId>{trigger, solid}));
  EXPECT_EQ(world.OverlapSphere({3, 0, 0}, 4.0f, kAllLayers, QueryTriggers::Ignore),
            (std::vector<BodyId>{solid}));
  // Turning the flag off after the tree is built is seen at once.
  world.SetTrigger(trigger, false);
  ignored = world.Raycast({0, 0, 0}, {1, 0, 0}, kInf, kAllLayers, QueryTriggers::Ignore);
  ASSERT_TRUE(ignored);
  EXPECT_EQ(ignored->body, trigger);
}

TEST_F(Queries, DisabledMovedRelayeredAndRemovedBodiesAfterTheTreeIsBuilt) {
  for (bool isStatic : {true, false}) {
    SCOPED_TRACE(isStatic ? "static" : "moving");
    PhysicsWorld w;
    const BodyId box = w.Add(Box({3, 0, 0}, {1, 1, 1}, 0, isStatic));
    w.Add(Box({0, 0, 50}, {1, 1, 1}, 0, true));  // something else in the tree
    // This ray also gets the trees built, so what follows tests changes to bodies already in them.
    // The box at z = 50 is off the +x ray and behind the -z one, so it can't stand in for `box`.
    ASSERT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}));

    w.SetEnabled(box, false);
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(w.OverlapSphere({3, 0, 0}, 1.0f).empty());
    w.SetEnabled(box, true);
    EXPECT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}));

    // The old layer must stop matching as well as the new one start.
    w.SetLayer(box, 5);
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerBit(0)));
    EXPECT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerBit(5)));

    // Now 3 units away along -z, with the near face at 2.5; the old place on the x axis must be
    // empty.
    w.SetTransform(box, {0, 0, -3}, glm::quat(1, 0, 0, 0), {1, 1, 1});
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}));
    const auto moved = w.Raycast({0, 0, 0}, {0, 0, -1});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->body, box);
    EXPECT_NEAR(moved->distance, 2.5f, 1e-5f);

    w.Remove(box);
    EXPECT_FALSE(w.Contains(box));
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 0, -1}));
    EXPECT_EQ(w.BodyCount(), 1u);
  }
}

// A body that turns moving, turns static again, becomes a mesh or takes a removed body's
// slot is found where it now stands: by a ray (the rebuilt trees) and by an overlap taken
// right after its move, before any tree is rebuilt.
TEST_F(Queries, BodiesChangingKindAreFoundWhereTheyStand) {
  const glm::quat still(1, 0, 0, 0);
  // Rebuilds both trees, so that a later move leaves the moving tree stale.
  auto settle = [&] { world.Raycast({0, 50, 0}, {0, -1, 0}); };
  // The order matters: the overlap comes first, while the moving tree may still be stale, because
  // the raycast after it rebuilds the trees. Comparing with a list of exactly one id also catches
  // a body reported twice or a neighbour left behind.
  auto expectAt = [&](BodyId id, glm::vec3 at, const char* what) {
    SCOPED_TRACE(what);
    // Just under the top, which every shape here has at y + 0.5.
    EXPECT_EQ(world.OverlapSphere(at + glm::vec3(0, 0.4f, 0), 0.2f), std::vector<BodyId>{id});
    // Starts 5 above the body's position and meets the top at 0.5, hence 4.5.
    const auto hit = world.Raycast(at + glm::vec3(0, 5, 0), {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, id);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-5f);
    EXPECT_TRUE(world.OverlapSphere(at + glm::vec3(0, 0, 30), 0.2f).empty());
  };
  const BodyId wall = world.Add(Box({0, 0, 0}, {1, 1, 1}));
  const BodyId crate = world.Add(Box({10, 0, 0}, {1, 1, 1}, 0, false));
  settle();

  // Each stage follows the same pattern: change the kind, settle so the body is filed under it,
  // then move it and look at once.
  world.SetStatic(wall, false);
  settle();
  world.SetTransform(wall, {0, 0, 5}, still, glm::vec3(1));
  expectAt(wall, {0, 0, 5}, "static turned moving");

  world.SetStatic(crate, true);
  settle();
  world.SetTransform(crate, {10, 0, 5}, still, glm::vec3(1));
  expectAt(crate, {10, 0, 5}, "moving turned static");

  world.SetShape(wall, ShapeDesc::Box({0, 0, 0}, {1, 1, 1}));
  world.SetStatic(wall, false);
  settle();
  // The triangle lies flat at local y = 0.5, which keeps the top where expectAt looks for it, and
  // it covers the point straight above the body's position.
  world.SetShape(wall, ShapeDesc::Mesh({{-1, 0.5f, -1}, {1, 0.5f, -1}, {0, 0.5f, 1}}, {0, 1, 2}));
  world.SetTransform(wall, {0, 0, 10}, still, glm::vec3(1));
  expectAt(wall, {0, 0, 10}, "moving reshaped into a mesh");

  world.Remove(crate);
  // Two trigger steps free the slot for the next body.
  world.StepTriggers([](BodyId) { return false; });
  world.StepTriggers([](BodyId) { return false; });
  const BodyId heir = world.Add(Box({20, 0, 0}, {1, 1, 1}, 0, false));
  // The new body gets an id equal to the removed one's, so an id kept after Remove can come to
  // name another body. Without this match the stage below would not be testing a reused slot.
  ASSERT_EQ(heir, crate);
  settle();
  world.SetTransform(heir, {20, 0, 5}, still, glm::vec3(1));
  expectAt(heir, {20, 0, 5}, "moving in a reused slot");
  world.Remove(heir);
  settle();
  // Neither the heir's last place nor the one the crate held before it may still report a body.
  EXPECT_TRUE(world.OverlapSphere({20, 0, 5}, 0.2f).empty());
  EXPECT_TRUE(world.OverlapSphere({10, 0, 5}, 0.2f).empty());
}

// One shape with its transform, and the distance at which a ray from `origin` along `dir` must
// meet it.
struct ScaleCase {
  const char* name;
  ShapeDesc shape;
  glm::quat rotation;
  glm::vec3 scale;
  glm::vec3 origin, dir;
  float distance;
};

// gtest finds this by argument-dependent lookup and uses it to print the parameter; without it a
// failure would show the struct's raw bytes. It has to stay in the namespace of ScaleCase.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleRules : public ::testing::TestWithParam<ScaleCase> {};

// Body at (0, 0, 0); rays come from 10 units away along an axis.
TEST_P(ScaleRules, ScaledShapeIsHitWhereTheRulesPutIt) {
  // This fixture does not derive from Queries, so the echo is turned off here.
  Debug::SetEcho(false);
  const ScaleCase& c = GetParam();
  for (bool isStatic : {true, false}) {
    PhysicsWorld w;
    BodyDesc d;
    d.shape = c.shape;
    d.rotation = c.rotation;
    d.scale = c.scale;
    d.isStatic = isStatic;
    w.Add(d);
    const auto hit = w.Raycast(c.origin, c.dir);
    ASSERT_TRUE(hit) << (isStatic ? "static" : "moving");
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << (isStatic ? "static" : "moving");
  }
}

const glm::quat kIdentity(1, 0, 0, 0);
// Turns local +x onto world -z.
const glm::quat kYaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));

// Rays start 10 units out, so the expected distance is 10 less the scaled extent on that side.
// BoxScaledThenTurned fixes the order of scale and rotation: turning first would leave a half size
// of 1 along z and give 9, not 7. NegativeScaleMirrorsCentre moves the centre to x = -1, so the
// box spans -2 to 0 and is met after 8. The last argument of Capsule picks its axis: 0 for x, 1
// for y, 2 for z. The names become part of the test names, so they must be unique and hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Queries, ScaleRules,
    ::testing::Values(
        // Box size 2 scaled (3, 1, 1): spans x -3..3.
        ScaleCase{"BoxNonUniform",
                  ShapeDesc::Box({0, 0, 0}, {2, 2, 2}),
                  kIdentity,
                  {3, 1, 1},
                  {10, 0, 0},
                  {-1, 0, 0},
                  7.0f},
        // Turned 90 degrees about y: the long local x now lies along world z.
        ScaleCase{"BoxScaledThenTurned",
                  ShapeDesc::Box({0, 0, 0}, {2, 2, 2}),
                  kYaw90,
                  {3, 1, 1},
                  {0, 0, 10},
                  {0, 0, -1},
                  7.0f},
        // Centre offset is scaled too: centre (1, 0, 0) * 2 = (2, 0, 0), half size 2.
        ScaleCase{"BoxCentreScaled",
                  ShapeDesc::Box({1, 0, 0}, {2, 2, 2}),
                  kIdentity,
                  {2, 2, 2},
                  {10, 0, 0},
                  {-1, 0, 0},
                  6.0f},
        ScaleCase{"NegativeScaleMirrorsCentre",
                  ShapeDesc::Box({1, 0, 0}, {2, 2, 2}),
                  kIdentity,
                  {-1, 1, 1},
                  {-10, 0, 0},
                  {1, 0, 0},
                  8.0f},
        // Sphere radius 1 scaled by the largest absolute component, 3.
        ScaleCase{"SphereMaxAbs",
                  ShapeDesc::Sphere({0, 0, 0}, 1.0f),
                  kIdentity,
                  {1, -3, 2},
                  {10, 0, 0},
                  {-1, 0, 0},
                  7.0f},
        // Capsule along y, radius 0.5, height 2: radius by max(|sx|, |sz|) = 2 -> 1;
        // height by sy = 3 -> 6, so the tip is at y = 3.
        ScaleCase{"CapsuleRadiusFromCrossAxes",
                  ShapeDesc::Capsule({0, 0, 0}, 0.5f, 2.0f, 1),
                  kIdentity,
                  {2, 3, 1},
                  {0, 0, 10},
                  {0, 0, -1},
                  9.0f},
        ScaleCase{"CapsuleHeightFromAxis",
                  ShapeDesc::Capsule({0, 0, 0}, 0.5f, 2.0f, 1),
                  kIdentity,
                  {2, 3, 1},
                  {0, 10, 0},
                  {0, -1, 0},
                  7.0f},
        // Along z: height 4 -> tip at z = 2.
        ScaleCase{"CapsuleAlongZ",
                  ShapeDesc::Capsule({0, 0, 0}, 0.5f, 4.0f, 2),
                  kIdentity,
                  {1, 1, 1},
                  {0, 0, 10},
                  {0, 0, -1},
                  8.0f},
        // Height below twice the radius: a sphere of the radius.
        ScaleCase{"ShortCapsuleIsASphere",
                  ShapeDesc::Capsule({0, 0, 0}, 1.0f, 0.5f, 0),
                  kIdentity,
                  {1, 1, 1},
                  {10, 0, 0},
                  {-1, 0, 0},
                  9.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Queries, MeshIsTwoSidedAndFollowsItsTransform) {
  // A 4 x 4 floor quad in local x/z at y = 0, scaled by 2 in x and lifted to y = 1.
  BodyDesc d;
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  d.shape = ShapeDesc::Mesh({{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}, {0, 1, 2, 0, 2, 3});
  d.position = {0, 1, 0};
  d.scale = {2, 1, 1};
  d.isStatic = true;
  const BodyId floor = world.Add(d);
  // x = 3.5 is past the unscaled edge at 2 but within the scaled one at 4, so a hit proves that
  // the scale is applied.
  auto down = world.Raycast({3.5f, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->body, floor);
  EXPECT_NEAR(down->distance, 4.0f, 1e-5f);
  EXPECT_NEAR(down->normal.y, 1.0f, 1e-5f);
  auto up = world.Raycast({3.5f, -2, 0}, {0, 1, 0});
  ASSERT_TRUE(up);
  EXPECT_NEAR(up->distance, 3.0f, 1e-5f);
  // The normal turns towards the side the ray comes from: +y from above, -y from below.
  EXPECT_NEAR(up->normal.y, -1.0f, 1e-5f);
  EXPECT_FALSE(world.Raycast({4.5f, 5, 0}, {0, -1, 0})) << "beyond the scaled edge";
  // The floor is at y = 1, so this centre is 0.4 away and within the radius of 0.5; the next is
  // 0.6 away and out of reach.
  EXPECT_EQ(world.OverlapSphere({3.5f, 1.4f, 0}, 0.5f), std::vector<BodyId>{floor});
  EXPECT_TRUE(world.OverlapSphere({3.5f, 1.6f, 0}, 0.5f).empty());
}

TEST_F(Queries, BadMeshDataIsRepairedAndLogged) {
  BodyDesc d;
  // Three faults in one description: index 7 has no vertex, the last 1 belongs to no whole
  // triangle, and the body is asked to be moving. Of the seven indices just the first triangle's
  // three survive.
  d.shape = ShapeDesc::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 0, 1, 7, 1});
  d.isStatic = false;
  const BodyId id = world.Add(d);
  EXPECT_TRUE(Debug::Contains("static only"));
  EXPECT_TRUE(Debug::Contains("bad indices"));
  ASSERT_NE(world.Desc(id), nullptr);
  EXPECT_EQ(world.Desc(id)->shape.indices.size(), 3u);
  // The repaired mesh still works: (0.2, 0.2) lies inside the triangle that is left, since x + z
  // is below 1.
  EXPECT_TRUE(world.Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
}

TEST_F(Queries, OverlapSphereIsExactAndInCreationOrder) {
  // Created far-to-near so that creation order differs from distance order.
  const BodyId far = world.Add(Box({4, 0, 0}, {2, 2, 2}, 0, false));
  const BodyId corner = world.Add(Box({-2, -2, -2}, {2, 2, 2}));  // corner at (-1, -1, -1)
  BodyDesc cap;
  cap.shape = ShapeDesc::Capsule({0, 0, 0}, 0.5f, 3.0f, 0);
  cap.position = {0, 0, 2.2f};
  const BodyId capsule = world.Add(cap);
  BodyDesc ball;
  ball.shape = ShapeDesc::Sphere({0, 0, 0}, 0.5f);
  ball.position = {0, 2.4f, 0};
  ball.layer = 3;
  const BodyId sphere = world.Add(ball);

  // Surfaces from the origin: capsule 1.7, box corner sqrt(3) = 1.732 (its bounds are
  // nearer, at 1.0 on each axis), sphere 1.9, far box 3.
  EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 1.65f).empty());
  // 1.75 just passes the corner's 1.732. The corner box comes first although the capsule is
  // nearer, because it was created first.
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.75f), (std::vector<BodyId>{corner, capsule}));
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 3.1f),
            (std::vector<BodyId>{far, corner, capsule, sphere}));
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 3.1f, ~LayerBit(3)),
            (std::vector<BodyId>{far, corner, capsule}));
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 3.1f, LayerBit(3)), (std::vector<BodyId>{sphere}));
  // Starts with an id that is not in the expected result: this overload must replace what the
  // vector holds, not append to it.
  std::vector<BodyId> reused{BodyId{99}};
  world.OverlapSphere({0, 0, 0}, 1.75f, kAllLayers, QueryTriggers::Collide, reused);
  EXPECT_EQ(reused, (std::vector<BodyId>{corner, capsule}));
  EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, -1.0f).empty());
}

// A pair is stored without order: ignoring (3, 7) also ignores (7, 3), and restoring it through
// the swapped pair works too. Other pairs, such as layer 3 with itself, are untouched.
TEST(LayerMatrix, SymmetricIgnoreAndRestore) {
  LayerMatrix m;
  EXPECT_TRUE(m.Interacts(3, 7));
  m.IgnoreLayerCollision(3, 7);
  EXPECT_FALSE(m.Interacts(3, 7));
  EXPECT_FALSE(m.Interacts(7, 3));
  EXPECT_TRUE(m.Interacts(3, 3));
  EXPECT_EQ(m.MaskFor(3), ~LayerBit(7));
  m.IgnoreLayerCollision(7, 3, false);
  EXPECT_TRUE(m.Interacts(3, 7));
  Debug::SetEcho(false);
  // An out-of-range layer is logged rather than stored, and asking about one answers that it does
  // not interact.
  m.IgnoreLayerCollision(32, 1);
  EXPECT_TRUE(Debug::Contains("out of range"));
  EXPECT_FALSE(m.Interacts(-1, 0));
}

// Right after moving bodies moved (their tree not rebuilt yet) an overlap finds what it
// finds once the tree is rebuilt: the same layers, trigger rule and disabled bodies.
TEST_F(Queries, OverlapSphereRightAfterMovingBodiesMoved) {
  const BodyId solid = world.Add(Box({9, 0, 0}, {1, 1, 1}, 1, false));
  BodyDesc triggerDesc = Box({9, 0, 0}, {1, 1, 1}, 2, false);
  triggerDesc.isTrigger = true;
  const BodyId trigger = world.Add(triggerDesc);
  const BodyId off = world.Add(Box({9, 0, 0}, {1, 1, 1}, 1, false));
  world.SetEnabled(off, false);
  const BodyId flat = world.Add(Box({9, 0, 0}, {1, 1, 1}, 1, false));
  // Its near face is at x = 0.3, within the query's radius of 0.5, so it adds one to the count
  // wherever the mask includes layer 3.
  world.Add(Box({0.8f, 0, 0}, {1, 1, 1}, 3));  // static, for company
  struct Case {
    LayerBits mask;
    QueryTriggers triggers;
    std::size_t found;
  };
  // With all layers, the three found are the solid box, the trigger and the static box. Ignoring
  // triggers leaves two; layer 1 alone leaves just the solid box, as the disabled and the
  // zero-scaled bodies there don't count.
  for (const Case& c :
       {Case{kAllLayers, QueryTriggers::Collide, 3}, Case{kAllLayers, QueryTriggers::Ignore, 2},
        Case{LayerBit(1), QueryTriggers::Collide, 1},
        Case{LayerBit(2) | LayerBit(3), QueryTriggers::Collide, 2},
        Case{LayerBit(2), QueryTriggers::Ignore, 0}}) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " ignore triggers "
                                    << (c.triggers == QueryTriggers::Ignore));
    for (BodyId id : {solid, trigger, off})
      world.SetTransform(id, {0.5f, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1));
    // Zero scale shrinks this box to a point at x = 0.5, exactly the query's radius away, and the
    // expected counts leave it out.
    world.SetTransform(flat, {0.5f, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(0));
    // Must run before the raycast below, which would rebuild the tree and leave both overlaps
    // taking the same path.
    const std::vector<BodyId> moved = world.OverlapSphere({0, 0, 0}, 0.5f, c.mask, c.triggers);
    world.Raycast({0, 5, 0}, {0, -1, 0});  // rebuilds the moving tree
    EXPECT_EQ(moved, world.OverlapSphere({0, 0, 0}, 0.5f, c.mask, c.triggers));
    EXPECT_EQ(moved.size(), c.found);
    // Sends the solid box away again, so that the next case starts with a body that really moves.
    world.SetTransform(solid, {9, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1));
  }
}

}  // namespace
}  // namespace tov
