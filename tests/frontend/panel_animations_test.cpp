/*
 * Checks how panels pop open, shrink shut and cross-fade when driven by PanelAnimations. Each test
 * builds a PanelStage, calls the animator, then advances the world frame by frame and compares the
 * content's scale or the groups' alpha with values worked out from the frame count. Opening and
 * closing scale the Content child, while the panel object itself is only switched on or off. The
 * tests also cover a close overtaken by a reopen, a panel with nothing to animate, and which
 * animator stays registered in the static instance.
 */
#include "frontend/panel_animations.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"
#include "support/test_world.h"

namespace tov {
namespace {

// Seconds in one stepped frame. TweenFrames divides the animator's time by it and rounds to
// nearest, so 0.2 s gives 12 frames even if the division falls a hair short.
constexpr double kFrame = 1.0 / 60.0;

// The world is the first member, so it exists before the constructor body creates any object and
// is destroyed after the other members. The pointers are plain and own nothing.
struct PanelStage {
  test::TestWorld world;
  PanelAnimations* animator = nullptr;
  GameObject* panel = nullptr;
  GameObject* content = nullptr;

  PanelStage() {
    Debug::ClearBuffer();
    animator = CreateGameObject("PanelAnimations")->AddComponent<PanelAnimations>();
    panel = CreateGameObject("pausePanel");
    content = CreateGameObject("Content", panel->transform());
    // Hidden at the start, so that a later activeSelf check shows what OpenPanel did.
    panel->SetActive(false);
  }
  float Scale() const { return content->transform()->localScale().x; }
  // Frames of real time that cover the animator's duration.
  int TweenFrames() const { return static_cast<int>(animator->time / kFrame + 0.5); }
};

// Out of the box every tween takes 0.2 s on a straight line: halfway in time is halfway in
// scale, for the pop up from 0.5 and for the shrink to 0.7 alike.
TEST(PanelAnimations, OpensFullyInRealTimeWhileThePauseHoldsGameTime) {
  PanelStage stage;
  constexpr int kFrames = 12;  // 0.2 s
  Time::timeScale = 0.0f;
  const double gameTime = Time::time;
  stage.animator->OpenPanel(stage.panel);
  EXPECT_TRUE(stage.panel->activeSelf());
  EXPECT_FLOAT_EQ(stage.Scale(), 0.5f);

  stage.world.Step(kFrames / 2);
  EXPECT_NEAR(stage.Scale(), 0.75f, 1e-4f);
  // Eleven of the twelve frames have now run: 0.5 + 0.5 * 11 / 12 is about 0.958, still short of
  // full size. The twelfth must land on exactly 1, which is why the next scale check allows no
  // tolerance.
  stage.world.Step(kFrames / 2 - 1);
  EXPECT_LT(stage.Scale(), 1.0f);
  stage.world.Step(1);
  EXPECT_EQ(stage.content->transform()->localScale(), glm::vec3(1.0f));
  EXPECT_EQ(Time::time, gameTime);

  stage.animator->ClosePanel(stage.panel);
  stage.world.Step(kFrames / 2);
  // Halfway from 1 down to 0.7 is 0.85.
  EXPECT_NEAR(stage.Scale(), 0.85f, 1e-4f);
  stage.world.Step(kFrames / 2);
  EXPECT_FALSE(stage.panel->activeSelf());
}

TEST(PanelAnimations, CloseShrinksThenHidesAndReopenStartsFromHalfSize) {
  PanelStage stage;
  stage.animator->OpenPanel(stage.panel);
  stage.world.Step(stage.TweenFrames());

  stage.animator->ClosePanel(stage.panel);
  stage.world.Step(stage.TweenFrames() - 1);
  EXPECT_TRUE(stage.panel->activeSelf());  // visible until the shrink completes
  stage.world.Step(1);
  EXPECT_FALSE(stage.panel->activeSelf());
  EXPECT_EQ(stage.content->transform()->localScale(), glm::vec3(0.7f));

  stage.animator->OpenPanel(stage.panel);
  EXPECT_TRUE(stage.panel->activeSelf());
  EXPECT_EQ(stage.content->transform()->localScale(), glm::vec3(0.5f));
  stage.world.Step(stage.TweenFrames());
  EXPECT_EQ(stage.content->transform()->localScale(), glm::vec3(1.0f));
}

TEST(PanelAnimations, APanelReopenedDuringItsCloseEndsUpOpen) {
  PanelStage stage;
  stage.animator->OpenPanel(stage.panel);
  stage.world.Step(stage.TweenFrames());
  stage.animator->ClosePanel(stage.panel);
  // Six of the twelve closing frames have run, so the shrink is unfinished when the panel is
  // opened again. The 24 frames that follow leave time for a leftover close to finish and hide the
  // panel, which the last checks would catch.
  stage.world.Step(stage.TweenFrames() / 2);
  stage.animator->OpenPanel(stage.panel);
  stage.world.Step(stage.TweenFrames() * 2);
  EXPECT_TRUE(stage.panel->activeSelf());
  EXPECT_EQ(stage.content->transform()->localScale(), glm::vec3(1.0f));
}

TEST(PanelAnimations, APanelWithoutContentIsLoggedAndLeftAlone) {
  PanelStage stage;
  GameObject* bare = CreateGameObject("bare");
  bare->SetActive(false);
  // The bare object has no children, so it must stay inactive: the missing content has to be
  // noticed before the panel is switched on.
  stage.animator->OpenPanel(bare);
  EXPECT_FALSE(bare->activeSelf());
  EXPECT_TRUE(Debug::Contains("has no content to animate"));
}

TEST(PanelAnimations, ChangeAlphaMovesBothGroupsAndSkipsMissingOnes) {
  PanelStage stage;
  auto* opening = CreateGameObject("open")->AddComponent<ui::CanvasGroup>();
  auto* closing = CreateGameObject("close")->AddComponent<ui::CanvasGroup>();
  opening->alpha(0.0f);
  stage.animator->openPanelCG = opening;
  stage.animator->closePanelCG = closing;
  stage.animator->ChangeAlpha(0.25f);
  // The argument is a change, not a target: the opening group gains 0.25 from 0 and the closing
  // group loses 0.25 from its initial 1.
  EXPECT_FLOAT_EQ(opening->alpha(), 0.25f);
  EXPECT_FLOAT_EQ(closing->alpha(), 0.75f);

  Destroy(closing->gameObject());
  // The removal takes effect during this step, so the next call meets a closing group that is
  // gone. The opening group must still move, from 0.25 to 0.5.
  stage.world.Step();
  stage.animator->ChangeAlpha(0.25f);
  EXPECT_FLOAT_EQ(opening->alpha(), 0.5f);
}

// Each step feeds the tween's current value, not the change since the last step, so the
// groups move by the sum of every value seen; paused or not.
TEST(PanelAnimations, AlphaAnimationAddsEveryStepsValue) {
  PanelStage stage;
  auto* opening = CreateGameObject("open")->AddComponent<ui::CanvasGroup>();
  auto* closing = CreateGameObject("close")->AddComponent<ui::CanvasGroup>();
  opening->alpha(0.0f);
  stage.animator->openPanelCG = opening;
  stage.animator->closePanelCG = closing;
  Time::timeScale = 0.0f;
  stage.animator->AlphaAnimation(0.0f, 0.06f);
  const int frames = stage.TweenFrames();
  float sum = 0.0f;
  for (int i = 1; i <= frames; ++i) {
    stage.world.Step();
    // Over 12 frames the values add up to 0.06 * (1 + 2 + ... + 12) / 12 = 0.39. The small end
    // value keeps both alphas between 0 and 1 throughout.
    sum += 0.06f * static_cast<float>(i) / static_cast<float>(frames);
    EXPECT_NEAR(opening->alpha(), sum, 1e-4f) << "frame " << i;
    EXPECT_NEAR(closing->alpha(), 1.0f - sum, 1e-4f) << "frame " << i;
  }
  stage.world.Step(5);  // ended: nothing more is added
  EXPECT_NEAR(opening->alpha(), sum, 1e-4f);
  // Adding only the changes would end at 0.06, so this bound tells the two behaviours apart.
  EXPECT_GT(sum, 0.06f * 2);
}

TEST(PanelAnimations, TheFirstLiveAnimatorStaysRegistered) {
  PanelStage stage;
  EXPECT_EQ(PanelAnimations::instance.get(), stage.animator);
  auto* second = CreateGameObject("Second")->AddComponent<PanelAnimations>();
  EXPECT_EQ(PanelAnimations::instance.get(), stage.animator);

  // The scene's animator goes; the next one to be created registers.
  Destroy(stage.animator->gameObject());
  // No step runs after Destroy, so an animator marked for removal already counts as gone. The
  // second one is still alive but is not promoted; only a newly created animator registers.
  auto* third = CreateGameObject("Third")->AddComponent<PanelAnimations>();
  EXPECT_EQ(PanelAnimations::instance.get(), third);
  EXPECT_NE(PanelAnimations::instance.get(), second);
}

}  // namespace
}  // namespace tov
