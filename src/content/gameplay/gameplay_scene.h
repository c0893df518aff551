#pragma once
// The "Gameplay" scene: the chosen level, the match components, and every panel of a match
// (instructions, in-match interface, pause, end), the toast, the panel animator and the
// camera. Also a plain "Home Scene" stand-in with a way back into a match, for builds that
// have no home menu.
#include <string_view>

namespace tov::content {

inline constexpr std::string_view kGameplayScene = "Gameplay";
inline constexpr std::string_view kHomeScene = "Home Scene";

// Registers "Gameplay" with the scene manager (again replaces the earlier definition).
void RegisterGameplayScene();
// Registers the stand-in "Home Scene" unless a home scene is already registered.
void RegisterHomeSceneStandIn();

// Builds the gameplay scene's objects into the world (what the registered scene runs).
void BuildGameplayScene();

}  // namespace tov::content
