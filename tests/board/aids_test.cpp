// The board's aids on the real game screen: the marks over the chosen colour's open cells (as
// drawn), the marks following the selection whatever sets it, the find control and key with the
// edge markers, and the palette buttons' progress rings.
#include <cmath>
#include <numbers>

#include "engine/gfx/renderer.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/board/board_aids.h"
#include "play/level_fixture.h"

namespace game::testing {
namespace {

class AidsTest : public LevelTest {
 protected:
  BoardAids& aids() { return BoardAids::of(lm()); }

  // Marked exactly when the cell is open and carries the selected palette colour.
  void expectMarksMatchSelection() {
    LevelManager& m = lm();
    const bool colour = m.selectColor >= 0 && m.selectColor < static_cast<int>(Vars::pickColor.size());
    int marked = 0;
    m.forEachCell([&](PIXEL& c, int x, int y) {
      const bool want = colour && !c.correct && colorsMatch(c.color, Vars::pickColor[static_cast<std::size_t>(m.selectColor)]);
      marked += aids().markAt(x, y) != nullptr;
      EXPECT_EQ(aids().markAt(x, y) != nullptr, want) << "cell " << x << "," << y << " selection " << m.selectColor;
    });
    if (!colour) { EXPECT_EQ(marked, 0); }
  }

  // Where a board cell's centre is on screen now, in UI units.
  Vec2 shownAt(Index c) {
    LevelManager& m = lm();
    const Vec2 local{(c.x + 0.5f) * m.pixelSize, (c.y + 0.5f) * m.pixelSize};
    return (local + m.parent->transform.localPosition.xy()) * (1.f / m.cam->orthographicSize);
  }
  Vec2 uiOf(engine::GameObject* o) {
    return o->transform.worldMatrix().apply({0, 0});
  }

  engine::Texture render() {
    if (!renderer_) renderer_ = engine::Renderer::createHeadless();
    renderer_->render(host_->engine());
    auto px = renderer_->readPixels();
    EXPECT_TRUE(px.has_value());
    return px ? std::move(*px) : engine::Texture();
  }
  static float luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(AidsTest, MarksStandOutFromTargetColoursAndWrongPaintAsDrawn) {
  // Six big cells: pale yellow (1), dark navy (2), pale yellow, navy, pale yellow, navy.
  const Color pale = rgb(250, 240, 170), navy = rgb(20, 30, 90);
  writePicture(1, picture(6, 1, [&](int x, int) { return x % 2 == 0 ? pale : navy; }));
  LevelManager& m = open(1);
  selectColour(1);
  tapCell(2, 0);  // navy paint on a pale cell: wrong, and it still needs pale
  selectColour(0);
  host_->frame();
  const engine::Texture shot = render();

  // A point just inside a cell's left edge (where no digit reaches) and the cell's whole area.
  auto edge = [&](int x) {
    const Vec2 ui = uiOfCell(x, 0) - Vec2{m.pixelSize * 0.5f - 3, 0};
    return shot.getPixel(static_cast<int>(ui.x + 360), static_cast<int>(ui.y + 640));
  };
  // The share of a cell's pixels that pass a test.
  auto share = [&](int x, auto test) {
    const Vec2 c = uiOfCell(x, 0);
    const int half = static_cast<int>(m.pixelSize * 0.5f) - 1;
    int n = 0, hits = 0;
    for (int dy = -half; dy <= half; ++dy)
      for (int dx = -half; dx <= half; ++dx) {
        ++n;
        hits += test(shot.getPixel(static_cast<int>(c.x + 360) + dx, static_cast<int>(c.y + 640) + dy));
      }
    return static_cast<float>(hits) / static_cast<float>(n);
  };
  // The mark's ink, darker than the cells' numbers.
  auto ink = [](Color p) { return luminance(p) < 0.1f; };
  auto bluish = [](Color p) { return p.b - p.r > 0.1f; };

  EXPECT_LT(luminance(edge(0)), 0.25f) << "an open pale cell: dark ink over it";
  EXPECT_LT(luminance(edge(4)), 0.25f);
  EXPECT_GT(luminance(edge(2)), 0.85f) << "navy wrong paint: light ink over it";
  EXPECT_GT(share(2, bluish), 0.3f) << "the wrong paint still shows under its mark";
  for (int x : {1, 3, 5}) {
    SCOPED_TRACE(x);
    EXPECT_GT(luminance(edge(x)), 0.5f) << "other colours' cells carry no mark";
    EXPECT_EQ(share(x, ink), 0.f);
  }
  // A mark is no flat colour: over a marked cell both its ink and what lies under it show.
  EXPECT_GT(share(0, ink), 0.1f);
  EXPECT_LT(share(0, ink), 0.7f);
}

TEST_F(AidsTest, MarksFollowTheSelectionAfterThePenEndsAndAfterABombWithNoColourChosen) {
  writePicture(1, picture(10, 10, [](int x, int) { return x < 5 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  Vars::gold = 1000;
  selectColour(1);
  expectMarksMatchSelection();

  m.magicPenClick();
  m.unpickYes();
  host_->frame();
  expectMarksMatchSelection();  // the pen paints any cell: nothing is marked
  host_->advance(3 + 30 + 0.2);
  ASSERT_EQ(m.selectColor, -1);
  expectMarksMatchSelection();
  EXPECT_EQ(aids().markedColour(), -1);

  // A bomb with nothing chosen paints with the first unfinished colour: that colour is marked.
  m.bombClick();
  m.unpickYes();
  host_->advance(0.2);
  ASSERT_TRUE(m.items.isBomb);
  expectMarksMatchSelection();
  tapCell(0, 9);
  ASSERT_FALSE(m.items.isBomb);
  expectMarksMatchSelection();
  // Painting a marked cell takes its mark away.
  ASSERT_GE(m.selectColor, 0);
  const Index open = m.selectColor == 0 ? Index{0, 0} : Index{9, 0};
  ASSERT_NE(aids().markAt(open.x, open.y), nullptr);
  tapCell(open.x, open.y);
  EXPECT_TRUE(cell(open.x, open.y)->correct);
  EXPECT_EQ(aids().markAt(open.x, open.y), nullptr);
  expectMarksMatchSelection();
}

// A replay takes the same cells back from the pool: painted ones are open again, and the marks
// are placed for the new board, not left from the old one.
TEST_F(AidsTest, MarksAreMadeAfreshForEachBoard) {
  writePicture(1, picture(6, 6, [](int x, int) { return x < 3 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  selectColour(1);
  for (int y = 0; y < 6; ++y) tapCell(4, y);
  selectColour(0);
  tapCell(0, 0);
  ASSERT_TRUE(cell(0, 0)->correct);
  m.replayGame();
  host_->advance(0.5);
  ASSERT_FALSE(cell(0, 0)->correct);
  ASSERT_EQ(m.selectColor, 0);
  expectMarksMatchSelection();
  selectColour(1);
  expectMarksMatchSelection();
}

TEST_F(AidsTest, FindGlidesToTheNearestOpenCellAndSpaceGoesOnToTheNext) {
  // A 60 x 60 field of red with three blue cells far apart.
  const Index blue[] = {{30, 58}, {57, 57}, {2, 2}};
  writePicture(1, picture(60, 60, [&](int x, int y) {
    for (Index b : blue)
      if (b == Index{x, y}) return kBlue;
    return kRed;
  }));
  LevelManager& m = open(1);
  ASSERT_EQ(m.selectColor, 0);
  engine::GameObject* find = aids().findControl();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->activeInHierarchy());
  EXPECT_TRUE(aids().markedOffscreen().empty()) << "red has thousands of cells left: no markers";

  selectColour(1);
  host_->frame();
  EXPECT_TRUE(aids().markedOffscreen().empty()) << "all three are on screen at the full view";
  // The control, pressed where the player sees it; then the Space key, twice.
  tap(screenOf(uiOf(find)));
  host_->advance(0.5);
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    const Index want = blue[step];
    const Vec2 at = shownAt(want);
    EXPECT_NEAR(at.x, 0, 0.5f);
    EXPECT_NEAR(at.y, 80, 0.5f);
    EXPECT_GE(m.pixelSize / m.cameraSize, 55.f) << "large enough to tap";
    EXPECT_EQ(m.getPixel(at), want);
    // The other two are off screen now, each with a marker at the edge pointing at it.
    ASSERT_EQ(aids().markedOffscreen().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      engine::GameObject* mk = aids().marker(i);
      ASSERT_NE(mk, nullptr);
      EXPECT_TRUE(mk->activeInHierarchy());
      const Vec2 p = uiOf(mk);
      EXPECT_TRUE(std::abs(p.x) > 230 || p.y > 430 || p.y < -320) << "on the board area's edge";
      EXPECT_EQ(engine::UiInput::hitTest(screenOf(p)), mk) << "no control covers it";
      const Vec2 to = shownAt(aids().markedOffscreen()[i]) - Vec2{0, 80};
      const float a = mk->transform.localRotation * std::numbers::pi_v<float> / 180.f;
      EXPECT_GT((to.x * std::cos(a) + to.y * std::sin(a)) / to.length(), 0.999f) << "points at its cell";
    }
    host_->key(engine::Key::Space);
    host_->advance(0.5);
  }

  // A click on a marker glides to its cell; a tap there paints it.
  const Index target = aids().markedOffscreen().at(0);
  tap(screenOf(uiOf(aids().marker(0))));
  host_->advance(0.5);
  EXPECT_NEAR(shownAt(target).x, 0, 0.5f);
  EXPECT_NEAR(shownAt(target).y, 80, 0.5f);
  tapCell(target.x, target.y);
  EXPECT_TRUE(cell(target.x, target.y)->correct);
  EXPECT_EQ(m.checkCnt[1], 2);

  // Finishing the colour leaves nothing to find: the control goes with the count.
  for (Index b : blue) {
    if (cell(b.x, b.y)->correct) continue;
    aids().findNext();
    host_->advance(0.5);
    tapCell(b.x, b.y);
  }
  EXPECT_EQ(m.checkCnt[1], 0);
  host_->frame();
  EXPECT_FALSE(find->activeInHierarchy());
  EXPECT_TRUE(aids().markedOffscreen().empty());
}

// Keeping the aids in line each frame changes nothing that is drawn while nothing happens, so a
// still screen stays still (markers, marks, rings and the control all up).
TEST_F(AidsTest, AStillBoardWithEveryAidShownDrawsNothingNew) {
  writePicture(1, picture(60, 60, [](int x, int y) { return (x == 2 && y == 2) || (x == 57 && y == 57) ? kBlue : kRed; }));
  LevelManager& m = open(1);
  selectColour(1);
  aids().findNext();
  host_->advance(0.6);
  ASSERT_EQ(aids().markedOffscreen().size(), 1u);
  ASSERT_NE(aids().markAt(2, 2), nullptr);
  ASSERT_TRUE(aids().findControl()->activeInHierarchy());
  const std::uint64_t epoch = engine::renderEpoch();
  host_->frames(10);
  EXPECT_EQ(engine::renderEpoch(), epoch);
  EXPECT_EQ(m.selectColor, 1);
}

TEST_F(AidsTest, MarkersForCellsInOneDirectionLieSideBySide) {
  // Three blue cells together in the top right corner and one far from them.
  const Index blue[] = {{2, 2}, {57, 57}, {58, 57}, {57, 58}};
  writePicture(1, picture(60, 60, [&](int x, int y) {
    for (Index b : blue)
      if (b == Index{x, y}) return kBlue;
    return kRed;
  }));
  LevelManager& m = open(1);
  selectColour(1);
  m.glideTo({2, 2});
  host_->advance(0.6);
  ASSERT_EQ(aids().markedOffscreen().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = i + 1; j < 3; ++j)
      EXPECT_GE((uiOf(aids().marker(i)) - uiOf(aids().marker(j))).length(), 51.9f) << i << " and " << j;
}

TEST_F(AidsTest, PaletteRingsFillWithEachColoursProgressAndATickMarksADoneColour) {
  // Ten pale yellow cells and two blue; three yellow restored from the saved painting.
  const Color pale = rgb(250, 240, 170);
  writePicture(1, picture(12, 1, [&](int x, int) { return x < 10 ? pale : kBlue; }));
  writeSaved(1, picture(12, 1, [&](int x, int) { return x < 3 ? pale : Color::clear(); }));
  LevelManager& m = open(1);
  host_->frame();
  EXPECT_FLOAT_EQ(aids().ringProgress(0), 0.3f);
  EXPECT_FLOAT_EQ(aids().ringProgress(1), 0.f);
  tapCell(3, 0);
  tapCell(4, 0);
  EXPECT_FLOAT_EQ(aids().ringProgress(0), 0.5f);

  // As drawn: the arc runs clockwise from twelve o'clock over half the turn, the rest is track.
  const engine::TextureWidget* ring = aids().ring(0);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(&ring->gameObject().transform.parent()->transform, &m.palette.palletBtns[0]->transform);
  const engine::Texture& t = *ring->texture();
  auto alphaAtTurn = [&](float turn) {
    const float r = t.width() * 0.445f, a = turn * 2 * std::numbers::pi_v<float>;
    return t.getPixel(static_cast<int>(t.width() / 2.f + r * std::sin(a)), static_cast<int>(t.height() / 2.f + r * std::cos(a))).a;
  };
  EXPECT_GT(alphaAtTurn(0.05f), 0.9f);
  EXPECT_GT(alphaAtTurn(0.45f), 0.9f);
  EXPECT_LT(alphaAtTurn(0.55f), 0.5f);
  EXPECT_LT(alphaAtTurn(0.95f), 0.5f);
  // Its ink stands against the button's own colour: dark on pale yellow, white on blue.
  EXPECT_LT(luminance(ring->color()), 0.2f);
  EXPECT_GT(luminance(aids().ring(1)->color()), 0.9f);

  selectColour(1);
  tapCell(10, 0);
  tapCell(11, 0);
  EXPECT_FLOAT_EQ(aids().ringProgress(1), 1.f);
  EXPECT_TRUE(m.palette.palletBtns[1]->findChild("clear")->activeSelf()) << "the tick of a done colour";
  EXPECT_FALSE(m.palette.palletBtns[0]->findChild("clear")->activeSelf());
}

}  // namespace
}  // namespace game::testing
