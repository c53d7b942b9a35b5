#include "game/services/controls_help.h"

#include "engine/core/input.h"
#include "engine/platform/device.h"
#include "game/services/localised.h"

namespace game {

namespace {

const Localised kKeys{
    "Arrows move the cursor, Enter paints (hold it while moving: a line)\n"
    "Space finds a cell · Tab or PgUp / PgDn: next colour · 1-9, 0 pick\n"
    "Shift + arrows pan · + − zoom · Home shows all · P or Esc pauses\n"
    "M magic pen · B bomb · S spray · E eraser · Ctrl+Z undo · Ctrl+Y redo",
    "방향키: 커서 이동 · Enter: 칠하기 (누른 채 이동하면 줄로)\n"
    "Space: 칸 찾기 · Tab, PgUp / PgDn: 다음 색 · 1-9, 0: 색 고르기\n"
    "Shift + 방향키: 화면 이동 · + −: 확대 · Home: 전체 · P, Esc: 일시 정지\n"
    "M 마법 펜 · B 폭탄 · S 스프레이 · E 지우개 · Ctrl+Z 되돌리기 · Ctrl+Y 다시",
    "矢印キー: カーソル移動 · Enter: ぬる（押したまま動かすと線）\n"
    "Space: マスを探す · Tab、PgUp / PgDn: 次の色 · 1-9、0: 色を選ぶ\n"
    "Shift + 矢印: 画面移動 · + −: ズーム · Home: 全体 · P、Esc: 一時停止\n"
    "M マジックペン · B ボム · S スプレー · E 消しゴム · Ctrl+Z もどす · Ctrl+Y やり直し"};

const Localised kController{
    "Controller: d-pad or left stick moves the cursor\n"
    "A paints (hold it while moving: a line) · X finds a cell\n"
    "LB / RB: colour · LT / RT: zoom · right stick pans\n"
    "Y undo · Back redo · B back · Start pauses",
    "컨트롤러: 십자 버튼, 왼쪽 스틱으로 커서 이동\n"
    "A: 칠하기 (누른 채 이동하면 줄로) · X: 칸 찾기\n"
    "LB / RB: 색 · LT / RT: 확대 · 오른쪽 스틱: 화면 이동\n"
    "Y: 되돌리기 · Back: 다시 · B: 뒤로 · Start: 일시 정지",
    "コントローラー: 十字ボタン、左スティックでカーソル移動\n"
    "A: ぬる（押したまま動かすと線）· X: マスを探す\n"
    "LB / RB: 色 · LT / RT: ズーム · 右スティック: 画面移動\n"
    "Y: もどす · Back: やり直し · B: 戻る · Start: 一時停止"};

}  // namespace

std::string controlsHelp(bool controller) { return localised(controller ? kController : kKeys); }

std::string howToControls() {
  // The controller is tested first, so a phone with one connected still gets its map. The empty
  // string is left for android without a controller.
  if (engine::Input::controllersConnected() > 0) return controlsHelp(true);
  return engine::Device::isAndroid() ? std::string() : controlsHelp(false);
}

}  // namespace game
