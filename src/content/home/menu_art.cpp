/*
 * Draws the home menu's pictures pixel by pixel on the CPU and hands them out as shared, read-only
 * images. A map card comes from the parsed level file: the floors' bounds give one scale and
 * offset, and floors and then walls are painted through that mapping, later ones over earlier
 * ones. The wheel face and its pointer are worked out from each pixel's position alone. Each
 * picture is marked as changed after its last pixel and before it becomes const.
 */
#include "content/home/menu_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/level/map_parser.h"
#include "platform/core/log.h"

namespace tov::content::home {

namespace {

constexpr int kMapWidth = 360;
constexpr int kMapHeight = 240;

glm::u8vec4 Byte(glm::vec4 c) {
  // Out-of-range channels are clamped first, and the fraction is then cut off: 0.5 becomes 127.
  auto b = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Takes its corners in either order, covers each pixel the rectangle touches and clips to the
// image. From x = 10.2 to 12.1 it fills pixels 10, 11 and 12.
void FillRect(tov::Image& image, float x0, float y0, float x1, float y1, glm::u8vec4 color) {
  const int ax = std::max(0, static_cast<int>(std::floor(std::min(x0, x1))));
  const int ay = std::max(0, static_cast<int>(std::floor(std::min(y0, y1))));
  const int bx = std::min(image.width, static_cast<int>(std::ceil(std::max(x0, x1))));
  const int by = std::min(image.height, static_cast<int>(std::ceil(std::max(y0, y1))));
  for (int y = ay; y < by; ++y)
    for (int x = ax; x < bx; ++x) image.SetPixel(x, y, color);
}

// Playground sketch: grass, a sand pit, a slide and swings.
Picture PlaygroundSketch() {
  tov::Image image(kMapWidth, kMapHeight, Byte({0.47f, 0.74f, 0.38f, 1.0f}));
  FillRect(image, 30, 130, 150, 215, Byte({0.93f, 0.83f, 0.56f, 1.0f}));
  FillRect(image, 200, 40, 320, 70, Byte({0.94f, 0.33f, 0.36f, 1.0f}));
  FillRect(image, 290, 40, 320, 200, Byte({0.94f, 0.33f, 0.36f, 1.0f}));
  for (int i = 0; i < 3; ++i)
    FillRect(image, 60.0f + i * 40.0f, 40, 80.0f + i * 40.0f, 90, Byte({0.16f, 0.62f, 0.86f, 1}));
  image.MarkChanged();
  return std::make_shared<const tov::Image>(std::move(image));
}

}  // namespace

Picture MapPicture(Maps map) {
  if (map == Maps::PlayGround) return PlaygroundSketch();
  const level::MapParseResult parsed = level::LoadMapFile(level::LevelPath(NameOf(map)));
  tov::Image image(kMapWidth, kMapHeight, Byte({0.86f, 0.94f, 1.0f, 1.0f}));
  if (!parsed.map) {
    Debug::Log("No picture for the map " + NameOf(map) + ": its file did not load");
    image.MarkChanged();
    return std::make_shared<const tov::Image>(std::move(image));
  }
  const level::MapData& data = *parsed.map;
  // The bounds start inside out, so the first floor sets both corners.
  glm::vec2 lo{1e9f}, hi{-1e9f};
  for (const level::FloorDesc& floor : data.floors) {
    lo = glm::min(lo, floor.min);
    hi = glm::max(hi, floor.max);
  }
  // Without floors the bounds would stay inside out and spoil the scale.
  if (data.floors.empty()) lo = hi = glm::vec2(0.0f);
  // At least one unit each way, which keeps the divisions below away from zero.
  const glm::vec2 extent = glm::max(hi - lo, glm::vec2(1.0f));
  const float margin = 10.0f;
  // The tighter direction decides, so proportions are kept. A map of 40 by 20 allows 340 / 40 =
  // 8.5 and 220 / 20 = 11, and is drawn at 8.5.
  const float scale =
      std::min((kMapWidth - 2 * margin) / extent.x, (kMapHeight - 2 * margin) / extent.y);
  const glm::vec2 offset = glm::vec2(kMapWidth, kMapHeight) * 0.5f - (lo + extent * 0.5f) * scale;
  auto toPixel = [&](glm::vec2 xz) { return xz * scale + offset; };
  for (const level::FloorDesc& floor : data.floors) {
    const glm::vec2 a = toPixel(floor.min), b = toPixel(floor.max);
    FillRect(image, a.x, a.y, b.x, b.y, Byte(glm::vec4(floor.color, 1.0f)));
  }
  // Walls as their rotated footprints, sampled per pixel of their bounding box.
  for (const level::WallDesc& wall : data.walls) {
    const float yaw = wall.yaw * std::numbers::pi_v<float> / 180.0f;
    // The wall's local x and z axes after a turn about the vertical axis, written as (x, z).
    const glm::vec2 along{std::cos(yaw), -std::sin(yaw)};
    const glm::vec2 across{std::sin(yaw), std::cos(yaw)};
    // Thin walls are drawn at least 0.6 map units thick so that they stay visible on the card.
    const glm::vec2 half{wall.size.x * 0.5f, std::max(wall.size.z, 0.6f) * 0.5f};
    // The sum of the half sizes is never less than the half diagonal, so this square holds the
    // footprint at any yaw.
    const float reach = (half.x + half.y) * scale;
    const glm::vec2 c = toPixel(wall.centerXZ);
    const glm::u8vec4 colour = Byte(glm::vec4(wall.color * 0.7f, 1.0f));
    const int x0 = std::max(0, static_cast<int>(c.x - reach));
    const int x1 = std::min(kMapWidth, static_cast<int>(c.x + reach) + 1);
    const int y0 = std::max(0, static_cast<int>(c.y - reach));
    const int y1 = std::min(kMapHeight, static_cast<int>(c.y + reach) + 1);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        // Back from pixels to map units, where the half sizes are measured.
        const glm::vec2 d = (glm::vec2(x + 0.5f, y + 0.5f) - c) / scale;
        if (std::abs(glm::dot(d, along)) <= half.x && std::abs(glm::dot(d, across)) <= half.y)
          image.SetPixel(x, y, colour);
      }
    }
  }
  image.MarkChanged();
  return std::make_shared<const tov::Image>(std::move(image));
}

Picture WheelFace(const std::vector<glm::vec4>& colors, int size) {
  tov::Image image(size, size);
  const float r = size * 0.5f;
  const float segment = 360.0f / static_cast<float>(std::max<std::size_t>(colors.size(), 1));
  const glm::u8vec4 rim = Byte({1.0f, 1.0f, 1.0f, 1.0f});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > r) continue;
      // An empty colour list gives a plain white disc and never reaches the modulo by its size.
      if (d > r - size * 0.025f || colors.empty()) {
        image.SetPixel(x, y, rim);
        continue;
      }
      // Degrees counter-clockwise on screen from the top (y grows downwards).
      float deg = std::atan2(-dx, -dy) * 180.0f / std::numbers::pi_v<float>;
      // Half a segment is added so that segment 0 straddles the top. With four colours, straight
      // up gives 45 and index 0, and straight left gives 135 and index 1. The 720 keeps the value
      // positive for fmod.
      deg = std::fmod(deg + segment * 0.5f + 720.0f, 360.0f);
      const auto index = static_cast<std::size_t>(deg / segment) % colors.size();
      image.SetPixel(x, y, Byte(colors[index]));
    }
  }
  image.MarkChanged();
  return std::make_shared<const tov::Image>(std::move(image));
}

Picture Pointer(int size, glm::vec4 color) {
  tov::Image image(size, size);
  const glm::u8vec4 c = Byte(color);
  for (int y = 0; y < size; ++y) {
    // The half width shrinks with each row. At size 10, row 0 has 4.75 and fills all ten pixels,
    // while row 8 has 0.75 and fills two.
    const float halfWidth = (1.0f - (y + 0.5f) / size) * size * 0.5f;
    for (int x = 0; x < size; ++x)
      if (std::abs(x + 0.5f - size * 0.5f) <= halfWidth) image.SetPixel(x, y, c);
  }
  image.MarkChanged();
  return std::make_shared<const tov::Image>(std::move(image));
}

}  // namespace tov::content::home
