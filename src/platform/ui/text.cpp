/*
 * Turns a label's fields into a painter style and draws the text, then the caret while an input
 * field shows one. StyleAt's result serves both drawing and measuring, so the caret follows the
 * text as drawn.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/ui/ui_painter.h"

namespace tov::ui {

TextStyle Text::StyleAt(glm::vec2 scale, glm::vec4 tint) const {
  // One font size must serve both axes, so the smaller scale is taken; fabs keeps it positive when
  // mirrored.
  const float s = std::min(std::fabs(scale.x), std::fabs(scale.y));
  TextStyle style;
  style.sizePx = fontSize * s;
  style.color = color * tint;
  style.weight = bold ? FontWeight::Bold : FontWeight::Regular;
  // TextAnchor lists three columns per row: MiddleRight is 5, giving column 2 and row 1.
  // Reordering the enum breaks this.
  const int a = static_cast<int>(alignment);
  style.hAlign = static_cast<HAlign>(a % 3);
  style.vAlign = static_cast<VAlign>(a / 3);
  style.wrap = wrap;
  style.lineSpacing = lineSpacing;
  if (effect == TextEffect::Outline) {
    // Only the tint's alpha applies: the effect fades with the label but keeps its own colour.
    style.outlineColor = effectColor * glm::vec4(1, 1, 1, tint.a);
    style.outlineWidth = std::max(effectDistance * s, 0.5f);
  } else if (effect == TextEffect::Shadow) {
    style.shadowColor = effectColor * glm::vec4(1, 1, 1, tint.a);
    style.shadowOffset = glm::vec2(effectDistance * s);
  }
  return style;
}

void Text::Paint(UiPainter& painter, const PaintContext& c) {
  const TextStyle style = StyleAt(c.scale, c.tint);
  if (style.sizePx < 1.0f || style.color.a <= 0.0f) return;
  if (!text.empty()) painter.DrawText(c.rect, text, style);
  if (!caret_.value) return;
  // A blinking bar after the last character (single-line fields).
  if (std::fmod(Time::unscaledTime, 1.0) >= 0.5) return;
  const glm::vec2 size = painter.MeasureText(text, style, style.wrap ? c.rect.w : 0.0f);
  // The minimum keeps the caret visible when the text is empty.
  const float h = std::max(size.y, style.sizePx * 1.2f);
  float x = c.rect.x + size.x;
  // Right end of centred text: width 200 with text 80 gives 140.
  if (style.hAlign == HAlign::Center) x = c.rect.x + (c.rect.w + size.x) * 0.5f;
  if (style.hAlign == HAlign::Right) x = c.rect.x + c.rect.w;
  float y = c.rect.y;
  if (style.vAlign == VAlign::Middle) y = c.rect.y + (c.rect.h - h) * 0.5f;
  if (style.vAlign == VAlign::Bottom) y = c.rect.y + c.rect.h - h;
  ImageStyle bar;
  bar.color = style.color;
  painter.DrawImage(PixelRect{x + 1.0f, y, std::max(2.0f * c.scale.x, 1.0f), h}, nullptr, bar);
}

}  // namespace tov::ui
