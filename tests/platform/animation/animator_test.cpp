#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "support/test_world.h"

using namespace tov;

namespace {

struct AnimatorTest : ::testing::Test {
  test::TestWorld world;
  Animator* animator = nullptr;
  Transform* armLeft = nullptr;
  Transform* legLeft = nullptr;
  void SetUp() override {
    ConstructionScope scope;
    GameObject* root = CreateGameObject("Character");
    GameObject* body = CreateGameObject(humanoid::kBody, root->transform());
    for (const char* bone : {humanoid::kHead, humanoid::kArmLeft, humanoid::kArmRight,
                             humanoid::kLegLeft, humanoid::kLegRight})
      CreateGameObject(bone, body->transform());
    armLeft = body->transform()->Find(humanoid::kArmLeft);
    legLeft = body->transform()->Find(humanoid::kLegLeft);
    legLeft->localPosition({-0.2f, -0.5f, 0});
    animator = root->AddComponent<Animator>();
    animator->controller = humanoid::Controller();
  }
  // The arm's angle away from its rest orientation, in degrees.
  float ArmAngle() const {
    return glm::degrees(glm::angle(armLeft->localRotation()));
  }
};

TEST_F(AnimatorTest, BooleansPickStatesByPriority) {
  struct Case {
    bool run, jump, taunt;
    const char* state;
  };
  const Case cases[] = {{false, false, false, "Idle"}, {true, false, false, "Run"},
                        {true, true, false, "Jump"},   {false, true, false, "Jump"},
                        {true, true, true, "Dance"},   {false, false, true, "Dance"}};
  for (const Case& c : cases) {
    animator->SetBool("Run", c.run);
    animator->SetBool("Jump", c.jump);
    animator->SetBool("Taunt", c.taunt);
    world.Step();
    EXPECT_EQ(animator->currentState(), c.state) << c.run << c.jump << c.taunt;
  }
}

TEST_F(AnimatorTest, PoseChangesWhenABooleanChanges) {
  world.Step(30);
  float idleArm = ArmAngle();
  EXPECT_LT(idleArm, 10.0f);
  animator->SetBool("Jump", true);
  world.Step(30);  // past the cross-fade
  EXPECT_GT(ArmAngle(), 120.0f);  // arms up
  animator->SetBool("Jump", false);
  world.Step(30);
  EXPECT_LT(ArmAngle(), 10.0f);
  // The rest position is kept under the pose offsets.
  EXPECT_NEAR(legLeft->localPosition().y, -0.5f, 1e-4f);
}

TEST_F(AnimatorTest, PausedGameFreezesThePose) {
  animator->SetBool("Run", true);
  world.Step(20);
  glm::quat before = armLeft->localRotation();
  Time::timeScale = 0;
  world.Step(20);
  EXPECT_FLOAT_EQ(glm::angle(glm::inverse(before) * armLeft->localRotation()), 0.0f);
}

}  // namespace
