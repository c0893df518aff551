// The follow camera and the see-through walls.
#include "player/camera_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/render/components.h"
#include "platform/ui/driver_hooks.h"
#include "platform/ui/joystick.h"
#include "player/transparent_materials.h"
#include "player/wall_detector.h"
#include "player_rig.h"
#include "support/test_world.h"

namespace tov {
namespace {

// The tolerance applies to each axis by itself, not to the distance between the points, and a
// failure shows which axis is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

struct FollowCamera : ::testing::Test {
  test::TestWorld world;
  GameObject* target = nullptr;
  CameraController* follow = nullptr;

  void SetUp() override {
    // The flag is static and outlives the world, so a stick held in an earlier test could still
    // freeze this camera.
    ui::Joystick::isHeld = false;
    CreateGameObject("MoveCamera")->AddComponent<ui::Joystick>();
    target = CreateGameObject("Player");
    GameObject* camera = CreateGameObject("Main Camera");
    // This start is far from the place where the camera settles, so a test that finds it there
    // knows it has travelled.
    camera->transform()->position({-5.0f, 2.0f, 3.0f});
    follow = camera->AddComponent<CameraController>();
    follow->target = target->transform();
  }
  glm::vec3 Camera() const { return follow->transform()->position(); }
  // The angle between the camera's forward and the way to the target, degrees.
  float AimError() const {
    const glm::vec3 to = glm::normalize(target->transform()->position() - Camera());
    // Rounding can lift the dot product of two unit vectors just above 1, where acos gives NaN.
    // The clamp keeps it in range.
    return glm::degrees(
        std::acos(std::clamp(glm::dot(to, follow->transform()->forward()), -1.f, 1.f)));
  }
};

// An offset of 7.0710678 on both x and z is 10 units along the ground, as 10 × sin 45° = 7.071.
// The height is 20 for a player at y = 0 and at y = 3 alike, so it does not add the player's own.
TEST_F(FollowCamera, SettlesHighOnTheDiagonalWhateverThePlayersHeight) {
  for (float y : {0.0f, 3.0f}) {
    target->transform()->position({0.0f, y, 0.0f});
    world.StepSeconds(3.0);
    ExpectNear(Camera(), {7.0710678f, 20.0f, 7.0710678f}, 1e-3f);
    EXPECT_LT(AimError(), 0.05f);
  }
}

TEST_F(FollowCamera, TrailsAMovingPlayerAndCatchesUpWhenItStops) {
  world.StepSeconds(3.0);
  float lag = 0.0f;
  for (int frame = 0; frame < 60; ++frame) {
    // At 60 frames a second, 0.15 a frame is 9 units a second, so the player covers 9 units in
    // this loop.
    target->transform()->position(target->transform()->position() + glm::vec3(0.15f, 0, 0));
    world.Step();
    lag = std::max(lag, glm::distance(Camera(), follow->Goal()));
    EXPECT_LT(Camera().x, follow->Goal().x) << "behind, never past it";
  }
  // A camera fixed rigidly to its goal would pass the checks made after the stop, so the lag has
  // to be shown as well.
  EXPECT_GT(lag, 1.0f);
  world.StepSeconds(2.0);
  ExpectNear(Camera(), follow->Goal(), 1e-3f);
  EXPECT_NEAR(Camera().y, 20.0f, 1e-4f);

  // A jump moves the aim, not the height.
  target->transform()->position(target->transform()->position() + glm::vec3(0, 2, 0));
  world.Step();
  EXPECT_NEAR(Camera().y, 20.0f, 1e-4f);
  EXPECT_LT(AimError(), 0.05f);
}

TEST_F(FollowCamera, ADisplacedCameraStickFreezesIt) {
  world.StepSeconds(0.1);
  const glm::vec3 at = Camera();
  const glm::quat facing = follow->transform()->rotation();
  ui::SetJoystick(ui::Joystick::kCameraName, 0.0f, -0.3f, true);
  // The target moves while the stick is displaced, so a camera that still followed would have to
  // move or turn in the next 30 frames.
  target->transform()->position({4.0f, 0.0f, -6.0f});
  world.Step(30);
  // The comparison is exact, so even a slight drift fails.
  EXPECT_EQ(Camera(), at);
  EXPECT_EQ(follow->transform()->rotation(), facing);
  // Held at its centre the stick no longer freezes it.
  ui::SetJoystick(ui::Joystick::kCameraName, 0.0f, 0.0f, true);
  world.Step();
  EXPECT_NE(Camera(), at);
}

TEST_F(FollowCamera, WithoutATargetItKeepsItsPlace) {
  follow->target = nullptr;
  world.Step(10);
  EXPECT_EQ(Camera(), glm::vec3(-5.0f, 2.0f, 3.0f));
}

// Both walls share one paint. A wall that turns see-through is changed through its renderer's own
// material, so the tests can compare that with the shared paint.
struct SeeThroughWalls : ::testing::Test {
  test::TestWorld world;
  GameObject* camera = nullptr;
  WallDetector* detector = nullptr;
  std::shared_ptr<Material> wallPaint = std::make_shared<Material>();

  void SetUp() override {
    // With a white paint, the opaque white of a restored wall could not be told from its first
    // colour.
    wallPaint->color = {0.8f, 0.4f, 0.3f, 1.0f};  // not white
    auto* prepare = CreateGameObject("TransparentMaterials")->AddComponent<TransparentMaterials>();
    prepare->materials = {wallPaint};
    camera = CreateGameObject("Main Camera");
    detector = camera->AddComponent<WallDetector>();
  }
  MeshRenderer* Wall(const std::string& name, float x) {
    // The box reaches 1 unit either side of `x` and stands 5 units ahead of the camera that
    // LookFrom places.
    BoxCollider* box = test::Block(name, {x, 1.0f, 5.0f}, {2.0f, 2.0f, 0.2f}, "Walls");
    auto* renderer = box->gameObject()->AddComponent<MeshRenderer>();
    renderer->sharedMaterial = wallPaint;
    return renderer;
  }
  // Looking along +z from in front of the wall at `x`.
  void LookFrom(float x) {
    camera->transform()->position({x, 1.0f, 0.0f});
    camera->transform()->LookAt({x, 1.0f, 10.0f});
  }
};

TEST_F(SeeThroughWalls, OneWallAtATimeAndARestoredWallIsOpaqueWhite) {
  MeshRenderer* a = Wall("Wall A", 0.0f);
  MeshRenderer* b = Wall("Wall B", 6.0f);
  LookFrom(0.0f);
  world.Step();
  // The queue changes on the shared paint itself, while the new colour stays on the renderer's own
  // material, as the last check of this test confirms.
  EXPECT_EQ(wallPaint->renderQueue, 2900);
  EXPECT_EQ(a->material()->renderQueue, 2900);
  EXPECT_EQ(a->material()->color, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
  EXPECT_EQ(b->drawnMaterial()->color, wallPaint->color) << "B is untouched";

  // Wall A spans x from -1 to 1 and wall B from 5 to 7, so a ray along +z at x = 6 can meet B
  // alone.
  LookFrom(6.0f);
  world.Step();
  EXPECT_EQ(a->material()->color, glm::vec4(1.0f)) << "restored in the frame B turns";
  EXPECT_EQ(b->material()->color, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));

  LookFrom(20.0f);  // no wall on the ray
  world.Step();
  EXPECT_EQ(b->material()->color, glm::vec4(1.0f));
  EXPECT_EQ(detector->lastDetectedMat, nullptr);
  EXPECT_EQ(wallPaint->color, glm::vec4(0.8f, 0.4f, 0.3f, 1.0f)) << "the shared material is kept";
}

TEST_F(SeeThroughWalls, AWallBehindThePlayerOnTheLineOfSightCountsAndAStillCameraIsSkipped) {
  MeshRenderer* a = Wall("Wall A", 0.0f);
  world.Step();  // the camera has not moved yet: no ray
  // Without its own material the wall still draws with the shared paint.
  EXPECT_FALSE(a->hasOwnMaterial());
  LookFrom(0.0f);
  world.Step();
  EXPECT_EQ(a->material()->color.a, 0.5f);
}

TEST_F(SeeThroughWalls, ADestroyedSeeThroughWallIsForgotten) {
  MeshRenderer* a = Wall("Wall A", 0.0f);
  LookFrom(0.0f);
  world.Step();
  Destroy(a->gameObject());
  // Destroy takes effect at the end of a frame, so it takes the second step to run the detector
  // with the wall already gone.
  world.Step();
  world.Step();
  EXPECT_EQ(detector->lastDetectedMat, nullptr);
}

}  // namespace
}  // namespace tov
