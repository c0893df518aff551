#pragma once
// Every scene the game can load, registered by name with the scene manager.

namespace tov::content {

// Registers "Home Scene", "Gameplay" and the look-development scenes. Safe to call again.
void RegisterScenes();

}  // namespace tov::content
