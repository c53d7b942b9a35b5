/*
 * Computes the placement of the game screen's parts from the screen width and colour count, and
 * answers where a palette button sits and which zone a point falls in. forWidth starts from the
 * portrait defaults, then either shrinks them for a narrow screen or replaces them with side
 * columns. The slot and zone queries depend on the values it leaves.
 */
#include "game/board/level_layout.h"

#include <algorithm>
#include <cmath>

#include "game/services/screen_shape.h"

namespace game {

namespace {

constexpr float kStep = 100;      // between palette buttons in the wide column
constexpr int kRows = 10;         // the most palette rows the column holds
constexpr float kColumnWidth = 160;

}  // namespace

engine::Vec2 LevelLayout::slot(int i) const {
  if (paged) {
    const int p = i / 10, s = i % 10;
    // Pages lie 720 apart, two rows of five each: button 13 is on page 1, fourth in the top row,
    // at x = 720 + 432 - 288 = 864.
    return {720.f * static_cast<float>(p) + static_cast<float>(i % 5) * 144.f - 288.f, s < 5 ? 10.f : -90.f};
  }
  const int col = i % columns, row = i / columns;
  return {(static_cast<float>(col) - static_cast<float>(columns - 1) * 0.5f) * kStep, 360 - static_cast<float>(row) * kStep};
}

bool LevelLayout::inPalette(engine::Vec2 p) const {
  // In portrait only the height counts, and points between paletteMax.y and areaMin.y belong to
  // neither zone.
  if (!wide) return p.y < paletteMax.y;
  return p.x >= paletteMin.x && p.y <= paletteMax.y;
}

bool LevelLayout::onBoardArea(engine::Vec2 p) const {
  if (!wide) return p.y >= areaMin.y;
  return p.x >= areaMin.x && p.x <= areaMax.x && p.y >= areaMin.y && p.y <= areaMax.y;
}

LevelLayout LevelLayout::forWidth(float width, int colours) {
  LevelLayout l;
  l.width = width;
  if (!isWide(width)) {
    const float s = std::min(1.0f, width / 720.0f);
    if (s < 1) {
      // At width 600, s is 0.833 and extra is 128. The top bar grows to 252 and its centre rises
      // by 64, so its lower edge stays at 516 while its top reaches 768, which is 640 on screen.
      l.uiScale = s;
      // The bars reach the screen's top and bottom edges.
      const float extra = 640 / s - 640;
      l.topBarAt.y += extra / 2;
      l.topBarSize.y += extra;
      l.bottomBarAt.y -= extra / 2;
      l.bottomBarSize.y += extra;
      for (engine::Vec2* v : {&l.boxMin, &l.boxMax, &l.viewCentre, &l.areaMin, &l.areaMax, &l.markerMin, &l.markerMax,
                              &l.paletteMin, &l.paletteMax})
        *v = *v * s;
    }
    return l;
  }
  l.wide = true;
  l.paged = false;
  const float left = -width / 2, right = width / 2;
  const float colX = left + kColumnWidth / 2;
  const float top = 516;  // the top bar's lower edge

  // The palette column: as many columns of buttons as ten rows need, room for the count and find.
  const int n = std::max(1, colours);
  // Rounds up, with at least two columns: 24 colours need three, making the panel 340 wide; up to
  // 20 colours keep two columns and the minimum of 300.
  l.columns = std::max(2, (n + kRows - 1) / kRows);
  const float pw = std::max(300.0f, static_cast<float>(l.columns) * kStep + 40);
  const float palLeft = right - pw - 20;
  const float palX = palLeft + (pw + 20) / 2;
  l.strip = {palX, 0};
  l.pageDots = {palX, -2000};  // no pages
  l.paletteMin = {palLeft, -640};
  l.paletteMax = {right, top};
  l.count = {palX - 20, 460};
  l.find = {l.count.x + 120, 460};

  l.topBarAt = {0, 578};
  l.topBarSize = {width + 40, 124};
  // In the wide layout this bar backs the palette column, from palLeft to 20 past the screen's
  // right edge.
  l.bottomBarAt = {(palLeft + right) / 2 + 10, -62};
  l.bottomBarSize = {right - palLeft + 20, 1160};
  l.sideBarAt = {colX - 10, -62};
  l.sideBarSize = {kColumnWidth + 20, 1160};

  l.title = {0, 575};
  l.pause = {colX, 575};
  l.armedBomb = {colX + 130, 578};
  l.shop = {right - 100, 578};
  l.goldTxt = {right - 300, 575};
  l.goldIcon = {right - 385, 575};
  l.notice = {l.pause.x + 48, l.goldIcon.x - 36};

  l.timer = {colX, 440};
  l.closeView = {colX, 440};
  l.magic = {colX, 320};
  l.bomb = {colX, 215};
  l.spray = {colX, 110};
  l.itemLock = {colX, 215};
  l.zoomIn = {colX, -40};
  l.zoomOut = {colX, -145};
  l.zoomReset = {colX, -250};
  l.eraser = {colX, -420};

  l.boxMin = {left + kColumnWidth + 10, -625};
  l.boxMax = {palLeft - 10, top - 10};
  l.areaMin = {left + kColumnWidth, -640};
  l.areaMax = {palLeft, top};
  l.markerMin = {l.areaMin.x + 36, l.areaMin.y + 36};
  l.markerMax = {l.areaMax.x - 36, l.areaMax.y - 36};
  // Must follow boxMin and boxMax, since boxCentre reads them.
  l.viewCentre = l.anchor = l.boxCentre();
  return l;
}

}  // namespace game
