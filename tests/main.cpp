// Test entry point: keeps the log off stderr (tests read it through captures) unless
// TESSERA_TEST_LOG=1 asks to see it, makes a call by an unknown handler name a failure, and reads
// the source tree's assets (the test binary has none beside it). Every layer's settings keys are
// registered first, as the game binary does, so settings read in any test are checked alike.
// SDL's own signal handlers stay off, as in the game: they turn SIGTERM and SIGINT into an SDL_QUIT
// event nobody reads here, and a test process (the crash soak) would never end on either.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/settings_keys.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"

int main(int argc, char** argv) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ::testing::InitGoogleTest(&argc, argv);
  app::registerSettingKeys();
  const char* show = std::getenv("TESSERA_TEST_LOG");
  engine::setLogToStderr(show && std::strcmp(show, "1") == 0);
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  engine::Engine::setUnknownMethodReporter([](const std::string& what) { ADD_FAILURE() << what; });
  return RUN_ALL_TESTS();
}
