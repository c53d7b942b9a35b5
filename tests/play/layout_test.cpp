// Controls of the game screen that can be on screen together do not lie on one another.
#include "tests/play/level_fixture.h"

namespace game::testing {
namespace {

using LayoutTest = LevelTest;

struct Rect {
  float l, b, r, t;
  bool overlaps(const Rect& o) const { return l < o.r && o.l < r && b < o.t && o.b < t; }
};

// The widget's rectangle in the UI camera's space, through its parents' positions and scales.
Rect rectOf(engine::GameObject& o) {
  const auto* w = o.getComponent<engine::Widget>();
  EXPECT_NE(w, nullptr) << o.name;
  engine::Vec2 mn = w->localMin(), mx = w->localMax();
  for (engine::GameObject* g = &o; g && !g->getComponent<engine::Camera>(); g = g->transform.parent()) {
    const auto& t = g->transform;
    mn = {mn.x * t.localScale.x + t.localPosition.x, mn.y * t.localScale.y + t.localPosition.y};
    mx = {mx.x * t.localScale.x + t.localPosition.x, mx.y * t.localScale.y + t.localPosition.y};
  }
  return {mn.x, mn.y, mx.x, mx.y};
}

TEST_F(LayoutTest, TheControlThatBringsTheClearPanelBackCoversNoOtherControl) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  m.showImg();
  engine::GameObject* close = m.showCloseBtn.get();
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(close->activeInHierarchy());
  const Rect x = rectOf(*close);
  for (const char* name : {"pauseBtn", "shopBtn", "zoomInBtn", "zoomOutBtn", "zoomResetBtn", "resetPixelBtn",
                           "magicBtn", "bombBtn", "sprayBtn", "titleImg"}) {
    SCOPED_TRACE(name);
    engine::GameObject* other = m.uiPanel->findChild(name);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(x.overlaps(rectOf(*other)));
  }
}

}  // namespace
}  // namespace game::testing
