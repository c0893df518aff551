/*
 * Works out where an element lies by walking down from the topmost canvas, carrying a layout rect
 * in reference pixels and a map to screen pixels. LayoutOf collects the parent chain, then
 * StepLayout runs once per level, taking the rect from Compute and the scale from ScaledAbout.
 * Scales go only into the map, so layout rects stay unscaled until ScreenRect applies the map at
 * the end.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"

namespace tov::ui {

PixelRect ScreenMap::Apply(const LayoutRect& r) const {
  const glm::vec2 a = Apply(r.pos);
  const glm::vec2 b = Apply(r.pos + r.size);
  // A negative scale mirrors; the rect stays a proper one.
  return PixelRect{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fabs(b.x - a.x),
                   std::fabs(b.y - a.y)};
}

// The pivot keeps its screen position: with scale 2, offset 0, pivot 100 and factor 0.5 the new
// scale is 1 and the offset 100, so 100 still lands on 200.
ScreenMap ScreenMap::ScaledAbout(glm::vec2 pivot, glm::vec2 factor) const {
  // x -> pivot + factor * (x - pivot), then this map.
  return ScreenMap{scale * factor, scale * pivot * (1.0f - factor) + offset};
}

void RectTransform::Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  anchorMin = anchorMax = pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::Stretch(float inset) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0, 0};
  sizeDelta = glm::vec2(-2.0f * inset);
}

LayoutRect RectTransform::Compute(const LayoutRect& parent, glm::vec2 localOffset) const {
  const glm::vec2 boxMin = parent.pos + anchorMin * parent.size;
  const glm::vec2 boxSize = (anchorMax - anchorMin) * parent.size;
  const glm::vec2 size = boxSize + sizeDelta;
  const glm::vec2 pivotPoint = boxMin + boxSize * pivot + anchoredPosition + localOffset;
  // In a parent 1000 wide at 0, Stretch(10) gives size 980 and pivot point 500, so the left edge
  // is 500 - 490 = 10.
  return LayoutRect{pivotPoint - size * pivot, size};
}

void StepLayout(const GameObject& child, LayoutRect& rect, ScreenMap& map) {
  const Transform& t = *child.transform();
  const glm::vec2 offset(t.localPosition().x, t.localPosition().y);
  glm::vec2 pivotPoint;
  if (const auto* rt = child.GetComponent<RectTransform>()) {
    rect = rt->Compute(rect, offset);
    pivotPoint = rect.pos + rect.size * rt->pivot;
  } else {
    rect.pos += offset;
    pivotPoint = rect.center();
  }
  const glm::vec3& s = t.localScale();
  if (s.x != 1.0f || s.y != 1.0f) map = map.ScaledAbout(pivotPoint, glm::vec2(s.x, s.y));
}

bool LayoutOf(const GameObject& object, LayoutRect* rectOut, ScreenMap* mapOut) {
  // The chain from the topmost canvas down to the object.
  std::vector<const GameObject*> chain;
  std::size_t canvasAt = 0;
  bool found = false;
  for (const Transform* t = object.transform(); t; t = t->parent()) {
    chain.push_back(t->gameObject());
    if (t->gameObject()->GetComponent<Canvas>()) {
      // Overwritten at each canvas on the way up, so the topmost one wins and nested canvases are
      // laid out like other elements.
      canvasAt = chain.size() - 1;
      found = true;
    }
  }
  if (!found) return false;
  LayoutRect rect = Canvas::CanvasRect();
  ScreenMap map{glm::vec2(Canvas::ScaleFactor()), glm::vec2(0.0f)};
  // The chain runs from object to root, so counting down goes parent to child. The canvas itself
  // is not stepped; when it is the object, no step runs.
  for (std::size_t i = canvasAt; i-- > 0;) StepLayout(*chain[i], rect, map);
  if (rectOut) *rectOut = rect;
  if (mapOut) *mapOut = map;
  return true;
}

LayoutRect RectTransform::LayoutRectInCanvas() const {
  LayoutRect rect;
  // On failure LayoutOf leaves `rect` untouched, so the result is an empty rect.
  LayoutOf(*gameObject(), &rect, nullptr);
  return rect;
}

PixelRect RectTransform::ScreenRect() const {
  LayoutRect rect;
  ScreenMap map;
  if (!LayoutOf(*gameObject(), &rect, &map)) return PixelRect{};
  return map.Apply(rect);
}

}  // namespace tov::ui
