#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/ui/ui_screen.h"
#include "platform/ui/ui_system.h"

namespace tov::ui {
namespace {

struct Registry {
  std::vector<Canvas*> enabled;  // in the order they were enabled
  std::vector<Canvas*> sorted;
  bool dirty = true;
};
Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

float Canvas::ScaleFactor() {
  const glm::vec2 screen(UiScreen::Size());
  return std::min(screen.x / kReferenceSize.x, screen.y / kReferenceSize.y);
}

LayoutRect Canvas::CanvasRect() {
  return LayoutRect{glm::vec2(0.0f), glm::vec2(UiScreen::Size()) / ScaleFactor()};
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

const std::vector<Canvas*>& Canvas::RootsInDrawOrder() {
  Registry& r = R();
  // Sort orders can change at any time, so the order is checked on every call; the
  // list only has a handful of canvases.
  r.sorted.clear();
  for (Canvas* c : r.enabled)
    if (c->isRootCanvas()) r.sorted.push_back(c);
  std::stable_sort(r.sorted.begin(), r.sorted.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return r.sorted;
}

void Canvas::OnEnable() {
  InstallSystems();
  R().enabled.push_back(this);
}

void Canvas::OnDisable() { std::erase(R().enabled, this); }

}  // namespace tov::ui
