#pragma once
// Registers everything the game needs on the current engine: its scenes (by name and build
// index) and its object templates. The app and the tests call it once per engine.
#include <string>

namespace engine {
class Engine;
}

namespace game {

void registerGame();

// Adds the settings keys the game reads to the engine's registry (game/settings_keys.cpp). Runs
// before any settings are read, so their values are checked; registerGame() calls it too.
void registerSettingKeys();

// The scene a run opens on: the one at build index 0 (the cross-promotion screen), or on the linux
// profile with more.show_at_start = 0 the one after it (the title; its MORE control leads back).
std::string firstScene(const engine::Engine& e);

}  // namespace game
