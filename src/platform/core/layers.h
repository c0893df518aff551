#pragma once
// Layers (0..31) and tags by name. The names the game relies on are built in:
// "Default" 0, "TransparentFX" 1, "IgnoreRaycast" 2, "Water" 4, "UI" 5, "Player" 8,
// "Shapes" 9, "Walls" 10, "Pickups" 11, "Enemies" 12.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tov {

struct LayerMask {
  static int NameToLayer(std::string_view name);  // -1 when unknown
  static std::string LayerToName(int layer);      // "" when unnamed
  static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
  static constexpr std::uint32_t Everything = 0xFFFFFFFFu;
};

}  // namespace tov
