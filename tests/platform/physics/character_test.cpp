#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace tov {
namespace {

constexpr float kGravity = 20.0f;

BodyDesc StaticBox(glm::vec3 center, glm::vec3 size, glm::quat rot = glm::quat(1, 0, 0, 0)) {
  BodyDesc d;
  d.shape = ShapeDesc::Box({0, 0, 0}, size);
  d.position = center;
  d.rotation = rot;
  d.isStatic = true;
  return d;
}

// Flat ground with its top at y = 0 and a capsule of radius 0.5, height 2.
class Character : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    world.Add(StaticBox({0, -0.5f, 0}, {200, 1, 200}));
    params.radius = 0.5f;
    params.height = 2.0f;
    params.stepOffset = 0.3f;
    params.slopeLimitDegrees = 45.0f;
    params.skinWidth = 0.02f;
  }

  float Foot() const { return pos.y - params.height * 0.5f; }

  // One frame the way the player controller drives the capsule: on the ground the
  // velocity becomes the walk velocity, gravity always pulls.
  CharacterMoveResult Frame(glm::vec3 walk, float dt) {
    if (grounded) velocity = glm::vec3(walk.x, 0.0f, walk.z);
    velocity.y -= kGravity * dt;
    const CharacterMoveResult r = world.CharacterMove(params, pos, velocity * dt);
    pos = r.position;
    grounded = r.Grounded();
    return r;
  }

  PhysicsWorld world;
  CapsuleParams params;
  glm::vec3 pos{0, 1.02f, 0};
  glm::vec3 velocity{0.0f};
  bool grounded = true;
};

TEST_F(Character, GroundedEveryFrameStandingAndWalkingOnFlatGround) {
  for (int i = 0; i < 120; ++i) {
    Frame({0, 0, 0}, 1.0f / 60.0f);
    ASSERT_TRUE(grounded) << "standing, frame " << i;
    ASSERT_NEAR(Foot(), params.skinWidth, 0.01f);
  }
  const float x0 = pos.x;
  for (int i = 0; i < 120; ++i) {
    Frame({9, 0, 0}, 1.0f / 60.0f);
    ASSERT_TRUE(grounded) << "walking, frame " << i;
    ASSERT_NEAR(Foot(), params.skinWidth, 0.01f);
  }
  EXPECT_NEAR(pos.x - x0, 18.0f, 0.05f);
  EXPECT_NEAR(pos.z, 0.0f, 1e-3f);
}

TEST_F(Character, AirborneUntilItLandsThenGrounded) {
  pos = {0, 4.0f, 0};
  grounded = false;
  int landed = -1;
  for (int i = 0; i < 90; ++i) {
    Frame({0, 0, 0}, 1.0f / 60.0f);
    if (landed < 0 && grounded) landed = i;
    if (landed < 0) {
      ASSERT_GT(Foot(), params.skinWidth - 1e-3f) << "never sinks into the ground";
    } else {
      ASSERT_TRUE(grounded) << "frame " << i;
    }
  }
  // A 3-unit fall under 20 u/s^2 takes sqrt(0.3) = 0.55 s, about 33 frames.
  EXPECT_GE(landed, 28);
  EXPECT_LE(landed, 36);
  EXPECT_NEAR(Foot(), params.skinWidth, 0.01f);
}

TEST_F(Character, SlidesAlongAWall) {
  world.Add(StaticBox({2.5f, 2, 0}, {1, 4, 100}));  // face at x = 2
  bool sides = false;
  for (int i = 0; i < 40; ++i) {
    const auto r = Frame({6, 0, 6}, 1.0f / 30.0f);
    sides = sides || (r.flags & CollisionFlag::Sides);
    ASSERT_LE(pos.x, 2.0f - params.radius + 1e-3f) << "frame " << i;
  }
  EXPECT_TRUE(sides);
  EXPECT_NEAR(pos.x, 2.0f - params.radius - params.skinWidth, 0.01f);
  EXPECT_GT(pos.z, 7.5f) << "kept moving along the wall";
}

struct StepCase {
  float height;
  bool climbs;
};

// ctest names parameterised tests by the printed value: print it, never its raw bytes
// (they include padding, which differs from run to run).
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << "ledge " << c.height << (c.climbs ? " climbed" : " blocked");
}

std::string CentiName(const char* what, float value) {
  return what + std::to_string(static_cast<int>(std::lround(value * 100.0f)));
}

class Steps : public Character, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, ClimbsLedgesUpToTheStepOffsetOnly) {
  const StepCase c = GetParam();
  world.Add(StaticBox({6, c.height * 0.5f, 0}, {8, c.height, 8}));  // face at x = 2
  for (int i = 0; i < 60; ++i) Frame({3, 0, 0}, 1.0f / 30.0f);
  if (c.climbs) {
    EXPECT_GT(pos.x, 3.0f);
    EXPECT_NEAR(Foot(), c.height + params.skinWidth, 0.02f);
    EXPECT_TRUE(grounded);
  } else {
    // The rounded bottom may tuck under a low ledge's edge, never onto it.
    EXPECT_LT(pos.x, 2.0f - 0.4f);
    EXPECT_NEAR(Foot(), params.skinWidth, 0.02f);
    EXPECT_TRUE(grounded);
  }
}

INSTANTIATE_TEST_SUITE_P(Character, Steps,
                         ::testing::Values(StepCase{0.1f, true}, StepCase{0.25f, true},
                                           StepCase{0.29f, true}, StepCase{0.35f, false},
                                           StepCase{0.6f, false}, StepCase{1.5f, false}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return CentiName("Ledge", info.param.height);
                         });

struct WallCase {
  float angleDegrees;  // of the motion from the wall normal
  float startX;
};

void PrintTo(const WallCase& c, std::ostream* os) {
  *os << "angle " << c.angleDegrees << " from x " << c.startX;
}

class ThinWall : public Character, public ::testing::WithParamInterface<WallCase> {};

// 13 units per second at 30 frames per second is 0.433 per call, twice the wall's 0.2.
TEST_P(ThinWall, NeverPassesThroughAtRunningSpeed) {
  const WallCase c = GetParam();
  world.Add(StaticBox({3, 1.5f, 0}, {0.2f, 3, 100}));  // x 2.9 .. 3.1
  pos.x = c.startX;
  const float a = glm::radians(c.angleDegrees);
  const glm::vec3 walk(13.0f * std::cos(a), 0, 13.0f * std::sin(a));
  for (int i = 0; i < 60; ++i) {
    Frame(walk, 1.0f / 30.0f);
    ASSERT_LT(pos.x, 2.9f - params.radius + 1e-3f) << "frame " << i;
  }
  EXPECT_GT(pos.x, 2.9f - params.radius - params.skinWidth - 0.02f) << "it did reach the wall";
}

INSTANTIATE_TEST_SUITE_P(Character, ThinWall,
                         ::testing::Values(WallCase{0, 0}, WallCase{0, 0.137f}, WallCase{0, 0.29f},
                                           WallCase{30, 0.05f}, WallCase{60, 0.21f},
                                           WallCase{85, 0.33f}),
                         [](const ::testing::TestParamInfo<WallCase>& info) {
                           return CentiName("Angle", info.param.angleDegrees) +
                                  CentiName("From", info.param.startX);
                         });

// A ramp rising toward +x from x = 1, as the top face of a turned box.
void AddRamp(PhysicsWorld& world, float degrees) {
  const float a = glm::radians(degrees);
  const glm::quat rot = glm::angleAxis(a, glm::vec3(0, 0, 1));
  const glm::vec3 normal(-std::sin(a), std::cos(a), 0);
  const glm::vec3 topCenter(1 + 5 * std::cos(a), 5 * std::sin(a), 0);
  world.Add(StaticBox(topCenter - normal * 0.5f, {10, 1, 10}, rot));
}

TEST_F(Character, WalksUpSlopesWithinTheLimitOnly) {
  AddRamp(world, 30.0f);
  for (int i = 0; i < 60; ++i) Frame({3, 0, 0}, 1.0f / 30.0f);
  EXPECT_GT(Foot(), 1.5f) << "walked up the 30 degree ramp";
  EXPECT_TRUE(grounded);
}

TEST_F(Character, SteepSlopeIsAWall) {
  AddRamp(world, 60.0f);
  float highest = Foot();
  for (int i = 0; i < 90; ++i) {
    Frame({3, 0, 0}, 1.0f / 30.0f);
    highest = std::max(highest, Foot());
  }
  EXPECT_LT(highest, params.stepOffset + 0.05f) << "no climbing of the 60 degree ramp";
  EXPECT_LT(pos.x, 1.5f);
}

TEST_F(Character, JumpIntoACeilingReportsAbove) {
  world.Add(StaticBox({0, 3.5f, 0}, {10, 1, 10}));  // underside at y = 3
  const auto r = world.CharacterMove(params, pos, {0, 2.0f, 0});
  EXPECT_TRUE(r.flags & CollisionFlag::Above);
  EXPECT_FALSE(r.Grounded());
  EXPECT_NEAR(r.position.y + params.height * 0.5f, 3.0f - params.skinWidth, 0.01f);
}

TEST_F(Character, PushesOutOfPenetrationFirst) {
  world.Add(StaticBox({1.2f, 1, 0}, {1, 2, 4}));  // face at x = 0.7; capsule reaches 0.5
  const auto r = world.CharacterMove(params, {0.4f, 1.02f, 0}, {0, -0.01f, 0});
  EXPECT_LE(r.position.x, 0.7f - params.radius + 1e-3f);
  EXPECT_GT(r.position.x, 0.1f);
  EXPECT_TRUE(r.Grounded());
}

TEST_F(Character, IgnoresItsOwnColliderTriggersAndMaskedLayers) {
  BodyDesc self;
  self.shape = ShapeDesc::Capsule({0, 0, 0}, 0.5f, 2.0f, 1);
  self.position = pos;
  const BodyId own = world.Add(self);
  BodyDesc zone = StaticBox({2, 1, 0}, {1, 2, 4});
  zone.isTrigger = true;
  world.Add(zone);
  BodyDesc glass = StaticBox({4, 1, 0}, {1, 2, 4});
  glass.layer = 3;
  world.Add(glass);
  const LayerBits mask = ~LayerBit(3);
  const auto r = world.CharacterMove(params, pos, {6, -0.01f, 0}, mask, own);
  EXPECT_NEAR(r.position.x, 6.0f, 1e-3f);
  EXPECT_FALSE(r.flags & CollisionFlag::Sides);
  // With the glass layer in the mask it blocks (face at x = 3.5).
  const auto blocked = world.CharacterMove(params, pos, {6, -0.01f, 0}, kAllLayers, own);
  EXPECT_NEAR(blocked.position.x, 3.5f - params.radius - params.skinWidth, 0.01f);
  EXPECT_TRUE(blocked.flags & CollisionFlag::Sides);
}

// A wall moved (a door swinging shut, a body carried in front) blocks at once where it is
// now, and no longer where it was, however often it moved since the last move.
TEST_F(Character, AWallBlocksWhereItWasLastPlaced) {
  BodyDesc door = StaticBox({20, 1, 0}, {1, 2, 4});
  door.isStatic = false;
  const BodyId id = world.Add(door);
  const auto open = world.CharacterMove(params, pos, {6, -0.01f, 0});
  EXPECT_NEAR(open.position.x, 6.0f, 1e-3f);
  for (float x : {12.0f, 7.0f, 4.0f})
    world.SetTransform(id, {x, 1, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1});
  const auto shut = world.CharacterMove(params, pos, {6, -0.01f, 0});
  EXPECT_NEAR(shut.position.x, 3.5f - params.radius - params.skinWidth, 0.01f);
  EXPECT_TRUE(shut.flags & CollisionFlag::Sides);
  world.SetTransform(id, {-20, 1, 0}, glm::quat(1, 0, 0, 0), {1, 1, 1});
  EXPECT_NEAR(world.CharacterMove(params, pos, {6, -0.01f, 0}).position.x, 6.0f, 1e-3f);
}

// Whatever happened to a wall since the last move (turned, rescaled, disabled and moved,
// moved away and back), the next move meets it as it stands now.
struct WallChangeCase {
  const char* name;
  glm::vec3 size;
  glm::vec3 position;  // where it stood for the first move, unturned, unscaled
  void (*change)(PhysicsWorld& world, BodyId wall);
  float face;  // x of its near face for the second move
};

class WallChanges : public Character, public ::testing::WithParamInterface<WallChangeCase> {};

TEST_P(WallChanges, TheNextMoveMeetsTheWallAsItStands) {
  const WallChangeCase& c = GetParam();
  BodyDesc desc = StaticBox(c.position, c.size);
  desc.isStatic = false;
  desc.shape.center = {0.0f, 0.0f, 0.25f};  // off the pivot: a turn moves the box
  const BodyId wall = world.Add(desc);
  const float before = c.position.x - c.size.x * 0.5f;
  const auto first = world.CharacterMove(params, pos, {6, -0.01f, 0});
  EXPECT_NEAR(first.position.x, before - params.radius - params.skinWidth, 0.01f);
  c.change(world, wall);
  const auto second = world.CharacterMove(params, pos, {6, -0.01f, 0});
  EXPECT_NEAR(second.position.x, c.face - params.radius - params.skinWidth, 0.01f);
}

const glm::quat kUnturned(1, 0, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Character, WallChanges,
    ::testing::Values(
        WallChangeCase{
            "Turned",
            {6, 2, 1},
            {5, 1, 0},
            [](PhysicsWorld& w, BodyId id) {
              w.SetTransform(id, {5, 1, 0}, glm::angleAxis(0.3f, glm::vec3(0, 1, 0)), {1, 1, 1});
              w.SetTransform(id, {5, 1, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)),
                             {1, 1, 1});
            },
            // Long along z now, its centre carried to x = 5.25.
            4.75f},
        WallChangeCase{"Rescaled",
                       {1, 2, 4},
                       {4, 1, 0},
                       [](PhysicsWorld& w, BodyId id) {
                         w.SetTransform(id, {4, 1, 0}, kUnturned, {5, 1, 1});
                       },
                       1.5f},
        WallChangeCase{"DisabledMovedEnabled",
                       {1, 2, 4},
                       {5, 1, 0},
                       [](PhysicsWorld& w, BodyId id) {
                         w.SetEnabled(id, false);
                         w.SetTransform(id, {3, 1, 0}, kUnturned, {1, 1, 1});
                         w.SetEnabled(id, true);
                       },
                       2.5f},
        WallChangeCase{"AwayAndBack",
                       {1, 2, 4},
                       {4, 1, 0},
                       [](PhysicsWorld& w, BodyId id) {
                         w.SetTransform(id, {40, 1, 0}, kUnturned, {1, 1, 1});
                         w.SetTransform(id, {4, 1, 0}, kUnturned, {1, 1, 1});
                       },
                       3.5f}),
    [](const ::testing::TestParamInfo<WallChangeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tov
