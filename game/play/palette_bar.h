#pragma once
// The palette bar of the game screen: a colour button per palette colour (ten a page in two rows
// of five, with page dots and a swipe; on a wide screen all of them in a column), the colour
// chosen from it, and stepping through the colours with cells left. A part of LevelManager
// (level_manager.h), which reaches it as `palette`.
#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace game {

class LevelManager;

class PaletteBar {
 public:
  explicit PaletteBar(LevelManager& lm) : lm_(lm) {}

  std::vector<engine::ObjectRef> palletBtns, palletPoints;  // the colour buttons and the page dots
  std::int32_t pageNum = 0;
  bool isColorDrag = false;  // a swipe of the strip is under way
  engine::Vec2 startColorDrag;
  float moveDis = 0;

  // The buttons and dots for Vars::pickColor, made again from nothing.
  void makePallet();
  void colorBtnClick(engine::GameObject* obj);
  // Lights the current page's dot.
  void setColorPoint();
  void colorMove(engine::Vec2 f);
  // Ends a swipe: a long enough one turns the page, and the strip glides to its page.
  void colorMoveEnd();
  // The next (step 1) or previous (-1) colour with cells left, its page turned into view.
  void stepPalette(int step);

 private:
  LevelManager& lm_;
};

}  // namespace game
