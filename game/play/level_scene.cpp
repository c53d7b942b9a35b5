// The scene "LEVEL", built in code, and the templates the game screen uses. Built for the
// 720 x 1280 portrait screen in UI units (origin at the centre, y up); LevelManager::applyLayout
// moves the parts for the window's shape (game/board/level_layout.h):
//   top bar       y 575: pause (left), title, gold (right)
//   board box     500 x 600 centred on (0, 100): x -250..250, y -200..400
//   side columns  x +-310, outside the board box: zoom in / out / reset and the eraser on the
//                 right; the magic pen clock and the item buttons on the left, the item lock
//                 over those buttons only (the board stays playable under it)
//   count label   y -405, between the board area (down to -355) and the palette (from -450)
//   palette       strip at y -500, rows at -490 and -590; its page dots on the count label's
//                 row, at its right (under the bottom row there is no room inside the screen)
// Every on-screen control has a collider, and the frame handler leaves a press that starts on a
// control to that control, so a control over a panned board never paints a cell.
#include <string>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/io/resources.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/ads/banner_room.h"
#include "game/board/board_sprites.h"
#include "game/board/object_pool.h"
#include "game/board/pixel.h"
#include "game/play/item_effects.h"
#include "game/play/level_manager.h"
#include "game/play/shop_panel.h"
#include "game/reward/rb_toast.h"
#include "game/state/storage_notice.h"
#include "game/services/localised.h"
#include "game/services/screen_shape.h"
#include "game/services/theme.h"
#include "game/studio/timelapse_player.h"
#include "game/services/loader.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

GameObject* node(GameObject* parent, const std::string& name, Vec2 pos = {}) {
  GameObject* o = engine::Engine::current().createObject(name, parent);
  o->transform.localPosition = {pos.x, pos.y, 0};
  return o;
}

engine::Sprite* sprite(GameObject* parent, const std::string& name, const std::string& spriteName, Vec2 pos,
                       Vec2 size = {0, 0}, int depth = 0) {
  GameObject* o = node(parent, name, pos);
  auto* s = o->addComponent<engine::Sprite>();
  s->setSpriteName(spriteName);
  if (size.x > 0) s->setSize(size.x, size.y);
  else s->makePixelPerfect();
  s->setDepth(depth);
  return s;
}

engine::Label* label(GameObject* parent, const std::string& name, Vec2 pos, int fontSize, int depth = 2) {
  GameObject* o = node(parent, name, pos);
  auto* l = o->addComponent<engine::Label>();
  l->setFontSize(fontSize);
  l->setSize(300, static_cast<float>(fontSize) + 12);
  l->setDepth(depth);
  return l;
}

// A control: its sprite, a collider on the sprite's rectangle, a press scale and, when a method is
// given, a click that runs it by name on the controller.
engine::Sprite* button(GameObject* parent, const std::string& name, const std::string& spriteName, Vec2 pos,
                       GameObject* target, const std::string& method, Vec2 size = {0, 0}, int depth = 1) {
  engine::Sprite* s = sprite(parent, name, spriteName, pos, size, depth);
  GameObject* o = &s->gameObject();
  o->addComponent<engine::Collider>();
  o->addComponent<engine::ButtonScale>();
  if (!method.empty()) {
    auto* b = o->addComponent<engine::Button>();
    b->target = target;
    b->method = method;
  }
  return s;
}

// A full-screen panel of its own drawing order, with a dim backdrop that also swallows touches
// meant for what lies under it.
GameObject* overlay(GameObject* parent, const std::string& name, int depth, float dim = 0.75f) {
  GameObject* o = node(parent, name);
  auto* p = o->addComponent<engine::Panel>();
  p->depth = depth;
  engine::Sprite* bg = sprite(o, "dim", "dim_bg", {0, 0}, {760, 1320}, 0);
  bg->setType(engine::Sprite::Type::Sliced);
  bg->setColor({1, 1, 1, dim});
  bg->gameObject().addComponent<engine::Collider>();
  return o;
}

engine::Sprite* card(GameObject* parent, Vec2 pos, Vec2 size) {
  engine::Sprite* s = sprite(parent, "card", "panel_bg", pos, size, 1);
  s->setType(engine::Sprite::Type::Sliced);
  return s;
}

GameObject* makeCell(GameObject* parent) {
  GameObject* o = engine::Engine::current().createObject("PIXEL", parent);
  auto* s = o->addComponent<engine::Sprite>();
  s->setSpriteName("rect");
  s->setSize(2, 2);
  s->setPivot(engine::pivot::BottomLeft);
  auto* cell = o->addComponent<PIXEL>();
  cell->img = s;
  return o;
}

// The selection ring's dark rim would vanish on the night bar: a light ring over it there.
void lightRingAtNight(GameObject& select, float size) {
  if (!Theme::isNight()) return;
  static const std::shared_ptr<engine::Texture> ring = board_sprites::smooth(board_sprites::ring(96, 0.8f));
  GameObject* o = engine::Engine::current().createObject("nightRing", &select);
  auto* w = o->addComponent<engine::TextureWidget>();
  w->setTexture(ring);
  w->setSize(size, size);
  w->setColor(Theme::night().ink);
  w->setDepth(2);
}

GameObject* makeColorButton(GameObject* parent) {
  GameObject* o = engine::Engine::current().createObject("btn", parent);
  auto* s = o->addComponent<engine::Sprite>();
  s->setSpriteName("palette_button");
  s->setSize(80, 80);
  s->setDepth(1);
  o->addComponent<engine::Collider>();
  o->addComponent<engine::ButtonScale>();
  o->addComponent<engine::ClickListener>();
  auto* l = label(o, "Label", {0, 0}, 34, 3);
  l->setSize(80, 46);
  l->setOutline({0, 0, 0, 0.8f});
  GameObject* done = &sprite(o, "clear", "check", {0, 0}, {48, 48}, 4)->gameObject();
  done->setActive(false);
  GameObject* sel = &sprite(o, "select", "palette_selected", {0, 0}, {96, 96}, 2)->gameObject();
  lightRingAtNight(*sel, 96);
  sel->setActive(false);
  return o;
}

GameObject* makePagePoint(GameObject* parent) {
  GameObject* o = engine::Engine::current().createObject("dot", parent);
  auto* s = o->addComponent<engine::Sprite>();
  s->setSpriteName("button_round");
  s->setSize(16, 16);
  s->setDepth(1);
  return o;
}

const Localised kReplayCaption{"Replay", "다시 보기", "リプレイ"};
const Localised kExportCaption{"Export", "내보내기", "書き出す"};

// The light page, and dark text for it.
constexpr engine::Color kPage{0.93f, 0.95f, 0.98f, 1};
constexpr engine::Color kInk{0.2f, 0.24f, 0.3f, 1};

// What the scene's building steps share: the controller and the objects later steps hang things on.
struct LevelScene {
  engine::Engine& e;
  GameObject* lmObj;
  LevelManager* lm;
  GameObject* uiCam = nullptr;  // the on-screen controls' camera, which holds the panels
  GameObject* ui = nullptr;     // the on-screen controls' root
  BannerRoom* room = nullptr;   // keeps the logo and the pause panel clear of a banner
};

// A light page behind everything, so dimmed (translucent) cells read as pale, not dark:
// the clear colour, which costs nothing, not a sprite as big as the screen.
void buildPage(LevelScene& s) {
  GameObject* pageCam = s.e.createObject("PageCamera");
  auto* pc = pageCam->addComponent<engine::Camera>();
  pc->depth = -10;
  pc->clearColor = kPage;
}

// The board: its own camera, the backdrop under the cell container.
void buildBoard(LevelScene& s) {
  GameObject* boardCam = s.e.createObject("BoardCamera");
  auto* bc = boardCam->addComponent<engine::Camera>();
  bc->depth = 0;
  bc->orthographicSize = 1;
  s.lm->cam = bc;
  GameObject* boardPanel = node(boardCam, "BoardPanel");
  boardPanel->addComponent<engine::Panel>()->depth = 0;
  GameObject* backdrop = node(boardPanel, "img");
  auto* bt = backdrop->addComponent<engine::TextureWidget>();
  bt->setPivot(engine::pivot::BottomLeft);
  bt->setDepth(-1);
  s.lm->img = bt;
  // The cells: one cached layer on the light page, so a paint redraws one cell and a pan or a
  // zoom moves the picture already drawn.
  GameObject* cells = node(boardPanel, "parent");
  auto* cellPanel = cells->addComponent<engine::Panel>();
  cellPanel->cached = true;
  cellPanel->cacheBackground = kPage;
  s.lm->parent = cells;
}

// The on-screen controls' camera and root, and the bars behind them.
void buildControlsRoot(LevelScene& s) {
  s.uiCam = s.e.createObject("UICamera");
  auto* uc = s.uiCam->addComponent<engine::Camera>();
  uc->depth = 10;
  uc->orthographicSize = 1;
  s.uiCam->addComponent<engine::UiInput>();
  // The board takes the keys while no dialog is up.
  s.uiCam->addComponent<engine::Focus>()->modalOnly = true;
  s.ui = node(s.uiCam, "UI");
  s.ui->addComponent<engine::Panel>()->depth = 1;
  s.lm->uiPanel = s.ui;

  // Bars behind the top controls and the palette hide a panned or zoomed board; the top bar's
  // collider keeps presses there off the board.
  engine::Sprite* topBar = sprite(s.ui, "topBar", "white", {0, 578}, {2000, 124}, -5);
  topBar->setColor({0.88f, 0.92f, 0.97f, 1});
  topBar->gameObject().addComponent<engine::Collider>();
  engine::Sprite* bottomBar = sprite(s.ui, "bottomBar", "white", {0, -505}, {2000, 270}, -5);
  bottomBar->setColor({0.88f, 0.92f, 0.97f, 1});
  // On a wide screen the palette's bar is a column at the right, and the tools get one at the left.
  engine::Sprite* sideBar = sprite(s.ui, "sideBar", "white", {0, 0}, {1, 1}, -5);
  sideBar->setColor({0.88f, 0.92f, 0.97f, 1});
  sideBar->gameObject().setActive(false);
}

// The top bar: logo, pause, gold, the shop and the storage notice.
void buildTopBar(LevelScene& s) {
  engine::Sprite* title = sprite(s.ui, "titleImg", "title_en", {0, 575});
  title->transform().localScale = {0.4f, 0.4f, 1};
  Theme::backLogo(*title);
  s.lm->titleImg = title;
  // Below a banner the logo moves down and shrinks to stay inside the top bar (down to 508).
  s.room = s.ui->addComponent<BannerRoom>();
  s.room->keepBelow(title->gameObject(), 575 + 230 * 0.4f / 2, 508);
  button(s.ui, "pauseBtn", "icon_pause", {-300, 575}, s.lmObj, "pauseGame", {80, 80});
  sprite(s.ui, "goldIcon", "icon_gold", {215, 575}, {56, 56}, 1);
  engine::Label* goldTxt = label(s.ui, "goldTxt", LevelLayout{}.goldTxt, 36);
  goldTxt->setSize(100, 48);
  goldTxt->setAlign(engine::Label::Align::Left);
  goldTxt->setColor(kInk);
  s.lm->goldTxt = goldTxt;
  engine::Sprite* shop = button(s.ui, "shopBtn", "shop_en", {250, 495}, s.lmObj, "openShop", {}, 1);
  shop->transform().localScale = {0.7f, 0.7f, 1};
  s.lm->shopBtnImg = shop;
  // The storage notice lies in the top bar between the pause button and the gold, over the logo.
  s.ui->addComponent<StorageNoticeSpan>()->place(LevelLayout{}.notice.x, LevelLayout{}.notice.y);
}

// The tool columns: zoom and the eraser, the items with the pen's clock, the armed bomb and the 3-2-1.
void buildTools(LevelScene& s) {
  // Zoom column and eraser, right of the board box.
  s.lm->zoomInBtn = &button(s.ui, "zoomInBtn", "icon_zoomin", {310, 330}, s.lmObj, "zoomIn", {88, 88})->gameObject();
  s.lm->zoomOutBtn = &button(s.ui, "zoomOutBtn", "icon_zoomout", {310, 225}, s.lmObj, "zoomOut", {88, 88})->gameObject();
  s.lm->zoomResetBtn = &button(s.ui, "zoomResetBtn", "icon_reset", {310, 120}, s.lmObj, "zoomReset", {88, 88})->gameObject();
  GameObject* eraser = &button(s.ui, "resetPixelBtn", "icon_eraser", {310, -110}, s.lmObj, "resetPixel", {88, 88})->gameObject();
  GameObject* eraserSel = &sprite(eraser, "select", "palette_selected", {0, 0}, {104, 104}, 2)->gameObject();
  lightRingAtNight(*eraserSel, 104);
  eraserSel->setActive(false);
  s.lm->resetPixelBtn = eraser;
  s.lm->undo.build(s.ui, s.lmObj);

  // Item buttons, left of the board box. The magic pen comes with each board, the spray with a
  // chosen colour; the bomb is always there.
  s.lm->magicBtn = &button(s.ui, "magicBtn", "icon_magicpen", {-310, 330}, s.lmObj, "magicPenClick", {88, 88})->gameObject();
  s.lm->bombBtn = &button(s.ui, "bombBtn", "icon_bomb", {-310, 225}, s.lmObj, "bombClick", {88, 88})->gameObject();
  s.lm->sprayBtn = &button(s.ui, "sprayBtn", "icon_spray", {-310, 120}, s.lmObj, "sprayClick", {88, 88})->gameObject();
  s.lm->magicBtn->setActive(false);
  s.lm->sprayBtn->setActive(false);
  // The magic pen clock: a disk that empties over the pen time, the seconds on top.
  engine::Sprite* timer = sprite(s.ui, "magicTimer", "timer_fill", {-310, 450}, {96, 96}, 2);
  timer->setType(engine::Sprite::Type::Filled);
  timer->setFillDirection(engine::Sprite::FillDirection::Radial360);
  timer->setColor({1, 0.62f, 0.1f, 1});
  engine::Sprite* track = sprite(&timer->gameObject(), "track", "button_round", {0, 0}, {108, 108}, 1);
  track->setColor({0.2f, 0.2f, 0.3f, 0.3f});
  engine::Label* secs = label(&timer->gameObject(), "magicTimeTxt", {0, 0}, 40, 3);
  secs->setSize(96, 52);
  secs->setOutline({0, 0, 0, 0.8f});
  s.lm->magicTimeTxt = secs;
  s.lm->magicTimer = &timer->gameObject();
  timer->gameObject().setActive(false);
  // The armed bomb: its icon in a ring above the board, until a cell is tapped.
  engine::Sprite* armed = sprite(s.ui, "magicBomb", "palette_selected", {0, 462}, {104, 104}, 1);
  armed->setColor({1, 0.35f, 0.2f, 1});
  sprite(&armed->gameObject(), "icon", "icon_bomb", {0, 0}, {80, 80}, 2);
  s.lm->magicBomb = &armed->gameObject();
  // The magic pen's 3-2-1 over the board.
  engine::Label* countdown = label(s.ui, "countTxt", {0, 100}, 220, 6);
  countdown->setSize(300, 240);
  countdown->setColor({1, 0.85f, 0.2f, 1});
  countdown->setOutline({0, 0, 0, 0.85f});
  countdown->gameObject().setActive(false);
  s.lm->countTxt = countdown;
}

// The count label, the palette strip with its page dots, the second pointer's marker.
void buildPaletteArea(LevelScene& s) {
  // The remaining-count label with its colour swatch.
  engine::Label* count = label(s.ui, "mistakeTxt", {30, -405}, 44);
  count->setSize(120, 56);
  count->setAlign(engine::Label::Align::Left);
  count->setColor(kInk);
  sprite(&count->gameObject(), "img", "palette_button", {-90, 0}, {44, 44}, 1);
  count->gameObject().setActive(false);
  s.lm->mistakeTxt = count;

  // Palette strip and page dots.
  GameObject* strip = node(s.ui, "pallet", {0, -500});
  s.lm->pallet = strip;
  s.lm->palletPage = node(s.ui, "palletPage", LevelLayout{}.pageDots);

  // The secondary pointer's marker, off screen until used.
  s.lm->point2 = &sprite(s.ui, "point2", "button_round", {0, -1000}, {24, 24}, 5)->gameObject();
}

// The points notice: dark captions on its light card, the points in the gold colour, a limit
// in red; RBToast stacks the ones a result shows.
void buildPointsNotice(LevelScene& s) {
  GameObject* toastObj = node(s.uiCam, "rbToast", {0, 250});
  auto* toastPanel = toastObj->addComponent<engine::Panel>();
  toastPanel->depth = 40;
  toastPanel->alpha = 0;
  auto* toast = toastObj->addComponent<RBToast>();
  card(toastObj, {0, 0}, {520, 230});
  auto toastLabel = [&](const char* name, int fontSize, int lines, engine::Color colour) {
    engine::Label* l = label(toastObj, name, {0, 0}, fontSize);
    l->setSize(500, static_cast<float>(lines * (fontSize + 14)));
    l->setColor(colour);
    return l;
  };
  const engine::Color kLimitInk{0.78f, 0.2f, 0.16f, 1};
  toast->pointLabel = toastLabel("pointLabel", 52, 1, {0.85f, 0.5f, 0.05f, 1});
  toast->getPointLabel = toastLabel("getPointLabel", 32, 1, kInk);
  toast->noramUserOverLabel = toastLabel("noramUserOverLabel", 28, 1, kLimitInk);
  toast->noramGameOverLabel = toastLabel("noramGameOverLabel", 28, 1, kLimitInk);
  toast->userOverLabel = toastLabel("userOverLabel", 30, 2, kLimitInk);
  toast->gameOverLabel = toastLabel("gameOverLabel", 30, 2, kLimitInk);
  toast->setCaptions();
  s.lm->rbToast = toastObj;
}

// The pause panel.
void buildPausePanel(LevelScene& s) {
  GameObject* pause = overlay(s.uiCam, "pausePanel", 20);
  card(pause, {0, -20}, {520, 520});
  s.lm->pauseImg = sprite(pause, "pauseImg", "pause_en", {0, 160}, {}, 2);
  s.lm->continueImg = button(pause, "continueBtn", "continue_en", {0, 40}, s.lmObj, "resumeGame", {}, 2);
  s.lm->renewImg = button(pause, "renewBtn", "renew_en", {0, -75}, s.lmObj, "askReplay", {}, 2);
  s.lm->backImg = button(pause, "homeBtn", "home_en", {0, -190}, s.lmObj, "home", {}, 2);
  // Full screen, as F11 does, beside the last control (the dialog's keys reach it last).
  engine::Sprite* full = button(pause, "fullscreenBtn", "button_round", {195, -190}, s.lmObj, "toggleFullscreen", {72, 72}, 2);
  full->setColor({0.3f, 0.55f, 0.9f, 1});
  GameObject* fullIcon = node(&full->gameObject(), "icon");
  auto* fullTex = fullIcon->addComponent<engine::TextureWidget>();
  fullTex->setTexture(fullscreenIcon(64));
  fullTex->setSize(44, 44);
  fullTex->setDepth(3);
  s.room->addBay(BannerRoom::makeBay(*pause, 1));
  s.lm->pausePanel = pause;
}

// The clear panel, and the control that brings it back after a look at the board.
void buildClearPanel(LevelScene& s) {
  GameObject* clearP = overlay(s.uiCam, "clearPanel", 20);
  card(clearP, {0, 0}, {640, 1080});
  s.lm->clearImg = sprite(clearP, "clearImg", "clear_en", {0, 470}, {}, 2);
  GameObject* pic = node(clearP, "clearTexture", {0, 180});
  auto* picW = pic->addComponent<engine::TextureWidget>();
  picW->setDepth(2);
  pic->addComponent<studio::TimelapsePlayer>();
  s.lm->clearTexture = picW;
  // Under the picture: its time-lapse and the export, then where the export went, the gold won, the
  // advert and the ways on, one row each.
  for (auto [name, method, x, text] : {std::tuple{"replayBtn", "replayTimelapse", -120.f, &kReplayCaption},
                                       std::tuple{"exportBtn", "exportPicture", 120.f, &kExportCaption}}) {
    engine::Sprite* pill = button(clearP, name, "button_bg", {x, -95}, s.lmObj, method, {210, 64}, 2);
    pill->setType(engine::Sprite::Type::Sliced);
    pill->setColor({0.36f, 0.56f, 0.9f, 1});
    engine::Label* caption = label(&pill->gameObject(), "Label", {0, 0}, 30, 3);
    caption->setText(localised(*text));
    caption->setColor({1, 1, 1, 1});
  }
  engine::Label* exported = label(clearP, "exportTxt", {0, -146}, 24);
  exported->setSize(600, 36);
  exported->setColor(kInk);
  s.lm->exportTxt = exported;
  engine::Label* gold = label(clearP, "clearGold", {0, -194}, 44);
  gold->setColor({1, 0.75f, 0.1f, 1});
  gold->setOutline({0, 0, 0, 0.7f});
  s.lm->clearGold = gold;
  engine::Sprite* adTxt = button(clearP, "showAdBtn", "watchad_en", {0, -272}, s.lmObj, "showAdClear", {}, 2);
  adTxt->gameObject().setActive(false);
  s.lm->showAdTxtImg = adTxt;
  s.lm->showAdBtn = &adTxt->gameObject();
  s.lm->renew2Img = button(clearP, "renewBtn", "renew_en", {-135, -374}, s.lmObj, "askReplay", {}, 2);
  engine::Sprite* nextS = button(clearP, "nextBtn", "next_en", {135, -374}, s.lmObj, "nextGame", {}, 2);
  s.lm->nextImg = nextS;
  s.lm->nextBtn = &nextS->gameObject();
  nextS->gameObject().addComponent<engine::FocusFirst>();  // on to the next picture, or home below
  s.lm->back2Img = button(clearP, "homeBtn", "home_en", {0, -478}, s.lmObj, "home", {}, 2);
  button(clearP, "viewBtn", "icon_zoomin", {250, 470}, s.lmObj, "showImg", {72, 72}, 2);
  s.lm->clearPanel = clearP;

  // Brings the clear panel back after a look at the finished board. It takes the magic pen clock's
  // place (the clock is gone once the picture is complete), clear of the shop button and the zoom column.
  GameObject* closeHolder = node(s.uiCam, "showClosePanel");
  closeHolder->addComponent<engine::Panel>()->depth = 25;
  GameObject* close = &button(closeHolder, "showCloseBtn", "icon_close", {-310, 450}, s.lmObj, "hideImg", {80, 80}, 2)->gameObject();
  close->setActive(false);
  s.lm->showCloseBtn = close;
}

// The review prompt.
void buildReviewPanel(LevelScene& s) {
  GameObject* review = overlay(s.uiCam, "reviewPanel", 30);
  card(review, {0, 0}, {600, 460});
  s.lm->reviewTitleImg = sprite(review, "reviewTitleImg", "review01_en", {0, 140}, {}, 2);
  s.lm->reviewScriptImg = sprite(review, "reviewScriptImg", "review02_en", {0, 30}, {}, 2);
  s.lm->reviewYesImg = button(review, "yesBtn", "yes_en", {-135, -140}, s.lmObj, "reviewYesClick", {}, 2);
  s.lm->reviewNoImg = button(review, "noBtn", "no_en", {135, -140}, s.lmObj, "reviewNoClick", {}, 2);
  s.lm->reviewPanel = review;
}

// The item panel and the lock over the item column.
void buildItemPanel(LevelScene& s) {
  // The card hangs from its top edge, so dropping the advert row (435 -> 320 high)
  // shortens it from below. Top to bottom: title on the edge, how-to, gold and price, the two
  // controls, the advert row.
  GameObject* unpick = overlay(s.uiCam, "unpickPanel", 30);
  engine::Sprite* unpickBg = card(unpick, {0, 217}, {600, 435});
  unpickBg->setPivot(engine::pivot::Top);
  s.lm->magicPenPanelBg = unpickBg;
  engine::Sprite* titleBg = sprite(unpick, "titleBg", "button_bg", {0, 222}, {380, 96}, 2);
  titleBg->setType(engine::Sprite::Type::Sliced);
  titleBg->setColor({1, 0.62f, 0.1f, 1});
  s.lm->magicTitleImg = sprite(unpick, "magicTitleImg", "magicpencil_en", {0, 222}, {}, 3);
  s.lm->itemTitle = s.lm->magicTitleImg;
  s.lm->magicScriptImg = sprite(unpick, "magicScriptImg", "magicpencil_howto_en", {0, 125}, {}, 2);
  s.lm->itemScript = s.lm->magicScriptImg;
  engine::Sprite* swatch = sprite(&s.lm->magicScriptImg->gameObject(), "pixel", "palette_button", {70, -77}, {44, 44}, 2);
  swatch->gameObject().setActive(false);
  // The gold caption ends just left of the amount and grows leftwards; setLocale keeps a long one
  // inside the card.
  s.lm->goldImg = sprite(unpick, "goldImg", "gold_en", {LevelManager::GOLD_CAPTION_RIGHT, 48}, {}, 2);
  s.lm->goldImg->setPivot(engine::pivot::Right);
  engine::Label* have = label(unpick, "myGoldTxt", {-50, 48}, 40);
  have->setSize(130, 52);
  have->setAlign(engine::Label::Align::Left);
  have->setColor({0.25f, 0.25f, 0.3f, 1});
  sprite(unpick, "priceIcon", "icon_gold", {125, 48}, {52, 52}, 2);
  engine::Label* price = label(unpick, "itemCostTxt", {220, 48}, 40);
  price->setSize(120, 52);
  price->setAlign(engine::Label::Align::Left);
  price->setColor({0.85f, 0.5f, 0.05f, 1});
  s.lm->itemCostTxt = price;
  s.lm->magicCancelImg = button(unpick, "cancelBtn", "cancel_en", {-135, -45}, s.lmObj, "unpickCancel", {}, 2);
  s.lm->magicWatchImg = button(unpick, "yesBtn", "yes_en", {135, -45}, s.lmObj, "unpickYes", {}, 2);
  engine::Sprite* itemAd = button(unpick, "adBtn", "watchad_en", {0, -155}, s.lmObj, "showRewardAd", {}, 2);
  itemAd->gameObject().setActive(false);
  s.lm->adBtn = &itemAd->gameObject();
  s.lm->unpickPanel = unpick;
  // Over the item column only: no second item while one is in hand, the board stays playable.
  GameObject* lock = node(s.uiCam, "itemLock");
  lock->addComponent<engine::Panel>()->depth = 15;
  engine::Sprite* lockBg = sprite(lock, "lock", "panel_bg", {-310, 225}, {112, 326}, 0);
  lockBg->setType(engine::Sprite::Type::Sliced);
  lockBg->setColor({0.1f, 0.1f, 0.15f, 0.55f});
  lockBg->gameObject().addComponent<engine::Collider>();
  s.lm->itemLock = lock;
}

// Shop panel: the gold and the rewarded advert for free gold.
void buildShopPanel(LevelScene& s) {
  GameObject* shopObj = overlay(s.uiCam, "Panel_shop", 35);
  auto* shopP = shopObj->addComponent<Panel_shop>();
  shopP->manager = s.lm;
  card(shopObj, {0, 0}, {560, 600});
  engine::Sprite* shopIcon = sprite(shopObj, "shopIcon", "button_round", {0, 300}, {128, 128}, 2);
  shopIcon->setColor({1, 0.62f, 0.1f, 1});
  sprite(shopObj, "icon", "icon_shop", {0, 300}, {96, 96}, 3);
  // Ends left of the coin and grows leftwards, like the item panel's; init keeps it inside the card.
  engine::Sprite* shopGoldImg = sprite(shopObj, "goldImg", "gold_en", {Panel_shop::GOLD_CAPTION_RIGHT, 175}, {}, 2);
  shopGoldImg->setPivot(engine::pivot::Right);
  shopP->goldImg = shopGoldImg;
  sprite(shopObj, "goldIcon", "icon_gold", {-30, 175}, {64, 64}, 2);
  engine::Label* shopGold = label(shopObj, "myGold", {115, 175}, 52);
  shopGold->setSize(200, 64);
  shopGold->setAlign(engine::Label::Align::Left);
  shopGold->setColor({0.85f, 0.5f, 0.05f, 1});
  shopP->myGold = shopGold;
  s.lm->myGold = shopGold;
  engine::Sprite* freeS = sprite(shopObj, "freeImg", "free_en", {0, 55}, {}, 2);
  shopP->freeImg = freeS;
  sprite(shopObj, "gift", "icon_gift", {-45, -50}, {88, 88}, 2);
  engine::Label* plus = label(shopObj, "plus", {45, -50}, 44);
  plus->setSize(120, 56);
  plus->setText("+" + std::to_string(LevelManager::AD_GOLD));
  plus->setColor({0.85f, 0.5f, 0.05f, 1});
  engine::Sprite* watch = button(shopObj, "adBtn", "watch_en", {0, -175}, shopObj, "showAd", {}, 2);
  watch->setAlpha(0.5f);
  watch->gameObject().getComponent<engine::Collider>()->setEnabled(false);
  shopP->watchImg = watch;
  shopP->adBtn = watch;
  button(shopObj, "closeBtn", "icon_close", {240, 260}, s.lmObj, "closeShopPanel", {72, 72}, 3);
  s.lm->shopPanel = shopObj;
}

// Overlays while the board is prepared and while the screen goes home.
void buildWaitPanels(LevelScene& s) {
  GameObject* loading = overlay(s.uiCam, "loadingPanel", 50, 0.85f);
  sprite(loading, "spinner", "spinner", {0, 0}, {96, 96}, 2)->gameObject().addComponent<Loader>();
  s.lm->loadingPanel = loading;
  GameObject* saving = overlay(s.uiCam, "savePanel", 50, 0.85f);
  sprite(saving, "spinner", "spinner", {0, 0}, {96, 96}, 2)->gameObject().addComponent<Loader>();
  s.lm->savePanel = saving;
}

void buildLevel(engine::Engine& e) {
  GameObject* lmObj = e.createObject("LevelManager");
  LevelScene s{e, lmObj, lmObj->addComponent<LevelManager>()};
  buildPage(s);
  buildBoard(s);
  buildControlsRoot(s);
  buildTopBar(s);
  buildTools(s);
  buildPaletteArea(s);
  buildPointsNotice(s);
  buildPausePanel(s);
  buildClearPanel(s);
  buildReviewPanel(s);
  buildItemPanel(s);
  buildShopPanel(s);
  buildWaitPanels(s);
  Theme::applyToScene(e);
}

}  // namespace

void registerLevel() {
  engine::Resources::registerTemplate("ObjectPool", [](GameObject* parent) {
    GameObject* o = engine::Engine::current().createObject("Pool", parent);
    o->addComponent<ObjectPool>();
    return o;
  });
  engine::Resources::registerTemplate("PIXEL", makeCell);
  engine::Resources::registerTemplate("ColorButton", makeColorButton);
  engine::Resources::registerTemplate("PagePoint", makePagePoint);
  registerItemEffects();
  engine::Engine::current().registerScene("LEVEL", 2, buildLevel);
}

}  // namespace game
