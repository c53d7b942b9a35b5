// What the board and its palette look like to the player, read from the rendered game screen:
// sprayed cells as clean as tapped ones, the chosen colour's cells marked without covering their
// numbers, wrong paint flagged on any colour, one ring on the palette, page dots in view.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/gfx/renderer.h"
#include "engine/ui/widget.h"
#include "game/board/board_aids.h"
#include "play/level_fixture.h"
#include "support/contrast.h"
#include "support/ui_rect.h"

namespace game::testing {
namespace {

using testsupport::contrastRatio;
using testsupport::relativeLuminance;

class BoardLookTest : public LevelTest {
 protected:
  engine::Texture render(const std::string& name = "") {
    if (!renderer_) renderer_ = engine::Renderer::createHeadless(720 * scale_, 1280 * scale_);
    host_->frame();
    renderer_->render(host_->engine());
    if (const char* dir = std::getenv("TESSERA_SHOTS"); dir && !name.empty())
      renderer_->screenshot(std::filesystem::path(dir) / (name + ".png"));
    auto px = scale_ == 1 ? renderer_->readPixels() : renderer_->readNativePixels();
    EXPECT_TRUE(px.has_value());
    return px ? std::move(*px) : engine::Texture();
  }
  // The pixel at a cell's point (u, v in 0..1 across it, v up) as drawn.
  Color at(const engine::Texture& t, int x, int y, float u, float v) {
    const float s = lm().pixelSize / lm().cameraSize;
    const Vec2 c = uiOfCell(x, y) + Vec2{(u - 0.5f) * s, (v - 0.5f) * s};
    return t.getPixel(static_cast<int>(std::floor((c.x + 360) * scale_)), static_cast<int>(std::floor((c.y + 640) * scale_)));
  }
  // Calls f(colour, u, v) for the cell's pixels whose (u, v) lies in [lo, hi] on both axes.
  template <class F>
  void eachPixel(const engine::Texture& t, int x, int y, float lo, float hi, F f) {
    const int n = static_cast<int>(lm().pixelSize / lm().cameraSize * scale_);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const float u = (i + 0.5f) / n, v = (j + 0.5f) / n;
        if (u >= lo && u <= hi && v >= lo && v <= hi) f(at(t, x, y, u, v), u, v);
      }
  }
  // A portrait window this many times 720 x 1280: screen pixels per UI unit.
  void portraitScale(int s) {
    scale_ = s;
    renderer_.reset();
    host_->engine().setScreenShape(720 * s, 1280 * s);
  }
  std::unique_ptr<engine::Renderer> renderer_;
  int scale_ = 1;
};

TEST_F(BoardLookTest, SprayedCellsAreTheSameSolidSquaresAsTappedOnes) {
  // 8 x 8: the first 37 cells in scan order red, the rest blue.
  writePicture(1, picture(8, 8, [](int x, int y) { return x * 8 + y < 37 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  Vars::gold = 100;
  tapCell(0, 0);  // one red cell by hand
  m.sprayClick();
  m.unpickYes();
  host_->advance(1.7);
  ASSERT_EQ(m.checkCnt[0], 0);
  const engine::Texture shot = render("sprayed");
  // Every red cell, tapped or sprayed, is red all over: no number, no grid line.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 8 && x * 8 + y < 37; ++y) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(cell(x, y)->img->detail(), nullptr);
      int off = 0;
      eachPixel(shot, x, y, 0.03f, 0.97f, [&](Color p, float, float) { off += p.r < 0.9f || p.g > 0.1f || p.b > 0.1f; });
      EXPECT_EQ(off, 0);
    }
}

// The chosen colour's open cells, at the sizes where numbers show: their digits are the same dark
// pixels as when another colour is chosen (drawn on top, nothing across them), the rest of the
// digit's box stays light, and a frame at the cell's edge tells them from the others.
TEST_F(BoardLookTest, TheChosenColoursMarkKeepsItsNumbersCrispAndDarkOnTop) {
  const Color pale = rgb(250, 240, 170), navy = rgb(20, 30, 90);
  for (int width : {33, 28, 12}) {  // cells of 15, 18 and 42 pixels
    SCOPED_TRACE("cells of " + std::to_string(500 / width) + " px");
    writePicture(width, picture(width, 1, [&](int x, int) { return x % 2 == 0 ? pale : navy; }));
    open(width);
    const int x = 6;  // pale, colour 1
    selectColour(1);
    const engine::Texture other = render("mark_other_" + std::to_string(width));
    selectColour(0);
    const engine::Texture chosen = render("mark_chosen_" + std::to_string(width));
    ASSERT_NE(BoardAids::of(lm()).markAt(x, 0), nullptr);

    int digit = 0, lostInk = 0, struck = 0;
    Color inkSeen{1, 1, 1, 1}, shade{0, 0, 0, 1};
    eachPixel(other, x, 0, 0.2f, 0.8f, [&](Color before, float u, float v) {
      const Color now = at(chosen, x, 0, u, v);
      if (relativeLuminance(before) < 0.1f) {
        ++digit;
        lostInk += relativeLuminance(now) > 0.1f;
        if (relativeLuminance(now) < relativeLuminance(inkSeen)) inkSeen = now;
      } else if (relativeLuminance(before) > 0.6f) {
        struck += relativeLuminance(now) < 0.35f;
        if (relativeLuminance(now) > relativeLuminance(shade)) shade = now;
      }
    });
    EXPECT_GT(digit, 3) << "the number shows";
    EXPECT_EQ(lostInk, 0) << "the digit is as dark as an unmarked one";
    EXPECT_EQ(struck, 0) << "nothing dark across the digit's box";
    EXPECT_GE(contrastRatio(inkSeen, shade), 4.5f) << "the marked cell's number reads";
    // The edge: a frame where the unmarked cell shows its light colour.
    int framed = 0;
    eachPixel(chosen, x, 0, 0.0f, 1.0f, [&](Color p, float u, float v) {
      if ((u < 0.08f || u > 0.92f) && v > 0.3f && v < 0.7f)
        framed += contrastRatio(p, at(other, x, 0, 0.5f, 0.12f)) >= 3;
    });
    EXPECT_GT(framed, 1) << "the mark is plain at the cell's edge";
    // The other colour's cells keep a legible number.
    Color otherInk{1, 1, 1, 1};
    eachPixel(chosen, x + 1, 0, 0.2f, 0.8f, [&](Color p, float, float) {
      if (relativeLuminance(p) < relativeLuminance(otherInk)) otherInk = p;
    });
    EXPECT_GE(contrastRatio(otherInk, at(chosen, x + 1, 0, 0.5f, 0.12f)), 4.5f);
  }
}

// Where the mark becomes a heavy shade (cells of about 10 UI px, the whole picture in portrait)
// and a large window still draws their numbers, the chosen colour's numbers change ink to read on
// it: light over the dark shade of a pale cell.
TEST_F(BoardLookTest, AtSmallCellsTheChosenColoursNumbersReadOnTheirShade) {
  const Color pale = rgb(250, 240, 170), navy = rgb(20, 30, 90);
  portraitScale(2);
  for (int width : {50, 45, 42}) {  // cells of 10, 11 and 12 UI px, twice that on screen
    SCOPED_TRACE("cells of " + std::to_string(500 / width) + " UI px");
    writePicture(width, picture(width, 1, [&](int x, int) { return x % 2 == 0 ? pale : navy; }));
    open(width);
    const int x = 6;  // pale, colour 1
    selectColour(0);
    const engine::Texture chosen = render("mark_small_" + std::to_string(width));
    ASSERT_NE(BoardAids::of(lm()).markAt(x, 0), nullptr);
    ASSERT_LE(BoardAids::of(lm()).markPixels(), 12) << "the heavy shade's level";
    Color darkest{1, 1, 1, 1}, lightest{0, 0, 0, 1};
    eachPixel(chosen, x, 0, 0.15f, 0.85f, [&](Color p, float, float) {
      if (relativeLuminance(p) < relativeLuminance(darkest)) darkest = p;
      if (relativeLuminance(p) > relativeLuminance(lightest)) lightest = p;
    });
    EXPECT_LT(relativeLuminance(darkest), 0.2f) << "the shade is dark";
    EXPECT_GE(contrastRatio(lightest, darkest), 4.5f) << "the number stands out from the shade";
  }
}

// The top bar's gold count stands clear of its coin, in portrait and landscape, short or long.
TEST_F(BoardLookTest, TheGoldDigitsKeepClearOfTheCoin) {
  writePicture(1, solid(4, 4));
  for (const bool wide : {false, true})
    for (const int gold : {0, 8888}) {
      SCOPED_TRACE(std::string(wide ? "landscape " : "portrait ") + std::to_string(gold));
      if (wide) host_->engine().setScreenShape(1280, 720);
      renderer_ = wide ? engine::Renderer::createHeadless(1280, 720) : nullptr;
      LevelManager& m = open(1);
      Vars::gold = gold;
      m.shop.storeGold();
      const engine::Texture shot = render(std::string("gold_") + (wide ? "wide_" : "tall_") + std::to_string(gold));
      // Along the bar's middle band, from the coin's centre rightwards: the coin's last column and
      // the first column of dark ink.
      const Vec2 coin = m.layout.goldIcon;
      const int cx = static_cast<int>(coin.x + shot.width() / 2.f), cy = static_cast<int>(coin.y + shot.height() / 2.f);
      int coinEnd = -1, inkStart = -1;
      for (int x = cx; x < shot.width() && inkStart < 0; ++x)
        for (int y = cy - 14; y <= cy + 14; ++y) {
          const Color p = shot.getPixel(x, y);
          if (p.r > 0.8f && p.g > 0.5f && p.b < 0.45f) coinEnd = x;
          else if (relativeLuminance(p) < 0.1f && x > coinEnd) inkStart = inkStart < 0 ? x : inkStart;
        }
      ASSERT_GT(coinEnd, cx);
      ASSERT_GT(inkStart, 0) << "the digits are drawn";
      EXPECT_GE(inkStart - coinEnd, 5) << "room between the coin and the digits";
    }
}

TEST_F(BoardLookTest, FromFarTheChosenColoursCellsReadAsOneShape) {
  const Color pale = rgb(250, 240, 170), navy = rgb(20, 30, 90);
  writePicture(1, picture(60, 60, [&](int x, int) { return x < 30 ? pale : navy; }));
  open(1);
  selectColour(1);
  const engine::Texture other = render();
  selectColour(0);
  const engine::Texture chosen = render("mark_far");
  EXPECT_GE(contrastRatio(at(chosen, 10, 10, 0.5f, 0.5f), at(other, 10, 10, 0.5f, 0.5f)), 1.8f)
      << "the marked cells stand out from what they were";
  EXPECT_GE(contrastRatio(at(chosen, 10, 10, 0.5f, 0.5f), at(chosen, 40, 10, 0.5f, 0.5f)), 1.8f)
      << "and from the other colour's cells";
}

// A wrong paint carries a flag in its corner (inside where a mark's frame would lie) that stands out from the paint, whatever its colour;
// the cell's number still reads; painting it right or erasing it takes the flag away.
TEST_F(BoardLookTest, WrongPaintIsFlaggedOnAnyColour) {
  const Color target = rgb(120, 160, 120);
  const Color paints[] = {rgb(255, 248, 220), rgb(255, 255, 255), rgb(250, 240, 170), rgb(20, 30, 90), rgb(230, 40, 40),
                          rgb(128, 128, 128)};
  const int n = static_cast<int>(std::size(paints));
  // Cell 0 wants the target colour; cell k + 1 is paint k, so each paint is on the palette.
  writePicture(1, picture(n + 1, 1, [&](int x, int) { return x == 0 ? target : paints[x - 1]; }));
  LevelManager& m = open(1);
  selectColour(1);  // so that cell 0 carries no mark of the chosen colour
  const engine::Texture clean = render();
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE("paint " + std::to_string(k));
    selectColour(k + 1);
    tapCell(0, 0);
    ASSERT_FALSE(cell(0, 0)->correct);
    const engine::Texture shot = render("wrong_" + std::to_string(k));
    const Color paint = at(shot, 0, 0, 0.12f, 0.5f);
    int flag = 0;
    eachPixel(shot, 0, 0, 0.8f, 0.9f, [&](Color p, float, float) { flag += contrastRatio(p, paint) >= 3; });
    EXPECT_GT(flag, 2) << "a flag in the corner";
    int unpainted = 0;
    eachPixel(clean, 0, 0, 0.8f, 0.9f, [&](Color p, float, float) { unpainted += contrastRatio(p, paint) >= 3; });
    Color ink{1, 1, 1, 1}, light{0, 0, 0, 1};
    eachPixel(shot, 0, 0, 0.3f, 0.7f, [&](Color p, float, float) {
      if (relativeLuminance(p) < relativeLuminance(ink)) ink = p;
      if (relativeLuminance(p) > relativeLuminance(light)) light = p;
    });
    EXPECT_GE(contrastRatio(ink, light), 4.5f) << "the number reads over the paint";
  }
  // An unpainted cell has none; erased or painted right, the flag goes.
  int before = 0;
  eachPixel(clean, 0, 0, 0.8f, 0.9f, [&](Color p, float, float) { before += contrastRatio(p, at(clean, 0, 0, 0.12f, 0.5f)) >= 3; });
  EXPECT_EQ(before, 0);
  m.resetPixel();
  tapCell(0, 0);
  engine::Texture erased = render();
  int left = 0;
  eachPixel(erased, 0, 0, 0.8f, 0.9f, [&](Color p, float, float) { left += contrastRatio(p, at(erased, 0, 0, 0.12f, 0.5f)) >= 3; });
  EXPECT_EQ(left, 0) << "erased";
  selectColour(1);
  tapCell(0, 0);
  selectColour(0);
  tapCell(0, 0);
  ASSERT_TRUE(cell(0, 0)->correct);
  const engine::Texture right = render();
  int off = 0;
  eachPixel(right, 0, 0, 0.03f, 0.97f, [&](Color p, float, float) { off += contrastRatio(p, target) > 1.1f; });
  EXPECT_EQ(off, 0) << "a correct cell is its plain colour";
}

// Reopening a picture with a colour finished: its button shows its tick and no ring, and the
// only selection frame is on the colour chosen; finishing a colour in play does the same.
TEST_F(BoardLookTest, OneRingOnlyOnTheSelectedColour) {
  writePicture(1, picture(6, 1, [](int x, int) { return x < 2 ? kRed : x < 4 ? kBlue : kGreen; }));
  writeSaved(1, picture(6, 1, [](int x, int) { return x >= 2 && x < 4 ? kBlue : Color::clear(); }));
  LevelManager& m = open(1);
  host_->frame();
  BoardAids& aids = BoardAids::of(m);
  auto ringShown = [&](std::size_t k) {
    const engine::TextureWidget* r = aids.ring(k);
    return r && r->gameObject().activeInHierarchy() && r->alpha() > 0;
  };
  auto framed = [&](std::size_t k) { return m.palette.palletBtns[k]->findChild("select")->activeInHierarchy(); };
  EXPECT_EQ(m.selectColor, 0);
  EXPECT_TRUE(framed(0));
  EXPECT_FALSE(framed(1));
  EXPECT_FALSE(ringShown(1)) << "the finished colour";
  EXPECT_TRUE(m.palette.palletBtns[1]->findChild("clear")->activeSelf());
  tapCell(0, 0);
  tapCell(1, 0);
  host_->frame();
  EXPECT_FALSE(ringShown(0)) << "finished in play";
  EXPECT_TRUE(ringShown(2)) << "an open colour keeps its progress ring";
  // As drawn: around the finished button, only its own colour and the bar behind it.
  const engine::Texture shot = render("rings");
  const testsupport::Rect b = testsupport::rectOf(*m.palette.palletBtns[1]->getComponent<engine::Sprite>());
  int dark = 0;
  for (float a = 0; a < 6.28f; a += 0.1f) {
    const float r = (b.r - b.l) * 0.46f;
    const Color p = shot.getPixel(static_cast<int>((b.l + b.r) / 2 + r * std::cos(a) + 360),
                                  static_cast<int>((b.b + b.t) / 2 + r * std::sin(a) + 640));
    dark += relativeLuminance(p) < 0.02f;
  }
  EXPECT_LT(dark, 3) << "no ring on the finished blue button";
}

TEST_F(BoardLookTest, PageDotsLieInsideTheScreenAndOnlyWithTwoPagesOrMore) {
  for (int colours : {10, 11, 23}) {
    SCOPED_TRACE(std::to_string(colours) + " colours");
    writePicture(colours, picture(colours, 1, [](int x, int) { return rgb(10 * x, 200 - 5 * x, 100); }));
    LevelManager& m = open(colours);
    ASSERT_EQ(Vars::pickColor.size(), static_cast<std::size_t>(colours));
    const engine::Texture shot = render("dots_" + std::to_string(colours));
    const bool shown = m.palletPage->activeInHierarchy();
    EXPECT_EQ(shown, colours > 10);
    if (!shown) continue;
    const testsupport::Rect screen{-360, -640, 360, 640};
    for (auto& d : m.palette.palletPoints) {
      const auto* s = d->getComponent<engine::Sprite>();
      const testsupport::Rect r = testsupport::rectOf(*s);
      EXPECT_TRUE(screen.contains(r)) << "dot at " << r.l << "," << r.b;
      for (auto& b : m.palette.palletBtns)
        if (b->activeInHierarchy()) { EXPECT_FALSE(testsupport::rectOf(*b->getComponent<engine::Sprite>()).overlaps(r)); }
      EXPECT_FALSE(testsupport::rectOf(*m.mistakeTxt.get()).overlaps(r));
      // Drawn: the dot's middle is its colour, orange for the page shown.
      const Color p = shot.getPixel(static_cast<int>((r.l + r.r) / 2 + 360), static_cast<int>((r.b + r.t) / 2 + 640));
      const Color want = s->color();
      EXPECT_NEAR(p.r, want.r, 0.05f);
      EXPECT_NEAR(p.g, want.g, 0.05f);
    }
  }
}

}  // namespace
}  // namespace game::testing
