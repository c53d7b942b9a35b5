// Loading a picture onto the board: the saved painting, the cells from the pool, the backdrop.
#include <algorithm>
#include <string>

#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/board/colour_cues.h"
#include "game/board/object_pool.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/services/screen_shape.h"
#include "game/services/show_hide.h"
#include "game/state/saved_painting.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game {

// The board's bottom-left corner when the picture is centred in the layout box. With size 20, a 30
// x 20 picture starts 300 units left of the centre and 200 below it. It reads size, so sizeToBox()
// has to run first for a new picture.
engine::Vec3 LevelManager::homePosition() const {
  const float w = static_cast<float>(Vars::img ? Vars::img->width() : 0);
  const float h = static_cast<float>(Vars::img ? Vars::img->height() : 0);
  const engine::Vec2 c = layout.boxCentre();
  return {c.x - 0.5f * size * w, c.y - 0.5f * size * h, 0};
}

// Takes the smaller of the two ratios so that the whole picture fits and cells stay square. A 30 x
// 20 picture in a 600 x 500 box gives 20 and 25, so size is 20. Callers turn away a zero width or
// height first, since both are divisors here.
void LevelManager::sizeToBox(int w, int h) {
  const engine::Vec2 box = layout.boxMax - layout.boxMin;
  sizeW = box.x / static_cast<float>(w);
  sizeH = box.y / static_cast<float>(h);
  size = sizeW <= sizeH ? sizeW : sizeH;
  pixelSize = size;
  // Half the board's extent, because the backdrop is a 2 x 2 widget scaled by these values: 30
  // cells of 20 units give 300, drawn 600 wide.
  canvasSizeX = size * static_cast<float>(w) * 0.5f;
  canvasSizeY = size * static_cast<float>(h) * 0.5f;
}

// Refits a board that is already built, keeping its cells and their paint. It changes scales and
// the cells' local positions but does not move the container or the backdrop.
void LevelManager::fitBoard() {
  const int w = Vars::img ? Vars::img->width() : 0;
  const int h = Vars::img ? Vars::img->height() : 0;
  if (w == 0 || h == 0) return;
  sizeToBox(w, h);
  if (auto* b = img.get()) b->transform().localScale = {canvasSizeX, canvasSizeY, 1};
  // Cells are 2 units square, hence the half; the extra 2 percent makes neighbours overlap. A
  // pixelSize of 20 gives scale 10.2, so a cell is drawn 20.4 wide on a grid step of 20.
  const float scale = pixelSize * 1.02f * 0.5f;
  forEachCell([&](PIXEL& c, int x, int y) {
    engine::GameObject& o = c.gameObject();
    o.transform.localScale = {scale, scale, 1};
    o.transform.localPosition = {pixelSize * static_cast<float>(x), pixelSize * static_cast<float>(y), 0};
  });
}

namespace {

// Stores the current picture's index as its group's selection, so Vars::clearLevel must already be
// set. Completion::clear() looks for this number in the group's list to decide whether a next
// picture exists.
void rememberInGroup() {
  auto& prefs = engine::prefs();
  switch (Vars::tapNum) {
    case 1:
      Vars::smallSelectNum = Vars::clearLevel;
      prefs.setInt("smallSelect", Vars::smallSelectNum);
      break;
    case 2:
      Vars::middleSelectNum = Vars::clearLevel;
      prefs.setInt("middleSelect", Vars::middleSelectNum);
      break;
    case 3:
      Vars::largeSelectNum = Vars::clearLevel;
      prefs.setInt("largeSelect", Vars::largeSelectNum);
      break;
    default:
      break;
  }
}

}  // namespace

// The grid keeps its pointers to the returned cells until makePixel() replaces it.
void LevelManager::handBoardBack() {
  clock.flush();
  ObjectPool* pool = Vars::pool.get();
  forEachCell([pool](PIXEL& c, int, int) {
    if (pool) pool->setItem(&c.gameObject());
  });
}

// The order matters: the picture determines the palette and layout, the saved painting must be
// read before makePixel() applies it, and the colour selected at the end depends on the counts
// makePixel() leaves.
void LevelManager::loadImg() {
  completion.getGold = 0;
  // Zero stands for no selection and falls back to picture 244.
  if (Vars::selectLevel == 0) Vars::selectLevel = 244;
  Vars::loadImg(Vars::selectLevel);
  Vars::clearLevel = Vars::indexOf(Vars::selectLevel);
  rememberInGroup();
  // Completion::saveTexture() writes the painting under this name.
  path = std::to_string(Vars::selectLevel) + ".PNG";
  // The palette's column follows the new picture's colours, and the board box with it.
  pixelSize = 0;
  applyLayout(screenWidth());
  palette.makePallet();
  applyLayout(screenWidth());  // the new palette's buttons, sized for a finger on a touch page
  loadTex = readSavedPainting(Vars::selectLevel, Vars::img ? Vars::img->width() : 0, Vars::img ? Vars::img->height() : 0);
  clock.open(Vars::selectLevel, !loadTex);
  if (auto* m = magicBtn.get()) m->setActive(true);
  undo.clear();
  makePixel();
  completion.openFillLog();
  ColourCues::of(*this).sync(true);

  // Select the first colour that still has cells to paint and show its page.
  auto open = std::find_if(checkCnt.begin(), checkCnt.end(), [](std::int32_t c) { return c != 0; });
  // With no cells left to paint, no colour is selected and the palette page is left alone.
  if (open != checkCnt.end()) {
    const int k = static_cast<int>(open - checkCnt.begin());
    if (k < static_cast<int>(palette.palletBtns.size())) palette.colorBtnClick(palette.palletBtns[static_cast<std::size_t>(k)].get());
    // A page holds ten colours: index 23 is on page 2, which shifts the strip left by 1440 units.
    palette.pageNum = layout.paged ? k / 10 : 0;
    if (auto* p = pallet.get())
      p->transform.localPosition = {layout.strip.x - 720.f * static_cast<float>(palette.pageNum), layout.strip.y, 0};
    palette.setColorPoint();
  }

  // Set once the board is complete. From here Completion::correct() marks the painting for saving,
  // and finishing shows the clear panel after a second instead of at once.
  isStart = true;
  if (auto* b = showCloseBtn.get()) b->setActive(false);
  cameraSize = 1;
  if (auto* c = cam.get()) {
    // Completion::clearGame() may have left a zoom tween running, which would overwrite the size
    // set below.
    engine::TweenCameraSize::stop(c->gameObject());
    c->orthographicSize = 1;
  }
  if (auto* l = loadingPanel.get()) l->setActive(false);
}

void LevelManager::makePixel() {
  items.magicTime = 0;
  if (auto* t = magicTimer.get()) t->setActive(false);

  const int w = Vars::img ? Vars::img->width() : 0;
  const int h = Vars::img ? Vars::img->height() : 0;
  if (auto* b = img.get()) {
    b->setTexture(Vars::img);
    b->makePixelPerfect();
    b->setEnabled(true);
  }
  // One counter for each palette colour, raised as cells are placed and lowered by
  // Completion::correct(). The picture is finished when they sum to zero.
  checkCnt.assign(Vars::pickColor.size(), 0);

  auto& e = engine::Engine::current();
  if (auto* board = parent.get()) {
    // Copy: destroying does not unparent at once, but keep the loop independent of that.
    auto children = board->transform.children();
    for (auto* child : children) e.destroy(child);
  }
  if (w == 0 || h == 0) {
    engine::log("makePixel: picture " + std::to_string(Vars::selectLevel) + " has no cells");
    // An empty grid also makes Completion::saveTexture() return before it writes.
    pixels = PixelGrid(0, 0);
    return;
  }

  sizeToBox(w, h);
  const engine::Vec3 home = homePosition();
  if (auto* b = img.get()) {
    b->setSize(2, 2);
    // With this pivot the backdrop can share the container's home position, which is the board's
    // bottom-left corner.
    b->setPivot(engine::pivot::BottomLeft);
    b->transform().localScale = {canvasSizeX, canvasSizeY, 1};
    b->transform().localPosition = home;
    b->setColor({0.3f, 0.3f, 0.3f, 0.4f});
    b->setDepth(-1);  // under the cells again after a finished picture showed it above them
  }
  if (auto* board = parent.get()) board->transform.localPosition = home;

  pixels = PixelGrid(w, h);
  ObjectPool* pool = Vars::pool.get();
  if (!pool) {
    engine::log("makePixel: no cell pool; the board stays empty");
    return;
  }
  pool->parent = parent.get();
  const float scale = pixelSize * 1.02f * 0.5f;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      const Color& c = Vars::colors.at(x, y);
      // Transparent cells are not part of the picture: they get no object and are not counted.
      if (colorsMatch(c, Color::clear())) continue;
      const int k = paletteIndex(Vars::pickColor, c);
      if (k < 0) continue;
      ++checkCnt[static_cast<std::size_t>(k)];
      engine::GameObject* o = pool->getItem();
      if (!o) continue;
      auto* cell = o->getComponent<PIXEL>();
      if (auto* s = o->getComponent<engine::Sprite>()) s->setSize(2, 2);
      o->transform.localScale = {scale, scale, 1};
      pixels.ref(x, y) = cell;
      if (cell) {
        cell->board = this;
        cell->cell = {x, y};
        // A pooled cell may have served an earlier board, so it is reset before it gets its new
        // number and colour.
        cell->clear();
        // Colour numbers start at 1 while palette indices start at 0; Completion::correct()
        // subtracts the 1 again to find the counter.
        cell->setInit(k + 1, c, false);
      }
      o->name = "PIXEL_" + std::to_string(x) + "_" + std::to_string(y);
      o->transform.localPosition = {pixelSize * static_cast<float>(x), pixelSize * static_cast<float>(y), 0};
    }
  }

  // Restoring waits until all cells are counted. Completion::correct() ends the picture when the
  // counters reach zero, which could happen too early if cells were restored while others were
  // still being added.
  if (loadTex) {
    if (loadTex->width() != w || loadTex->height() != h)
      engine::log("saved painting " + path + " is " + std::to_string(loadTex->width()) + "x" +
                  std::to_string(loadTex->height()) + ", the picture " + std::to_string(w) + "x" + std::to_string(h) +
                  "; cells outside it stay unpainted");
    // Only the overlap is restored: a 32 x 20 painting on a 30 x 24 picture fills at most 30 x 20
    // cells.
    const int lw = std::min(w, loadTex->width());
    const int lh = std::min(h, loadTex->height());
    for (int x = 0; x < lw; ++x)
      for (int y = 0; y < lh; ++y) {
        PIXEL* cell = pixels.at(x, y);
        if (!cell) continue;
        const Color saved = loadTex->getPixel(x, y);
        // Completion::saveTexture() stores cells not yet painted correctly as clear, so zero alpha
        // means there is nothing to restore.
        if (saved.a > 0) cell->setColorInit(saved);
      }
  }

  setButtonActive(zoomInBtn, true);
  setButtonActive(zoomOutBtn, true);
}

}  // namespace game
