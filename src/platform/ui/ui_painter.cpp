#include "platform/ui/ui_painter.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace tov::ui {

void UiPainter::DrawLine(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color) {
  if (!(width > 0.0f) || color.a <= 0.0f) return;
  const glm::vec2 d = b - a;
  const float length = glm::length(d);
  if (!std::isfinite(length)) return;
  // A capsule: the stroke's length plus a half width at each end, fully rounded.
  const glm::vec2 mid = (a + b) * 0.5f;
  const PixelRect rect{mid.x - (length + width) * 0.5f, mid.y - width * 0.5f, length + width,
                       width};
  ImageStyle style;
  style.color = color;
  style.cornerRadius = width * 0.5f;
  // Screen y points down, so the stroke's angle on screen is clockwise; turns are not.
  const float degrees = -glm::degrees(std::atan2(d.y, d.x));
  const bool turned = degrees != 0.0f;
  if (turned) PushRotation(mid, degrees);
  DrawImage(rect, nullptr, style);
  if (turned) PopRotation();
}

}  // namespace tov::ui
