#pragma once
// The root of a UI tree, drawn over the 3D view.
//
// Scaling: layouts are made for a 1920×1080 reference screen. The canvas scales them by
// scale = min(screen.w / 1920, screen.h / 1080): the reference layout always fits whole
// on the screen (on 1280×720 everything is 2/3 the size). The canvas rect covers the whole
// screen, so on a screen wider (or taller) than 16:9 the canvas is wider (taller) than
// 1920×1080 reference pixels and stretched or edge-anchored elements follow the edges.
//
// Draw order: canvases by ascending sortOrder (ties: the one enabled first below), then
// each canvas in hierarchy order, parents before children, earlier siblings first. Later
// draws are on top, and pointer raycasts take the topmost.
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"

namespace tov::ui {

class Canvas : public Behaviour {
 public:
  static constexpr glm::vec2 kReferenceSize{1920.0f, 1080.0f};

  int sortOrder = 0;

  // Screen pixels per reference pixel for the current UiScreen size.
  static float ScaleFactor();
  // The canvas rect in reference pixels: (0, 0) to screen size / ScaleFactor().
  static LayoutRect CanvasRect();

  // Only a canvas with no canvas above it is a root; a nested one is laid out as an
  // ordinary element of its parent canvas.
  bool isRootCanvas() const;

  // Enabled root canvases, sorted in draw order. Valid until a canvas is enabled or
  // disabled.
  static const std::vector<Canvas*>& RootsInDrawOrder();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace tov::ui
