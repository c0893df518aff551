#pragma once
// A text label. Sizes are reference pixels and scale with the canvas and with every
// localScale above the label.
#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/transient.h"

namespace tov::ui {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// Labels over the 3D view read better with an outline or a drop shadow.
enum class TextEffect { None, Outline, Shadow };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }  // labels let clicks through to what they label

  std::string text;        // UTF-8
  float fontSize = 36.0f;  // reference pixels
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;  // break lines to fit the rect's width
  bool bold = false;
  float lineSpacing = 1.0f;
  TextEffect effect = TextEffect::None;
  glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.6f};
  float effectDistance = 2.0f;  // reference pixels: outline width or shadow offset

  // The style this label draws with at `scale` screen pixels per reference pixel.
  TextStyle StyleAt(glm::vec2 scale, glm::vec4 tint = glm::vec4(1.0f)) const;

  void Paint(UiPainter& painter, const PaintContext& context) override;

 private:
  friend class InputField;
  Transient<bool> caret_;  // an input field being edited shows its caret here
};

}  // namespace tov::ui
