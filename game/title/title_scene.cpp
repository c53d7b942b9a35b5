// The title screen "MAIN" built in code: the UI camera, the list, the tabs, the corner controls,
// the bottom bar with the gold and the advert button, and the panels, all wired to StageManager.
#include <tuple>

#include "engine/io/resources.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "engine/ui/scroll_view.h"
#include "game/ads/banner_room.h"
#include "game/title/stats_panel.h"
#include "game/title/level_btn.h"
#include "game/services/loader.h"
#include "game/title/more_manager.h"
#include "game/title/search_field.h"
#include "game/title/stage_manager.h"
#include "game/title/title.h"
#include "game/title/title_options.h"
#include "game/services/theme.h"
#include "game/services/ui_build.h"
#include "game/services/localised.h"
#include "game/studio/export_runner.h"
#include "game/studio/timelapse_player.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr Color kInk{0.30f, 0.27f, 0.35f, 1};
// The corner controls' highest edge: the more-games badge, 128 high at 0.6 on the row at 465.
constexpr float kCornerControlsTop = 504;
constexpr float kContinueNameY = 330;  // the continue panel's picture name, over the picture
const Localised kReplayCaption{"Replay", "다시 보기", "リプレイ"};
const Localised kDeleteCaption{"Delete", "삭제", "削除"};
const Localised kExportCaption{"Export", "내보내기", "書き出す"};
constexpr Color kPillBlue{0.36f, 0.56f, 0.9f, 1};

// The list's viewport, in the scroll view's own space: below the tabs, above the bottom bar.
constexpr Vec3 kListAt{0, -137, 0};
constexpr Vec2 kClipMin{-360, -398}, kClipMax{360, 405};

GameObject* uiRoot(engine::Engine& e) {
  GameObject* root = e.createObject("UI Root");
  auto* cam = root->addComponent<engine::Camera>();
  cam->orthographicSize = 1;
  cam->depth = 10;
  root->addComponent<engine::UiInput>();
  root->addComponent<engine::Focus>();
  return root;
}

engine::Sprite* spriteButton(const std::string& name, GameObject* parent, const std::string& spriteName, Vec3 pos,
                             GameObject& target, const std::string& method, int depth = 1) {
  auto* s = ui::sprite(name, parent, spriteName, pos, {}, depth);
  ui::button(s->gameObject(), target, method);
  return s;
}

GameObject* panelObject(const std::string& name, GameObject* root, int depth, Vec2 size) {
  GameObject* p = ui::node(name, root);
  ui::panel(*p, depth, true);
  ui::sliced("bg", p, "panel_bg", {}, size, 0);
  return p;
}

// A reward-points panel: the service's icon, its name, a go button and a close button.
GameObject* rbPanel(const std::string& name, GameObject* root, const std::string& icon, const std::string& closeMethod,
                    GameObject& target) {
  GameObject* p = panelObject(name, root, 8, {560, 440});
  ui::sprite("icon", p, icon, {0, 100, 0}, {}, 1);
  ui::label("name", p, "RewardBridge", {0, -10, 0}, 40, kInk, 1);
  auto* go = ui::sliced("go", p, "button_bg", {0, -130, 0}, {240, 96}, 1);
  go->setColor({0.35f, 0.72f, 0.45f, 1});
  ui::button(go->gameObject(), target, "pushGoRB");
  ui::label("text", &go->gameObject(), "GO", {}, 40, Color::white(), 2);
  spriteButton("close", p, "icon_close", {240, 180, 0}, target, closeMethod);
  p->setActive(false);
  return p;
}

}  // namespace

void buildMainScene(engine::Engine& e) {
  GameObject* root = uiRoot(e);
  GameObject& mgrObj = *e.createObject("StageManager");
  auto* sm = mgrObj.addComponent<StageManager>();

  GameObject* back = ui::node("Background", root);
  ui::panel(*back, 0, false);
  // Side by side rather than stacked: every pixel is filled once.
  ui::sprite("band", back, "white", {0, 520, 0}, {720, 240})->setColor({1.0f, 0.88f, 0.80f, 1});
  engine::Sprite* ground = ui::sprite("fill", back, "white", {0, -68, 0}, {720, 936});
  ground->setColor({0.98f, 0.96f, 0.92f, 1});

  // ---- the list
  GameObject* view = ui::node("Scroll View", root, kListAt);
  auto* clip = view->addComponent<engine::Panel>();
  clip->depth = 1;
  clip->clipping = true;
  clip->clipMin = kClipMin;
  clip->clipMax = kClipMax;
  GameObject* content = ui::node("btns", view);
  // The rows are one cached layer on the list's ground: a scroll slides what is drawn and draws
  // only the rows coming into view.
  auto* rows = content->addComponent<engine::Panel>();
  rows->depth = 1;
  rows->cached = true;
  auto* sv = view->addComponent<engine::ScrollView>();
  sv->content = content;
  sv->wheelStep = 150;
  sm->btns = content;
  sm->scroll = sv;
  // Where the first row would be: what a search found nowhere, or found in the other groups.
  sm->noMatchTxt = ui::label("noMatchTxt", view, "", {0, StageManager::kFirstRowY, 0}, 32, kInk, 2);
  sm->noMatchTxt->setSize(660, 100);
  sm->noMatchTxt->gameObject().setActive(false);

  // ---- top: title, corner controls, tabs
  GameObject* top = ui::node("Top", root);
  ui::panel(*top, 2, false);
  sm->titleImg = ui::sprite("titleImg", top, "title_en", {0, 555, 0}, {}, 1);
  sm->titleImg->transform().localScale = {0.62f, 0.62f, 1};
  Theme::backLogo(*sm->titleImg.get());
  // Below a banner the logo shrinks rather than move down: where it sits, its lettering just
  // clears the toolbar's row (its picture's lower margin is clear).
  auto* room = root->addComponent<BannerRoom>();
  room->keepBelow(sm->titleImg->gameObject(), 555 + 230 * 0.62f / 2, 555 - 230 * 0.62f / 2);
  sm->sndImg = spriteButton("sndImg", top, "sound_01", {}, mgrObj, "setSnd");
  sm->howtoBtn = spriteButton("howtoBtn", top, "icon_howto", {}, mgrObj, "showHowTo");
  sm->moreBtn = spriteButton("moreBtn", top, "moregame2_en", {}, mgrObj, "moreGame");
  sm->rbBtn_on = spriteButton("rbBtn_on", top, "rb_on", {}, mgrObj, "pushRB");
  sm->rbBtn_off = spriteButton("rbBtn_off", top, "rb_off", {}, mgrObj, "pushRB");
  sm->rbBtn_on->gameObject().setActive(false);
  sm->rbBtn_off->gameObject().setActive(false);
  // The corner places sit 60 units apart: the 96-pixel icons are drawn at 60.
  for (engine::Sprite* corner : {sm->sndImg.get(), sm->howtoBtn.get(), sm->rbBtn_on.get(), sm->rbBtn_off.get()})
    corner->transform().localScale = {0.625f, 0.625f, 1};
  sm->moreBtn->transform().localScale = {0.6f, 0.6f, 1};
  Theme::backLogo(*sm->moreBtn.get());  // its caption is dark lettering in the picture
  buildTitleOptions(top, mgrObj, *sm);
  // The corner controls move down together under the storage notice.
  room->keepRowBelow({&sm->sndImg->gameObject(), &sm->howtoBtn->gameObject(), &sm->moreBtn->gameObject(),
                      &sm->rbBtn_on->gameObject(), &sm->rbBtn_off->gameObject(), sm->nightBtn.get(), sm->symbolsBtn.get(),
                      sm->languageBtn.get(), sm->fullscreenBtn.get(), &sm->searchField->gameObject()},
                     kCornerControlsTop);
  const char* tabSprites[] = {"small1_en", "middle1_en", "large1_en"};
  const char* tabMethods[] = {"smallBtnClick", "meddleBtnClick", "largeBtnClick"};
  engine::ComponentRef<engine::Sprite>* tabs[] = {&sm->tapBtn1, &sm->tapBtn2, &sm->tapBtn3};
  for (int i = 0; i < 3; ++i) {
    auto* tab = spriteButton("tapBtn" + std::to_string(i + 1), top, tabSprites[i],
                             {static_cast<float>(i - 1) * 232, 372, 0}, mgrObj, tabMethods[i]);
    ui::label("clearTxt", &tab->gameObject(), "", {0, -64, 0}, 28, kInk, 2)->setSize(224, 36);
    *tabs[i] = tab;
  }

  // ---- bottom bar: gold and the rewarded advert
  GameObject* bar = ui::node("Bottom", root, {0, -588, 0});
  ui::panel(*bar, 2, false);
  ui::sprite("strip", bar, "white", {}, {720, 104})->setColor({1.0f, 0.88f, 0.80f, 1});
  ui::sprite("goldIcon", bar, "icon_gold", {-310, 0, 0}, {56, 56}, 1);
  auto* gold = ui::label("goldTxt", bar, "0", {-270, 0, 0}, 40, kInk, 1);
  gold->setPivot(engine::pivot::Left);
  gold->setAlign(engine::Label::Align::Left);
  gold->setSize(240, 56);
  sm->goldTxt = gold;
  GameObject* ad = ui::node("adBtn", bar, {220, 0, 0});
  auto* adCol = ad->addComponent<engine::Collider>();
  adCol->useWidgetRect = false;
  adCol->size = {240, 96};
  ui::button(*ad, mgrObj, "showAd");
  StatsPanel::install(*root, *bar);
  sm->watchAdTxt = ui::sprite("watchAdTxt", ad, "watchad_en", {}, {}, 1);
  sm->adBtn = ad;

  // ---- loading indicator of the first build
  GameObject* loading = ui::node("imgLoadingObj", root, {0, -80, 0});
  ui::panel(*loading, 3, false);
  ui::sliced("track", loading, "loading_bar_bg", {}, {460, 36}, 0);
  auto* fill = ui::sprite("loadingBar", loading, "loading_bar_fill", {}, {440, 26}, 1);
  fill->setType(engine::Sprite::Type::Filled);
  fill->setFillDirection(engine::Sprite::FillDirection::Horizontal);
  fill->setFillAmount(0);
  ui::sprite("spinner", loading, "spinner", {0, 110, 0}, {}, 1)->gameObject().addComponent<Loader>();
  sm->imgLoadingObj = loading;
  sm->loadingBar = fill;

  // ---- continue panel
  GameObject* cont = panelObject("continuePanel", root, 5, {640, 940});
  sm->clearImg = ui::sprite("clearImg", cont, "clear_en", {0, 390, 0}, {}, 1);
  sm->continueBaseTexture = ui::texture("continueBaseTexture", cont, {0, 40, 0}, 1);
  sm->continueTexture = ui::texture("continueTexture", cont, {0, 40, 0}, 2);
  sm->renewImg = spriteButton("renewImg", cont, "renew_en", {-150, -350, 0}, mgrObj, "askContinueRestart");
  sm->continueImg = spriteButton("continueImg", cont, "continue_en", {150, -350, 0}, mgrObj, "continueGame");
  spriteButton("close", cont, "icon_close", {285, 435, 0}, mgrObj, "continueClose");
  sm->continueTexture->gameObject().addComponent<studio::TimelapsePlayer>();
  // What the picture is, in words, where it is not finished yet (a finished one has the heading).
  sm->continueHeading = ui::label("headingTxt", cont, "", {0, 390, 0}, 44, kInk, 1);
  sm->continueHeading->setBold(true);
  // The picture's name in the player's language, under the heading.
  sm->continueName = ui::label("nameTxt", cont, "", {0, kContinueNameY, 0}, 30, kInk, 1);
  // A finished picture's time-lapse and export, as on the clear panel, and, for the player's own
  // pictures, their deletion: one row under the picture, centred on what shows.
  for (auto [name, method, text, colour] :
       {std::tuple{"timelapseBtn", "replayTimelapse", &kReplayCaption, kPillBlue},
        std::tuple{"exportBtn", "exportPicture", &kExportCaption, kPillBlue},
        std::tuple{"deleteBtn", "deleteOwnPicture", &kDeleteCaption, engine::Color{0.86f, 0.33f, 0.3f, 1}}}) {
    auto* pill = ui::sliced(name, cont, "button_bg", {0, StageManager::kContinueRowY, 0}, {StageManager::kContinuePill.x, StageManager::kContinuePill.y}, 1);
    pill->setColor(colour);
    ui::button(pill->gameObject(), mgrObj, method);
    ui::label("Label", &pill->gameObject(), localised(*text), {}, 30, {1, 1, 1, 1}, 2)->setSize(StageManager::kContinuePill.x - 20, 50);
    const std::string n(name);
    (n == "timelapseBtn" ? sm->timelapseBtn : n == "exportBtn" ? sm->exportBtn : sm->deleteBtn) = &pill->gameObject();
  }
  sm->exportTxt = ui::label("exportTxt", cont, "", {0, StageManager::kContinueRowY - 56, 0}, 22, kInk, 1);
  sm->exportTxt->setSize(600, 34);
  sm->exportTxt->gameObject().addComponent<studio::ExportRunner>();
  sm->continuePanel = cont;

  // ---- how-to panel
  GameObject* howto = panelObject("howtoPanel", root, 6, {680, 1080});
  sm->howToImg = ui::texture("howToImg", howto, {0, 150, 0}, 1);
  sm->howToTxt = ui::texture("howToTxt", howto, {0, -215, 0}, 1);
  for (int i = 0; i < 3; ++i)
    sm->dots.push_back(ui::sprite("dot" + std::to_string(i + 1), howto, "dot_02",
                                  {static_cast<float>(i - 1) * 44, -350, 0}, {}, 1));
  spriteButton("prev", howto, "arrow_left", {-290, 150, 0}, mgrObj, "howtoPrev");
  spriteButton("next", howto, "arrow_right", {290, 150, 0}, mgrObj, "howtoNext");
  spriteButton("close", howto, "icon_close", {300, 500, 0}, mgrObj, "hideHowTo");
  // Under the pages: the keys, or the controller's buttons while one is connected.
  sm->controlsTxt = ui::label("controlsTxt", howto, "", {0, -455, 0}, 21, kInk, 1);
  sm->controlsTxt->setSize(660, 150);
  sm->howtoPanel = howto;

  // ---- exit panel
  GameObject* exitP = panelObject("exitPanel", root, 7, {640, 580});
  room->addBay(BannerRoom::makeBay(*exitP, -9));
  sm->exitImg = ui::sprite("exitImg", exitP, "exit the game_en", {0, 180, 0}, {}, 1);
  sm->exitYesImg = spriteButton("exitYesImg", exitP, "yes_en", {-140, 30, 0}, mgrObj, "exitYes");
  sm->exitNoImg = spriteButton("exitNoImg", exitP, "no_en", {140, 30, 0}, mgrObj, "exitNo");
  // Escape then Return must not quit: the focus starts on staying.
  sm->exitNoImg->gameObject().addComponent<engine::FocusFirst>();
  sm->exitMoreImg = spriteButton("exitMoreImg", exitP, "moregame_en", {0, -150, 0}, mgrObj, "moreGame");
  sm->exitPanel = exitP;

  // ---- reward-points panels
  sm->rbPannel_off = rbPanel("rbPannel_off", root, "rb_off", "pushCloseRBOff", mgrObj);
  sm->rbPannel_on = rbPanel("rbPannel_on", root, "rb_on", "pushCloseRB", mgrObj);

  // ---- what became of a file dropped on the window
  GameObject* notice = ui::node("notice", root, {0, -480, 0});  // just above the bottom bar
  ui::panel(*notice, 8, false);
  sm->noticeTxt = ui::label("noticeTxt", notice, "", {}, 28, {1, 1, 1, 1}, 1);
  sm->noticeTxt->setSize(600, 56);
  // The strip is the caption's child, so both show and hide together.
  ui::sliced("bg", &sm->noticeTxt->gameObject(), "button_bg", {}, {620, 64}, 0)->setColor({0.2f, 0.24f, 0.3f, 0.92f});
  sm->noticeTxt->gameObject().setActive(false);

  // ---- overlay while the game screen loads
  GameObject* overlay = ui::node("loadingPanel", root);
  ui::panel(*overlay, 9, true);
  ui::sprite("spinner", overlay, "spinner", {}, {}, 1)->gameObject().addComponent<Loader>();
  sm->loadingPanel = overlay;
  Theme::applyToScene(e);
  rows->cacheBackground = ground->color();  // the ground as the look left it
}

void buildMoreScene(engine::Engine& e) {
  GameObject* root = uiRoot(e);
  GameObject& mgrObj = *e.createObject("MoreManager");
  auto* mm = mgrObj.addComponent<MoreManager>();

  GameObject* back = ui::node("bg", root);
  ui::panel(*back, 0, false);
  ui::sprite("fill", back, "white", {}, {720, 1280})->setColor({0.90f, 0.95f, 1.0f, 1});
  mm->bg = back;

  GameObject* games = ui::node("gamePanel", root, {0, 0, 0});
  ui::panel(*games, 1, false);
  ui::label("heading", games, "MORE GAMES", {0, 490, 0}, 56, kInk, 1);
  constexpr int kColumns = 4, kRows = 4;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const float x = (static_cast<float>(i % kColumns) - 1.5f) * 164;
    const float y = 320 - static_cast<float>(i / kColumns) * 190;
    auto* icon = ui::sprite(std::string(MoreManager::kSlotPrefix) + std::to_string(i + 1), games, "", {x, y, 0},
                            {140, 140}, 1);
    GameObject& slot = icon->gameObject();
    slot.addComponent<engine::Collider>();
    auto* tap = slot.addComponent<engine::ClickListener>();
    engine::ComponentRef<MoreManager> owner = mm;
    engine::ObjectRef self = &slot;
    tap->click = [owner, self] {
      if (auto* m = owner.get())
        if (auto* s = self.get()) m->btnClick(*s);
    };
    slot.addComponent<engine::ButtonScale>()->pressedScale = {1.08f, 1.08f, 1};
    // The badge's word is a label, so it follows the language (MoreManager sets it).
    // A pill of two round ends and a middle, in the badge's red.
    GameObject* hot = ui::node("hot", &slot, {46, 62, 0});
    constexpr Color kHotRed{0.94f, 0.36f, 0.36f, 1};
    ui::sprite("left", hot, "button_round", {-18, 0, 0}, {32, 32}, 2)->setColor(kHotRed);
    ui::sprite("right", hot, "button_round", {18, 0, 0}, {32, 32}, 2)->setColor(kHotRed);
    ui::sprite("middle", hot, "white", {}, {36, 32}, 2)->setColor(kHotRed);
    ui::label("text", hot, "HOT", {}, 20, Color::white(), 3)->setSize(64, 30);
    mm->getimgs.push_back(ui::sprite("installed", &slot, "badge_installed", {44, -44, 0}, {}, 3));
    mm->imgs.push_back(icon);
  }
  mm->gamePanel = games;

  GameObject* buttons = ui::node("btnPanel", root, {0, -520, 0});
  ui::panel(*buttons, 1, false);
  spriteButton("moreBtn", buttons, "moregame_en", {-160, 0, 0}, mgrObj, "more");
  spriteButton("nextBtn", buttons, "next_en", {160, 0, 0}, mgrObj, "next")->gameObject().addComponent<engine::FocusFirst>();
  mm->btnPanel = buttons;

  GameObject* top = ui::node("Top", root);
  ui::panel(*top, 2, false);
  auto* close = spriteButton("closeBtn", top, "icon_close", {}, mgrObj, "next");
  // Anchored on the screen's corner with a margin of a fifth of its size, so the whole circle shows.
  close->setPivot({1.2f, 1.2f});
  mm->closeBtn = &close->gameObject();
  Theme::applyToScene(e);
}

void registerTitle() {
  auto& e = engine::Engine::current();
  e.registerScene("MORE", 0, buildMoreScene);
  e.registerScene("MAIN", 1, buildMainScene);
  engine::Resources::registerTemplate(LEVEL_BTN::kTemplate, &LEVEL_BTN::make);
}

}  // namespace game
