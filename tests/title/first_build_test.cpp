// The first title of a run on the shipped pictures: its 993 buttons are spread over frames by a
// share of each frame's work, not by waits, so the list is usable within half a second of frames
// at 60 Hz while the loading bar moves.
#include <gtest/gtest.h>

#include "engine/io/kv_store.h"
#include "engine/platform/headless_host.h"
#include "game/game.h"
#include "game/state/vars.h"
#include "game/title/stage_manager.h"
#include "engine/io/player_data.h"

namespace {

TEST(TitleFirstBuild, TheWholeListIsUsableWithinHalfASecondOfFramesWithTheBarMoving) {
  game::Vars::reset();
  engine::HeadlessHost host;  // a fixed clock: pieces of work a frame, the same on any machine
  engine::prefs(host.engine()).setInt("firstPlayCheck", 2);
  game::registerGame();
  ASSERT_TRUE(host.engine().loadSceneNow("MAIN"));
  auto* sm = host.engine().find("StageManager")->getComponent<game::StageManager>();
  ASSERT_NE(sm, nullptr);
  int frames = 0;
  std::vector<float> bar;
  auto usable = [&] {
    return sm->btns && sm->btns->transform.children().size() == static_cast<std::size_t>(game::Vars::maxLevel) &&
           sm->tapBtn2->gameObject().activeSelf() && !sm->imgLoadingObj->activeSelf();
  };
  while (!usable() && frames < 600) {
    host.frame();
    ++frames;
    if (sm->imgLoadingObj->activeSelf()) bar.push_back(sm->loadingBar->fillAmount());
  }
  ASSERT_TRUE(usable()) << "the list was not built in 10 seconds of frames";
  EXPECT_LE(frames, 30) << "launch to a usable list took " << frames << " frames at 60 Hz";
  ASSERT_GE(bar.size(), 5u) << "the loading bar was shown for too few frames to be seen moving";
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_LT(bar[1], bar[bar.size() - 2]) << "the bar did not move";
  game::Vars::reset();
}

}  // namespace
