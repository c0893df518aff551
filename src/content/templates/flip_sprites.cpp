#include "content/templates/flip_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include <glm/glm.hpp>

namespace tov::templates {

namespace {

constexpr int kSize = 64;    // pixels
constexpr int kSamples = 4;  // per pixel and axis, for smooth edges
constexpr int kCoinFrames = 10;
constexpr int kDiamondFrames = 8;

// Colour (premultiplied later) of the point (x, y) in -1..1, y up; alpha 0 outside.
using Shader = std::function<glm::vec4(float x, float y)>;

Sprite Draw(const Shader& shade) {
  tov::Image image(kSize, kSize);
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px) {
      glm::vec3 colour(0.0f);
      float alpha = 0.0f;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = ((px + (sx + 0.5f) / kSamples) / kSize) * 2.0f - 1.0f;
          const float y = 1.0f - ((py + (sy + 0.5f) / kSamples) / kSize) * 2.0f;
          const glm::vec4 c = shade(x, y);
          colour += glm::vec3(c) * c.a;
          alpha += c.a;
        }
      const float n = kSamples * kSamples;
      const glm::vec3 rgb = alpha > 0.0f ? colour / alpha : glm::vec3(0.0f);
      const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      };
      image.SetPixel(px, py, {byte(rgb.r), byte(rgb.g), byte(rgb.b), byte(alpha / n)});
    }
  return std::make_shared<const tov::Image>(std::move(image));
}

constexpr glm::vec3 kGoldRim{0.86f, 0.55f, 0.10f};
constexpr glm::vec3 kGoldFace{1.00f, 0.80f, 0.22f};
constexpr glm::vec3 kGoldDeep{0.93f, 0.62f, 0.12f};
constexpr glm::vec3 kGemLight{0.55f, 0.92f, 1.00f};
constexpr glm::vec3 kGemMid{0.38f, 0.80f, 1.00f};
constexpr glm::vec3 kGemDeep{0.20f, 0.52f, 0.95f};
constexpr glm::vec3 kWhite{1.0f, 1.0f, 1.0f};

// `turn` 0..1 of a half turn: the coin seen at that angle, narrowing to its edge.
Sprite CoinFrame(float turn) {
  const float c = std::cos(turn * std::numbers::pi_v<float>);
  const float width = std::max(std::abs(c), 0.12f);
  return Draw([width, c](float x, float y) -> glm::vec4 {
    constexpr float r = 0.9f;
    const float ex = x / (r * width), ey = y / r;
    const float d = ex * ex + ey * ey;
    if (d > 1.0f) return glm::vec4(0.0f);
    // Seen near edge-on, the rim is all there is.
    if (std::abs(c) < 0.2f) return glm::vec4(kGoldRim, 1.0f);
    if (d > 0.70f) return glm::vec4(kGoldRim, 1.0f);
    // The raised face, a slot across it, and a glint at the upper left.
    if (std::abs(ex) < 0.14f && std::abs(ey) < 0.46f) return glm::vec4(kGoldDeep, 1.0f);
    const float gx = ex + 0.38f, gy = ey - 0.42f;
    if (gx * gx + gy * gy < 0.05f) return glm::vec4(glm::mix(kGoldFace, kWhite, 0.7f), 1.0f);
    return glm::vec4(kGoldFace, 1.0f);
  });
}

// `turn` 0..1 of one facet: the gem's eight facets slide across its face.
Sprite DiamondFrame(float turn) {
  return Draw([turn](float x, float y) -> glm::vec4 {
    constexpr float top = 0.62f, girdle = 0.28f, bottom = -0.86f;
    constexpr float tableHalf = 0.50f, girdleHalf = 0.88f;
    if (y > top || y < bottom) return glm::vec4(0.0f);
    float half;
    if (y >= girdle)
      half = glm::mix(girdleHalf, tableHalf, (y - girdle) / (top - girdle));
    else
      half = girdleHalf * (y - bottom) / (girdle - bottom);
    if (std::abs(x) > half) return glm::vec4(0.0f);
    // Facets as bands of the angle round the gem's axis.
    constexpr float facet = 2.0f * std::numbers::pi_v<float> / 8.0f;
    const float around = std::asin(std::clamp(x / half, -1.0f, 1.0f));
    const float shifted = around / facet + turn + 0.5f;
    const int band = static_cast<int>(std::floor(shifted));
    const float light = 0.75f + 0.25f * std::cos(around);
    const bool crown = y >= girdle;
    glm::vec3 colour =
        (band % 2 == 0) ? (crown ? kGemLight : kGemMid) : (crown ? kGemMid : kGemDeep);
    // A thin bright line at the girdle and a glint on the table.
    if (std::abs(y - girdle) < 0.035f) colour = glm::mix(colour, kWhite, 0.6f);
    if (crown && x < -0.05f && x > -0.30f && y > 0.42f && y < 0.56f)
      colour = glm::mix(colour, kWhite, 0.75f);
    return glm::vec4(colour * light, 1.0f);
  });
}

std::vector<Sprite> Frames(int count, Sprite (*frame)(float)) {
  std::vector<Sprite> frames;
  frames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) frames.push_back(frame(static_cast<float>(i) / count));
  return frames;
}

}  // namespace

const std::vector<Sprite>& CoinFlipFrames() {
  static const std::vector<Sprite> frames = Frames(kCoinFrames, CoinFrame);
  return frames;
}

const std::vector<Sprite>& DiamondFlipFrames() {
  static const std::vector<Sprite> frames = Frames(kDiamondFrames, DiamondFrame);
  return frames;
}

}  // namespace tov::templates
