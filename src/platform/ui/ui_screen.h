#pragma once
// The size of the screen the UI is laid out on, in pixels. The window layer sets it every
// frame from the drawable size; headless runs keep the default 1920×1080.
#include <glm/vec2.hpp>

namespace tov::ui {

struct UiScreen {
  static constexpr glm::ivec2 kDefaultSize{1920, 1080};

  static glm::ivec2 Size() { return size_; }
  // Sizes below 1×1 are taken as 1×1 (a minimised window).
  static void SetSize(glm::ivec2 pixels);
  static void SetSize(int width, int height) { SetSize(glm::ivec2(width, height)); }

 private:
  inline static glm::ivec2 size_ = kDefaultSize;
};

}  // namespace tov::ui
