#pragma once
// An RGBA8 picture in memory (top row first) and its PNG form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec4.hpp>

namespace tov {

struct Image {
  Image();
  Image(int width, int height, glm::u8vec4 fill = glm::u8vec4(0));
  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  int width = 0;                   // pixels
  int height = 0;                  // pixels
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row 0 is the top row

  bool Valid() const;  // sizes positive and consistent with `rgba`
  // Asserts on out-of-range coordinates (a programmer mistake).
  glm::u8vec4 Pixel(int x, int y) const;
  void SetPixel(int x, int y, glm::u8vec4 color);

  // Renderers cache textures by revision: writing `rgba` directly needs MarkChanged().
  void MarkChanged();
  std::uint64_t Revision() const { return revision_; }

 private:
  std::uint64_t revision_;
};

// PNG bytes of a valid image; empty (and logged) for an invalid one.
std::vector<std::uint8_t> EncodePng(const Image& image);
// Writes the PNG file; false (and logged) when the image is invalid or the file can't be written.
bool WritePng(const std::string& path, const Image& image);
// Any PNG (or other stb-readable picture) as RGBA8; nullopt (and logged) for bad bytes.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace tov
