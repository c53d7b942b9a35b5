#pragma once
// The player's store (prefs.sqlite3) and data folder belong to the run: a host attaches them to its
// Engine at start; they live until the engine goes, after every scene object, and get a last try at
// writes the disk refused when the run ends.
#include <memory>

#include "engine/core/engine.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"

namespace engine {

void setPrefs(Engine& e, std::unique_ptr<KeyValueStore> store);
void setDataFolder(Engine& e, std::unique_ptr<DataFolder> folder);

// Without a store set, an in-memory one; without a folder, a temporary one (logged).
KeyValueStore& prefs(Engine& e = Engine::current());
DataFolder& dataFolder(Engine& e = Engine::current());

}  // namespace engine
