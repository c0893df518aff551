#include "frontend/panel_animations.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"
#include "support/test_world.h"

namespace tov {
namespace {

constexpr double kFrame = 1.0 / 60.0;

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
    panel->SetActive(false);
  }
  float Scale() const { return content->transform()->localScale().x; }
  // Frames of real time that cover the animator's duration.
  int TweenFrames() const { return static_cast<int>(animator->time / kFrame + 0.5); }
};

TEST(PanelAnimations, OpensFullyInRealTimeWhileThePauseHoldsGameTime) {
  PanelStage stage;
  Time::timeScale = 0.0f;
  const double gameTime = Time::time;
  stage.animator->OpenPanel(stage.panel);
  EXPECT_TRUE(stage.panel->activeSelf());
  EXPECT_FLOAT_EQ(stage.Scale(), 0.5f);

  stage.world.Step(stage.TweenFrames() / 2);
  EXPECT_GT(stage.Scale(), 0.5f);
  EXPECT_LT(stage.Scale(), 1.0f);
  stage.world.Step(stage.TweenFrames() - stage.TweenFrames() / 2);
  EXPECT_EQ(stage.content->transform()->localScale(), glm::vec3(1.0f));
  EXPECT_EQ(Time::time, gameTime);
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
  EXPECT_FLOAT_EQ(opening->alpha(), 0.25f);
  EXPECT_FLOAT_EQ(closing->alpha(), 0.75f);

  Destroy(closing->gameObject());
  stage.world.Step();
  stage.animator->ChangeAlpha(0.25f);
  EXPECT_FLOAT_EQ(opening->alpha(), 0.5f);
}

TEST(PanelAnimations, TheFirstLiveAnimatorStaysRegistered) {
  PanelStage stage;
  EXPECT_EQ(PanelAnimations::instance.get(), stage.animator);
  auto* second = CreateGameObject("Second")->AddComponent<PanelAnimations>();
  EXPECT_EQ(PanelAnimations::instance.get(), stage.animator);

  // The scene's animator goes; the next one to be created registers.
  Destroy(stage.animator->gameObject());
  auto* third = CreateGameObject("Third")->AddComponent<PanelAnimations>();
  EXPECT_EQ(PanelAnimations::instance.get(), third);
  EXPECT_NE(PanelAnimations::instance.get(), second);
}

}  // namespace
}  // namespace tov
