#pragma once
// The settings registry as the tessera binary reads it: the engine's keys, the game's and the
// app's own. Called first thing, before the command line and the settings file are read.

namespace app {

void registerSettingKeys();

}  // namespace app
