/*
 * Tests build elements under a canvas, feed pointer input, step the world and then read either the
 * elements or the painter's log. The builders stack: a button is made from an image, an image from
 * a box, and a box is placed by its parent's top-left corner. The painter's lists describe a
 * single frame, because BeginFrame empties them, while its counters carry on from frame to frame.
 */
#pragma once
// Shared pieces of the UI tests: a fresh headless world with a 1920×1080 screen, element
// builders with exact placements, and a painter that records what would be drawn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_painter.h"
#include "platform/ui/ui_screen.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

namespace tov::ui::testing {

// Records paint calls; draws nothing.
class RecordingPainter : public UiPainter {
 public:
  struct Draw {
    std::string kind;  // "image" or "text"
    PixelRect rect;
    std::string text;
    glm::vec4 color{0.0f};
    float fillAmount = 1.0f;
    float sizePx = 0.0f;
    int turnDepth = 0;  // rotations in force when it was drawn
  };
  struct Turn {
    glm::vec2 pivot{0.0f};
    float degrees = 0.0f;
  };
  std::vector<Draw> draws;
  std::vector<float> alphaPushes;
  std::vector<Turn> turns;
  // Each depth rises on a push and falls on a pop, and BeginFrame leaves it alone, so a nonzero
  // depth after a frame means a push without its pop. maxAlphaDepth is the deepest nesting since
  // the painter was made, not that of the last frame.
  int frames = 0, alphaDepth = 0, clipDepth = 0, maxAlphaDepth = 0, turnDepth = 0;

  void BeginFrame(glm::ivec2) override {
    draws.clear();
    alphaPushes.clear();
    turns.clear();
    ++frames;
  }
  void DrawImage(const PixelRect& r, const tov::Image*, const ImageStyle& s) override {
    draws.push_back({"image", r, "", s.color, s.fillAmount, 0.0f, turnDepth});
  }
  void DrawText(const PixelRect& r, std::string_view t, const TextStyle& s) override {
    draws.push_back({"text", r, std::string(t), s.color, 1.0f, s.sizePx, turnDepth});
  }
  // Every byte is half the font size wide and the text stays on one line, whatever the last
  // argument: "abcd" at 20 px measures 40 by 20.
  glm::vec2 MeasureText(std::string_view t, const TextStyle& s, float) override {
    return {static_cast<float>(t.size()) * s.sizePx * 0.5f, s.sizePx};
  }
  void PushClip(const PixelRect&) override { ++clipDepth; }
  void PopClip() override { --clipDepth; }
  void PushAlpha(float a) override {
    alphaPushes.push_back(a);
    maxAlphaDepth = std::max(maxAlphaDepth, ++alphaDepth);
  }
  void PopAlpha() override { --alphaDepth; }
  void PushRotation(glm::vec2 pivot, float degrees) override {
    turns.push_back({pivot, degrees});
    ++turnDepth;
  }
  void PopRotation() override { --turnDepth; }
  void EndFrame() override {}
};

class UiTest : public ::testing::Test {
 public:
  // The world member is built before this body runs, so the size is set with the world already in
  // place.
  UiTest() { UiScreen::SetSize(1920, 1080); }

  GameObject* MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0) {
    GameObject* go = CreateGameObject(name);
    go->AddComponent<RectTransform>()->Stretch();
    go->AddComponent<Canvas>()->sortOrder = sortOrder;
    return go;
  }
  // An element with its top-left corner at `pos` of the parent's top-left, of `size`.
  GameObject* MakeBox(GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    GameObject* go = CreateGameObject(name, parent->transform());
    go->AddComponent<RectTransform>()->Place({0, 0}, pos, size);
    return go;
  }
  Image* MakeImage(GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    return MakeBox(parent, name, pos, size)->AddComponent<Image>();
  }
  Button* MakeButton(GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                     int* clicks = nullptr) {
    Image* image = MakeImage(parent, name, pos, size);
    auto* button = image->gameObject()->AddComponent<Button>();
    // The lambda copies the pointer, not the count, so the caller's int must live as long as the
    // button can be clicked.
    if (clicks) button->onClick.AddSceneListener([clicks] { ++*clicks; });
    return button;
  }
  // Half the size is added to the corner: a rect at (100, 50) of 200 by 40 gives (200, 70). The
  // object needs a RectTransform.
  static glm::vec2 Center(const GameObject* go) {
    const PixelRect r = go->GetComponent<RectTransform>()->ScreenRect();
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  }
  // A pointer press and release at `p`, fed and run through one frame.
  void Tap(glm::vec2 p, int pointer = 0) {
    Input::PointerDown(pointer, p);
    Input::PointerUp(pointer, p);
    world.Step(1);
  }

  tov::test::TestWorld world;
};

}  // namespace tov::ui::testing
