#pragma once
// The UI painter on the render layer's 2D renderer. Needs the renderer's GL context to be
// current while it draws; the renderer must outlive the painter.
#include "platform/render/renderer2d.h"
#include "platform/ui/ui_painter.h"

namespace tov::ui {

class Renderer2DPainter final : public UiPainter {
 public:
  explicit Renderer2DPainter(Renderer2D& renderer) : r_(renderer) {}
  Renderer2DPainter(const Renderer2DPainter&) = delete;
  Renderer2DPainter& operator=(const Renderer2DPainter&) = delete;

  void BeginFrame(glm::ivec2 screenSize) override { r_.Begin(screenSize); }
  void DrawImage(const PixelRect& rect, const tov::Image* image, const ImageStyle& style) override {
    r_.DrawImage(rect, image, style);
  }
  void DrawText(const PixelRect& rect, std::string_view utf8, const TextStyle& style) override {
    r_.DrawText(rect, utf8, style);
  }
  glm::vec2 MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth) override {
    return r_.MeasureText(utf8, style, maxWidth);
  }
  void PushClip(const PixelRect& rect) override { r_.PushClip(rect); }
  void PopClip() override { r_.PopClip(); }
  void PushAlpha(float alpha) override { r_.PushAlpha(alpha); }
  void PopAlpha() override { r_.PopAlpha(); }
  void PushRotation(glm::vec2 pivot, float degrees) override { r_.PushRotation(pivot, degrees); }
  void PopRotation() override { r_.PopRotation(); }
  void EndFrame() override { r_.End(); }

 private:
  Renderer2D& r_;
};

}  // namespace tov::ui
