#pragma once
// A look-development scene: the procedural primitives on a floor, a humanoid running laps
// and another one dancing, a see-through wall, a spinning coin, and the UI theme (panel,
// buttons, labels, an input field, a drop-down, filled bars, a round timer and the
// on-screen joystick). It exists so the look can be judged at a glance.
#include <string_view>

namespace tov::content {

inline constexpr std::string_view kDemoSceneName = "Demo";

// Registers the scene with SceneManager under kDemoSceneName (again is harmless).
void RegisterDemoScene();

}  // namespace tov::content
