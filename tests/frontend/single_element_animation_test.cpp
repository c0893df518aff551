/*
 * Checks the animation an element starts by itself, chosen by its type: a scale pop, a delayed
 * rotation, or nothing for a position. Each test creates an element through the helper, steps the
 * world and compares the transform with the value expected for the time passed.
 */
#include "frontend/single_element_animation.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/test_world.h"

namespace tov {
namespace {

// Sets the fields before the world takes a step. Linear easing makes the expected values
// proportional to the frames run.
SingleElementAnimation* Element(SingleElementAnimation::AnimationType type, glm::vec3 amount,
                                float delay) {
  ConstructionScope scope;
  auto* element = CreateGameObject("Element")->AddComponent<SingleElementAnimation>();
  element->type = type;
  element->amount = amount;
  element->delay = delay;
  element->easeType = Ease::Linear;
  return element;
}

TEST(SingleElementAnimation, AScaleElementPopsAtOnceWhateverItsDelay) {
  test::TestWorld world;
  auto* element = Element(SingleElementAnimation::AnimationType::Scale, glm::vec3(0.2f), 2.0f);
  element->transform()->localScale(glm::vec3(1.5f));
  // The pop always takes 0.25 s (15 frames), whatever the rotation time says.
  element->time = 2.0f;
  world.Step();  // starts: the scale jumps to the amount and grows back a frame's worth
  EXPECT_NEAR(element->transform()->localScale().x, 0.2f + 1.3f / 15.0f, 1e-4f);
  // Fourteen of fifteen frames have run: 0.2 + 1.3 * 14 / 15 is about 1.41, just under the
  // original 1.5.
  world.Step(13);
  EXPECT_LT(element->transform()->localScale().x, 1.5f);
  world.Step(1);
  EXPECT_EQ(element->transform()->localScale(), glm::vec3(1.5f));
}

TEST(SingleElementAnimation, ARotationWaitsItsDelayInGameTime) {
  test::TestWorld world;
  auto* element =
      Element(SingleElementAnimation::AnimationType::Rotation, {0.0f, 90.0f, 0.0f}, 0.5f);
  element->time = 0.25f;
  world.Step();
  Time::timeScale = 0.0f;
  // A full second would cover both the 0.5 s delay and the 0.25 s turn if either ran on real time.
  world.StepSeconds(1.0);  // paused: the delay does not run out
  EXPECT_NEAR(element->transform()->localEulerAngles().y, 0.0f, 1e-4f);
  Time::timeScale = 1.0f;
  world.StepSeconds(0.45);
  EXPECT_NEAR(element->transform()->localEulerAngles().y, 0.0f, 1e-4f);
  // About 0.85 s of game time has now passed, beyond the 0.75 s that delay and turn need together.
  world.StepSeconds(0.4);
  EXPECT_NEAR(element->transform()->localEulerAngles().y, 90.0f, 1e-3f);
}

TEST(SingleElementAnimation, PositionHasNoAnimation) {
  test::TestWorld world;
  auto* element =
      Element(SingleElementAnimation::AnimationType::Position, {3.0f, 3.0f, 3.0f}, 0.0f);
  world.Step(30);
  EXPECT_EQ(element->transform()->localScale(), glm::vec3(1.0f));
  EXPECT_EQ(element->transform()->localEulerAngles(), glm::vec3(0.0f));
  // Shows that no tween was started at all, not merely that nothing visible moved.
  EXPECT_EQ(Tween::Count(element->gameObject()), 0);
}

}  // namespace
}  // namespace tov
