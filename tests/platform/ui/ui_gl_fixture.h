#pragma once
// A GL test with a full-screen canvas on the shared window, drawn as the game draws its UI.
#include <glm/vec2.hpp>

#include "gl_fixture.h"
#include "platform/core/engine.h"
#include "platform/render/components.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/renderer2d_painter.h"
#include "platform/ui/ui_screen.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

namespace tov::testing {

class UiGlFixture : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    screen = window().DrawableSize();
    ui::UiScreen::SetSize(screen);
    canvas = CreateGameObject("Canvas");
    canvas->AddComponent<ui::RectTransform>()->Stretch();
    canvas->AddComponent<ui::Canvas>();
  }
  void TearDown() override { Graphics::Detach(); }

  // Every canvas drawn, read back.
  Image Draw() {
    ui::Renderer2DPainter painter(r2d());
    ui::DrawAll(painter);
    return Frame();
  }

  test::TestWorld world;
  glm::ivec2 screen{0};
  GameObject* canvas = nullptr;
};

}  // namespace tov::testing
