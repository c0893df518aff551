#pragma once
// The layout of a UI element, next to its object's Transform.
//
// Coordinates: the layout is in reference pixels of a 1920×1080 design (see Canvas), and
// everything is y DOWN with the origin at the top-left, like the screen: anchor and pivot
// (0, 0) are the top-left corner, (1, 1) the bottom-right, and a positive
// anchoredPosition.y moves an element down.
//
// An element's rect, in its parent's rect P:
//   anchor box  = from P.pos + anchorMin * P.size to P.pos + anchorMax * P.size
//   size        = anchor box size + sizeDelta
//   pivot point = anchor box pos + anchor box size * pivot + anchoredPosition
//                 + the Transform's localPosition.xy (so move tweens move UI elements)
//   rect.pos    = pivot point - size * pivot
// Then the Transform's localScale (x, y) scales the rect about its pivot point, and an
// ancestor's localScale scales the whole subtree about that ancestor's pivot: tweening the
// scale of a panel's first child makes everything under it pop. The Transform's turn about
// its z axis turns how the element and its subtree are drawn, about the pivot point
// (positive: counter-clockwise on screen), as a spinning wheel needs; rects, layout and
// pointer hits stay upright.
// An object under a canvas without a RectTransform fills its parent's rect.
#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/render/renderer2d.h"

namespace tov {
class GameObject;
}

namespace tov::ui {

// A rect in reference pixels, top-left and size, y down.
struct LayoutRect {
  glm::vec2 pos{0.0f};
  glm::vec2 size{0.0f};
  glm::vec2 center() const { return pos + size * 0.5f; }
};

// Reference pixels to screen pixels for one element: screen = p * scale + offset.
struct ScreenMap {
  glm::vec2 scale{1.0f};
  glm::vec2 offset{0.0f};

  glm::vec2 Apply(glm::vec2 p) const { return p * scale + offset; }
  PixelRect Apply(const LayoutRect& r) const;
  // This map followed by a scale of `factor` about `pivot` (reference pixels).
  ScreenMap ScaledAbout(glm::vec2 pivot, glm::vec2 factor) const;
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent's rect, y down
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};          // 0..1 of the own rect, y down
  glm::vec2 anchoredPosition{0.0f};     // reference pixels, y down
  glm::vec2 sizeDelta{100.0f, 100.0f};  // reference pixels added to the anchor box

  // Both anchors at `anchor` (a point of the parent), the pivot there too.
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
  // Fills the parent, inset by `inset` pixels on every side.
  void Stretch(float inset = 0.0f);

  // Laid-out rect in reference pixels (before any localScale), relative to the canvas.
  LayoutRect LayoutRectInCanvas() const;
  // The element's rect in screen pixels with every scale applied (empty if not under a
  // canvas).
  PixelRect ScreenRect() const;

  // One layout step: this element's rect in its parent's rect.
  LayoutRect Compute(const LayoutRect& parent, glm::vec2 localOffset) const;
};

// Steps from a parent element to its child `child`: `rect` (the parent's layout rect) and
// `map` (the parent's screen map) become the child's.
void StepLayout(const GameObject& child, LayoutRect& rect, ScreenMap& map);
// The layout rect and screen map of `object`; false when it is not under a canvas.
bool LayoutOf(const GameObject& object, LayoutRect* rect, ScreenMap* map);

}  // namespace tov::ui
