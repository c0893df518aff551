// The character controller component driven from Update through the frame loop, the way
// the player's movement drives it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace tov {
namespace {

constexpr float kGravity = 20.0f;

// Walks with `walk` (units per second) while grounded, falls under gravity otherwise.
class Walker : public Behaviour {
 public:
  glm::vec3 walk{0.0f};
  float jumpSpeed = 0.0f;  // spent on the next grounded frame
  int groundedFrames = 0;
  int airborneFrames = 0;

  void Update() override {
    const float dt = Time::deltaTime;
    if (controller->isGrounded()) {
      velocity = glm::vec3(walk.x, 0.0f, walk.z);
      if (jumpSpeed > 0.0f) {
        velocity.y = jumpSpeed;
        jumpSpeed = 0.0f;
      }
    }
    velocity.y -= kGravity * dt;
    controller->Move(velocity * dt);
    (controller->isGrounded() ? groundedFrames : airborneFrames)++;
  }

  CharacterController* controller = nullptr;
  glm::vec3 velocity{0.0f};
};

BoxCollider* StaticBox(glm::vec3 center, glm::vec3 size, glm::vec3 euler = glm::vec3(0.0f)) {
  GameObject* go = CreateGameObject("box");
  go->layer = LayerMask::NameToLayer("Walls");
  go->transform()->position(center);
  go->transform()->eulerAngles(euler);
  ConstructionScope scope;
  auto* box = go->AddComponent<BoxCollider>();
  box->size = size;
  return box;
}

// Flat ground with its top at y = 0; the character's origin is its capsule's bottom.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override { StaticBox({0, -0.5f, 0}, {200, 1, 200}); }

  Walker* Spawn(glm::vec3 feet) {
    GameObject* go = CreateGameObject("player");
    go->layer = LayerMask::NameToLayer("Player");
    go->transform()->position(feet);
    ConstructionScope scope;
    auto* cc = go->AddComponent<CharacterController>();
    cc->center = {0, 1, 0};
    auto* walker = go->AddComponent<Walker>();
    walker->controller = cc;
    return walker;
  }

  static glm::vec3 Feet(const Walker* w) { return w->transform()->position(); }

  test::TestWorld tw;
};

TEST_F(Controller, GroundedSteadilyOnFlatGroundStandingAndWalking) {
  Walker* w = Spawn({0, 0.02f, 0});
  tw.Step(2);  // Start, then the first move settles it
  w->groundedFrames = w->airborneFrames = 0;
  tw.Step(60);
  w->walk = {4, 0, 3};
  tw.Step(120, 1.0 / 30.0);
  EXPECT_EQ(w->airborneFrames, 0);
  EXPECT_EQ(w->groundedFrames, 180);
  EXPECT_NEAR(Feet(w).y, 0.02f, 0.03f);  // on the skin, not sinking
  EXPECT_NEAR(Feet(w).x, 4.0f * 4.0f, 0.05f);
  // velocity is the last move's displacement per second.
  EXPECT_NEAR(w->controller->velocity().x, 4.0f, 1e-3f);
  EXPECT_NEAR(w->controller->velocity().z, 3.0f, 1e-3f);
}

TEST_F(Controller, NotGroundedWhileAirborneThenLandsGrounded) {
  Walker* w = Spawn({0, 0.02f, 0});
  tw.Step(3);
  w->jumpSpeed = 8.0f;
  w->groundedFrames = w->airborneFrames = 0;
  tw.Step(1);
  EXPECT_FALSE(w->controller->isGrounded());
  float peak = 0.0f;
  int frames = 0;
  while (!w->controller->isGrounded() && frames < 200) {
    tw.Step(1);
    peak = std::max(peak, Feet(w).y);
    ++frames;
  }
  // Time in the air is 2 v / g = 0.8 s; the peak v^2 / 2g = 1.6.
  EXPECT_NEAR(frames, 48, 3);
  EXPECT_NEAR(peak, 1.6f, 0.1f);
  EXPECT_TRUE(HasFlag(w->controller->collisionFlags(), CollisionFlags::Below));
}

TEST_F(Controller, NeverPassesThroughAThinWallAtRunningSpeed) {
  // 0.2 units thick, 13 units per second at 30 frames per second: 0.43 units a frame.
  StaticBox({0, 1.5f, 5}, {200, 3, 0.2f});
  for (const float angle : {0.0f, 20.0f, 45.0f, 70.0f}) {
    SCOPED_TRACE(angle);
    Walker* w = Spawn({0, 0.02f, 0});
    const float a = glm::radians(angle);
    w->walk = glm::vec3(std::sin(a), 0, std::cos(a)) * 13.0f;
    float maxZ = 0.0f;
    for (int i = 0; i < 90; ++i) {
      tw.Step(1, 1.0 / 30.0);
      maxZ = std::max(maxZ, Feet(w).z);
    }
    EXPECT_LT(maxZ, 4.9f - 0.5f + 1e-3f);  // the capsule's front stays before the wall
    EXPECT_TRUE(HasFlag(w->controller->collisionFlags(), CollisionFlags::Sides));
    // Slides along it when not head on.
    if (angle > 0.0f) {
      EXPECT_GT(Feet(w).x, 5.0f);
    }
    Destroy(w->gameObject());
    tw.Step();
  }
}

TEST_F(Controller, ClimbsAStepBelowTheStepOffsetOnly) {
  struct Case {
    float ledge;
    bool climbs;
  };
  for (const Case c :
       {Case{0.15f, true}, Case{0.28f, true}, Case{0.4f, false}, Case{0.8f, false}}) {
    SCOPED_TRACE(c.ledge);
    World::Reset();
    StaticBox({0, -0.5f, 0}, {200, 1, 200});
    StaticBox({0, c.ledge * 0.5f, 24}, {10, c.ledge, 40});  // front face at z = 4
    Walker* w = Spawn({0, 0.02f, 0});
    w->walk = {0, 0, 5};
    tw.Step(90, 1.0 / 30.0);
    if (c.climbs) {
      EXPECT_GT(Feet(w).z, 5.0f);
      EXPECT_NEAR(Feet(w).y, c.ledge + 0.02f, 0.03f);
      EXPECT_TRUE(w->controller->isGrounded());
    } else {
      EXPECT_LT(Feet(w).z, 3.6f);
      EXPECT_LT(Feet(w).y, 0.1f);
    }
  }
}

TEST_F(Controller, WalksUpSlopesWithinTheLimitAndNotSteeperOnes) {
  for (const float slope : {25.0f, 60.0f}) {
    SCOPED_TRACE(slope);
    World::Reset();
    StaticBox({0, -0.5f, 0}, {200, 1, 200});
    // A long ramp rising toward +z, starting at z = 3.
    const float len = 20.0f;
    const float s = glm::radians(slope);
    const glm::vec3 mid(0, std::sin(s) * len * 0.5f - std::cos(s) * 0.5f,
                        3 + std::cos(s) * len * 0.5f + std::sin(s) * 0.5f);
    StaticBox(mid, {10, 1, len}, {-slope, 0, 0});
    Walker* w = Spawn({0, 0.02f, 0});
    w->walk = {0, 0, 4};
    tw.Step(60, 1.0 / 30.0);
    if (slope < 45.0f) {
      EXPECT_GT(Feet(w).y, 1.5f);
      EXPECT_NEAR(Feet(w).y, (Feet(w).z - 3.0f) * std::tan(s), 0.2f);
    } else {
      EXPECT_LT(Feet(w).y, 0.5f);
      EXPECT_LT(Feet(w).z, 3.5f);
    }
  }
}

TEST_F(Controller, WarpAndSetPositionPlaceWithoutSweeping) {
  StaticBox({0, 1.5f, 5}, {40, 3, 0.2f});
  Walker* w = Spawn({0, 0.02f, 0});
  w->enabled(false);
  tw.Step();
  w->controller->Warp({0, 0.02f, 8});
  EXPECT_FLOAT_EQ(Feet(w).z, 8.0f);
  // Queries see it at once where it was put.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 12}, {0, 0, -1}, &hit));
  EXPECT_EQ(hit.collider, w->controller);
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
  w->transform()->position({0, 0.02f, 2});
  EXPECT_FLOAT_EQ(Feet(w).z, 2.0f);
  // The next move starts from the new place.
  w->controller->Move({0, -0.01f, 0.5f});
  EXPECT_NEAR(Feet(w).z, 2.5f, 1e-3f);
}

TEST_F(Controller, IgnoresTriggersAndLayersItDoesNotCollideWith) {
  BoxCollider* zone = StaticBox({0, 1.5f, 3}, {40, 3, 0.2f});
  zone->isTrigger = true;
  BoxCollider* glass = StaticBox({0, 1.5f, 6}, {40, 3, 0.2f});
  glass->gameObject()->layer = LayerMask::NameToLayer("Shapes");
  Physics::IgnoreLayerCollision(LayerMask::NameToLayer("Player"), LayerMask::NameToLayer("Shapes"));
  Walker* w = Spawn({0, 0.02f, 0});
  w->walk = {0, 0, 6};
  tw.Step(60, 1.0 / 30.0);
  EXPECT_GT(Feet(w).z, 10.0f);
}

TEST_F(Controller, MoveOnAnInactiveControllerDoesNothing) {
  Walker* w = Spawn({0, 0.02f, 0});
  w->enabled(false);
  w->controller->enabled(false);
  EXPECT_EQ(w->controller->Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_FLOAT_EQ(Feet(w).x, 0.0f);
  w->controller->enabled(true);
  w->controller->Move({1, 0, 0});
  EXPECT_NEAR(Feet(w).x, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace tov
