#pragma once
// Registers everything the game needs on the current engine: its scenes (by name and build
// index) and its object templates. The app and the tests call it once per engine.
namespace game {

void registerGame();

}  // namespace game
