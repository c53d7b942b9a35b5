#pragma once
// StageManager: the title screen's controller, on the object "StageManager" of the scene "MAIN".
//
// On start it initialises the app when it is the run's first screen, then builds one LEVEL_BTN per
// picture in the routine loadStage (spread over 99 pauses with a loading bar on the run's first
// visit, in one step on later visits), sorts the pictures into size groups once per run and lays
// out the selected group as a two-column list. It also runs the title's panels (continue, how-to,
// exit, reward points), the sound switch, the rewarded-advert button and the back key.
//
// Every widget field is set by the scene builder (title_scene.cpp); a field left empty is skipped.
// Buttons, the advert manager ("adBtnEnable", "showAdComplete") and the picture buttons
// ("selectLevel") reach it by the handler names declared in its constructor.
#include <cstdint>
#include <string>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widget.h"

namespace game {

class SearchField;

class StageManager : public engine::Behaviour {
 public:
  // Grid of the picture list, in the list content's units: two columns 300 apart on a portrait
  // screen, as many as fit a wider one (title_layout.cpp).
  static constexpr float kColumnX = 150, kFirstRowY = 267, kRowStep = 300;
  // Buttons of the other groups wait here, beyond the edge of the widest screen.
  static constexpr engine::Vec3 kParked{30000, 267, 0};
  static constexpr int kSmallArea = 900, kMiddleArea = 3600;
  // The continue panel's row of pills under the picture (replay, export, delete), as the clear
  // panel's: its height, a pill's size and the step between the centres of those shown; three
  // pills are narrower, to stay on the panel.
  static constexpr float kContinueRowY = -262, kContinueRowStep = 240, kContinueRowStep3 = 212;
  static constexpr engine::Vec2 kContinuePill{210, 64};
  static constexpr float kContinuePill3 = 196;

  // ---- the list (built by loadStage)
  engine::ObjectRef btns;
  std::vector<engine::ObjectRef> btnObj;
  engine::ComponentRef<engine::ScrollView> scroll;
  engine::ComponentRef<engine::SpringPanel> spring;
  engine::ComponentRef<engine::Sprite> tapBtn1, tapBtn2, tapBtn3;
  engine::ComponentRef<engine::Sprite> loadingBar;
  engine::ObjectRef imgLoadingObj, loadingPanel;
  bool firstPlay = false;
  engine::RoutineHandle c;

  // ---- corner controls and captions
  engine::ComponentRef<engine::Sprite> sndImg, moreBtn, howtoBtn, rbBtn_on, rbBtn_off, watchAdTxt, titleImg;

  // ---- continue panel
  engine::ObjectRef continuePanel;
  engine::ComponentRef<engine::TextureWidget> continueBaseTexture, continueTexture;
  engine::ComponentRef<engine::Sprite> clearImg, renewImg, continueImg;
  bool isContinue = false;
  std::string path;  // full path of the saved painting shown in the continue panel

  // ---- how-to panel
  engine::ObjectRef howtoPanel;
  engine::ComponentRef<engine::TextureWidget> howToImg, howToTxt;
  engine::ComponentRef<engine::Label> controlsTxt;  // the keys or the controller's buttons
  std::vector<engine::ComponentRef<engine::Sprite>> dots;
  std::int32_t howToIdx = 1;
  bool isHowTo = false;
  bool isMove = false;
  engine::Vec2 startPos;

  // ---- exit panel
  engine::ObjectRef exitPanel;
  engine::ComponentRef<engine::Sprite> exitImg, exitYesImg, exitNoImg, exitMoreImg;
  bool isExit = false;

  // ---- reward points (country "kr")
  engine::ObjectRef rbPannel_on, rbPannel_off;
  bool bRBPopup = false;
  engine::RoutineHandle coShake;

  // ---- the look: night mode and colour symbols (title_options.cpp)
  engine::ObjectRef nightBtn, symbolsBtn, languageBtn, fullscreenBtn;
  // The captions' language: System, English, 한국어, 日本語 in turn, kept for later runs; the title
  // is built again in the new language.
  void toggleLanguage();
  // The control that rebuilt the title, focused again once the list is laid out.
  static inline std::string focusAfterRebuild;
  // The search (query, category) the rebuilt title starts with.
  static inline std::optional<std::pair<std::string, std::string>> searchAfterRebuild;
  // Night mode on or off, kept for later runs; the title is built again in the new look.
  void toggleNight();
  // Colour symbols on the board on or off, kept for later runs.
  void toggleSymbols();
  void toggleFullscreen();
  void showOptionStates();

  // ---- the player's own pictures and the time-lapse of a finished one (own_pictures_ui.cpp)
  engine::ObjectRef timelapseBtn, exportBtn, deleteBtn;
  engine::ComponentRef<engine::Label> exportTxt;         // how the export goes (an ExportRunner)
  engine::ComponentRef<engine::Label> continueHeading;  // a picture not finished: what it is
  engine::ComponentRef<engine::Label> continueName;     // the picture's name
  engine::ComponentRef<engine::Label> noticeTxt;  // what became of a dropped file
  engine::ComponentRef<engine::Label> noMatchTxt;  // a search with nothing in the group shown
  // A PNG or JPEG dropped on the window becomes a picture of the group shown.
  void importDropped(const std::string& file);
  void replayTimelapse();
  void exportPicture();
  // The list's own pictures brought in line with the data folder (at a later title visit).
  void syncOwnPictures();
  // The tabs' counts of finished pictures over each group's pictures.
  void showGroupCounts();
  // The first press arms the control, the second deletes the picture with its painting and log.
  void deleteOwnPicture();
  void hideNotice();
  void showNotice(const std::string& text);

  // ---- search: the list of the group shown keeps the pictures whose name in the player's
  // language holds the query (all for an empty one), of the chosen category (all for "")
  engine::ComponentRef<SearchField> searchField;
  static constexpr float kSearchWidth = 300, kSearchHeight = 50;
  std::string searchQuery, searchCategory;
  void setSearch(const std::string& query);
  // The category control: All, then each category in the art's order, then All again.
  engine::ObjectRef categoryBtn;
  static constexpr float kCategoryWidth = 180, kStateWidth = 220;
  void cycleCategory();
  void showCategory();
  // The state filter beside the category pill: every picture, those begun and not finished, those
  // not begun, the finished ones. It lasts while the title builds itself anew, as the search does.
  enum class PictureState { All, InProgress, NotStarted, Finished };
  static inline PictureState pictureState = PictureState::All;
  engine::ObjectRef stateBtn;
  void cycleState();
  void showState();
  bool inState(std::int32_t num) const;
  // The pictures of a group that the search lets through, in their order.
  std::vector<std::int32_t> searched(const std::vector<std::int32_t>& group) const;
  // Shows or hides the line saying nothing in the group shown matches, with what the other
  // groups hold.
  void showNoMatch(bool nothing);

  // ---- rewarded advert and gold
  engine::ObjectRef adBtn;
  engine::ComponentRef<engine::Label> goldTxt;

  StageManager();
  void start() override;
  void update() override;
  void onDestroy() override;
  void onApplicationFocus(bool focused) override;
  void onApplicationPause(bool paused) override;

  // ---- list
  engine::Routine loadStage();
  void makeBtns();
  void resetTapBtn();
  void smallBtnClick();
  void meddleBtnClick();
  void largeBtnClick();
  // num: the decimal picture number, as a picture button names itself.
  void selectLevel(const std::string& num);
  // The spring's target y for the list of `count` pictures whose last-opened one is at position a
  // (-1: not in the list).
  static float scrollTarget(int a, int count, int columns = 2);
  // Lays the title out for a screen `width` UI units wide: the list's columns and clip, the bars,
  // the corner controls. The list keeps the picture at its top in view.
  void applyLayout(float width);
  int columns = 2;
  float layoutWidth = 0;

  // ---- sound
  void setSnd();
  void setSoundImg();

  // ---- panels
  void setLocale();
  void showContinue(std::int32_t num);
  void continueGame();
  void continueRestart();
  // The continue panel's restart: asks first (confirm_panel.h), then continueRestart.
  void askContinueRestart();
  void continueClose();
  void showHowTo();
  void showHowtoImg();
  // The texture name of a how-to page for this device profile (see the .cpp).
  static std::string howToPage(const std::string& page, const std::string& suffix);
  void howtoNext();
  void howtoPrev();
  void hideHowTo();
  // One step of a swipe on the how-to panel; f is the pointer in UI units.
  void touchMove(engine::Vec2 f);
  void exitGame();
  void exitCancel();
  void exitYes();
  void exitNo();
  void moreGame();
  void pushRB();
  void pushGoRB();
  void pushCloseRB();
  void pushCloseRBOff();
  engine::Routine Shake();
  void checkRewardAd();
  void showAd();
  void adBtnEnable();
  void showAdComplete();

  // Where the maker's developer page is ("more.developer_page").
  static std::string developerPage();
  // A screen pixel to UI units, on a screen of W x H pixels (the logical screen by default).
  static engine::Vec2 screenToUi(engine::Vec2 pixel);
  static engine::Vec2 screenToUi(engine::Vec2 pixel, int W, int H);

 private:
  std::optional<float> keepScroll_;  // while the list is laid out again for a new shape
  bool listShown_ = false;
  void upToTabs();
  engine::ObjectRef fromFirstRow_;  // the focused picture, when it is in the list's first row
  bool upPending_ = false;
  bool searching_ = false;  // laid out again for a new query: the focus stays in the field
  void layOut(const std::vector<std::int32_t>& list, std::int32_t selectNum, engine::Sprite* tab,
              const std::string& tabSprite);
  void updateRewardIcons();
  void trackSwipe();
  bool anyPanelOpen() const;
  void clickSound();
  std::string savedFile_;  // the continue panel's painting as a data-folder name
  void armDelete(bool armed);
  std::int32_t continueNum_ = 0;
  bool deleteArmed_ = false;
};

}  // namespace game
