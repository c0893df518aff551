#pragma once
// Walks a root canvas's tree in draw order with the layout of every element. Shared by
// drawing and raycasting so both see exactly the same rects. Internal to the UI.
#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"

namespace tov::ui::detail {

struct WalkNode {
  GameObject* object = nullptr;
  LayoutRect rect;
  ScreenMap map;
  PixelRect screen;
  float alpha = 1.0f;          // panel groups from the canvas down to here, multiplied
  float ownGroupAlpha = 1.0f;  // the part of `alpha` that this object's groups add
  bool interactable = true;
  bool blocks = true;
  bool clipped = false;
  bool ownMask = false;  // this object starts a clip
  PixelRect clip;
  float ownTurn = 0.0f;       // degrees counter-clockwise on screen that this object adds
  glm::vec2 turnPivot{0.0f};  // screen pixels
};

// The object's turn about its z axis in degrees (-180..180], counter-clockwise on screen;
// turns about other axes count for nothing.
inline float TurnAboutZ(const Transform& t) {
  const glm::quat& q = t.localRotation();
  if (q.z == 0.0f) return 0.0f;
  float degrees = glm::degrees(2.0f * std::atan2(q.z, q.w));
  if (degrees > 180.0f) degrees -= 360.0f;
  if (degrees <= -180.0f) degrees += 360.0f;
  return std::isfinite(degrees) ? degrees : 0.0f;
}

inline PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return PixelRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

inline bool Contains(const PixelRect& r, glm::vec2 p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h;
}

template <class Enter, class Exit>
void WalkFrom(WalkNode node, Enter& enter, Exit& exit) {
  GameObject& go = *node.object;
  node.ownGroupAlpha = 1.0f;
  for (const auto& c : go.components()) {
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get());
        g && g->enabled() && !g->isBeingDestroyed()) {
      node.ownGroupAlpha *= g->alpha();
      node.interactable = node.interactable && g->interactable;
      node.blocks = node.blocks && g->blocksRaycasts;
    }
  }
  node.alpha *= node.ownGroupAlpha;
  node.screen = node.map.Apply(node.rect);
  node.ownTurn = TurnAboutZ(*go.transform());
  if (node.ownTurn != 0.0f) {
    const auto* rt = go.GetComponent<RectTransform>();
    node.turnPivot =
        node.map.Apply(rt ? node.rect.pos + node.rect.size * rt->pivot : node.rect.center());
  }
  node.ownMask = false;
  if (auto* mask = go.GetComponent<RectMask>(); mask && mask->enabled()) {
    node.clip = node.clipped ? Intersect(node.clip, node.screen) : node.screen;
    node.clipped = true;
    node.ownMask = true;
  }
  if (!enter(node)) return;
  const Transform* t = go.transform();
  for (int i = 0; i < t->childCount(); ++i) {
    GameObject* child = t->GetChild(i)->gameObject();
    if (!child->activeSelf() || child->isBeingDestroyed()) continue;
    WalkNode c = node;
    c.object = child;
    StepLayout(*child, c.rect, c.map);
    WalkFrom(c, enter, exit);
  }
  exit(node);
}

template <class Enter, class Exit>
void WalkCanvas(Canvas& canvas, Enter&& enter, Exit&& exit) {
  GameObject* go = canvas.gameObject();
  if (!go->activeInHierarchy() || go->isBeingDestroyed()) return;
  WalkNode root;
  root.object = go;
  root.rect = Canvas::CanvasRect();
  root.map = ScreenMap{glm::vec2(Canvas::ScaleFactor()), glm::vec2(0.0f)};
  WalkFrom(root, enter, exit);
}

}  // namespace tov::ui::detail
