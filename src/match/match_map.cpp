/*
 * Draws the recorded match as flat shapes whose world positions all pass through MapToScreen,
 * which is what keeps floors, walls, routes and path aligned. Paint goes from back to front, so a
 * later shape covers an earlier one and the order of the blocks matters. It only reads the
 * recorder, and without one it draws just the card.
 */
#include "match/match_map.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "match/match_recorder.h"
#include "platform/ui/ui_painter.h"

namespace tov {

namespace {

glm::vec2 Ground(const glm::vec3& p) { return {p.x, p.z}; }

// A square of side 2 * radius whose corners are rounded by radius is a circle: centre (50, 40)
// with radius 9 fills 18 by 18 pixels from (41, 31).
void Disc(ui::UiPainter& painter, glm::vec2 centre, float radius, glm::vec4 color) {
  ImageStyle style;
  style.color = color;
  style.cornerRadius = radius;
  painter.DrawImage({centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius}, nullptr,
                    style);
}

}  // namespace

glm::vec2 MatchMap::MapToScreen(const PixelRect& rect, float inset, glm::vec2 xz) const {
  const MapOutline* outline = recorder ? &recorder->outline : nullptr;
  const glm::vec2 lo = outline ? outline->min : glm::vec2(0.0f);
  // The lower bound keeps an outline without extent from causing a division by zero below.
  const glm::vec2 span =
      outline ? glm::max(outline->max - outline->min, glm::vec2(1e-3f)) : glm::vec2(1.0f);
  const glm::vec2 room = glm::max(glm::vec2(rect.w, rect.h) - 2.0f * inset, glm::vec2(0.0f));
  // The tighter axis sets the scale. A 40 by 20 area in 200 by 200 pixels of room gives min(5, 10)
  // = 5, so the map takes 200 by 100 and 50 pixels stay free above and below.
  const float k = std::min(room.x / span.x, room.y / span.y);
  // Centred in the room left over along the longer side.
  const glm::vec2 origin = glm::vec2(rect.x, rect.y) + inset + (room - span * k) * 0.5f;
  return origin + (xz - lo) * k;
}

void MatchMap::Paint(ui::UiPainter& painter, const ui::PaintContext& c) {
  const PixelRect& r = c.rect;
  if (r.w <= 0.0f || r.h <= 0.0f) return;
  // A mirrored element has a negative scale; the absolute value keeps widths and radii positive.
  const float s = std::min(std::abs(c.scale.x), std::abs(c.scale.y));
  const auto tinted = [&](glm::vec4 colour) { return colour * c.tint; };

  ImageStyle card;
  card.color = tinted(color);
  card.cornerRadius = std::min(cornerRadius * s, std::min(r.w, r.h) * 0.5f);
  painter.DrawImage(r, nullptr, card);
  if (!recorder) return;
  const MatchRecorder& rec = *recorder;
  const float inset = padding * s;
  const auto at = [&](glm::vec2 xz) { return MapToScreen(r, inset, xz); };
  // The origin cancels out in the difference, which leaves the scale alone.
  const float k = at({1.0f, 0.0f}).x - at({0.0f, 0.0f}).x;  // pixels per world unit

  painter.PushClip(r);
  for (const MapOutline::Box& floor : rec.outline.floors) {
    const glm::vec2 a = at(floor.min), b = at(floor.max);
    ImageStyle style;
    style.color = tinted(floorColor);
    painter.DrawImage({a.x, a.y, b.x - a.x, b.y - a.y}, nullptr, style);
  }
  // Walls are at least one pixel wide: 0.2 units at 3 pixels per unit would be 0.6 and could fade
  // out.
  for (const MapOutline::Segment& wall : rec.outline.walls)
    painter.DrawLine(at(wall.from), at(wall.to), std::max(1.0f, wall.width * k), tinted(wallColor));

  for (const MatchRecorder::Route& route : rec.Routes()) {
    // The modulo closes the loop: four points give 0-1, 1-2, 2-3 and 3-0. A route of one point has
    // no line to draw.
    for (int i = 0; i < route.count && route.count > 1; ++i) {
      const glm::vec3& from = route.points[std::size_t(i)];
      const glm::vec3& to = route.points[std::size_t((i + 1) % route.count)];
      painter.DrawLine(at(Ground(from)), at(Ground(to)), routeWidth * s, tinted(routeColor));
    }
  }

  const std::span<const glm::vec3> path = rec.Samples();
  if (!path.empty()) {
    const glm::vec4 line = tinted(pathColor);
    for (std::size_t i = 1; i < path.size(); ++i)
      painter.DrawLine(at(Ground(path[i - 1])), at(Ground(path[i])), pathWidth * s, line);
    // The last sample can be almost a full sampling step old, nearly a second at stride 4, so this
    // line joins it to where the player really was.
    painter.DrawLine(at(Ground(path.back())), at(Ground(rec.Latest())), pathWidth * s, line);
    Disc(painter, at(Ground(path.front())), pathWidth * s, line);
  }

  for (const glm::vec3& place : rec.InRangePlaces()) {
    const glm::vec2 p = at(Ground(place));
    // The larger disc goes first; the smaller one on top leaves a rim as wide as placeRing, 12
    // against 9 reference pixels by default.
    Disc(painter, p, (placeRadius + placeRing) * s, tinted(placeRingColor));
    Disc(painter, p, placeRadius * s, tinted(placeColor));
  }

  // Where the player was at the end, over everything else.
  if (!path.empty()) {
    const glm::vec2 end = at(Ground(rec.Latest()));
    // The rim takes the card's colour, which sets the end mark off from the path beneath it.
    Disc(painter, end, (pathWidth * 1.6f + placeRing) * s, tinted(color));
    Disc(painter, end, pathWidth * 1.6f * s, tinted(pathColor));
  }
  painter.PopClip();
}

void MatchMap::Report(nlohmann::json& fields) const {
  fields["recorder"] = recorder ? nlohmann::json(PathOf(recorder->gameObject())) : nlohmann::json();
  const PixelRect r = ScreenRect();
  fields["rect"] = {r.x, r.y, r.w, r.h};
}

}  // namespace tov
