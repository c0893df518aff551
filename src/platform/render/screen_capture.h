#pragma once
// Reads back the frame drawn so far (before Window::Swap) as an Image, top row first.
#include <glm/vec2.hpp>

#include "platform/render/image.h"

namespace tov {

class Window;

struct ScreenCapture {
  // The whole drawable; alpha is set to 255 so the picture is opaque.
  static Image ReadFrame(const Window& window);
  static Image ReadFrame(glm::ivec2 drawableSize);
};

}  // namespace tov
