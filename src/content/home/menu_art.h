#pragma once
// Pictures the home menu draws in code: a top-down sketch of each map for its card, and
// the prize wheel's face with its pointer.
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "match/enums.h"
#include "platform/render/image.h"

namespace tov::content::home {

using Picture = std::shared_ptr<const tov::Image>;

// The map seen from above, floors and walls, fitted into the picture. A map without a
// file (the one still to come) gets a sketch of grass and play equipment.
Picture MapPicture(Maps map);

// A disc of `colors.size()` equal segments, segment 0 centred at the top and the others
// following counter-clockwise, as the wheel's segments are laid out.
Picture WheelFace(const std::vector<glm::vec4>& colors, int size);
// A downward-pointing triangle.
Picture Pointer(int size, glm::vec4 color);

}  // namespace tov::content::home
