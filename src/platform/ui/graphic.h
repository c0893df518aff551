#pragma once
// Something the UI draws and pointers can hit: the base of Text and Image.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/render/renderer2d.h"

namespace tov::ui {

class UiPainter;
class RectTransform;

struct PaintContext {
  PixelRect rect;         // the element's screen rect
  glm::vec2 scale{1.0f};  // screen pixels per reference pixel (canvas and local scales)
  glm::vec4 tint{1.0f};   // multiplies the colour (a control's state)
};

class Graphic : public Behaviour {
 public:
  glm::vec4 color{1.0f};      // with alpha
  bool raycastTarget = true;  // pointers can hit it (and are stopped by it)

  // The element's current screen rect (empty when not under a canvas).
  PixelRect ScreenRect() const;
  // color.a times the alpha of every panel group above it.
  float EffectiveAlpha() const;

  virtual void Paint(UiPainter& painter, const PaintContext& context) = 0;
};

}  // namespace tov::ui
