/*
 * Resolves a graphic's screen rect from its layout, falling back to an empty rect when there is
 * none, and its alpha from the panel groups.
 */
#include "platform/ui/graphic.h"

#include "platform/core/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace tov::ui {

PixelRect Graphic::ScreenRect() const {
  LayoutRect rect;
  ScreenMap map;
  if (!LayoutOf(*gameObject(), &rect, &map)) return PixelRect{};
  return map.Apply(rect);
}

float Graphic::EffectiveAlpha() const { return color.a * CanvasGroup::GroupAlpha(*gameObject()); }

}  // namespace tov::ui
