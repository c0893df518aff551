/*
 * Holds the UI screen size at one pixel or more per side.
 */
#include "platform/ui/ui_screen.h"

#include <glm/common.hpp>

namespace tov::ui {

void UiScreen::SetSize(glm::ivec2 pixels) { size_ = glm::max(pixels, glm::ivec2(1)); }

}  // namespace tov::ui
