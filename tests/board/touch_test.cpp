// Touch through the frame handler: taps, strokes, pans, pinches, their thresholds and zones, the
// pan and zoom limits, the zoom buttons, the wheel and the desktop keys.
#include <cmath>

#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "play/level_fixture.h"
#include "support/ui_rect.h"

namespace game::testing {
namespace {

class TouchTest : public LevelTest {};

TEST_F(TouchTest, ScreenPixelsMapToUiUnits) {
  Vars::screenWid = 1;
  EXPECT_EQ(LevelManager::screenToUi({360, 640}), (Vec2{0, 0}));
  EXPECT_EQ(LevelManager::screenToUi({0, 0}), (Vec2{-360, -640}));
  EXPECT_EQ(LevelManager::screenToUi({720, 1280}), (Vec2{360, 640}));
}

TEST_F(TouchTest, TapPaintsTheCellUnderThePress) {
  writePicture(1, picture(10, 10, [](int x, int) { return x < 5 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  ASSERT_EQ(m.selectColor, 0);
  tapCell(2, 3);
  EXPECT_TRUE(cell(2, 3)->correct);
  tapCell(7, 3);  // blue cell, red paint: wrong, not counted
  EXPECT_FALSE(cell(7, 3)->correct);
  EXPECT_EQ(cell(7, 3)->chechColor, kRed);
  EXPECT_EQ(m.checkCnt, (std::vector<std::int32_t>{49, 50}));
}

// A press that moves by `dist` units within the hold time, then is released.
struct MoveCase {
  float dist;
  bool pans;
};

TEST_F(TouchTest, MovingMoreThan15UnitsBeforeTheHoldTimeIsAPanAndPaintsNothing) {
  writePicture(1, solid(10, 10));
  const MoveCase cases[] = {{0, false}, {15, false}, {15.01f, true}, {40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dist);
    LevelManager& m = open(1);
    m.zoomIn();  // room to pan in x
    host_->advance(0.3);
    const engine::Vec3 before = m.parent->transform.localPosition;
    const Vec2 p = cellPx(5, 5);
    host_->pointerDown(p);
    host_->frame();
    host_->pointerMove({p.x - c.dist, p.y});
    host_->frame();
    host_->pointerUp({p.x - c.dist, p.y});
    host_->frames(2);
    EXPECT_EQ(m.input.isMove, false);  // cleared at the gesture end
    EXPECT_EQ(cell(5, 5)->correct, !c.pans);
    if (c.pans) EXPECT_NEAR(m.parent->transform.localPosition.x, before.x - c.dist * m.cameraSize, 1e-3);
    else EXPECT_EQ(m.parent->transform.localPosition, before);
  }
}

TEST_F(TouchTest, HoldingStillPastTheHoldTimeStartsAStrokeThatPaintsEveryCellEntered) {
  writePicture(1, solid(10, 10));
  struct Case {
    double hold;
    bool strokes;
  };
  for (const Case c : {Case{0.1, false}, Case{0.2, true}}) {
    SCOPED_TRACE(c.hold);
    open(1);
    std::vector<Vec2> path;
    for (int x = 1; x <= 4; ++x) path.push_back(cellPx(x, 2));
    stroke(cellPx(0, 2), path, c.hold);
    for (int x = 0; x <= 4; ++x) EXPECT_EQ(cell(x, 2)->correct, c.strokes || x == 0 ? c.strokes : false) << x;
    EXPECT_FALSE(cell(0, 3)->correct);
  }
}

// A release followed at once by a new press (no frame without a touch in between) starts a new
// gesture: the second tap paints its own cell and moves nothing, whatever the distance.
TEST_F(TouchTest, APressInTheFrameAfterAReleaseIsANewGesture) {
  writePicture(1, solid(10, 10));
  LevelManager& m = open(1);
  m.zoomIn();  // room to pan, so a wrongly taken pan would show
  host_->advance(0.3);
  const engine::Vec3 before = m.parent->transform.localPosition;
  host_->click(cellPx(1, 1));        // ends on its release frame
  host_->pointerDown(cellPx(8, 8));  // pressed in the very next frame
  host_->frame();
  host_->pointerUp(cellPx(8, 8));
  host_->frames(2);
  EXPECT_TRUE(cell(1, 1)->correct);
  EXPECT_TRUE(cell(8, 8)->correct);
  EXPECT_EQ(m.parent->transform.localPosition, before);
}

// A slow frame: two clicks on two controls arrive together, as the window gives them (a move to
// each first). Each is a click on its own control: the first is not released over the second.
TEST_F(TouchTest, TwoClicksInOneFrameEachPressTheirOwnControl) {
  writePicture(1, solid(30, 30));
  LevelManager& m = open(1);
  m.zoomIn();
  ASSERT_FLOAT_EQ(m.cameraSize, 0.8f);
  auto centre = [&](const engine::ObjectRef& o) {
    const testsupport::Rect r = testsupport::rectOf(*o->getComponent<engine::Widget>());
    return screenOf({(r.l + r.r) / 2, (r.b + r.t) / 2});
  };
  auto& q = host_->engine().inputQueue();
  for (Vec2 p : {centre(m.zoomInBtn), centre(m.zoomOutBtn)}) {
    q.pointerMove(p);
    q.pointerDown(0, p);
    q.pointerUp(0, p);
  }
  host_->frames(6);
  EXPECT_FLOAT_EQ(m.cameraSize, 0.8f) << "in to 0.64, then out to 0.8";
}

TEST_F(TouchTest, AFastDragPaintsTheCellsBetweenTwoSamples) {
  writePicture(1, solid(20, 20));
  open(1);
  // One jump across the board diagonally and one along a row, each in a single frame.
  stroke(cellPx(0, 0), {cellPx(9, 9), cellPx(19, 9)});
  for (int i = 0; i <= 9; ++i) EXPECT_TRUE(cell(i, i)->correct) << i;
  for (int x = 9; x <= 19; ++x) EXPECT_TRUE(cell(x, 9)->correct) << x;
  EXPECT_FALSE(cell(0, 19)->correct);
  EXPECT_FALSE(cell(19, 0)->correct);
}

TEST_F(TouchTest, BoardAndPaletteZonesStartAtTheirEdges) {
  // A 10 x 40 board reaches from y -200 down... move it so that its lower rows lie near -355.
  writePicture(1, solid(10, 40));
  LevelManager& m = open(1);
  m.move({m.parent->transform.localPosition.x, -2 * m.canvasSizeY});  // board from y -600 up to 0
  EXPECT_TRUE(m.getPixel({0, -355}).isCell());
  EXPECT_FALSE(m.getPixel({0, -355.5f}).isCell());

  for (auto [y, swipe] : {std::pair{-450.f, false}, std::pair{-450.5f, true}}) {
    SCOPED_TRACE(y);
    host_->pointerDown(screenOf({-100, y}));
    host_->frame();
    EXPECT_EQ(m.palette.isColorDrag, swipe);
    host_->pointerUp(screenOf({-100, y}));
    host_->frames(2);
  }
}

TEST_F(TouchTest, PanStopsWhereAnEdgeReachesTheCentre) {
  writePicture(1, solid(50, 20));  // canvas 250 x 100
  LevelManager& m = open(1);
  struct Drag {
    Vec2 from, drag, expect;
  };
  // The pointer stays above the board area's lower edge; each drag starts where the last one left.
  const Drag cases[] = {{{300, 50}, {-1000, -400}, {-500, -200}}, {{-300, -300}, {1000, 900}, {0, 0}},
                        {{0, 100}, {-100, 0}, {-100, 0}}};
  for (const auto& c : cases) {
    const Vec2 p = screenOf(c.from);
    host_->pointerDown(p);
    host_->frame();
    for (int i = 1; i <= 4; ++i) {
      host_->pointerMove(p + c.drag * (i / 4.f));
      host_->frame();
    }
    host_->pointerUp(p + c.drag);
    host_->frames(2);
    EXPECT_EQ(m.parent->transform.localPosition.xy(), c.expect);
    EXPECT_EQ(m.img->transform().localPosition.xy(), c.expect);
  }
}

TEST_F(TouchTest, ZoomButtonsStepByEqualRatiosWithinTheirLimits) {
  struct Case {
    int side;
    float closest;
  };
  int n = 1;
  for (const Case c : {Case{30, 0.16666666f}, Case{100, 0.05f}}) {
    SCOPED_TRACE(c.side);
    writePicture(n, solid(c.side, c.side));
    LevelManager& m = open(n++);
    m.zoomIn();
    EXPECT_FLOAT_EQ(m.cameraSize, 0.8f);
    EXPECT_FLOAT_EQ(m.zoomOutBtn->getComponent<engine::Widget>()->alpha(), 1);
    m.zoomIn();
    EXPECT_FLOAT_EQ(m.cameraSize, 0.64f);  // the same ratio near as far
    for (int i = 0; i < 30; ++i) m.zoomIn();
    EXPECT_FLOAT_EQ(m.cameraSize, c.closest);
    EXPECT_FLOAT_EQ(m.zoomInBtn->getComponent<engine::Widget>()->alpha(), 0.5f);
    EXPECT_FALSE(m.zoomInBtn->getComponent<engine::Collider>()->enabled());
    host_->advance(0.25);
    EXPECT_FLOAT_EQ(m.cam->orthographicSize, c.closest);
    m.zoomOut();
    EXPECT_FLOAT_EQ(m.cameraSize, c.closest * 1.25f);
    m.cameraSize = 0.95f;
    m.zoomOut();
    EXPECT_FLOAT_EQ(m.cameraSize, 1);
    EXPECT_FALSE(m.zoomOutBtn->getComponent<engine::Collider>()->enabled());
    m.zoomOut();
    EXPECT_FLOAT_EQ(m.cameraSize, 1);
  }
}

TEST_F(TouchTest, PinchZoomsByTheFingersRatioWithinLimitsAndPaintsNothing) {
  writePicture(1, solid(30, 30));
  struct Case {
    float spread;  // how much farther apart the fingers end, in pixels
    float size;
  };
  for (const Case c : {Case{100, 0.5f}, Case{3000, 0.16666666f}, Case{-600, 1}}) {
    SCOPED_TRACE(c.spread);
    LevelManager& m = open(1);
    const float half0 = c.spread < 0 ? 350 : 50, half1 = half0 + c.spread / 2;
    host_->pinch({360 - half0, 740}, {360 + half0, 740}, {360 - half1, 740}, {360 + half1, 740});
    EXPECT_NEAR(m.cameraSize, c.size, 1e-5);
    EXPECT_NEAR(m.cam->orthographicSize, c.size, 1e-5);
    EXPECT_EQ(m.checkCnt[0], 900);
    EXPECT_FALSE(m.input.isZoom);
  }
}

// Fingers rarely leave the glass together: whichever lifts first, the one left neither paints
// when it lifts nor pans when it moves, until every finger of the pinch is up.
TEST_F(TouchTest, APinchEndingOneFingerAtATimePaintsAndPansNothing) {
  writePicture(1, solid(30, 30));
  struct Case {
    const char* name;
    int first;        // the finger that lifts first
    float lastMoves;  // how far the last finger moves before it lifts, pixels
    bool apart;       // the fingers land in different frames
  };
  for (const Case c : {Case{"first finger up first", 0, 0, false}, Case{"second finger up first", 1, 0, false},
                       Case{"the last finger moves", 0, 90, false}, Case{"landed apart, first up first", 0, 0, true},
                       Case{"landed apart, second up first", 1, 0, true}, Case{"landed apart, the last moves", 1, 90, true}}) {
    SCOPED_TRACE(c.name);
    LevelManager& m = open(1);
    m.palette.colorBtnClick(m.palette.palletBtns[0].get());
    auto& q = engine::Engine::current().inputQueue();
    const Vec2 a0{300, 740}, b0{420, 740}, a1{260, 740}, b1{460, 740};
    q.fingerDown(0, a0);
    if (c.apart) host_->frame();
    q.fingerDown(1, b0);
    host_->frame();
    for (int i = 1; i <= 6; ++i) {
      q.fingerMove(0, a0 + (a1 - a0) * (i / 6.f));
      q.fingerMove(1, b0 + (b1 - b0) * (i / 6.f));
      host_->frame();
    }
    const Vec2 boardAt = m.parent->transform.localPosition.xy();
    const Vec2 last = c.first == 0 ? b1 : a1;
    q.fingerUp(c.first, c.first == 0 ? a1 : b1);
    host_->frame();
    host_->advance(0.6);  // held long enough to start a stroke
    for (int i = 1; i <= 6 && c.lastMoves > 0; ++i) {
      q.fingerMove(1 - c.first, last + Vec2{0, c.lastMoves * i / 6.f});
      host_->advance(0.05);
    }
    q.fingerUp(1 - c.first, last + Vec2{0, c.lastMoves});
    host_->frame();
    host_->frame();
    EXPECT_EQ(m.checkCnt[0], 900);
    EXPECT_EQ(m.parent->transform.localPosition.xy(), boardAt);
  }
}

TEST_F(TouchTest, WheelOverTheBoardAndHomeKeyActAsTheirButtons) {
  writePicture(1, solid(30, 30));
  LevelManager& m = open(1);
  host_->wheel(1, screenOf({0, 100}));
  host_->frame();
  EXPECT_FLOAT_EQ(m.cameraSize, 0.8f);
  host_->wheel(3, screenOf({0, 100}));  // one step per turn of the wheel, however far
  host_->frame();
  EXPECT_FLOAT_EQ(m.cameraSize, 0.64f);
  host_->wheel(-1, screenOf({0, 100}));
  host_->frame();
  EXPECT_FLOAT_EQ(m.cameraSize, 0.8f);
  host_->wheel(1, screenOf({0, -500}));  // over the palette: nothing
  host_->frame();
  EXPECT_FLOAT_EQ(m.cameraSize, 0.8f);

  m.move({-300, -300});
  host_->key(engine::Key::Home);
  host_->advance(0.35);
  EXPECT_FLOAT_EQ(m.cameraSize, 1);
  EXPECT_FLOAT_EQ(m.cam->orthographicSize, 1);
  EXPECT_EQ(m.parent->transform.localPosition, m.homePosition());
  EXPECT_FLOAT_EQ(m.img->alpha(), 0.39999998f);
}

// The board point under the pointer (or the fingers' centre) as the board is drawn now.
static Vec2 boardPointUnder(LevelManager& m, Vec2 ui) {
  return ui * m.cam->orthographicSize - m.parent->transform.localPosition.xy();
}

TEST_F(TouchTest, WheelAndPinchZoomAboutWhereThePlayerLooks) {
  writePicture(1, solid(30, 30));
  {
    LevelManager& m = open(1);
    const Vec2 at{120, 250};
    const Vec2 under = boardPointUnder(m, at);
    float last = m.cameraSize;
    for (int step = 0; step < 3; ++step) {
      host_->wheel(1, screenOf(at));
      host_->frame();
      EXPECT_NEAR(m.cameraSize / last, 0.8f, 1e-5) << "equal ratio steps";
      last = m.cameraSize;
      host_->advance(0.1);  // half way through the glide the point has not moved either
      EXPECT_NEAR(boardPointUnder(m, at).x, under.x, 1e-2);
      EXPECT_NEAR(boardPointUnder(m, at).y, under.y, 1e-2);
      host_->advance(0.2);
      EXPECT_NEAR(boardPointUnder(m, at).x, under.x, 1e-2);
      EXPECT_NEAR(boardPointUnder(m, at).y, under.y, 1e-2);
    }
  }
  {
    LevelManager& m = open(1);
    // Fingers spread about (-100, 200) and drift right together: what lay under their centre at
    // the start is under their centre at the end.
    const Vec2 c0 = screenOf({-100, 200}), c1 = screenOf({-60, 200});
    const Vec2 under = boardPointUnder(m, {-100, 200});
    host_->pinch(c0 - Vec2{50, 0}, c0 + Vec2{50, 0}, c1 - Vec2{100, 0}, c1 + Vec2{100, 0});
    EXPECT_NEAR(m.cameraSize, 0.5f, 1e-5);
    EXPECT_NEAR(boardPointUnder(m, {-60, 200}).x, under.x, 1e-2);
    EXPECT_NEAR(boardPointUnder(m, {-60, 200}).y, under.y, 1e-2);
  }
}

TEST_F(TouchTest, PlusMinusZoomAndShiftArrowKeysPan) {
  writePicture(1, solid(30, 30));
  LevelManager& m = open(1);
  host_->key(engine::Key::Plus);
  host_->advance(0.3);
  EXPECT_FLOAT_EQ(m.cameraSize, 0.8f);
  host_->key(engine::Key::Plus);
  host_->advance(0.3);
  EXPECT_FLOAT_EQ(m.cameraSize, 0.64f);
  host_->key(engine::Key::Minus);
  host_->advance(0.3);
  EXPECT_FLOAT_EQ(m.cameraSize, 0.8f);
  m.move({-250, -250});  // the board's centre at the view's centre: room on every side
  struct Case {
    engine::Key key;
    Vec2 boardMoves;  // in UI units on screen
  };
  for (const Case c : {Case{engine::Key::Left, {120, 0}}, Case{engine::Key::Right, {-120, 0}},
                       Case{engine::Key::Up, {0, -120}}, Case{engine::Key::Down, {0, 120}}}) {
    const Vec2 before = m.parent->transform.localPosition.xy();
    host_->key(c.key, true);  // Shift + arrow; an arrow alone moves the cell cursor
    host_->advance(0.3);
    const Vec2 moved = (m.parent->transform.localPosition.xy() - before) * (1 / m.cameraSize);
    EXPECT_NEAR(moved.x, c.boardMoves.x, 1e-3);
    EXPECT_NEAR(moved.y, c.boardMoves.y, 1e-3);
    EXPECT_EQ(m.img->transform().localPosition, m.parent->transform.localPosition);
  }
}

TEST_F(TouchTest, EraserClearsWrongPaintOnlyAndNoColourPaintsNothing) {
  writePicture(1, picture(4, 1, [](int x, int) { return x < 2 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  tapCell(0, 0);  // right
  tapCell(2, 0);  // wrong
  tapCell(3, 0);  // wrong
  // The eraser button, pressed through the UI; then a tap and a stroke over the row.
  tap(screenOf({310, -110}));
  ASSERT_EQ(m.selectColor, 100);
  ASSERT_EQ(cell(3, 0)->chechColor, kRed);
  tapCell(2, 0);
  EXPECT_EQ(cell(2, 0)->chechColor, Color::white());
  EXPECT_EQ(cell(3, 0)->chechColor, kRed);
  stroke(cellPx(0, 0), {cellPx(3, 0)});
  EXPECT_EQ(cell(3, 0)->chechColor, Color::white());
  EXPECT_EQ(cell(3, 0)->img->spriteName(), "img_2");
  EXPECT_TRUE(cell(0, 0)->correct);

  m.selectColor = -1;
  tapCell(1, 0);
  stroke(cellPx(1, 0), {cellPx(3, 0)});
  EXPECT_FALSE(cell(1, 0)->correct);
  EXPECT_EQ(m.checkCnt, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(TouchTest, APressOnAControlOverThePannedBoardPaintsNoCell) {
  writePicture(1, solid(10, 10));
  LevelManager& m = open(1);
  m.zoomIn();
  m.zoomIn();
  host_->advance(0.3);
  // Board now spans beyond the zoom column; the zoom-out button lies over a cell.
  const Vec2 btn = screenOf({310, 225});
  ASSERT_TRUE(m.getPixel(LevelManager::screenToUi(btn)).isCell());
  const float before = m.cameraSize;
  tap(btn);
  EXPECT_FLOAT_EQ(m.cameraSize, before * 1.25f);
  EXPECT_EQ(m.checkCnt[0], 100);
}

}  // namespace
}  // namespace game::testing
