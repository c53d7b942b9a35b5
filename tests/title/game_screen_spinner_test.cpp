// The loading spinners of the game screen turn, as the title's does: 30 degrees clockwise every
// fifth of a second while their overlay is up.
#include <cmath>

#include "game/services/loader.h"
#include "play/level_fixture.h"

namespace game::testing {
namespace {

using GameScreenSpinner = LevelTest;

float clockwiseTurn(float before, float after) { return std::fmod(before - after + 720.0f, 360.0f); }

TEST_F(GameScreenSpinner, TurnsWhileTheLoadingOverlaysAreUp) {
  writePicture(1, solid(4, 4));
  writePicture(2, solid(4, 4));
  LevelManager& m = open(1);
  m.nextGame();  // the overlay covers the wait before the next picture is built
  engine::GameObject* loading = m.loadingPanel.get();
  ASSERT_NE(loading, nullptr);
  ASSERT_TRUE(loading->activeSelf());
  engine::GameObject* spinner = loading->findChild("spinner");
  ASSERT_NE(spinner, nullptr);
  const float first = spinner->transform.localRotation;
  host_->frame();
  EXPECT_FLOAT_EQ(clockwiseTurn(first, spinner->transform.localRotation), Loader::kStep) << "a step as it shows";

  // Held up (a slow picture), both overlays keep turning.
  for (const engine::ObjectRef* panel : {&m.loadingPanel, &m.savePanel}) {
    engine::GameObject* p = panel->get();
    ASSERT_NE(p, nullptr);
    p->setActive(true);
    host_->frame();
    engine::GameObject* s = p->findChild("spinner");
    const float before = s->transform.localRotation;
    host_->advance(3 * Loader::kInterval + 0.01);
    EXPECT_FLOAT_EQ(clockwiseTurn(before, s->transform.localRotation), 3 * Loader::kStep) << p->name;
    p->setActive(false);
  }
}

}  // namespace
}  // namespace game::testing
