// Controls of the game screen that can be on screen together do not lie on one another.
#include "game/services/theme.h"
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

// Night mode darkens every card of the screen, those that show a caption picture ("Paused",
// "Complete!", an item's how-to, "Gold") too: such a picture's dark lettering is drawn lit by a
// copy over it, and the labels on the card take the night's ink.
TEST_F(LayoutTest, InNightModeCardsGoDarkAndTheirCaptionPicturesLight) {
  struct DayAgain {
    ~DayAgain() { Theme::setNight(false); }
  } dayAgain;
  Theme::setNight(true);
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  host_->frames(1);
  auto lightness = [](const engine::Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; };
  ASSERT_NE(m.cam.get(), nullptr);
  EXPECT_LT(lightness(m.cam->clearColor.get()), 0.3f) << "the night look is on";
  for (const engine::ObjectRef* panel : {&m.pausePanel, &m.clearPanel, &m.unpickPanel, &m.shopPanel, &m.reviewPanel}) {
    engine::GameObject* p = panel->get();
    ASSERT_NE(p, nullptr);
    engine::GameObject* card = p->findChild("card");
    ASSERT_NE(card, nullptr) << p->name;
    EXPECT_LT(lightness(card->getComponent<engine::Sprite>()->color()), 0.3f) << p->name;
  }
  // "Paused": the atlas picture hidden, a copy with light lettering in its place.
  engine::Sprite* heading = m.pauseImg.get();
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->alpha(), 0);
  engine::GameObject* lit = heading->gameObject().findChild(heading->gameObject().name + "Lit");
  ASSERT_NE(lit, nullptr);
  const auto& t = lit->getComponent<engine::TextureWidget>()->texture();
  ASSERT_NE(t, nullptr);
  int inked = 0, light = 0;
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x)
      if (const engine::Color c = t->getPixel(x, y); c.a > 0.9f) {
        ++inked;
        light += lightness(c) > 0.8f;
      }
  EXPECT_GT(inked, 50);
  EXPECT_EQ(light, inked) << "every opaque pixel of the lettering is light";
  // Figures on such a card take the night's ink: the gold the player has on the item panel.
  engine::GameObject* have = m.unpickPanel->findChild("myGoldTxt");
  ASSERT_NE(have, nullptr);
  EXPECT_GT(lightness(have->getComponent<engine::Label>()->color()), 0.8f);
}

}  // namespace
}  // namespace game::testing
