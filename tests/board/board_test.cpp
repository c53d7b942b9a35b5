// Building the board: geometry, cells and their looks, the pool, restoring a saved painting, the
// palette bar and its pages.
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/board/board_aids.h"
#include "game/board/object_pool.h"
#include "game/state/own_pictures.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

// The cells in the board container (which also holds the layer of the chosen colour's marks).
std::size_t cellsOnBoard(const LevelManager& m) {
  std::size_t n = 0;
  // Adding the comparison as 0 or 1 counts only children that carry a PIXEL, so other objects
  // under the container do not disturb the total.
  for (const engine::GameObject* o : m.parent->transform.children()) n += o->getComponent<PIXEL>() != nullptr;
  return n;
}

// Adds nothing to LevelTest; the derived name gives these tests a suite of their own.
class BoardTest : public LevelTest {};

// The expected numbers follow one rule: pixelSize is the smaller of 500 / w and 600 / h, canvasX
// and canvasY are half the board's width and height, and home is (-canvasX, 100 - canvasY), the
// lower left corner. For 30 x 40, min(16.67, 15) gives 15, halves of 225 and 300, and home (-225,
// -200).
struct Geometry {
  int w, h;
  float pixelSize, canvasX, canvasY, homeX, homeY;
};

TEST_F(BoardTest, BoardFitsItsBoxWithSquareCellsCentredOn0_100) {
  const Geometry cases[] = {
      {50, 20, 10, 250, 100, -250, 0},
      {30, 40, 15, 225, 300, -225, -200},
      {60, 60, 500.f / 60, 250, 250, -250, -150},
  };
  int n = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // The picture must exist before open() loads it. Each case takes a new number, so no case
    // opens another one's picture.
    writePicture(n, solid(c.w, c.h));
    LevelManager& m = open(n++);
    EXPECT_FLOAT_EQ(m.pixelSize, c.pixelSize);
    EXPECT_FLOAT_EQ(m.canvasSizeX, c.canvasX);
    EXPECT_FLOAT_EQ(m.canvasSizeY, c.canvasY);
    EXPECT_NEAR(m.parent->transform.localPosition.x, c.homeX, 1e-3);
    EXPECT_NEAR(m.parent->transform.localPosition.y, c.homeY, 1e-3);
    EXPECT_EQ(m.img->transform().localPosition, m.parent->transform.localPosition);
    EXPECT_FLOAT_EQ(m.img->transform().localScale.x, c.canvasX);
    EXPECT_EQ(cellsOnBoard(m), static_cast<std::size_t>(c.w * c.h));
    // Cell (3, 12) lies inside all three boards, the smallest sides being 30 wide and 20 high, so
    // one lookup serves every case.
    PIXEL* p = m.pixels.at(3, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->gameObject().name, "PIXEL_3_12");
    EXPECT_FLOAT_EQ(p->gameObject().transform.localPosition.x, 3 * c.pixelSize);
    // Cells stand pixelSize apart, but their scale carries an extra 2 percent. On the 50 x 20
    // board the cell sits at x 30 with scale 10 * 1.02 * 0.5 = 5.1.
    EXPECT_FLOAT_EQ(p->gameObject().transform.localScale.x, c.pixelSize * 1.02f * 0.5f);
  }
}

TEST_F(BoardTest, HolesHaveNoCellAndNumbersFollowTheColumnScan) {
  // Column 0: hole, blue; column 1: red, green. Blue is met first, so it is number 1.
  writePicture(1, picture(2, 2, [](int x, int y) {
    if (x == 0) return y == 0 ? Color::clear() : kBlue;
    return y == 0 ? kRed : kGreen;
  }));
  LevelManager& m = open(1);
  EXPECT_EQ(m.pixels.at(0, 0), nullptr);
  EXPECT_EQ(cellsOnBoard(m), 3u);
  // num counts from 1 while checkCnt is indexed from 0, so number 1 is counted in checkCnt[0]. The
  // hole is counted under no colour, which leaves one open cell for each of the three.
  EXPECT_EQ(cell(0, 1)->num, 1);
  EXPECT_EQ(cell(1, 0)->num, 2);
  EXPECT_EQ(cell(1, 1)->num, 3);
  EXPECT_EQ(cell(0, 1)->img->spriteName(), "img_1");
  EXPECT_EQ(m.checkCnt, (std::vector<std::int32_t>{1, 1, 1}));
}

TEST_F(BoardTest, CellLooksFollowPaintEraseAndHighlight) {
  writePicture(1, picture(2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; }));
  open(1);
  PIXEL* red = cell(0, 0);
  engine::Sprite* s = red->img.get();

  red->setColor(kBlue);  // wrong paint: number stays, tinted at 0.6
  EXPECT_FALSE(red->correct);
  EXPECT_EQ(s->spriteName(), "img_1");
  EXPECT_EQ(s->color(), (Color{kBlue.r, kBlue.g, kBlue.b, 0.6f}));
  red->setActive(false);  // dimmed keeps the wrong paint
  EXPECT_EQ(s->color(), (Color{kBlue.r, kBlue.g, kBlue.b, 0.6f}));
  red->reset();  // erased: white at 0.6
  EXPECT_EQ(s->color(), (Color{1, 1, 1, 0.6f}));
  EXPECT_EQ(red->chechColor, Color::white());

  red->setColor(kRed);  // right paint: a solid square above the numbers
  EXPECT_TRUE(red->correct);
  EXPECT_EQ(s->spriteName(), "rect");
  EXPECT_EQ(s->color(), kRed);
  EXPECT_EQ(s->depth(), 1);
  // The unary plus turns each captureless lambda into a plain function pointer; without it the
  // three would have different types and could not share one list. The calls run in turn on the
  // same cell, so a correct cell must withstand erasing, dimming and wrong paint one after
  // another.
  for (auto op : {+[](PIXEL* p) { p->reset(); }, +[](PIXEL* p) { p->setActive(false); },
                  +[](PIXEL* p) { p->setColor(kBlue); }}) {
    op(red);
    EXPECT_TRUE(red->correct);
    EXPECT_EQ(s->spriteName(), "rect");
    EXPECT_EQ(s->color(), kRed);
  }
}

TEST_F(BoardTest, ReplayTakesTheSameCellsFromThePoolAndStartDropsParkedOnes) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  std::vector<std::uint64_t> ids;
  m.forEachCell([&](PIXEL& c, int, int) { ids.push_back(c.gameObject().id()); });
  m.replayGame();
  std::vector<std::uint64_t> again;
  m.forEachCell([&](PIXEL& c, int, int) { again.push_back(c.gameObject().id()); });
  // Sorted because only the set of reused objects matters, not which cell each one returns to.
  std::sort(ids.begin(), ids.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(ids, again);
  EXPECT_TRUE(Vars::pool->pixelList.empty());

  // Going home parks the cells; the next game screen drops them and destroys them.
  m.home();
  host_->frame();
  // All 16 cells of the 4 x 4 board must be parked here, or the later check for an empty list
  // would prove nothing.
  ASSERT_EQ(Vars::pool->pixelList.size(), 16u);
  // The capture has to begin before the scene loads, since it is the load and the frame after it
  // whose log lines are examined.
  engine::LogCapture log;
  ASSERT_TRUE(host_->engine().loadSceneNow("LEVEL"));
  host_->frame();
  EXPECT_TRUE(Vars::pool->pixelList.empty());
  EXPECT_FALSE(log.contains("pixelList"));  // the pool's bookkeeping stays out of the log
  // The objects are looked up one frame after the list is seen empty, so leaving the pool and
  // being destroyed are checked as separate steps.
  host_->frame();
  for (auto id : ids) EXPECT_EQ(host_->engine().objectById(id), nullptr) << id;
}

TEST_F(BoardTest, SavedPaintingRestoresCorrectCellsAndSelectsFirstOpenColour) {
  // Colour 1 (red) fills column 0, colour 2 (blue) column 1; the save holds all red and one blue.
  writePicture(1, picture(2, 3, [](int x, int) { return x == 0 ? kRed : kBlue; }));
  writeSaved(1, picture(2, 3, [](int x, int y) { return x == 0 || y == 2 ? (x == 0 ? kRed : kBlue) : Color::clear(); }));
  LevelManager& m = open(1);
  // Each colour starts with three cells: red has 3 - 3 = 0 left and blue 3 - 1 = 2. Red being
  // finished, the selection below falls on index 1, and the text shows blue's remaining 2.
  EXPECT_EQ(m.checkCnt, (std::vector<std::int32_t>{0, 2}));
  EXPECT_TRUE(cell(0, 0)->correct);
  EXPECT_TRUE(cell(1, 2)->correct);
  EXPECT_FALSE(cell(1, 0)->correct);
  EXPECT_EQ(m.selectColor, 1);
  EXPECT_EQ(m.mistakeTxt->text(), "2");
  EXPECT_FALSE(m.flow.isRestart);
}

TEST_F(BoardTest, AnOwnPictureKeepsItsPaintingBetweenVisits) {
  std::string error;
  const auto n = OwnPictures(host_->dataDir()).add(picture(2, 3, [](int x, int) { return x == 0 ? kRed : kBlue; }), error);
  ASSERT_TRUE(n) << error;
  open(*n);
  // No colour is picked first: loading has already selected red, the first colour with open cells,
  // so both taps paint correctly and leave 3 - 2 = 1 red cell.
  tapCell(0, 0);
  tapCell(0, 1);
  lm().home();
  // The frames let the trip home run before the saved file is looked for.
  host_->frames(2);
  ASSERT_TRUE(readSaved(*n)) << "saved on the way home";
  LevelManager& m = open(*n);
  EXPECT_TRUE(cell(0, 0)->correct);
  EXPECT_TRUE(cell(0, 1)->correct);
  EXPECT_EQ(m.checkCnt, (std::vector<std::int32_t>{1, 3}));
}

TEST_F(BoardTest, UnreadableOrMisfitSavedPaintingsAreReadSafely) {
  writePicture(1, solid(3, 3));
  {
    std::vector<std::uint8_t> junk{1, 2, 3, 4, 5};
    ASSERT_TRUE(engine::dataFolder(host_->engine()).replaceAtomically("1.PNG", junk));
    engine::LogCapture log;
    LevelManager& m = open(1);
    EXPECT_TRUE(log.contains("saved painting 1.PNG does not decode"));
    // All nine cells are still open, so a file that fails to decode leaves the board playable and
    // unpainted.
    EXPECT_EQ(m.checkCnt[0], 9);
  }
  {
    writeSaved(1, solid(2, 5));  // narrower and taller than the picture
    engine::LogCapture log;
    LevelManager& m = open(1);
    EXPECT_TRUE(log.contains("saved painting 1.PNG is 2x5"));
    // Only the overlap is restored: columns 0 and 1 over rows 0 to 2 make 6 cells, and 9 - 6 = 3
    // stay open. Rows 3 and 4 of the save have no cell to go to.
    EXPECT_EQ(m.checkCnt[0], 3);  // column 2 lies outside the save
    EXPECT_TRUE(cell(1, 2)->correct);
    EXPECT_FALSE(cell(2, 0)->correct);
  }
}

TEST_F(BoardTest, PaletteLaysOutTenPerPageWithCentredDots) {
  struct Case {
    int colours, dots;
    std::vector<float> dotX;
  };
  // Dots stand 40 apart around x 0, one for each started page of ten: 23 colours need 3 dots, at
  // -40, 0 and 40.
  const Case cases[] = {{10, 1, {0}}, {11, 2, {-20, 20}}, {23, 3, {-40, 0, 40}}};
  int n = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colours);
    // One cell per colour; the red value grows by 10 per column and reaches 220 at most, so all
    // colours are distinct and within range.
    writePicture(n, picture(c.colours, 1, [](int x, int) { return rgb(10 * x, 0, 0); }));
    LevelManager& m = open(n++);
    ASSERT_EQ(m.palette.palletBtns.size(), static_cast<std::size_t>(c.colours));
    ASSERT_EQ(m.palette.palletPoints.size(), static_cast<std::size_t>(c.dots));
    for (int k = 0; k < c.dots; ++k) EXPECT_FLOAT_EQ(m.palette.palletPoints[k]->transform.localPosition.x, c.dotX[k]);
    EXPECT_EQ(m.palette.palletBtns[0]->name, "btn_0");
    EXPECT_EQ(m.palette.palletBtns[0]->findChild("Label")->getComponent<engine::Label>()->text(), "1");
    if (c.colours == 23) {
      // Pages are 720 apart, with five buttons per row, 144 apart from x -288, and rows 100 apart
      // from y 10. Button 16 is on page 1, row 1, column 1: 720 - 288 + 144 = 576 and 10 - 100 =
      // -90.
      EXPECT_EQ(m.palette.palletBtns[10]->transform.localPosition, (engine::Vec3{432, 10, 0}));
      EXPECT_EQ(m.palette.palletBtns[16]->transform.localPosition, (engine::Vec3{576, -90, 0}));
    }
    // The page dot of page 0 is orange.
    EXPECT_EQ(m.palette.palletPoints[0]->getComponent<engine::Sprite>()->color(), (Color{1, 0.5f, 0, 1}));
  }
}

TEST_F(BoardTest, PaletteSwipeTurnsPagesBeyond100Units) {
  writePicture(1, picture(23, 1, [](int x, int) { return rgb(10 * x, 0, 0); }));
  struct Case {
    int startPage;
    float dx;
    int page;
  };
  // A drag of exactly 100 springs back and 100.5 turns the page; left goes forward, right goes
  // back. The drags of 150 on page 0 and -300 on page 2 pass the threshold but have no page to go
  // to.
  const Case cases[] = {{0, -100, 0}, {0, -100.5f, 1}, {0, 150, 0}, {1, 101, 0}, {2, -300, 2}, {1, -120, 2}};
  LevelManager& m = open(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.startPage) + " " + std::to_string(c.dx));
    // Only the number is set, and the bar may still stand at the previous case's page. The
    // position checked during the drag therefore has to come from pageNum plus the drag.
    m.palette.pageNum = c.startPage;
    const Vec2 from = screenOf({-100, -520});  // between the buttons of the lower half
    host_->pointerDown(from);
    host_->frame();
    host_->pointerMove({from.x + c.dx, from.y});
    host_->frame();
    EXPECT_FLOAT_EQ(m.pallet->transform.localPosition.x, c.dx - 720.f * c.startPage);
    host_->pointerUp({from.x + c.dx, from.y});
    host_->frames(2);
    EXPECT_EQ(m.palette.pageNum, c.page);
    // The bar slides to its page after the release, so its exact resting place is read only once
    // the slide has had time to end.
    host_->advance(0.35);
    EXPECT_FLOAT_EQ(m.pallet->transform.localPosition.x, -720.f * c.page);
    EXPECT_EQ(m.palette.palletPoints[c.page]->getComponent<engine::Sprite>()->color(), (Color{1, 0.5f, 0, 1}));
  }
}

TEST_F(BoardTest, ColourButtonSelectsAndHighlightsItsOpenCells) {
  writePicture(1, picture(3, 1, [](int x, int) { return x < 2 ? kRed : kBlue; }));
  LevelManager& m = open(1);
  ASSERT_EQ(m.selectColor, 0);  // the first colour with cells left is chosen at load
  cell(0, 0)->setColor(kRed);
  // Press the blue button through the UI.
  Vec2 btn = screenOf(Vec2{m.palette.palletBtns[1]->transform.localPosition.x, m.palette.palletBtns[1]->transform.localPosition.y - 500});
  tap(btn);
  EXPECT_EQ(m.selectColor, 1);
  // The open blue cell carries the board's mark over its own look; the others are plain.
  const BoardAids& aids = BoardAids::of(m);
  EXPECT_NE(aids.markAt(2, 0), nullptr);
  EXPECT_EQ(aids.markAt(1, 0), nullptr);
  EXPECT_EQ(aids.markAt(0, 0), nullptr);
  // The selected colour's open cell has the same white at 0.6 as an unselected one, because the
  // highlight lies in the separate mark and not in the cell's sprite.
  EXPECT_EQ(cell(2, 0)->img->color(), (Color{1, 1, 1, 0.6f}));
  EXPECT_EQ(cell(1, 0)->img->color(), (Color{1, 1, 1, 0.6f}));
  EXPECT_EQ(cell(0, 0)->img->color(), kRed);  // correct cells keep their square
  EXPECT_TRUE(m.palette.palletBtns[1]->findChild("select")->activeSelf());
  EXPECT_FALSE(m.palette.palletBtns[0]->findChild("select")->activeSelf());
  EXPECT_EQ(m.mistakeTxt->text(), "1");
}

TEST_F(BoardTest, DigitKeysPressTheFirstTenButtonsOfThePageInView) {
  writePicture(1, picture(23, 1, [](int x, int) { return rgb(10 * x, 0, 0); }));
  LevelManager& m = open(1);
  // Digit0 stands for the tenth button, index 9, after Digit1 to Digit9 for indices 0 to 8.
  const std::pair<engine::Key, int> page0[] = {{engine::Key::Digit1, 0}, {engine::Key::Digit5, 4}, {engine::Key::Digit0, 9}};
  for (auto [k, sel] : page0) {
    host_->key(k);
    host_->frame();
    EXPECT_EQ(m.selectColor, sel);
  }
  m.palette.pageNum = 2;
  host_->key(engine::Key::Digit2);
  host_->frame();
  // The page shifts the digits by ten each: 2 * 10 + 1 = 21. Digit9 would then mean index 28, past
  // the last button at 22, so it must leave the selection alone.
  EXPECT_EQ(m.selectColor, 21);
  host_->key(engine::Key::Digit9);  // page 2 has three buttons
  host_->frame();
  EXPECT_EQ(m.selectColor, 21);
}

}  // namespace
}  // namespace game::testing
