#pragma once
// The way through the game screen: pause, replay, the next picture with the review prompt and the
// interstitial pacing, the way home, the captions by language. A part of LevelManager
// (level_manager.h), which reaches it as `flow`.
#include <string>

namespace game {

class LevelManager;

class ScreenFlow {
 public:
  explicit ScreenFlow(LevelManager& lm) : lm_(lm) {}

  bool isPause = false, isRestart = false, isreview = false;

  // Refused while the board is being built, is complete, or an item or the shop is open.
  void pauseGame();
  void resumeGame();
  // The board thrown away and built again from nothing.
  void replayGame();
  // The pause and clear panels' restart: asks first (confirm_panel.h), then replayGame.
  void askReplay();
  // The restart question's No (the back key while it is up).
  void restartNo();
  // On to the group's next picture, through the review prompt on the fifth and twentieth time.
  void nextGame();
  void next();
  // Small pictures get an interstitial every second time only: the other time the board is
  // loaded at once under the top banner. True when it did that.
  bool skipInterstitialForSmallPicture();
  void showReview();
  void reviewYesClick();
  void reviewNoClick();
  void home();
  void toggleFullscreen();
  void backToMenu();
  void setLocale();
  // The store page address the review prompt opens.
  static std::string storeAddress();

 private:
  LevelManager& lm_;
};

}  // namespace game
