// Test entry point: keeps the log off stderr (tests read it through captures) unless
// TESSERA_TEST_LOG=1 asks to see it, makes a call by an unknown handler name a failure, and reads
// the source tree's assets (the test binary has none beside it). Every layer's settings keys are
// registered first, as the game binary does, so settings read in any test are checked alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/settings_keys.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  app::registerSettingKeys();
  const char* show = std::getenv("TESSERA_TEST_LOG");
  engine::setLogToStderr(show && std::strcmp(show, "1") == 0);
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  engine::Engine::setUnknownMethodReporter([](const std::string& what) { ADD_FAILURE() << what; });
  return RUN_ALL_TESTS();
}
