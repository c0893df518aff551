#include "frontend/toast.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"
#include "support/test_world.h"

namespace tov {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct ToastStage {
  test::TestWorld world;
  GameObject* canvas = nullptr;
  GameObject* toastObject = nullptr;
  ui::CanvasGroup* group = nullptr;
  ui::Text* label = nullptr;

  ToastStage() {
    Debug::ClearBuffer();
    canvas = CreateGameObject("Canvas");
    toastObject = CreateGameObject("Toast", canvas->transform());
    group = toastObject->AddComponent<ui::CanvasGroup>();
    label = CreateGameObject("Text", toastObject->transform())->AddComponent<ui::Text>();
    CreateGameObject("Panel drawn later", canvas->transform());
    toastObject->AddComponent<Toast>();
    world.Step();  // the toast starts
  }
};

TEST(Toast, StartsInvisibleOnTopAndLetsPointersThrough) {
  ToastStage stage;
  EXPECT_FLOAT_EQ(stage.group->alpha(), 0.0f);
  EXPECT_FALSE(stage.group->blocksRaycasts);
  EXPECT_FALSE(stage.group->interactable);
  EXPECT_EQ(stage.toastObject->transform()->GetSiblingIndex(),
            stage.canvas->transform()->childCount() - 1);
}

// Paused, so only real time can drive it: 20 steps of 0.05 up, a hold of the given
// seconds, 20 steps down.
TEST(Toast, FadesInTwentyStepsHoldsAndFadesOutInRealTime) {
  ToastStage stage;
  Time::timeScale = 0.0f;
  Toast::Show("Coming Soon !!", 1);
  EXPECT_EQ(stage.label->text, "Coming Soon !!");
  std::vector<float> alphas{stage.group->alpha()};
  for (int i = 0; i < 200; ++i) {
    stage.world.Step();
    alphas.push_back(stage.group->alpha());
  }
  int ups = 0, downs = 0, held = 0;
  for (std::size_t i = 1; i < alphas.size(); ++i) {
    const float d = alphas[i] - alphas[i - 1];
    if (d > 0) {
      ++ups;
      EXPECT_NEAR(d, 0.05f, 1e-5f) << "frame " << i;
      EXPECT_EQ(downs, 0);
    } else if (d < 0) {
      ++downs;
      EXPECT_NEAR(d, -0.05f, 1e-5f) << "frame " << i;
    } else if (alphas[i] == 1.0f) {
      ++held;
    }
  }
  // The first step happens inside Show.
  EXPECT_FLOAT_EQ(alphas.front(), 0.05f);
  EXPECT_EQ(ups + 1, 20);
  EXPECT_EQ(downs, 20);
  EXPECT_FLOAT_EQ(alphas.back(), 0.0f);
  // One second of frames at full alpha, give or take the frame that ends each wait.
  EXPECT_GE(held * kFrame, 1.0 - 1e-9);
  EXPECT_LE(held * kFrame, 1.0 + 2 * kFrame + 1e-9);
  EXPECT_EQ(stage.label->text, "Coming Soon !!");
}

// At a high frame rate a fade step still waits a hundredth of a second: frames alone do not
// make the fade faster than 0.2 s.
TEST(Toast, FadeStepsLastAHundredthOfASecondAtHighFrameRates) {
  ToastStage stage;
  constexpr double kFast = 0.004;
  Toast::Show("Coming Soon !!", 1);
  double inSeconds = 0.0;
  while (stage.group->alpha() < 1.0f && inSeconds < 2.0) {
    stage.world.Step(1, kFast);
    inSeconds += kFast;
  }
  // The first step comes with Show; nineteen waits of at least 0.01 s bring the rest.
  EXPECT_GE(inSeconds, 19 * 0.01 - 1e-9);
  EXPECT_LE(inSeconds, 19 * 3 * kFast + 1e-9);
  double heldSeconds = 0.0;
  while (stage.group->alpha() == 1.0f && heldSeconds < 3.0) {
    stage.world.Step(1, kFast);
    heldSeconds += kFast;
  }
  // The hold, and the last fade-in step's own wait before it.
  EXPECT_GE(heldSeconds, 1.0 - 1e-9);
  EXPECT_LE(heldSeconds, 1.0 + 0.01 + 2 * kFast + 1e-9);
  double outSeconds = kFast;  // the frame of the first step down
  while (stage.group->alpha() > 0.0f && outSeconds < 2.0) {
    stage.world.Step(1, kFast);
    outSeconds += kFast;
  }
  EXPECT_GE(outSeconds, 19 * 0.01 - 1e-9);
  EXPECT_LE(outSeconds, 20 * 3 * kFast + 1e-9);
}

TEST(Toast, ASecondToastReplacesTheFirstAtOnce) {
  ToastStage stage;
  Toast::Show("You Don't Have Enough Coins", 1);
  stage.world.Step(40);  // fully shown, holding
  ASSERT_FLOAT_EQ(stage.group->alpha(), 1.0f);

  Toast::Show("Ad isn't available", 1);
  EXPECT_EQ(stage.label->text, "Ad isn't available");
  EXPECT_FLOAT_EQ(stage.group->alpha(), 0.05f);
  // Only the new toast runs: it rises on its own from 0 and holds for its own second.
  stage.world.Step(19);
  EXPECT_FLOAT_EQ(stage.group->alpha(), 1.0f);
  stage.world.Step(58);
  EXPECT_FLOAT_EQ(stage.group->alpha(), 1.0f);
  stage.world.Step(30);
  EXPECT_LT(stage.group->alpha(), 1.0f);
  EXPECT_EQ(stage.label->text, "Ad isn't available");
}

TEST(Toast, TheLabelShowsTheLatestMessageEveryFrame) {
  ToastStage stage;
  Toast::Show("first", 1);
  stage.label->text = "scribbled over";
  stage.world.Step();
  EXPECT_EQ(stage.label->text, "first");
}

TEST(Toast, WithoutALiveToastShowOnlyLogs) {
  {
    test::TestWorld world;
    Debug::ClearBuffer();
    Toast::Show("nobody listens", 1);
    EXPECT_EQ(Debug::Lines(0),
              (std::vector<std::string>{"There is no toast object in the scene."}));
  }
  ToastStage stage;
  Destroy(stage.toastObject);
  Debug::ClearBuffer();
  Toast::Show("gone", 1);  // marked for removal: no longer a live toast
  stage.world.Step();
  Toast::Show("really gone", 1);
  EXPECT_EQ(Debug::Lines(0), (std::vector<std::string>{"There is no toast object in the scene.",
                                                       "There is no toast object in the scene."}));
}

TEST(Toast, DisableHidesAtOnce) {
  ToastStage stage;
  Toast::Show("hello", 1);
  stage.world.Step(30);
  Toast::Disable();
  EXPECT_FLOAT_EQ(stage.group->alpha(), 0.0f);
}

}  // namespace
}  // namespace tov
