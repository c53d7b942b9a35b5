#pragma once
// The board's input on the game screen: the frame handler that turns touches into palette swipes,
// taps, strokes, pans and pinches (touch_input.cpp), pan and zoom with their limits, the desktop
// keys, and play without a pointer (keyboard_play.cpp). A part of LevelManager
// (level_manager.h), which reaches it as `input`.
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "game/state/picture.h"

namespace game {

class LevelManager;
class PIXEL;

class BoardInput {
 public:
  explicit BoardInput(LevelManager& lm) : lm_(lm) {}

  engine::Vec2 touch1, touch2, startPos, targetStartPos;
  Index curPixel{-1, -1};
  bool isMove = false, isDrag = false, isZoom = false;
  float pressTime = 0;
  float startDis = 0, startSize = 0;

  // The frame handler: points notice, back key, magic pen clock, then the touches and the keys.
  void update();
  // Logical screen pixel to UI units.
  static engine::Vec2 screenToUi(engine::Vec2 pixel);
  // Cuts the segment a-b to the board area; false when none of it is inside.
  bool clipToArea(engine::Vec2& a, engine::Vec2& b) const;
  Index getPixel(engine::Vec2 _f) const;
  void touchMove(engine::Vec2 f);
  void move(engine::Vec2 pos);
  void zoom();
  void zoomIn();
  void zoomOut();
  void zoomReset();
  void touchReset();
  void clearTouchState();
  // The handler the back key runs now, by the order of the open panels.
  std::string_view backKeyAction() const;
  // Glides and zooms the board so that cell c lies at the board area's centre, large enough to
  // tap (a closer zoom is kept).
  void glideTo(Index c);
  // Play without a pointer (keyboard_play.cpp): the cell cursor, the palette and item keys, the
  // controller's pan stick. Runs in the frame handler while no dialog holds the keys.
  void keyboardPlay();
  void updateZoomButtons();
  // Puts the board container (and the backdrop) at pos within the pan limits, at once or gliding
  // `seconds`.
  void placeBoard(engine::Vec2 pos, float seconds);

 private:
  void paintCell(Index at, PIXEL& cell);
  void strokeTo(engine::Vec2 f);
  void desktopKeys();
  // Zooms by `steps` equal ratio steps (positive: closer), keeping the board under UI point `at`.
  void zoomStep(int steps, engine::Vec2 at);
  void resetGesture();

  LevelManager& lm_;
  bool gestureStarted_ = false;  // the first one-finger frame of the gesture has been handled
  bool uiPress_ = false;         // the gesture began on an on-screen control
  bool pinchHeld_ = false;       // two fingers were down: nothing paints or pans until all are up
  bool touchMoveStarted_ = false;
  engine::Vec2 lastStroke_;      // the last stroke sample, for walking the cells in between
  engine::Vec2 pinchLocal_;      // the board point under the fingers' centre when the pinch began
};

}  // namespace game
