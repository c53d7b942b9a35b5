#pragma once
// Where the game screen's parts go for a screen `width` UI units wide (1280 high, origin at the
// centre, y up). Narrower than 3:4 the portrait layout stands: top bar, the board box of 500 x 600
// over the two-row palette with its pages. From 3:4 on the width is used: the tools in a column
// at the left (pause in the top bar's corner above it), every colour at once in a column at the
// right with the count and the find control over it, gold and Shop in the top bar, and the board
// between the two columns, as large as they leave it.
#include "engine/core/math.h"

namespace game {

struct LevelLayout {
  float width = 720;
  bool wide = false;
  // The UI panel's scale: a portrait screen narrower than 720 shows the 720-wide design smaller,
  // its bars stretched to the screen's edges. Positions of controls are in the panel's units;
  // the board's box, area and centres and the touch zones are in screen units.
  float uiScale = 1;

  // The board: the box a picture fits at the opening zoom, the point the view centres on
  // (a found cell, a kept view), and the point the zoom buttons and the pan limits keep on the board.
  engine::Vec2 boxMin{-250, -200}, boxMax{250, 400};
  engine::Vec2 viewCentre{0, 80};
  engine::Vec2 anchor{0, 0};
  // Where the board can be seen and touched (between the bars and columns), and where the edge
  // markers of cells out of view sit.
  engine::Vec2 areaMin{-360, -355}, areaMax{360, 516};
  engine::Vec2 markerMin{-236, -325}, markerMax{236, 436};

  // The top bar and the bars behind the side columns or the palette.
  engine::Vec2 topBarAt{0, 578}, topBarSize{2000, 124};
  engine::Vec2 bottomBarAt{0, -505}, bottomBarSize{2000, 270};
  engine::Vec2 sideBarAt{0, 0}, sideBarSize{0, 0};  // the tool column's bar (wide only)
  engine::Vec2 title{0, 575}, pause{-300, 575}, goldIcon{215, 575}, goldTxt{300, 575}, shop{250, 495};
  // The stretch of the top bar (left and right x) where the storage notice lies: between the pause
  // button (to -260) and the gold and shop (from 166), over the logo.
  engine::Vec2 notice{-252, 160};
  // Tools.
  engine::Vec2 magic{-310, 330}, bomb{-310, 225}, spray{-310, 120};
  engine::Vec2 zoomIn{310, 330}, zoomOut{310, 225}, zoomReset{310, 120}, eraser{310, -110};
  engine::Vec2 timer{-310, 450}, armedBomb{0, 462}, itemLock{-310, 225}, closeView{-310, 450};
  // The count label (its swatch 90 to its left) and the find control.
  engine::Vec2 count{30, -405}, find{150, -405};

  // The palette: the strip's origin, its page dots, and each button's place in the strip.
  engine::Vec2 strip{0, -500}, pageDots{270, -405};  // the dots on the count label's row, at its right
  bool paged = true;      // ten to a page, swiped (portrait); otherwise every colour shows
  int columns = 5;        // buttons in a row (wide: in the column's rows)
  engine::Vec2 paletteMin{-360, -640}, paletteMax{360, -450};  // presses here belong to the palette
  engine::Vec2 slot(int i) const;

  engine::Vec2 boxCentre() const { return (boxMin + boxMax) * 0.5f; }
  bool inPalette(engine::Vec2 p) const;
  bool onBoardArea(engine::Vec2 p) const;

  static LevelLayout forWidth(float width, int colours);
};

}  // namespace game
