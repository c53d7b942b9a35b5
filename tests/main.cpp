// Test entry point: keeps the log off stderr (tests read it through captures) unless
// TESSERA_TEST_LOG=1 asks to see it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/io/log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* show = std::getenv("TESSERA_TEST_LOG");
  engine::setLogToStderr(show && std::strcmp(show, "1") == 0);
  return RUN_ALL_TESTS();
}
