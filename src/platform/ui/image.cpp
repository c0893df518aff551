/*
 * Keeps one process-wide table of named pictures and paints images with them or as plain shapes.
 * Paint looks its picture up each time, so a newly registered one shows at the next paint. It fits
 * the rect to the picture first, because the corner radius and the shadow are worked out from the
 * fitted rect.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/log.h"
#include "platform/ui/ui_painter.h"

namespace tov::ui {
namespace {

// Built on first use, so registering works during static initialisation too. The transparent
// comparator lets Find search by string_view without making a string.
std::map<std::string, std::shared_ptr<const tov::Image>, std::less<>>& Sprites() {
  static std::map<std::string, std::shared_ptr<const tov::Image>, std::less<>> sprites;
  return sprites;
}

}  // namespace

void SpriteLibrary::Register(const std::string& name, std::shared_ptr<const tov::Image> picture) {
  if (!picture || !picture->Valid()) {
    Debug::Log("SpriteLibrary: ignoring an invalid picture for \"" + name + "\"");
    return;
  }
  Sprites()[name] = std::move(picture);
}

std::shared_ptr<const tov::Image> SpriteLibrary::Find(std::string_view name) {
  auto it = Sprites().find(name);
  return it == Sprites().end() ? nullptr : it->second;
}

void Image::fillAmount(float amount) {
  // NaN (a 0/0 progress) counts as empty.
  fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

std::shared_ptr<const tov::Image> Image::Picture() const {
  if (sprite) return sprite;
  if (!spriteName.empty() && spriteName != kCircle) return SpriteLibrary::Find(spriteName);
  return nullptr;
}

void Image::Paint(UiPainter& painter, const PaintContext& c) {
  ImageStyle style;
  style.color = color * c.tint;
  if (style.color.a <= 0.0f || c.rect.w <= 0.0f || c.rect.h <= 0.0f) return;
  // The amount counts only with a fill method: a plain image at 0 still draws.
  if (fillMethod != FillMethod::None && fillAmount_ <= 0.0f) return;
  style.fillMethod = fillMethod;
  style.fillAmount = fillAmount_;
  style.fillOrigin = fillOrigin;
  style.fillClockwise = fillClockwise;
  const std::shared_ptr<const tov::Image> picture = Picture();
  PixelRect rect = c.rect;
  if (picture && preserveAspect && picture->height > 0 && picture->width > 0) {
    const float aspect = static_cast<float>(picture->width) / static_cast<float>(picture->height);
    // A square picture in a 200x100 rect: 2 > 1, so the width becomes 100 and x moves right by 50
    // to centre it.
    if (rect.w / rect.h > aspect) {
      const float w = rect.h * aspect;
      rect.x += (rect.w - w) * 0.5f;
      rect.w = w;
    } else {
      const float h = rect.w / aspect;
      rect.y += (rect.h - h) * 0.5f;
      rect.h = h;
    }
  }
  if (spriteName == kCircle && !sprite) {
    style.cornerRadius = std::min(rect.w, rect.h) * 0.5f;
  } else if (!picture) {
    // The smaller scale keeps corners round under uneven scaling, and fabs keeps the radius
    // positive for a mirrored element.
    const float s = std::min(std::fabs(c.scale.x), std::fabs(c.scale.y));
    style.cornerRadius = std::min(cornerRadius * s, std::min(rect.w, rect.h) * 0.5f);
  }
  if (shadowColor.a > 0.0f) {
    ImageStyle shade = style;
    // Only the tint's alpha reaches the shadow: it fades with the control but keeps its own hue.
    shade.color = shadowColor * glm::vec4(1.0f, 1.0f, 1.0f, c.tint.a);
    const PixelRect under{rect.x + shadowOffset.x * c.scale.x, rect.y + shadowOffset.y * c.scale.y,
                          rect.w, rect.h};
    painter.DrawImage(under, picture.get(), shade);
  }
  painter.DrawImage(rect, picture.get(), style);
}

}  // namespace tov::ui
