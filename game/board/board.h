#pragma once
// The board as its own pieces see it (the cells, the aids, the colour cues, the cell cursor): the
// cells and their size, the chosen colour, the view and the board's objects, and the few things a
// piece asks of the screen that holds the board. The game screen's controller
// (game/play/level_manager.h) is that screen; the pieces know it only as this.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/gfx/texture.h"
#include "engine/ui/widget.h"
#include "game/board/level_layout.h"
#include "game/state/picture.h"

namespace game {

class PIXEL;

// The cells of the board, [x][y]; empty at holes.
class PixelGrid {
 public:
  PixelGrid() : PixelGrid(1, 1) {}
  PixelGrid(int w, int h) : w_(w), h_(h), cells_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
  int width() const { return w_; }
  int height() const { return h_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  // The cell at (x, y), or nullptr for a hole, a position outside, or a cell that died.
  PIXEL* at(int x, int y) const;
  engine::ComponentRef<PIXEL>& ref(int x, int y) { return cells_[idx(x, y)]; }

 private:
  std::size_t idx(int x, int y) const { return static_cast<std::size_t>(x) * static_cast<std::size_t>(h_) + static_cast<std::size_t>(y); }
  int w_, h_;
  std::vector<engine::ComponentRef<PIXEL>> cells_;
};

class Board : public engine::Behaviour {
 public:
  // ---- the board's objects (set by the scene builder)
  engine::ComponentRef<engine::Camera> cam;
  engine::ObjectRef parent;                         // board container
  engine::ComponentRef<engine::TextureWidget> img;  // backdrop
  engine::ObjectRef uiPanel;                        // the on-screen controls' panel

  // ---- the board
  std::shared_ptr<engine::Texture> loadTex;  // the saved painting the board was built from
  PixelGrid pixels{1, 1};
  std::string path;  // file name of the saved painting in the data folder
  std::vector<std::int32_t> checkCnt{0};  // cells left by palette colour
  bool isStart = false;                   // built and playing
  float sizeW = 0, sizeH = 0, size = 0, pixelSize = 0;
  float canvasSizeX = 0, canvasSizeY = 0;
  float cameraSize = 1;
  // Where everything goes for the window's shape (level_layout.h).
  LevelLayout layout;
  std::int32_t selectColor = -1;  // the chosen palette colour; 99 while the magic pen holds it
  // True while the magic pen counts down or runs: it holds the selection, so neither the palette,
  // the digit keys nor the eraser can take its place.
  bool penActive() const { return selectColor == 99; }
  // Every cell of the board, in x-outer, y-inner order.
  template <class F>
  void forEachCell(F&& f) const;

  // ---- what the board's pieces ask of the screen
  // A cell of colour cNum now holds its colour (`bCount`: painted by the player, counted).
  virtual void correct(std::int32_t cNum, bool bCount) = 0;
  // A cell painted right by the player or an item.
  virtual void paintedRight(Index cell) = 0;
  // The picture is complete.
  virtual bool complete() const = 0;
  // A pinch or a zoom step is under way.
  virtual bool zooming() const = 0;
  // Glides and zooms the board so that cell c lies at the board area's centre, large enough to
  // tap (a closer zoom is kept).
  virtual void glideTo(Index c) = 0;
  // Puts the board container (and the backdrop) at pos within the pan limits, gliding `seconds`.
  virtual void panBoardTo(engine::Vec2 pos, float seconds) = 0;
  // The palette's colour buttons, by colour.
  virtual const std::vector<engine::ObjectRef>& colourButtons() const = 0;

 protected:
  Board() = default;
};

template <class F>
void Board::forEachCell(F&& f) const {
  for (int x = 0; x < pixels.width(); ++x)
    for (int y = 0; y < pixels.height(); ++y)
      if (PIXEL* c = pixels.at(x, y)) f(*c, x, y);
}

}  // namespace game
