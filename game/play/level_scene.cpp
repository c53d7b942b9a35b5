// The scene "LEVEL", built in code, and the templates the game screen uses. Layout for the
// 720 x 1280 portrait screen in UI units (origin at the centre, y up):
//   top bar       y 575: pause (left), title, gold (right)
//   board box     500 x 600 centred on (0, 100): x -250..250, y -200..400
//   side columns  x +-310, outside the board box: zoom in / out / reset and the eraser on the
//                 right; the item buttons (made here, hidden and not yet wired) on the left
//   count label   y -405, between the board area (down to -355) and the palette (from -450)
//   palette       strip at y -500, rows at -490 and -590, page dots at -632
// Every on-screen control has a collider, and the frame handler leaves a press that starts on a
// control to that control, so a control over a panned board never paints a cell.
#include <string>

#include "engine/core/engine.h"
#include "engine/io/resources.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"
#include "game/board/object_pool.h"
#include "game/board/pixel.h"
#include "game/play/level_manager.h"
#include "game/reward/rb_toast.h"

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

void buildLevel(engine::Engine& e) {
  GameObject* lmObj = e.createObject("LevelManager");
  auto* lm = lmObj->addComponent<LevelManager>();

  // ---- the board: its own camera, the backdrop under the cell container
  GameObject* boardCam = e.createObject("BoardCamera");
  auto* bc = boardCam->addComponent<engine::Camera>();
  bc->depth = 0;
  bc->orthographicSize = 1;
  lm->cam = bc;
  GameObject* boardPanel = node(boardCam, "BoardPanel");
  boardPanel->addComponent<engine::Panel>()->depth = 0;
  GameObject* backdrop = node(boardPanel, "img");
  auto* bt = backdrop->addComponent<engine::TextureWidget>();
  bt->setPivot(engine::pivot::BottomLeft);
  bt->setDepth(-1);
  lm->img = bt;
  lm->parent = node(boardPanel, "parent");

  // ---- the on-screen controls
  GameObject* uiCam = e.createObject("UICamera");
  auto* uc = uiCam->addComponent<engine::Camera>();
  uc->depth = 10;
  uc->orthographicSize = 1;
  uiCam->addComponent<engine::UiInput>();
  GameObject* ui = node(uiCam, "UI");
  ui->addComponent<engine::Panel>()->depth = 1;
  lm->uiPanel = ui;

  // Top bar.
  engine::Sprite* title = sprite(ui, "titleImg", "title_en", {0, 575});
  title->transform().localScale = {0.4f, 0.4f, 1};
  lm->titleImg = title;
  button(ui, "pauseBtn", "icon_pause", {-300, 575}, lmObj, "pauseGame", {80, 80});
  sprite(ui, "goldIcon", "icon_gold", {215, 575}, {56, 56}, 1);
  engine::Label* goldTxt = label(ui, "goldTxt", {290, 575}, 36);
  goldTxt->setSize(100, 48);
  goldTxt->setAlign(engine::Label::Align::Left);
  goldTxt->setOutline({0, 0, 0, 0.6f});
  lm->goldTxt = goldTxt;
  // The shop control belongs to the shop work: made, hidden, not wired yet.
  engine::Sprite* shop = button(ui, "shopBtn", "shop_en", {0, 500}, lmObj, "", {}, 1);
  shop->gameObject().setActive(false);
  lm->shopBtnImg = shop;

  // Zoom column and eraser, right of the board box.
  lm->zoomInBtn = &button(ui, "zoomInBtn", "icon_zoomin", {310, 330}, lmObj, "zoomIn", {88, 88})->gameObject();
  lm->zoomOutBtn = &button(ui, "zoomOutBtn", "icon_zoomout", {310, 225}, lmObj, "zoomOut", {88, 88})->gameObject();
  lm->zoomResetBtn = &button(ui, "zoomResetBtn", "icon_reset", {310, 120}, lmObj, "zoomReset", {88, 88})->gameObject();
  GameObject* eraser = &button(ui, "resetPixelBtn", "icon_eraser", {310, -110}, lmObj, "resetPixel", {88, 88})->gameObject();
  sprite(eraser, "select", "palette_selected", {0, 0}, {104, 104}, 2)->gameObject().setActive(false);
  lm->resetPixelBtn = eraser;

  // Item buttons, left of the board box: made and hidden; the items work wires and shows them.
  for (auto [name, icon, y] : {std::tuple{"magicBtn", "icon_magicpen", 330.f}, std::tuple{"bombBtn", "icon_bomb", 225.f},
                               std::tuple{"sprayBtn", "icon_spray", 120.f}})
    button(ui, name, icon, {-310, y}, lmObj, "", {88, 88})->gameObject().setActive(false);
  engine::Sprite* timer = sprite(ui, "magicTimer", "timer_fill", {-310, 450}, {88, 88}, 1);
  timer->setType(engine::Sprite::Type::Filled);
  timer->setFillDirection(engine::Sprite::FillDirection::Radial360);
  lm->magicTimer = &timer->gameObject();
  lm->magicBomb = &sprite(ui, "magicBomb", "icon_bomb", {0, 470}, {72, 72}, 1)->gameObject();

  // The remaining-count label with its colour swatch.
  engine::Label* count = label(ui, "mistakeTxt", {30, -405}, 44);
  count->setSize(120, 56);
  count->setAlign(engine::Label::Align::Left);
  count->setOutline({0, 0, 0, 0.6f});
  sprite(&count->gameObject(), "img", "palette_button", {-50, 0}, {44, 44}, 1);
  count->gameObject().setActive(false);
  lm->mistakeTxt = count;

  // Palette strip and page dots.
  GameObject* strip = node(ui, "pallet", {0, -500});
  lm->pallet = strip;
  lm->palletPage = node(ui, "palletPage", {0, -632});

  // The secondary pointer's marker, off screen until used.
  lm->point2 = &sprite(ui, "point2", "button_round", {0, -1000}, {24, 24}, 5)->gameObject();

  // The points notice.
  GameObject* toastObj = node(uiCam, "rbToast", {0, 250});
  auto* toastPanel = toastObj->addComponent<engine::Panel>();
  toastPanel->depth = 40;
  toastPanel->alpha = 0;
  auto* toast = toastObj->addComponent<RBToast>();
  card(toastObj, {0, 0}, {520, 150});
  toast->pointLabel = label(toastObj, "pointLabel", {0, 30}, 40);
  toast->getPointLabel = label(toastObj, "getPointLabel", {0, -25}, 28);
  toast->noramUserOverLabel = label(toastObj, "noramUserOverLabel", {0, -25}, 26);
  toast->noramGameOverLabel = label(toastObj, "noramGameOverLabel", {0, -25}, 26);
  toast->userOverLabel = label(toastObj, "userOverLabel", {0, -25}, 26);
  toast->gameOverLabel = label(toastObj, "gameOverLabel", {0, -25}, 26);
  lm->rbToast = toastObj;

  // Pause panel.
  GameObject* pause = overlay(uiCam, "pausePanel", 20);
  card(pause, {0, -20}, {520, 520});
  lm->pauseImg = sprite(pause, "pauseImg", "pause_en", {0, 160}, {}, 2);
  lm->continueImg = button(pause, "continueBtn", "continue_en", {0, 40}, lmObj, "resumeGame", {}, 2);
  lm->renewImg = button(pause, "renewBtn", "renew_en", {0, -75}, lmObj, "replayGame", {}, 2);
  lm->backImg = button(pause, "homeBtn", "home_en", {0, -190}, lmObj, "home", {}, 2);
  lm->pausePanel = pause;

  // Clear panel.
  GameObject* clearP = overlay(uiCam, "clearPanel", 20);
  card(clearP, {0, 0}, {640, 1080});
  lm->clearImg = sprite(clearP, "clearImg", "clear_en", {0, 470}, {}, 2);
  GameObject* pic = node(clearP, "clearTexture", {0, 150});
  auto* picW = pic->addComponent<engine::TextureWidget>();
  picW->setDepth(2);
  lm->clearTexture = picW;
  engine::Label* gold = label(clearP, "clearGold", {0, -150}, 48);
  gold->setColor({1, 0.75f, 0.1f, 1});
  gold->setOutline({0, 0, 0, 0.7f});
  lm->clearGold = gold;
  // The rewarded-advert control belongs to the shop work: made, hidden, not wired yet.
  engine::Sprite* adTxt = button(clearP, "showAdBtn", "watchad_en", {0, -235}, lmObj, "", {}, 2);
  adTxt->gameObject().setActive(false);
  lm->showAdTxtImg = adTxt;
  lm->renew2Img = button(clearP, "renewBtn", "renew_en", {-135, -345}, lmObj, "replayGame", {}, 2);
  engine::Sprite* nextS = button(clearP, "nextBtn", "next_en", {135, -345}, lmObj, "nextGame", {}, 2);
  lm->nextImg = nextS;
  lm->nextBtn = &nextS->gameObject();
  lm->back2Img = button(clearP, "homeBtn", "home_en", {0, -455}, lmObj, "home", {}, 2);
  button(clearP, "viewBtn", "icon_howto", {250, 470}, lmObj, "showImg", {72, 72}, 2);
  lm->clearPanel = clearP;

  // Brings the clear panel back after a look at the finished board.
  GameObject* closeHolder = node(uiCam, "showClosePanel");
  closeHolder->addComponent<engine::Panel>()->depth = 25;
  GameObject* close = &button(closeHolder, "showCloseBtn", "icon_close", {300, 470}, lmObj, "hideImg", {80, 80}, 2)->gameObject();
  close->setActive(false);
  lm->showCloseBtn = close;

  // Review prompt.
  GameObject* review = overlay(uiCam, "reviewPanel", 30);
  card(review, {0, 0}, {600, 460});
  lm->reviewTitleImg = sprite(review, "reviewTitleImg", "review01_en", {0, 140}, {}, 2);
  lm->reviewScriptImg = sprite(review, "reviewScriptImg", "review02_en", {0, 30}, {}, 2);
  lm->reviewYesImg = button(review, "yesBtn", "yes_en", {-135, -140}, lmObj, "reviewYesClick", {}, 2);
  lm->reviewNoImg = button(review, "noBtn", "no_en", {135, -140}, lmObj, "reviewNoClick", {}, 2);
  lm->reviewPanel = review;

  // Item panel: its captions are here so that every caption is localised; the items work wires it.
  GameObject* unpick = overlay(uiCam, "unpickPanel", 30);
  card(unpick, {0, 0}, {600, 435});
  lm->magicTitleImg = sprite(unpick, "magicTitleImg", "magicpencil_en", {0, 150}, {}, 2);
  lm->magicScriptImg = sprite(unpick, "magicScriptImg", "magicpencil_howto_en", {0, 50}, {}, 2);
  lm->goldImg = sprite(unpick, "goldImg", "gold_en", {-60, -40}, {}, 2);
  lm->magicCancelImg = button(unpick, "cancelBtn", "cancel_en", {-135, -150}, lmObj, "", {}, 2);
  lm->magicWatchImg = button(unpick, "yesBtn", "yes_en", {135, -150}, lmObj, "", {}, 2);
  lm->unpickPanel = unpick;
  lm->itemLock = overlay(uiCam, "itemLock", 15, 0.01f);

  // Overlays while the board is prepared and while the screen goes home.
  GameObject* loading = overlay(uiCam, "loadingPanel", 50, 0.85f);
  sprite(loading, "spinner", "spinner", {0, 0}, {96, 96}, 2);
  lm->loadingPanel = loading;
  GameObject* saving = overlay(uiCam, "savePanel", 50, 0.85f);
  sprite(saving, "spinner", "spinner", {0, 0}, {96, 96}, 2);
  lm->savePanel = saving;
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
  engine::Engine::current().registerScene("LEVEL", 2, buildLevel);
}

}  // namespace game
