#pragma once
// The game screen opened on picture n as the title screen opens it, in a run already started: the
// run's state initialised, the picture and its size group chosen, the scene loaded. The caller runs
// the first frame (headless, or drawn by its renderer).
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "game/state/vars.h"

namespace testsupport {

inline void loadLevelScene(engine::Engine& e, int n, int tapNum = 2) {
  game::Vars::screenWid = 1;
  game::Vars::init();
  game::Vars::selectLevel = n;
  game::Vars::tapNum = tapNum;
  EXPECT_TRUE(e.loadSceneNow("LEVEL"));
}

}  // namespace testsupport
