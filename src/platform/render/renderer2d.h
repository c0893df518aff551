#pragma once
// Draws the UI in pixels, y down from the top-left of the drawable: rounded rectangles,
// images with fill amounts, and text. Draws are batched and flushed by End() or when the
// texture or the clip rectangle changes. Needs a current GL ES 3.0 context.
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/font.h"
#include "platform/render/image.h"

namespace tov {

struct PixelRect {
  float x = 0, y = 0;  // top-left
  float w = 0, h = 0;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

struct ImageStyle {
  glm::vec4 color{1.0f};  // multiplies the image
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;  // 0..1 (clamped)
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: where the fill starts: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;     // Radial360 only
  float cornerRadius = 0.0f;     // pixels
  glm::vec4 uvRect{0, 0, 1, 1};  // part of the image shown: u0, v0, u1, v1 with v down
};

struct TextStyle {
  float sizePx = 32.0f;
  glm::vec4 color{1.0f};
  FontWeight weight = FontWeight::Regular;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wrap = false;  // break lines at spaces to fit the rect's width
  float lineSpacing = 1.0f;
  glm::vec4 outlineColor{0.0f};
  float outlineWidth = 0.0f;  // pixels; > 0 draws an outline
  glm::vec4 shadowColor{0.0f};
  glm::vec2 shadowOffset{0.0f};  // pixels; non-zero draws a drop shadow
};

struct Renderer2DStats {
  int drawCalls = 0;
  int quads = 0;
  int atlasUploads = 0;  // font atlas pages sent to the GPU this frame
};

class Renderer2D {
 public:
  // nullptr with `error` set when the shaders cannot be built. `fonts` may be null: the
  // default fonts are loaded (a missing font is logged and text then draws nothing).
  static std::unique_ptr<Renderer2D> Create(std::string* error,
                                            std::unique_ptr<FontLibrary> fonts = nullptr);
  ~Renderer2D();
  Renderer2D(const Renderer2D&) = delete;
  Renderer2D& operator=(const Renderer2D&) = delete;

  void Begin(glm::ivec2 drawableSize);
  void DrawRect(const PixelRect& rect, glm::vec4 color, float cornerRadius = 0.0f);
  // `image` null draws a solid shape in style.color. The image must live until End().
  void DrawImage(const PixelRect& rect, const Image* image, const ImageStyle& style = {});
  void DrawText(const PixelRect& rect, std::string_view utf8, const TextStyle& style = {});
  // Size of the text block; `maxWidth` > 0 wraps as DrawText does with that rect width.
  glm::vec2 MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth = 0.0f);
  // Clip rectangles nest: each one is cut by the one around it.
  void PushClip(const PixelRect& rect);
  void PopClip();
  // Alpha multipliers nest by multiplication (a faded panel group inside another).
  void PushAlpha(float alpha);
  void PopAlpha();
  // Turns everything drawn until the matching PopRotation by `degrees` about `pivot`
  // (pixels); positive angles turn counter-clockwise on screen. Turns nest, each inside the
  // one around it. Clip rectangles stay upright.
  void PushRotation(glm::vec2 pivot, float degrees);
  void PopRotation();
  void End();

  const Renderer2DStats& LastFrameStats() const;  // of the last End()
  FontLibrary& Fonts();

 private:
  Renderer2D();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tov
