// The title list as the player scrolls it, drawn by the software renderer on the real atlas and
// fonts: once the screen is built, a wheel step and the glide that follows reach the renderer as
// named changes, and no frame walks the scene.
#include "engine/gfx/renderer.h"
#include "support/pixel_diff.h"
#include "title/title_fixture.h"

namespace title_test {
namespace {

class TitleWalk : public TitleTest {
 protected:
  int walksWhile(engine::Renderer& r, int frames) {
    int walks = 0;
    for (int i = 0; i < frames; ++i) {
      host.frame();
      r.render(host.engine());
      r.present();
      walks += r.stats().walked ? 1 : 0;
    }
    return walks;
  }
};

TEST_F(TitleWalk, AWheelScrollOfTheListWalksNothing) {
  game::StageManager& sm = openTitle();
  auto renderer = engine::Renderer::createHeadless();
  host.advance(1);
  walksWhile(*renderer, 5);
  const float y0 = sm.btns->transform.localPosition.y;
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    host.wheel(-1, {360, 500});
    EXPECT_EQ(walksWhile(*renderer, 40), 0);
  }
  EXPECT_GT(sm.btns->transform.localPosition.y, y0) << "the list moved";
  // What the changes drew is what a walk of the whole scene draws.
  auto fresh = engine::Renderer::createHeadless();
  fresh->render(host.engine());
  EXPECT_LE(test_support::differingPixels(*renderer->readPixels(), *fresh->readPixels()),
            test_support::kPartialRedrawEdgePixels);
}

}  // namespace
}  // namespace title_test
