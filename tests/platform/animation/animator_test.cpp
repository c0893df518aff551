/*
 * Checks that an animator picks its state from named booleans, poses the bones under its object
 * and advances only with game time. The booleans are read when the world steps, so each test sets
 * them, steps some frames of 1/60 s and then looks at the state or at a bone. States stand in
 * order of priority, and a state may have a hold time that keeps it up after its boolean has
 * dropped. The last test uses a small controller of its own to check that hold without a
 * character.
 */
#include <string_view>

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
    // Nothing starts up until the scope closes, by which time the bones exist and the controller
    // is set.
    ConstructionScope scope;
    GameObject* root = CreateGameObject("Character");
    GameObject* body = CreateGameObject(humanoid::kBody, root->transform());
    for (const char* bone : {humanoid::kHead, humanoid::kArmLeft, humanoid::kArmRight,
                             humanoid::kLegLeft, humanoid::kLegRight})
      CreateGameObject(bone, body->transform());
    armLeft = body->transform()->Find(humanoid::kArmLeft);
    legLeft = body->transform()->Find(humanoid::kLegLeft);
    // A rest position away from zero shows whether a pose adds its offset to it or overwrites it.
    legLeft->localPosition({-0.2f, -0.5f, 0});
    animator = root->AddComponent<Animator>();
    animator->controller = humanoid::Controller();
  }
  // The arm's angle away from its rest orientation, in degrees.
  float ArmAngle() const { return glm::degrees(glm::angle(armLeft->localRotation())); }
};

TEST_F(AnimatorTest, BooleansPickStatesByPriority) {
  struct Case {
    bool run, jump, taunt;
    const char* state;
  };
  // The order of the rows matters because Jump is held for a while after its boolean drops. Only
  // Dance, which ranks above it, follows the Jump rows; an Idle or Run row there would still see
  // Jump.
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
  world.Step(30);                 // past the cross-fade
  EXPECT_GT(ArmAngle(), 120.0f);  // arms up
  animator->SetBool("Jump", false);
  // The jump has already lasted 30 frames, so after 30 more both its hold and the fade back are
  // over.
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
  // The rotation from the old pose to the new one, which has an angle of 0 when the arm has not
  // moved.
  EXPECT_FLOAT_EQ(glm::angle(glm::inverse(before) * armLeft->localRotation()), 0.0f);
}

// The game raises "Jump" for exactly the frame a jump starts.
TEST_F(AnimatorTest, AJumpRaisedForOneFrameShowsForTheLeap) {
  animator->SetBool("Run", true);
  world.Step(10);
  animator->SetBool("Jump", true);
  world.Step();
  animator->SetBool("Jump", false);
  // Run has been true throughout, so only the hold keeps Jump up here.
  world.Step(15);  // 0.25 s: past the cross-fade
  EXPECT_EQ(animator->currentState(), "Jump");
  EXPECT_GT(ArmAngle(), 120.0f);
  world.Step(30);  // 0.75 s after the jump
  EXPECT_EQ(animator->currentState(), "Run");
}

// An animator plays only while enabled on an active object; a copy plays on its own.
TEST_F(AnimatorTest, OnlyEnabledAnimatorsPlay) {
  world.Step();
  // No boolean is set in this test, so the state stays the same and a growing state time means
  // that the animator played.
  const auto played = [&](Animator* a) {
    const float before = a->stateTime();
    world.Step();
    return a->stateTime() > before;
  };
  EXPECT_TRUE(played(animator));
  animator->enabled(false);
  EXPECT_FALSE(played(animator));
  animator->enabled(true);
  EXPECT_TRUE(played(animator));
  animator->gameObject()->SetActive(false);
  EXPECT_FALSE(played(animator));
  animator->gameObject()->SetActive(true);
  EXPECT_TRUE(played(animator));
  Animator* copy = Instantiate(animator->gameObject())->GetComponent<Animator>();
  world.Step();
  // Switching off the original after copying shows that the copy has its own enabled flag and
  // state time.
  animator->enabled(false);
  EXPECT_TRUE(played(copy));
}

TEST(AnimatorHoldTest, OnlyAnEarlierStateCutsAHeldStateShort) {
  test::TestWorld world;
  auto controller = std::make_shared<AnimatorController>();
  // Earlier entries win, and Rest has no conditions, so it is the fallback when no boolean is up.
  // Only Held has a hold time, 0.5 s or 30 frames.
  controller->states = {{"Top", {{"T", true}}, nullptr},
                        {"Held", {{"H", true}}, nullptr, 0.5f},
                        {"Low", {{"L", true}}, nullptr},
                        {"Rest", {}, nullptr}};
  Animator* a = nullptr;
  {
    ConstructionScope scope;
    a = CreateGameObject("rig")->AddComponent<Animator>();
    a->controller = controller;
  }
  struct Step {
    const char* set;  // boolean raised before the frames, all others down
    int frames;
    const char* state;
  };
  // The steps run on one animator, so frames add up. Held has had 1 + 20 + 5 = 26 frames when L is
  // first checked, and 32 when Low takes over. Top has no hold and gives way to Rest in a single
  // frame.
  const Step steps[] = {
      {"H", 1, "Held"}, {"", 20, "Held"}, {"L", 5, "Held"},  // 0.42 s in: still held
      {"L", 6, "Low"},                                       // 0.53 s: the hold is over
      {"H", 1, "Held"}, {"T", 1, "Top"},                     // an earlier state cuts in
      {"", 1, "Rest"},
  };
  for (const Step& s : steps) {
    // The string_view compares the characters, not the pointers. An empty name matches none of the
    // three, so it lowers them all.
    for (const char* name : {"T", "H", "L"}) a->SetBool(name, std::string_view(s.set) == name);
    world.Step(s.frames);
    EXPECT_EQ(a->currentState(), s.state) << "after raising '" << s.set << "'";
  }
}

}  // namespace
