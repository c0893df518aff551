#pragma once
// What the UI draws with. The desktop build plugs in Renderer2DPainter (the render layer's
// 2D renderer); headless runs set no painter and nothing is drawn, while every rect and
// value is computed the same. Tests count calls with their own painter.
// Everything is in screen pixels, y down.
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/renderer2d.h"

namespace tov::ui {

class UiPainter {
 public:
  virtual ~UiPainter() = default;
  virtual void BeginFrame(glm::ivec2 screenSize) = 0;
  // `image` null draws a solid shape in style.color.
  virtual void DrawImage(const PixelRect& rect, const tov::Image* image,
                         const ImageStyle& style) = 0;
  virtual void DrawText(const PixelRect& rect, std::string_view utf8, const TextStyle& style) = 0;
  virtual glm::vec2 MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth) = 0;
  virtual void PushClip(const PixelRect& rect) = 0;
  virtual void PopClip() = 0;
  virtual void PushAlpha(float alpha) = 0;
  virtual void PopAlpha() = 0;
  // Turns what is drawn until the matching PopRotation by `degrees` counter-clockwise about
  // `pivot` (screen pixels). Painters that cannot turn draw upright.
  virtual void PushRotation(glm::vec2 /*pivot*/, float /*degrees*/) {}
  virtual void PopRotation() {}
  virtual void EndFrame() = 0;

  // A straight stroke `width` pixels wide from `a` to `b` with round ends, so that the
  // strokes of a polyline join without gaps. Drawn as one turned solid shape.
  void DrawLine(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color);
};

}  // namespace tov::ui
