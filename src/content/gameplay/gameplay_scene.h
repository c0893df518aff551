#pragma once
// The "Gameplay" scene: the chosen level, the match components, and every panel of a match
// (instructions, in-match interface, pause, end), the toast, the panel animator and the
// camera.
#include <string_view>

namespace tov::content {

inline constexpr std::string_view kGameplayScene = "Gameplay";
inline constexpr std::string_view kHomeScene = "Home Scene";

// Registers "Gameplay" with the scene manager (again replaces the earlier definition).
void RegisterGameplayScene();

}  // namespace tov::content
