#pragma once
// The post-match map on the end panel: the level from above, fitted into the element's
// rect with its proportions kept, with the enemies' routes, the player's path and marks
// where an enemy had the player in range, all from the match recorder.
//
// Screen right is world +x and screen down is world +z: the map as seen from above, turned
// like the follow camera's view (which looks toward -x and -z) as far as a square allows.
// The path is light and the marks dark inside a light ring, so they differ in lightness
// as well as in hue.
#include <nlohmann/json_fwd.hpp>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/ui/graphic.h"

namespace tov {

class MatchRecorder;

class MatchMap : public ui::Graphic {
 public:
  Ref<MatchRecorder> recorder;
  // `color` (the Graphic's) is the card under the map.
  glm::vec4 floorColor{1.0f, 1.0f, 1.0f, 0.10f};
  glm::vec4 wallColor{1.0f, 1.0f, 1.0f, 0.38f};
  glm::vec4 routeColor{0.90f, 0.25f, 0.24f, 0.85f};  // the seekers' red
  glm::vec4 pathColor{1.00f, 0.93f, 0.55f, 1.0f};
  glm::vec4 placeColor{0.72f, 0.07f, 0.12f, 1.0f};
  glm::vec4 placeRingColor{1.0f, 1.0f, 1.0f, 1.0f};
  // Reference pixels.
  float padding = 18.0f;
  float cornerRadius = 18.0f;
  float routeWidth = 3.0f;
  float pathWidth = 6.0f;
  float placeRadius = 9.0f;
  float placeRing = 3.0f;

  // Where world point (x, z) lands in `rect` (screen pixels): the outline's area fitted in
  // with its proportions kept, after `inset` pixels on every side.
  glm::vec2 MapToScreen(const PixelRect& rect, float inset, glm::vec2 xz) const;

  void Paint(ui::UiPainter& painter, const ui::PaintContext& context) override;

  const char* ReportName() const override { return "MatchMap"; }
  void Report(nlohmann::json& fields) const override;
};

}  // namespace tov
