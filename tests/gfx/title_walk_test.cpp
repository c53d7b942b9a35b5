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
  // Widgets drawn into cached layers, and layers drawn whole, over some frames.
  struct LayerWork {
    int items = 0, whole = 0;
  };
  LayerWork layerWorkWhile(engine::Renderer& r, int frames) {
    LayerWork w;
    for (int i = 0; i < frames; ++i) {
      host.frame();
      r.render(host.engine());
      r.present();
      w.items += r.stats().layerItemsDrawn;
      w.whole += r.stats().layersRasterised;
    }
    return w;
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

// The list's rows are one cached layer: a wheel step slides what was drawn and draws only the rows
// coming into view, never the whole layer again, and the frame it leaves is a fresh frame's.
TEST_F(TitleWalk, AWheelStepDrawsOnlyTheRowsComingIntoView) {
  game::StageManager& sm = openTitle();
  auto renderer = engine::Renderer::createHeadless();
  host.advance(1);
  const LayerWork first = layerWorkWhile(*renderer, 5);
  const int firstRaster = first.items;
  ASSERT_GE(first.whole, 1) << "the list is drawn as a cached layer";
  ASSERT_GT(firstRaster, 8) << "the rows in view and their margin are drawn into it";
  const float y0 = sm.btns->transform.localPosition.y;
  int drawnInSteps = 0;
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    host.wheel(-1, {360, 500});
    const LayerWork stepWork = layerWorkWhile(*renderer, 40);
    const int drawn = stepWork.items;
    EXPECT_EQ(stepWork.whole, 0) << "a scroll never draws the whole layer again";
    EXPECT_LT(drawn, firstRaster / 2) << "only the rows coming into view are drawn";
    drawnInSteps += drawn;
  }
  EXPECT_GT(sm.btns->transform.localPosition.y, y0 + 300) << "the list moved past the drawn margin";
  EXPECT_GT(drawnInSteps, 0) << "rows scrolled into view were drawn";
  auto fresh = engine::Renderer::createHeadless();
  fresh->render(host.engine());
  EXPECT_LE(test_support::differingPixels(*renderer->readPixels(), *fresh->readPixels()),
            test_support::kPartialRedrawEdgePixels);
}

}  // namespace
}  // namespace title_test
