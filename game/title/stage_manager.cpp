#include "game/services/show_hide.h"
#include "game/title/stage_manager.h"
#include "game/title/picture_names.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/input.h"
#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/house_adverts.h"
#include "game/services/confirm_panel.h"
#include "game/services/paint_time_line.h"
#include "game/reward/reward_bridge_aes.h"
#include "game/services/audio_manager.h"
#include "game/services/controls_help.h"
#include "game/services/language.h"
#include "game/services/localised.h"
#include "game/state/saved_painting.h"
#include "game/services/screen_shape.h"
#include "game/services/theme.h"
#include "game/state/vars.h"
#include "game/state/own_pictures.h"
#include "game/title/level_btn.h"
#include "game/title/search_field.h"
#include "engine/io/player_data.h"
#include "game/title/stats_panel.h"
#include "game/services/ui_build.h"

namespace game {

namespace {

// The reward client takes part on the phone in Korea, whatever language the captions are in.
bool isKr() { return language::rewardCountry(); }


// Switches the whole object that carries the component, children included. An unset reference is
// passed over, so a scene may lack the widget.
template <class T>
void show(const engine::ComponentRef<T>& w, bool on) {
  if (auto* c = w.get()) c->gameObject().setActive(on);
}


// The groups live in Vars and outlast this object, so on a return to the title they are already
// filled. loadStage() then skips its sorting and frame sharing.
bool groupsReady() { return !Vars::smallList.empty() || !Vars::middleList.empty() || !Vars::largeList.empty(); }

// A position past the end of the flags reads as 0, not cleared, so the flag list may be shorter
// than the picture list.
std::int32_t flagAt(const std::vector<std::int32_t>& flags, std::size_t i) { return i < flags.size() ? flags[i] : 0; }

void setSpriteSized(const engine::ComponentRef<engine::Sprite>& s, const std::string& name) {
  if (auto* w = s.get()) {
    w->setSpriteName(name);
    w->makePixelPerfect();
  }
}

// A texture widget showing t at its pixel size scaled by 0.85; nothing (and no crash) without one.
void showPage(const engine::ComponentRef<engine::TextureWidget>& w, std::shared_ptr<engine::Texture> t) {
  auto* widget = w.get();
  if (!widget) return;
  // Noted before the move, which leaves t empty.
  const bool have = t != nullptr;
  widget->setTexture(std::move(t));
  if (have) widget->makePixelPerfect();
  widget->transform().localScale = {0.85f, 0.85f, 1};
}

}  // namespace

StageManager::StageManager() {
  handles("loadStage", &StageManager::loadStage);
  handles("makeBtns", &StageManager::makeBtns);
  handles("resetTapBtn", &StageManager::resetTapBtn);
  handles("smallBtnClick", &StageManager::smallBtnClick);
  handles("meddleBtnClick", &StageManager::meddleBtnClick);
  handles("largeBtnClick", &StageManager::largeBtnClick);
  handles("selectLevel", &StageManager::selectLevel);
  handles("setSnd", &StageManager::setSnd);
  handles("setSoundImg", &StageManager::setSoundImg);
  handles("setLocale", &StageManager::setLocale);
  handles("continueGame", &StageManager::continueGame);
  handles("continueRestart", &StageManager::continueRestart);
  handles("askContinueRestart", &StageManager::askContinueRestart);
  handles("continueClose", &StageManager::continueClose);
  handles("showHowTo", &StageManager::showHowTo);
  handles("howtoNext", &StageManager::howtoNext);
  handles("howtoPrev", &StageManager::howtoPrev);
  handles("hideHowTo", &StageManager::hideHowTo);
  handles("exitGame", &StageManager::exitGame);
  handles("exitCancel", &StageManager::exitCancel);
  handles("exitYes", &StageManager::exitYes);
  handles("exitNo", &StageManager::exitNo);
  handles("moreGame", &StageManager::moreGame);
  handles("pushRB", &StageManager::pushRB);
  handles("pushGoRB", &StageManager::pushGoRB);
  handles("pushCloseRB", &StageManager::pushCloseRB);
  handles("pushCloseRBOff", &StageManager::pushCloseRBOff);
  handles("Shake", &StageManager::Shake);
  handles("checkRewardAd", &StageManager::checkRewardAd);
  handles("showAd", &StageManager::showAd);
  handles("adBtnEnable", &StageManager::adBtnEnable);
  handles("replayTimelapse", &StageManager::replayTimelapse);
  handles("exportPicture", &StageManager::exportPicture);
  handles("toggleNight", &StageManager::toggleNight);
  handles("toggleSymbols", &StageManager::toggleSymbols);
  handles("toggleFullscreen", &StageManager::toggleFullscreen);
  handles("toggleLanguage", &StageManager::toggleLanguage);
  handles("deleteOwnPicture", &StageManager::deleteOwnPicture);
  handles("hideNotice", &StageManager::hideNotice);
  handles("showAdComplete", &StageManager::showAdComplete);
  handles("cycleCategory", &StageManager::cycleCategory);
  handles("cycleState", &StageManager::cycleState);
}

// ---------------------------------------------------------------- start-up and the list

void StageManager::start() {
  if (Vars::screenWid == 0) {
    Vars::screenWid = 1.7777778f / (static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width()));
    Vars::init();
    if (auto* ads = AdMobManager::Instance()) ads->Init();
  } else {
    syncOwnPictures();
  }
  btnObj.assign(static_cast<std::size_t>(std::max(0, Vars::pictureCount())), {});
  setLocale();
  if (searchAfterRebuild) {
    searchCategory = searchAfterRebuild->second;
    if (auto* f = searchField.get()) f->setQuery(searchAfterRebuild->first);  // the list is not built yet
    searchAfterRebuild.reset();
  } else {
    pictureState = PictureState::All;  // a title opened afresh starts unfiltered
  }
  showCategory();
  showState();
  show(tapBtn1, false);
  show(tapBtn2, false);
  show(tapBtn3, false);

  applyLayout(screenWidth());
  showOptionStates();

  if (auto* m = moreBtn.get()) m->setSpriteName("moregame2_" + Vars::countryCode);
  setSpriteSized(watchAdTxt, "watchad_" + Vars::countryCode);

  show(exitPanel, false);
  show(continuePanel, false);
  show(howtoPanel, false);
  show(loadingPanel, false);
  resetTapBtn();
  c = startRoutine(loadStage(), "loadStage");
  setSoundImg();
  checkRewardAd();
}

// Runs in three steps: make and park a button for each picture, sort the pictures into groups if
// this run has not done so, then write the counts and lay out. It may pause between buttons, so
// btnObj can be partly filled while other methods run.
engine::Routine StageManager::loadStage() {
  if (groupsReady()) {
    if (auto* bar = loadingBar.get()) bar->setFillAmount(1);
    show(imgLoadingObj, false);
  }
  co_await engine::seconds(0.01);

  // The handle of the shaking routine is kept so that onDestroy() can stop it.
  if (isKr()) {
    if (auto* rb = RewardBridgeAES::Instance()) rb->startRoutine(rb->IRBStart(), "IRBStart");
    coShake = startRoutine(Shake(), "Shake");
  }

  const std::int32_t maxLevel = std::max(0, Vars::pictureCount());
  for (std::int32_t i = 0; i < maxLevel; ++i) {
    // i is the position and n the number. The number becomes the button's name, which
    // selectLevel() later turns back into n.
    const std::int32_t n = Vars::numberAt(i);
    engine::GameObject* parent = btns.get();
    if (!parent) {
      engine::log("loadStage: the list has no container; no buttons made");
      co_return;
    }
    engine::GameObject* b = engine::Resources::instantiate(LEVEL_BTN::kTemplate, parent);
    if (!b) co_return;  // the template is missing; instantiate said so
    b->transform.localPosition = kParked;
    b->name = std::to_string(n);
    // setImg() takes true for a picture not yet cleared, hence the comparison with 0.
    if (auto* lb = b->getComponent<LEVEL_BTN>())
      lb->setImg(n, flagAt(Vars::clearLevels, static_cast<std::size_t>(i)) == 0);
    btnObj[static_cast<std::size_t>(i)] = b;
    // The first build (thumbnails made from the pictures) takes a share of each frame, so the
    // screen answers and the bar moves; a later one, from the cache, is built at once.
    if (!groupsReady() && i + 1 < maxLevel && !engine::Engine::current().frameWorkLeft()) {
      if (auto* bar = loadingBar.get()) bar->setFillAmount(static_cast<float>(i + 1) / static_cast<float>(maxLevel));
      co_await engine::nextFrame();
    }
  }

  show(tapBtn1, true);
  show(tapBtn2, true);
  show(tapBtn3, true);

  if (!groupsReady()) {
    // The sizes come from the thumbnails that setImg() put into Vars::loadedImg, so this loop has
    // to follow the one that makes the buttons. The groups store positions, not numbers. A picture
    // left out keeps its button, which stays parked.
    for (std::int32_t i = 0; i < maxLevel; ++i) {
      const auto& t = static_cast<std::size_t>(i) < Vars::loadedImg.size() ? Vars::loadedImg[static_cast<std::size_t>(i)]
                                                                             : nullptr;
      if (!t || t->empty()) {
        // Offering a picture that cannot be loaded would open an empty board.
        engine::log("picture " + std::to_string(Vars::numberAt(i)) + " is missing; it is left out of the list");
        continue;
      }
      // Both limits are inclusive: an area of exactly kSmallArea is small, and one more is middle.
      const int area = t->width() * t->height();
      (area <= kSmallArea ? Vars::smallList : area <= kMiddleArea ? Vars::middleList : Vars::largeList).push_back(i);
    }
  }

  showGroupCounts();
  makeBtns();
}

// Builds a table from position to group, then counts the cleared pictures per group. Entry 0
// gathers cleared pictures that are in no group, so they appear on no tab. Positions outside the
// list are skipped rather than written past the table. A tab reads, for instance, "( 3/40 )".
void StageManager::showGroupCounts() {
  const std::int32_t maxLevel = std::max(0, Vars::pictureCount());
  std::vector<std::int8_t> groupOf(static_cast<std::size_t>(maxLevel), 0);
  for (auto i : Vars::smallList) if (i >= 0 && i < maxLevel) groupOf[static_cast<std::size_t>(i)] = 1;
  for (auto i : Vars::middleList) if (i >= 0 && i < maxLevel) groupOf[static_cast<std::size_t>(i)] = 2;
  for (auto i : Vars::largeList) if (i >= 0 && i < maxLevel) groupOf[static_cast<std::size_t>(i)] = 3;
  int cleared[4] = {0, 0, 0, 0};
  for (std::int32_t i = 0; i < maxLevel; ++i)
    if (flagAt(Vars::clearLevels, static_cast<std::size_t>(i)) == 1) ++cleared[groupOf[static_cast<std::size_t>(i)]];
  auto label = [](const engine::ComponentRef<engine::Sprite>& tab, int clearedCount, std::size_t total) {
    auto* t = tab.get();
    engine::GameObject* txt = t ? t->gameObject().findChild("clearTxt") : nullptr;
    if (auto* l = txt ? txt->getComponent<engine::Label>() : nullptr)
      l->setText("( " + std::to_string(clearedCount) + "/" + std::to_string(total) + " )");
  };
  label(tapBtn1, cleared[1], Vars::smallList.size());
  label(tapBtn2, cleared[2], Vars::middleList.size());
  label(tapBtn3, cleared[3], Vars::largeList.size());
}

// Finds how far to scroll so that entry a is in view. With two columns, entry 7 is in row 3, so d
// is 3 * kRowStep - 40, the 40 leaving a little room above the row. The limit for 20 entries is 10
// * kRowStep - 900, which keeps the view from running past the end; an entry of -1 or one in row 0
// gives 0.
float StageManager::scrollTarget(int a, int count, int columns) {
  columns = std::max(1, columns);
  const int r = a / columns;  // truncates toward zero: -1 gives row 0
  float d = static_cast<float>(r) * kRowStep;
  if (d >= 1) d -= 40;
  const float m = static_cast<float>(count / columns) * kRowStep - 900;
  if (d > m) d = m;
  // A list shorter than the view stays at the top rather than sliding below it.
  return std::max(d, 0.0f);
}

void StageManager::makeBtns() {
  show(imgLoadingObj, false);
  resetTapBtn();
  if (Vars::tapNum < 1 || Vars::tapNum > 3) {
    engine::log("tapNum " + std::to_string(Vars::tapNum) + " is no tab; showing the middle group");
    Vars::tapNum = 2;
  }
  switch (Vars::tapNum) {
    case 1:
      layOut(searched(Vars::smallList), Vars::smallSelectNum, tapBtn1.get(), "small2_");
      break;
    case 3:
      layOut(searched(Vars::largeList), Vars::largeSelectNum, tapBtn3.get(), "large2_");
      break;
    default:
      layOut(searched(Vars::middleList), Vars::middleSelectNum, tapBtn2.get(), "middle2_");
      break;
  }
  engine::prefs().setInt("tapNum", Vars::tapNum);
}

void StageManager::layOut(const std::vector<std::int32_t>& list, std::int32_t selectNum, engine::Sprite* tab,
                          const std::string& tabSprite) {
  if (tab) tab->setSpriteName(tabSprite + Vars::countryCode);
  auto it = std::find(list.begin(), list.end(), selectNum);
  const int a = it == list.end() ? -1 : static_cast<int>(it - list.begin());

  engine::GameObject* content = btns.get();
  if (!content) return;
  for (engine::GameObject* child : content->transform.children()) child->transform.localPosition = kParked;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const auto i = static_cast<std::size_t>(list[k]);
    engine::GameObject* b = i < btnObj.size() ? btnObj[i].get() : nullptr;
    if (!b) continue;
    const int col = static_cast<int>(k % static_cast<std::size_t>(columns));
    b->transform.localPosition = {(static_cast<float>(col) - static_cast<float>(columns - 1) * 0.5f) * 2 * kColumnX,
                                  kFirstRowY - static_cast<float>(k / static_cast<std::size_t>(columns)) * kRowStep, 0};
  }

  const int count = static_cast<int>(list.size());
  showNoMatch(list.empty() && (!searchQuery.empty() || !searchCategory.empty() || pictureState != PictureState::All));
  const float d = keepScroll_ ? *keepScroll_ : scrollTarget(a, count, columns);
  if (auto* sv = scroll.get()) {
    // Let the player scroll until the last row sits fully inside the viewport.
    float bottom = -900 + 127;
    if (auto* p = sv->gameObject().getComponent<engine::Panel>(); p && p->clipping) bottom = p->clipMin.y + 10;
    const int rows = (count + columns - 1) / columns;
    const float lastBottom = kFirstRowY - static_cast<float>(std::max(0, rows - 1)) * kRowStep - 140;
    sv->minY = 0;
    sv->maxY = std::max(0.0f, bottom - lastBottom);
    if (!keepScroll_) sv->maxY = std::max(sv->maxY, d);
  }
  listShown_ = true;
  if (keepScroll_) {
    // A new shape: the list stands where it was at once, no glide.
    if (auto* sv = scroll.get()) sv->scrollTo(*keepScroll_);
    return;
  }
  spring = engine::SpringPanel::begin(*content, {content->transform.localPosition.x, d, 0});
  // Return opens a picture at once: the last-opened one of the group where the list scrolls to,
  // else the first. The spring shows it, so the focus does not scroll.
  if (auto* f = engine::Focus::current(); f && !list.empty() && !searching_) {
    const auto i = static_cast<std::size_t>(list[static_cast<std::size_t>(std::max(a, 0))]);
    if (i < btnObj.size()) f->focus(btnObj[i].get(), false);
  }
  // A look or language control rebuilt the title: it keeps the focus.
  if (auto* f = engine::Focus::current(); f && !focusAfterRebuild.empty()) {
    if (engine::GameObject* o = engine::Engine::current().find(focusAfterRebuild)) f->focus(o, false);
    focusAfterRebuild.clear();
  }
}

std::vector<std::int32_t> StageManager::searched(const std::vector<std::int32_t>& group) const {
  if (searchQuery.empty() && searchCategory.empty() && pictureState == PictureState::All) return group;
  std::vector<std::int32_t> out;
  for (std::int32_t i : group) {
    const std::int32_t n = Vars::numberAt(i);
    if (!searchCategory.empty() && picture_names::categoryOf(n) != searchCategory) continue;
    if (!inState(n)) continue;
    if (!searchQuery.empty() && !picture_names::matches(n, searchQuery, Vars::countryCode)) continue;
    out.push_back(i);
  }
  return out;
}

void StageManager::showNoMatch(bool nothing) {
  auto* l = noMatchTxt.get();
  if (!l) return;
  l->gameObject().setActive(nothing);
  if (!nothing) return;
  static const Localised kNone{"No pictures match", "맞는 그림이 없어요", "合う絵がありません"};
  static const Localised kNoneElsewhere{"None in the other sizes either", "다른 크기에도 없어요", "ほかの大きさにもありません"};
  static const Localised kGroup[] = {{"Small", "작은 그림", "小さい絵"}, {"Medium", "중간 그림", "ふつうの絵"}, {"Large", "큰 그림", "大きい絵"}};
  const std::vector<std::int32_t>* groups[] = {&Vars::smallList, &Vars::middleList, &Vars::largeList};
  std::string others;
  for (int g = 0; g < 3; ++g) {
    if (g + 1 == Vars::tapNum) continue;
    const std::size_t found = searched(*groups[g]).size();
    if (found == 0) continue;
    others += (others.empty() ? "" : " · ") + std::string(localised(kGroup[g])) + ": " + std::to_string(found);
  }
  l->setText(std::string(localised(kNone)) + "\n" + (others.empty() ? localised(kNoneElsewhere) : others));
}

// Stores the query and lays the list out again once there is one. An unchanged query returns
// early, which spares a layout and keeps the scroll position.
void StageManager::setSearch(const std::string& query) {
  if (query == searchQuery) return;
  searchQuery = query;
  if (!listShown_) return;
  // True just during this layout: it stops layOut() from moving the focus to a picture, which
  // would take the keyboard from the search field after one letter.
  searching_ = true;
  makeBtns();
  searching_ = false;
}

void StageManager::cycleCategory() {
  clickSound();
  const auto& keys = picture_names::categories();
  auto it = std::find(keys.begin(), keys.end(), searchCategory);
  // Steps from no category through the keys and back to none: with keys A and B the order is none,
  // A, B, none. A category that is not among the keys also goes to none, and an empty key list
  // stays there.
  searchCategory = keys.empty() ? "" : searchCategory.empty() ? keys.front() : it == keys.end() || it + 1 == keys.end() ? "" : *(it + 1);
  showCategory();
  if (!listShown_) return;
  searching_ = true;
  makeBtns();
  searching_ = false;
}

bool StageManager::inState(std::int32_t num) const {
  if (pictureState == PictureState::All) return true;
  const bool finished = flagAt(Vars::clearLevels, static_cast<std::size_t>(std::max(0, Vars::indexOf(num)))) == 1;
  if (pictureState == PictureState::Finished) return finished;
  if (finished) return false;
  // Begun: a saved painting waits for it.
  const bool begun = engine::dataFolder().exists(std::to_string(num) + ".PNG");
  return begun == (pictureState == PictureState::InProgress);
}

void StageManager::cycleState() {
  clickSound();
  pictureState = static_cast<PictureState>((static_cast<int>(pictureState) + 1) % 4);
  showState();
  if (!listShown_) return;
  searching_ = true;
  makeBtns();
  searching_ = false;
}

void StageManager::showState() {
  // Its "all" says what it filters, so that it reads apart from the category pill's.
  static const Localised kStates[] = {{"Any progress", "진행: 전체", "ぬり: すべて"},
                                      {"In progress", "칠하는 중", "ぬりかけ"},
                                      {"Not started", "시작 전", "まだ"},
                                      {"Finished", "완성", "完成"}};
  engine::GameObject* b = stateBtn.get();
  engine::GameObject* l = b ? b->findChild("Label") : nullptr;
  if (auto* text = l ? l->getComponent<engine::Label>() : nullptr) text->setText(localised(kStates[static_cast<int>(pictureState)]));
}

void StageManager::showCategory() {
  engine::GameObject* b = categoryBtn.get();
  engine::GameObject* l = b ? b->findChild("Label") : nullptr;
  if (auto* text = l ? l->getComponent<engine::Label>() : nullptr) {
    const std::string& cc = Vars::countryCode;
    const std::string all = cc == "kr" ? "전체" : cc == "jp" ? "すべて" : "All";
    text->setText(searchCategory.empty() ? all : picture_names::categoryCaption(searchCategory, cc));
  }
}

// The "1" pictures are the unselected tabs; layOut() puts the "2" picture on the chosen one.
void StageManager::resetTapBtn() {
  if (auto* t = tapBtn1.get()) t->setSpriteName("small1_" + Vars::countryCode);
  if (auto* t = tapBtn2.get()) t->setSpriteName("middle1_" + Vars::countryCode);
  if (auto* t = tapBtn3.get()) t->setSpriteName("large1_" + Vars::countryCode);
}

void StageManager::smallBtnClick() {
  // A tap on the tab already shown does nothing, so the list keeps its scroll position. The other
  // two tab handlers follow the same rule.
  if (Vars::tapNum == 1) return;
  clickSound();
  Vars::tapNum = 1;
  makeBtns();
}

void StageManager::meddleBtnClick() {
  if (Vars::tapNum == 2) return;
  clickSound();
  Vars::tapNum = 2;
  makeBtns();
}

void StageManager::largeBtnClick() {
  if (Vars::tapNum == 3) return;
  clickSound();
  Vars::tapNum = 3;
  makeBtns();
}

void StageManager::selectLevel(const std::string& num) {
  clickSound();
  std::int32_t n = 0;
  auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
  if (ec != std::errc() || end != num.data() + num.size() || Vars::indexOf(n) < 0) {
    engine::log("selectLevel: no picture \"" + num + "\"");
    return;
  }
  Vars::selectLevel = n;
  if (flagAt(Vars::clearLevels, static_cast<std::size_t>(Vars::indexOf(n))) == 1 || isOwnPicture(n)) {
    showContinue(n);
    return;
  }
  auto& prefs = engine::prefs();
  if (prefs.getInt("firstPlayCheck") < 1) firstPlay = true;
  if (firstPlay) {
    showHowTo();
    Vars::addGold(500);
    prefs.setInt("gold", Vars::gold);
    prefs.setInt("firstPlayCheck", 2);
    if (auto* g = goldTxt.get()) g->setText(std::to_string(Vars::gold));
    return;
  }
  show(loadingPanel, true);
  engine::Engine::current().loadScene("LEVEL");
}

// ---------------------------------------------------------------- sound

void StageManager::setSnd() {
  Vars::snd = Vars::snd == 1 ? 0 : 1;
  clickSound();
  engine::prefs().setInt("snd", Vars::snd);
  setSoundImg();
}

void StageManager::setSoundImg() {
  if (auto* s = sndImg.get()) s->setSpriteName(Vars::snd == 0 ? "sound_01" : "sound_02");
}

void StageManager::clickSound() { playSound("snd_btn"); }

// ---------------------------------------------------------------- captions

void StageManager::setLocale() {
  const std::string& cc = Vars::countryCode;
  setSpriteSized(titleImg, "title_" + cc);
  setSpriteSized(exitImg, "exit the game_" + cc);
  setSpriteSized(exitYesImg, "yes_" + cc);
  setSpriteSized(exitNoImg, "no_" + cc);
  setSpriteSized(exitMoreImg, "moregame_" + cc);
  setSpriteSized(clearImg, "clear_" + cc);
  setSpriteSized(renewImg, "renew_" + cc);
  setSpriteSized(continueImg, "continue_" + cc);
  // The reward-points panels' labels.
  static constexpr Localised kServiceName{"RewardBridge", "리워드브릿지", "リワードブリッジ"};
  static constexpr Localised kGo{"GO", "열기", "ひらく"};
  // Both panels use the same child names, so one loop captions them; an unset panel is passed
  // over.
  for (const engine::ObjectRef* p : {&rbPannel_on, &rbPannel_off}) {
    engine::GameObject* panel = p->get();
    if (!panel) continue;
    if (auto* name = panel->findChild("name")) name->getComponent<engine::Label>()->setText(localised(kServiceName));
    if (auto* go = panel->findChild("go"))
      if (auto* text = go->findChild("text")) text->getComponent<engine::Label>()->setText(localised(kGo));
  }
}

// ---------------------------------------------------------------- continue panel

void StageManager::showContinue(std::int32_t num) {
  isContinue = true;
  continueNum_ = num;
  armDelete(false);
  const bool finished = flagAt(Vars::clearLevels, static_cast<std::size_t>(std::max(0, Vars::indexOf(num)))) == 1;
  savedFile_ = std::to_string(num) + ".PNG";
  auto& folder = engine::dataFolder();
  path = (folder.root() / savedFile_).string();
  // The row under the picture: the shown pills side by side, centred.
  std::vector<engine::GameObject*> row;
  for (auto [ref, on] : {std::pair{&timelapseBtn, finished}, std::pair{&exportBtn, finished},
                         std::pair{&deleteBtn, isOwnPicture(num)}}) {
    show(*ref, on);
    if (on && ref->get()) row.push_back(ref->get());
  }
  const bool three = row.size() > 2;
  const float step = three ? kContinueRowStep3 : kContinueRowStep, width = three ? kContinuePill3 : kContinuePill.x;
  for (std::size_t i = 0; i < row.size(); ++i) {
    row[i]->transform.localPosition = {step * (static_cast<float>(i) - static_cast<float>(row.size() - 1) / 2), kContinueRowY, 0};
    if (auto* pill = row[i]->getComponent<engine::Sprite>()) pill->setSize(width, kContinuePill.y);
    if (auto* caption = row[i]->findChild("Label"))
      if (auto* l = caption->getComponent<engine::Label>()) l->setSize(width - 20, 50);
  }
  if (auto* t = exportTxt.get()) t->setText("");
  // The heading says what the picture is: finished, begun, or new.
  static constexpr Localised kNewPicture{"New picture", "새 그림", "新しい絵"};
  static constexpr Localised kKeepPainting{"Keep painting", "이어서 칠하기", "続きをぬる"};
  show(clearImg, finished);
  if (auto* t = continueName.get()) {
    const std::string name = picture_names::nameOf(num, Vars::countryCode);
    t->setText(name);
    t->gameObject().setActive(!name.empty());
  }
  if (auto* h = continueHeading.get()) {
    h->gameObject().setActive(!finished);
    h->setText(localised(folder.exists(savedFile_) ? kKeepPainting : kNewPicture));
  }

  auto picture = Vars::loadPicture(num);
  engine::Vec2 size;
  if (auto* base = continueBaseTexture.get()) {
    base->setTexture(picture);
    base->setColor({0.3f, 0.3f, 0.3f, 0.3f});
    if (picture) {
      size = ui::fitSize(picture->width(), picture->height(), 512);
      base->setSize(size.x, size.y);
    }
    size = {base->width(), base->height()};
  }
  if (auto* saved = continueTexture.get()) {
    auto painting = picture ? savedPaintingThumbnail(num, picture->width(), picture->height()) : nullptr;
    saved->setTexture(painting);
    if (painting) saved->setSize(size.x, size.y);
  }
  if (auto* p = continuePanel.get()) showPaintTime(*p, {0, -432}, num);
  show(continuePanel, true);
}

void StageManager::continueGame() {
  show(continuePanel, false);
  isContinue = false;
  clickSound();
  show(loadingPanel, true);
  engine::Engine::current().loadScene("LEVEL");
}

void StageManager::continueRestart() {
  show(continuePanel, false);
  isContinue = false;
  clickSound();
  if (!savedFile_.empty()) engine::dataFolder().remove(savedFile_);
  show(loadingPanel, true);
  engine::Engine::current().loadScene("LEVEL");
}

void StageManager::askContinueRestart() {
  engine::GameObject* over = continuePanel.get();
  if (!over) return;
  engine::ComponentRef<StageManager> self(this);
  ConfirmPanel::restartQuestion(*over).ask([self] {
    if (auto* sm = self.get()) sm->continueRestart();
  });
}

void StageManager::continueClose() {
  clickSound();
  isContinue = false;
  show(continuePanel, false);
}

// ---------------------------------------------------------------- how-to pages

void StageManager::showHowTo() {
  clickSound();
  isHowTo = true;
  hideNotice();  // a notice just above the bottom bar would lie under the list of keys
  show(howtoPanel, true);
  showHowtoImg();
}

// The desktop is played with a mouse and keys: where a page has a linux variant (its name with
// "_linux" after the page), the linux profile shows that instead.
std::string StageManager::howToPage(const std::string& page, const std::string& suffix) {
  // The mouse-and-keys pages where the player has no touch screen as main input.
  if (!engine::Device::touchPrimary()) {
    const std::string linux = page + "_linux" + suffix;
    if (!engine::Resources::findFile(linux, ".png").empty()) return linux;
  }
  return page + suffix;
}

void StageManager::showHowtoImg() {
  const std::string n = std::to_string(howToIdx);
  showPage(howToImg, engine::Resources::loadTexture(howToPage("howto0" + n, "")));
  showPage(howToTxt, Theme::captionImage(engine::Resources::loadTexture(howToPage("howtotext0" + n, "_" + Vars::countryCode))));
  // The page shown has the dot that stands out most from the panel: the dark one by day; at
  // night the light one, the others dimmed.
  const bool night = Theme::isNight();
  const auto at = static_cast<std::size_t>(howToIdx - 1);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    auto* s = dots[i].get();
    if (!s) continue;
    const bool current = i == at;
    s->setSpriteName(night || !current ? "dot_02" : "dot_01");
    s->setColor(night && !current ? engine::Color{1, 1, 1, 0.35f} : engine::Color::white());
  }
}

void StageManager::howtoNext() {
  // The page stays within 1 to 3: next on page 3 and previous on page 1 show the same page again.
  howToIdx = std::min(howToIdx + 1, 3);
  showHowtoImg();
}

void StageManager::howtoPrev() {
  howToIdx = std::max(howToIdx - 1, 1);
  showHowtoImg();
}

void StageManager::hideHowTo() {
  clickSound();
  isHowTo = false;
  show(howtoPanel, false);
  // On the first play the pages stand between the tap and the board, so closing them by button or
  // back key starts the picture that selectLevel() stored.
  if (firstPlay) engine::Engine::current().loadScene("LEVEL");
}

engine::Vec2 StageManager::screenToUi(engine::Vec2 p) { return screenToUi(p, engine::Screen::width(), engine::Screen::height()); }

// Moves the origin to the screen's centre and scales the height to 1280 units. On 1080 x 2400,
// where screenWid is 0.8, the point (1080, 2400) becomes (540 * 0.8 * 720 / 1080, 1200 * 1280 /
// 2400) = (288, 640). A window without a size gives the centre instead of a division by zero.
engine::Vec2 StageManager::screenToUi(engine::Vec2 p, int W, int H) {
  if (W <= 0 || H <= 0) return {0, 0};
  return {(p.x - static_cast<float>(W / 2)) * Vars::screenWid * 720.0f / static_cast<float>(W),
          (p.y - static_cast<float>(H / 2)) * 1280.0f / static_cast<float>(H)};
}

void StageManager::trackSwipe() {
  if (engine::Input::getMouseButton(0)) touchMove(screenToUi(engine::Input::mousePosition()));
  // Releasing the button ends the drag and makes room for the next page turn.
  if (engine::Input::getMouseButtonUp(0)) {
    startPos = {0, 0};
    isMove = false;
  }
}

void StageManager::touchMove(engine::Vec2 f) {
  // Set once a drag has turned a page, so a long drag turns one page rather than one for each
  // further frame.
  if (isMove) return;
  // (0, 0) stands for no starting point yet, so the first position of a drag is taken as its
  // start.
  if (startPos == engine::Vec2{0, 0}) startPos = f;
  // A drag of more than 200 units to the left goes forward, to the right back. At either end the
  // index is put back into 1 to 3 and nothing is redrawn.
  if (f.x < startPos.x - 200) {
    isMove = true;
    if (++howToIdx >= 4)
      howToIdx = 3;
    else
      showHowtoImg();
  } else if (f.x > startPos.x + 200) {
    isMove = true;
    if (--howToIdx <= 0)
      howToIdx = 1;
    else
      showHowtoImg();
  }
}

// ---------------------------------------------------------------- exit panel and more games

void StageManager::exitGame() {
  // The panel asks for the second banner; exitCancel() asks for the first again. The two belong
  // together, so the panel should be closed through exitCancel().
  if (auto* ads = AdMobManager::Instance()) ads->bannerShow_2();
  isExit = true;
  show(exitPanel, true);
}

void StageManager::exitCancel() {
  if (auto* ads = AdMobManager::Instance()) ads->bannerShow_1();
  isExit = false;
  show(exitPanel, false);
}

void StageManager::exitYes() {
  clickSound();
  engine::Engine::current().quit();
}

void StageManager::exitNo() {
  clickSound();
  exitCancel();
}

std::string StageManager::developerPage() { return engine::Device::developerPage(); }

void StageManager::moreGame() {
  clickSound();
  if (!engine::Device::isAndroid()) {
    // A desktop has no store listing the maker's games: the cross-promotion screen shows them.
    engine::Engine::current().loadScene("MORE");
  } else if (!engine::Device::openAddress(developerPage())) {
    engine::log("the developer page could not be opened");
  }
  engine::log("moreBtn");
}

// ---------------------------------------------------------------- reward points

void StageManager::updateRewardIcons() {
  // Runs each frame. While the loading picture is up both icons are hidden, before the country or
  // the client is looked at.
  if (imgLoadingObj && imgLoadingObj->activeSelf()) {
    show(rbBtn_on, false);
    show(rbBtn_off, false);
    return;
  }
  if (!isKr()) return;
  auto* rb = RewardBridgeAES::Instance();
  if (!rb) return;
  const std::int32_t state = rb->GetRBState();
  // The states are ordered: from STATE_SIGNIN up the player counts as signed in. One icon is shown
  // and the other hidden in each case, so the two never appear together.
  if (state >= RewardBridgeAES::STATE_SIGNIN) {
    show(rbBtn_on, true);
    show(rbBtn_off, false);
  } else {
    show(rbBtn_off, true);
    show(rbBtn_on, false);
    // Opens the signed-out panel by itself once. Without bRBPopup it would come back on the next
    // frame after the player closed it.
    if (state == RewardBridgeAES::STATE_SIGNOUT && !bRBPopup) {
      show(rbPannel_off, true);
      bRBPopup = true;
    }
  }
}

void StageManager::pushRB() {
  if (!isKr()) return;
  auto* rb = RewardBridgeAES::Instance();
  if (!rb) return;
  show(rb->GetRBState() < RewardBridgeAES::STATE_SIGNIN ? rbPannel_off : rbPannel_on, true);
}

void StageManager::pushGoRB() {
  if (auto* rb = RewardBridgeAES::Instance()) rb->OnRewerdBridgeButton();
  show(rbPannel_on, false);
  show(rbPannel_off, false);
}

void StageManager::pushCloseRB() { show(rbPannel_on, false); }

void StageManager::pushCloseRBOff() { show(rbPannel_off, false); }

engine::Routine StageManager::Shake() {
  auto* on = rbBtn_on.get();
  if (!on) co_return;
  const engine::Vec3 origin = on->transform().localPosition;
  bool flag = false;
  // Twenty moves of 3 units, alternating, 0.1 s apart: the icons end where they began.
  for (int step = 0; step < 20; ++step) {
    // The offsets run -3, +3, -3 and so on. Twenty is even, so they add up to 0.
    const float offset = flag ? 3.0f : -3.0f;
    flag = !flag;
    if (auto* a = rbBtn_on.get()) a->transform().localPosition = a->transform().localPosition + engine::Vec3{offset, 0, 0};
    if (auto* b = rbBtn_off.get()) b->transform().localPosition = b->transform().localPosition + engine::Vec3{offset, 0, 0};
    co_await engine::seconds(0.1);
  }
  if (auto* a = rbBtn_on.get()) a->transform().localPosition = origin;
  if (auto* b = rbBtn_off.get()) b->transform().localPosition = origin;
  co_await engine::seconds(5);
  // Starts a new run instead of looping, and stores its handle so that onDestroy() stops the one
  // now running. Twenty steps of 0.1 s and the pause of 5 s make about seven seconds per round.
  coShake = startRoutine(Shake(), "Shake");
}

// ---------------------------------------------------------------- rewarded advert and gold

void StageManager::checkRewardAd() {
  auto* ads = AdMobManager::Instance();
  // Without an advert client the button is hidden, as it is while no rewarded advert is ready.
  show(adBtn, ads && ads->isRewardAdsReady());
  if (auto* g = goldTxt.get()) g->setText(std::to_string(Vars::gold));
}

void StageManager::showAd() {
  // Hidden at once, so a second tap cannot ask for another advert.
  show(adBtn, false);
  if (auto* ads = AdMobManager::Instance()) ads->rewardAdsShow();
}

// Enables the collider along with the object, because a visible button with its collider off would
// not react to taps.
void StageManager::adBtnEnable() {
  show(adBtn, true);
  if (auto* g = adBtn.get())
    if (auto* col = g->getComponent<engine::Collider>()) col->setEnabled(true);
}

void StageManager::showAdComplete() {
  Vars::addGold(50);
  engine::prefs().setInt("gold", Vars::gold);
  if (auto* g = goldTxt.get()) g->setText(std::to_string(Vars::gold));
}

// ---------------------------------------------------------------- the frame, focus and the end

bool StageManager::anyPanelOpen() const {
  auto open = [](const engine::ObjectRef& o) { return o && o->activeSelf(); };
  return isHowTo || isContinue || isExit || open(loadingPanel) || open(rbPannel_on) || open(rbPannel_off) || StatsPanel::shown();
}

void StageManager::update() {
  if (const float w = screenWidth(); w != layoutWidth) applyLayout(w);
  updateRewardIcons();
  for (const std::string& file : engine::Input::droppedFiles()) importDropped(file);
  if (engine::Input::getKeyDown(engine::Key::Back) && !advertHoldsBackKey()) {
    SearchField* field = searchField.get();
    if (field && !anyPanelOpen() && field->focused()) {
      // In the field, the back key empties it, then lets it go.
      if (!field->clear())
        if (auto* f = engine::Focus::current()) f->focus(nullptr);
    } else if (ConfirmPanel* question = ConfirmPanel::shown())
      question->no();
    else if (StatsPanel* stats = StatsPanel::shown())
      stats->close();
    else if (isHowTo)
      hideHowTo();
    else if (isContinue)
      continueClose();
    else if (isExit)
      exitCancel();
    else
      exitGame();
  }
  if (isHowTo) {
    trackSwipe();
    // A controller plugged in or out while the page is up changes what it says.
    if (auto* t = controlsTxt.get()) t->setText(howToControls());
  }
  // The list must not scroll (wheel included) under an open panel.
  if (auto* sv = scroll.get()) {
    const bool on = !anyPanelOpen();
    if (sv->enabled() != on) sv->setEnabled(on);
  }
  upToTabs();
}

// Up from the first row of pictures goes to the group's tab. On a wide screen the outer columns
// have no tab straight above them, and the nearest control that way would be the toolbar's. The
// focus moves in its own update, before or after this one: the move is set right when it is seen.
void StageManager::upToTabs() {
  auto* f = engine::Focus::current();
  engine::GameObject* now = f ? f->focused() : nullptr;
  const bool up = engine::Input::getKeyDown(engine::Key::Up);
  engine::Sprite* tabs[] = {tapBtn1.get(), tapBtn2.get(), tapBtn3.get()};
  engine::Sprite* tab = Vars::tapNum >= 1 && Vars::tapNum <= 3 ? tabs[Vars::tapNum - 1] : nullptr;
  auto isTab = [&](engine::GameObject* o) {
    for (auto* t : tabs)
      if (t && &t->gameObject() == o) return true;
    return false;
  };
  if ((up || upPending_) && fromFirstRow_ && now != fromFirstRow_.get() && tab && !isTab(now) && !anyPanelOpen()) {
    f->focus(&tab->gameObject(), false);
    now = &tab->gameObject();
    upPending_ = false;
  } else {
    // Pressed, but the focus has not moved yet: it moves this frame, after this update.
    upPending_ = up && fromFirstRow_ && now == fromFirstRow_.get();
  }
  fromFirstRow_ = {};
  if (!now || anyPanelOpen()) return;
  for (const auto& b : btnObj)
    if (b.get() == now && std::abs(now->transform.localPosition.y - kFirstRowY) < 1) fromFirstRow_ = now;
}

void StageManager::onApplicationFocus(bool focused) {
  if (!isKr()) return;  // the reward client only runs in Korea
  if (auto* rb = RewardBridgeAES::Instance()) focused ? rb->RBFocus() : rb->RBPause();
}

void StageManager::onApplicationPause(bool paused) {
  if (!isKr()) return;
  if (auto* rb = RewardBridgeAES::Instance()) rb->RBPause();
}

void StageManager::onDestroy() {
  // Shake() keeps starting itself again, so it has to be stopped here. Where it was never started
  // the handle is empty and there is nothing to stop.
  if (coShake) stopRoutine(coShake);
}

}  // namespace game
