#pragma once
// Registers everything the game needs on the current engine: its scenes (by name and build
// index) and its object templates. The app and the tests call it once per engine.
#include <string>

namespace engine {
class Engine;
}

namespace game {

void registerGame();

// The scene a run opens on: the one at build index 0 (the cross-promotion screen), or on the linux
// profile with more.show_at_start = 0 the one after it (the title; its MORE control leads back).
std::string firstScene(const engine::Engine& e);

}  // namespace game
