/*
 * Copies the pixels GL has drawn into an Image, then flips the rows and forces the alpha opaque.
 * It needs a current GL context.
 */
#include "platform/render/screen_capture.h"

#include <algorithm>

#include <GLES3/gl3.h>

#include "platform/core/log.h"
#include "platform/render/window.h"

namespace tov {

Image ScreenCapture::ReadFrame(const Window& window) { return ReadFrame(window.DrawableSize()); }

Image ScreenCapture::ReadFrame(glm::ivec2 size) {
  if (size.x <= 0 || size.y <= 0) {
    Debug::Log("ScreenCapture: empty drawable");
    return Image();
  }
  Image image(size.x, size.y);
  // Rows must land tightly packed, because the flip below steps by exactly width * 4 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  // GL rows come bottom-up.
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  // Swapping stops at half height: with 5 rows, 0 and 4 then 1 and 3 trade places, and row 2
  // stays.
  for (int y = 0; y < size.y / 2; ++y) {
    auto top = image.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row);
    auto bottom = image.rgba.begin() +
                  static_cast<std::ptrdiff_t>(static_cast<std::size_t>(size.y - 1 - y) * row);
    std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(row), bottom);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  image.MarkChanged();
  return image;
}

}  // namespace tov
