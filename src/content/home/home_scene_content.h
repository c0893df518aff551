#pragma once
// The "Home Scene": the start panel with the name, the turning character and the wallet;
// the map cards, the mode buttons and the difficulty; the loading bar; the settings; the
// outfit selection and shop; the prize wheel and the daily reward. Object names follow
// the fields and methods they stand for (docs/driver-protocol.md lists them).

namespace tov::content {

// Registers "Home Scene" with the scene manager (again replaces the earlier definition).
void RegisterHomeScene();

// Builds the home scene's objects into the world (what the registered scene runs).
void BuildHomeScene();

}  // namespace tov::content
