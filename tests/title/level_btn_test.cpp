/*
 * Checks how the title's picture buttons get their images: the size a picture is fitted to, the
 * grey thumbnail made from its pixels, and what a button shows for a painted, cleared or untouched
 * picture. The plain tests call the image functions on small textures built by hand. The fixture
 * tests first store cleared levels or painting files, then open the title, because the buttons
 * take their look from that stored state as the scene is built. Later scene loads show which
 * textures are kept and which are decoded again.
 */
#include "game/services/ui_build.h"
#include "game/title/level_btn.h"

#include <gtest/gtest.h>

#include "support/contrast.h"
#include "title_fixture.h"

using game::LEVEL_BTN;
using game::Vars;

namespace title_test {
namespace {

TEST(ThumbnailSize, LongerSideTwoHundredFiftyOddSidesRoundedUpToEven) {
  struct Case {
    int w, h;
    float tw, th;
  };
  // The longer side becomes 250 and the other follows in proportion: 33 x 20 gives 20 * 250 / 33 =
  // 151.5, expected as 152, and 61 x 60 gives 245.9, expected as 246. A zero side gives a zero
  // size.
  for (Case c : {Case{40, 25, 250, 156}, Case{33, 20, 250, 152}, Case{20, 33, 152, 250}, Case{30, 30, 250, 250},
                 Case{61, 60, 250, 246}, Case{1, 1, 250, 250}, Case{0, 5, 0, 0}})
    EXPECT_EQ(game::ui::fitSize(c.w, c.h, 250), engine::Vec2(c.tw, c.th)) << c.w << " x " << c.h;
  EXPECT_EQ(game::ui::fitSize(40, 25, 512), engine::Vec2(512, 320));
}

// A white heart on a white tile: its thumbnail's outline stands 3:1 from the tile as drawn (half
// opacity over white), its inside keeps its grey, and a dark outline is left as it is.
TEST(Thumbnail, ALightPicturesOutlineStandsOutOnItsTile) {
  // The border of one transparent pixel around the 4 x 3 block makes its edge pixels the outline;
  // only (2, 2) and (3, 2) have coloured neighbours on all four sides.
  engine::Texture t(6, 5);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 5; ++x) t.setPixel(x, y, {0.93f, 0.93f, 0.93f, 1});
  t.setPixel(4, 1, {0.1f, 0.1f, 0.1f, 1});  // already dark
  auto g = game::thumbnailOf(t);
  auto onTile = [](const engine::Color& c) {
    // Even black comes out at 0.5 here, about 4:1 against white by the WCAG formula, so 3:1 is
    // within reach but 4.5:1 would not be.
    const float v = c.r * 0.5f + 0.5f;  // half opacity over the white tile
    return engine::Color{v, v, v, 1};
  };
  for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {1, 2}, {4, 3}, {2, 3}})
    EXPECT_GE(testsupport::contrastRatio(onTile(g->getPixel(x, y)), engine::Color::white()), 3.f) << x << "," << y;
  EXPECT_NEAR(g->getPixel(2, 2).r, 0.93f, 0.01f) << "the inside keeps its grey";
  EXPECT_NEAR(g->getPixel(4, 1).r, 0.1f, 0.01f);
  EXPECT_EQ(g->getPixel(0, 0).a, 0);
}

TEST(GreyCopy, LumaPerPixelKeepsAlphaAndSize) {
  engine::Texture t(3, 2);
  t.setPixel(0, 0, {1, 0, 0, 1});
  t.setPixel(1, 0, {0, 1, 0, 0.5f});
  t.setPixel(2, 0, {0, 0, 1, 1});
  t.setPixel(0, 1, {1, 1, 1, 1});
  // (1, 1) stays fully transparent; (2, 1) is a transparent pixel with colour.
  t.setPixel(2, 1, {0.2f, 0.4f, 0.6f, 0});
  auto g = game::greyCopy(t);
  ASSERT_EQ(g->width(), 3);
  ASSERT_EQ(g->height(), 2);
  EXPECT_TRUE(g->pointFilter);
  // The tolerance is below one 8-bit step (1/255, about 0.0039), while the three channels must
  // match exactly.
  auto near = [](engine::Color c, float y, float a) {
    return std::abs(c.r - y) < 0.003f && c.r == c.g && c.g == c.b && std::abs(c.a - a) < 0.003f;
  };
  EXPECT_TRUE(near(g->getPixel(0, 0), 0.299f, 1));
  EXPECT_TRUE(near(g->getPixel(1, 0), 0.587f, 0.5f));
  EXPECT_TRUE(near(g->getPixel(2, 0), 0.114f, 1));
  EXPECT_TRUE(near(g->getPixel(0, 1), 1, 1));
  EXPECT_EQ(g->getPixel(1, 1).a, 0);
  EXPECT_EQ(g->getPixel(2, 1).a, 0);
}

// The single red pixel marks the texture as the painting, since a grey thumbnail has equal
// channels. Both sides must be at least 2 for (1, 1) to exist.
engine::Texture tinyPainting(int w, int h) {
  engine::Texture t(w, h);
  t.setPixel(1, 1, {1, 0, 0, 1});
  return t;
}

TEST_F(TitleTest, ButtonsShowGreyThumbnailPaintingAndClearedMark) {
  storeCleared({4, 5});
  savePainting(1, tinyPainting(30, 30));  // uncleared, painted
  savePainting(5, tinyPainting(33, 20));  // cleared, painted
  openTitle();
  auto button = [&](int num) { return manager().btnObj.at(static_cast<std::size_t>(num - 1))->getComponent<LEVEL_BTN>(); };

  struct Case {
    int num;
    bool painted, cleared;
    float w, h;
  };
  // The four cases cover each mix of painted and cleared; a painting is shown at the same size as
  // the thumbnail beneath it.
  for (Case c : {Case{1, true, false, 250, 250}, Case{4, false, true, 250, 156}, Case{5, true, true, 250, 152},
                 Case{6, false, false, 152, 250}}) {
    LEVEL_BTN* b = button(c.num);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->gameObject().name, std::to_string(c.num));
    EXPECT_EQ(b->img->texture(), Vars::loadedImg[static_cast<std::size_t>(c.num - 1)]) << c.num;
    EXPECT_EQ(b->img->color(), engine::Color(1, 1, 1, 0.5f));
    EXPECT_FLOAT_EQ(b->img->width(), c.w) << c.num;
    EXPECT_FLOAT_EQ(b->img->height(), c.h) << c.num;
    EXPECT_EQ(b->savedImg->gameObject().activeSelf(), c.painted) << c.num;
    if (c.painted) {
      EXPECT_FLOAT_EQ(b->savedImg->width(), c.w);
      EXPECT_EQ(b->savedImg->texture()->getPixel(1, 1), engine::Color(1, 0, 0, 1));
    }
    EXPECT_EQ(b->clearImg->gameObject().activeSelf(), c.cleared) << c.num;
    EXPECT_EQ(b->bg->color(), c.cleared ? engine::Color(0.9f, 0.9f, 0.9f, 1) : engine::Color::white()) << c.num;
  }
  EXPECT_EQ(button(4)->clearImg->spriteName(), "check");
  EXPECT_FLOAT_EQ(button(4)->clearImg->width(), 64);  // the sprite's own size
}

// The game screen rewrites a painting between visits: the title decodes it again then, and only
// then.
TEST_F(TitleTest, APaintingIsDecodedAgainOnceItsFileChangedWhileTheGreyCacheStays) {
  openTitle();
  // Looked up afresh on each call, because a visit loads the scene again and a pointer kept from
  // before would belong to the old one.
  auto button = [&] { return manager().btnObj[1]->getComponent<LEVEL_BTN>(); };
  auto visit = [&] {
    host.engine().loadScene("MAIN");
    host.advance(0.2);
  };
  EXPECT_FALSE(button()->savedImg->gameObject().activeSelf());
  auto grey = Vars::loadedImg[1];

  savePainting(2, tinyPainting(60, 60));  // the game screen saved it
  visit();
  ASSERT_TRUE(button()->savedImg->gameObject().activeSelf());
  EXPECT_EQ(button()->img->texture(), grey);
  const auto first = button()->savedImg->texture();
  EXPECT_EQ(first->getPixel(1, 1), engine::Color(1, 0, 0, 1));
  visit();
  EXPECT_EQ(button()->savedImg->texture(), first) << "an unchanged file is not read again";

  // With equal dimensions, only a check that notices the rewritten file can tell this painting
  // from the red one.
  engine::Texture green(60, 60);  // the same size, other cells
  green.setPixel(1, 1, {0, 1, 0, 1});
  savePainting(2, green);
  visit();
  ASSERT_TRUE(button()->savedImg->gameObject().activeSelf());
  EXPECT_EQ(button()->savedImg->texture()->getPixel(1, 1), engine::Color(0, 1, 0, 1));

  // The decoded texture from the last visit must not be shown once its file is gone.
  ASSERT_TRUE(data().remove("2.PNG"));  // a restart of the picture
  visit();
  EXPECT_FALSE(button()->savedImg->gameObject().activeSelf());
}

TEST_F(TitleTest, AnUndecodablePaintingIsLoggedAndLeftOut) {
  const std::uint8_t junk[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(data().replaceAtomically("3.PNG", junk));
  // Capturing starts before the title opens, since the message is logged while the buttons are
  // being built.
  engine::LogCapture logs;
  openTitle();
  auto* b = manager().btnObj[2]->getComponent<LEVEL_BTN>();
  EXPECT_FALSE(b->savedImg->gameObject().activeSelf());
  EXPECT_TRUE(logs.contains("saved painting 3.PNG does not decode"));
}

TEST_F(TitleTest, ATapOnAButtonNotifiesTheControllerWithItsName) {
  storeCleared({7});
  openTitle();
  // Index 6 holds picture 7, so the number expected below comes from the button's name and not its
  // index.
  manager().btnObj[6]->getComponent<LEVEL_BTN>()->selectLevel();
  EXPECT_EQ(Vars::selectLevel, 7);
  EXPECT_TRUE(manager().isContinue);
}

}  // namespace
}  // namespace title_test
