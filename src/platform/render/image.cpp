/*
 * Holds RGBA8 pixels under a revision number and converts them to and from PNG through stb.
 * Construction, copying, moving and SetPixel all draw a new number, so two images do not share one
 * even when their pixels match, and a texture cached under an old number is not taken for the new
 * contents. WritePng builds on EncodePng, while DecodePng fills an Image field by field and then
 * marks it changed.
 */
#include "platform/render/image.h"

#include <cassert>
#include <fstream>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/core/log.h"
#include "platform/render/detail/ids.h"

namespace tov {

Image::Image() : revision_(detail::NextRenderId()) {}

Image::Image(int w, int h, glm::u8vec4 fill) : revision_(detail::NextRenderId()) {
  // A zero or negative size leaves an empty image, for which Valid() is false.
  if (w <= 0 || h <= 0) return;
  width = w;
  height = h;
  // Widened before multiplying, because 30000 x 30000 x 4 would overflow an int.
  rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = fill.r;
    rgba[i + 1] = fill.g;
    rgba[i + 2] = fill.b;
    rgba[i + 3] = fill.a;
  }
}

Image::Image(const Image& other)
    : width(other.width),
      height(other.height),
      rgba(other.rgba),
      revision_(detail::NextRenderId()) {}

Image& Image::operator=(const Image& other) {
  if (this != &other) {
    width = other.width;
    height = other.height;
    rgba = other.rgba;
    MarkChanged();
  }
  return *this;
}

Image::Image(Image&& other) noexcept
    : width(other.width),
      height(other.height),
      rgba(std::move(other.rgba)),
      revision_(detail::NextRenderId()) {
  // The source lost its pixels, so its size is zeroed to match and its old revision is given up.
  other.width = other.height = 0;
  other.rgba.clear();
  other.MarkChanged();
}

Image& Image::operator=(Image&& other) noexcept {
  // Without this check, moving an image onto itself would end by clearing it.
  if (this != &other) {
    width = other.width;
    height = other.height;
    rgba = std::move(other.rgba);
    MarkChanged();
    other.width = other.height = 0;
    other.rgba.clear();
    other.MarkChanged();
  }
  return *this;
}

bool Image::Valid() const {
  return width > 0 && height > 0 &&
         rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

glm::u8vec4 Image::Pixel(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width && y < height);
  // Rows lie one after another, four bytes per pixel: x = 2, y = 1 in an image 4 wide starts at
  // byte (1 * 4 + 2) * 4 = 24.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Image::SetPixel(int x, int y, glm::u8vec4 color) {
  assert(x >= 0 && y >= 0 && x < width && y < height);
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        4;
  rgba[i] = color.r;
  rgba[i + 1] = color.g;
  rgba[i + 2] = color.b;
  rgba[i + 3] = color.a;
  MarkChanged();
}

void Image::MarkChanged() { revision_ = detail::NextRenderId(); }

namespace {

// stb may deliver the PNG in several pieces, so each is appended to the vector passed as
// `context`.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
  std::vector<std::uint8_t> out;
  if (!image.Valid()) {
    Debug::Log("EncodePng: invalid image " + std::to_string(image.width) + "x" +
               std::to_string(image.height) + " with " + std::to_string(image.rgba.size()) +
               " bytes");
    return out;
  }
  const int ok = stbi_write_png_to_func(&AppendBytes, &out, image.width, image.height, 4,
                                        image.rgba.data(), image.width * 4);
  if (ok == 0) {
    Debug::Log("EncodePng: encoder failed");
    // Drops any partial output, since WritePng takes an empty result as failure.
    out.clear();
  }
  return out;
}

bool WritePng(const std::string& path, const Image& image) {
  const std::vector<std::uint8_t> png = EncodePng(image);
  if (png.empty()) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    Debug::Log("WritePng: cannot open " + path);
    return false;
  }
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes the buffer, so the check that follows also catches errors that appear only
  // then, such as a full disk.
  file.close();
  if (!file) {
    Debug::Log("WritePng: write failed for " + path);
    return false;
  }
  return true;
}

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes) {
  // stb takes the length as an int, so larger inputs are refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    Debug::Log("DecodePng: no data");
    return std::nullopt;
  }
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA output whatever the file holds; `channels` receives the file's own
  // count and is not used.
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (pixels == nullptr) {
    const char* reason = stbi_failure_reason();
    Debug::Log(std::string("DecodePng: ") + (reason ? reason : "unreadable picture"));
    return std::nullopt;
  }
  Image image;
  image.width = w;
  image.height = h;
  image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // The pixels were copied above; stb's buffer must go back through stb's own free function.
  stbi_image_free(pixels);
  image.MarkChanged();
  return image;
}

}  // namespace tov
