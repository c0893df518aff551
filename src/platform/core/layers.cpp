/*
 * Translates between layer names and numbers through one fixed table, in which a name's position
 * is its layer number.
 */
#include "platform/core/layers.h"

#include <array>

namespace tov {
namespace {
constexpr std::array<std::string_view, 32> kLayerNames = {
    "Default", "TransparentFX", "IgnoreRaycast", "",      "Water",   "UI",     "",
    "",        "Player",        "Shapes",        "Walls", "Pickups", "Enemies"};
}

int LayerMask::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (kLayerNames[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer > 31) return "";
  return std::string(kLayerNames[static_cast<std::size_t>(layer)]);
}

// Each known name sets the bit of its layer and unknown names are skipped: "Player" (8) and
// "Walls" (10) give 0x100 | 0x400 = 0x500.
std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (auto n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1u << static_cast<unsigned>(l);
  return mask;
}

}  // namespace tov
