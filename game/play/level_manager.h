#pragma once
// The game screen's controller, on the object "LevelManager" of the scene "LEVEL". It is the
// screen's Board (game/board/board.h: the cells, their size, the chosen colour, the view), holds
// the screen's objects, builds the board (board_build.cpp) and lays the screen out
// (screen_layout.cpp); the rest is done by parts that own their state, each reached as a member:
//   input       board_input.h   the frame handler, touches, keys, pan and zoom
//   palette     palette_bar.h   the colour buttons and their pages
//   completion  completion.h    counting, completion, the saved painting, the finish
//   flow        screen_flow.h   pause, replay, next picture, review, home, captions
//   items       items.h         the magic pen and its clock, the bomb, the spray
//   shop        gold_shop.h     gold, the shop, rewarded adverts
//   undo        undo_history.h  undo and redo of the board's steps, and their controls
//   clock       paint_clock.h   the time spent painting and the cells painted, into the store
// The methods that buttons, delayed calls and notifications reach by name, and those the board's
// pieces ask for, stay here and hand on to their part; level_manager.cpp declares the names and
// starts the screen; level_scene.cpp builds it.
//
// Object and widget fields are set by the scene builder; a missing one (a test scene without a
// panel, say) is skipped. Lifetime: dies with the scene; Vars::manager refers to it while it lives.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/gfx/texture.h"
#include "engine/ui/widget.h"
#include "game/play/board_input.h"
#include "game/play/paint_clock.h"
#include "game/play/palette_bar.h"
#include "game/play/completion.h"
#include "game/play/gold_shop.h"
#include "game/play/items.h"
#include "game/board/board.h"
#include "game/play/screen_flow.h"
#include "game/play/undo_history.h"
#include "game/state/picture.h"

namespace game {

class LevelManager : public Board {
 public:
  LevelManager();

  // ---- scene objects (set by the builder)
  engine::ComponentRef<engine::Sprite> titleImg;
  engine::ObjectRef loadingPanel, savePanel, reviewPanel, shopPanel, pausePanel, clearPanel, unpickPanel,
      magicBomb, itemLock, showCloseBtn;
  engine::ObjectRef magicTimer, magicBtn, sprayBtn, bombBtn;
  engine::ObjectRef zoomInBtn, zoomOutBtn, zoomResetBtn, resetPixelBtn;
  engine::ObjectRef pallet, palletPage, point2, rbToast;
  std::string colorObj = "ColorButton";  // template of a palette button
  std::string pagePoint = "PagePoint";   // template of a page dot
  engine::ComponentRef<engine::Label> mistakeTxt, clearGold;
  engine::ComponentRef<engine::TextureWidget> clearTexture;
  engine::ObjectRef showAdBtn, nextBtn;
  // Caption sprites, localised by setLocale.
  engine::ComponentRef<engine::Sprite> pauseImg, backImg, continueImg, renewImg, clearImg, back2Img, renew2Img,
      nextImg, magicTitleImg, magicScriptImg, magicCancelImg, magicWatchImg, reviewTitleImg, reviewScriptImg,
      reviewYesImg, reviewNoImg, goldImg, showAdTxtImg, shopBtnImg;
  engine::ComponentRef<engine::Label> goldTxt;  // the top bar's gold count
  // Item panel: title and how-to (itemScript has the colour swatch child "pixel"), price, the
  // background whose height makes room for the advert row, the advert control.
  engine::ComponentRef<engine::Sprite> itemTitle, itemScript, magicPenPanelBg;
  engine::ComponentRef<engine::Label> itemCostTxt;
  engine::ObjectRef adBtn;
  // The magic pen's 3-2-1 and its seconds left (on the clock magicTimer).
  engine::ComponentRef<engine::Label> countTxt, magicTimeTxt;
  std::string brushEffect = "brushEffect";  // template of the bomb's burst
  std::string sprayEffect = "sprayEffect";  // template of the spray's sweep (a TextureWidget)
  engine::ComponentRef<engine::Label> myGold;  // the shop's gold count
  engine::ComponentRef<engine::Label> exportTxt;  // where the export went, or why it failed

  // ---- prices and times
  static constexpr std::int32_t ITEM_PRICE = 100;  // the magic pen and the bomb
  static constexpr std::int32_t AD_GOLD = 50;      // a rewarded advert watched to its reward
  // The item panel's gold caption: its right edge just left of the amount, its width at most the
  // room between there and the card's inner left edge.
  static constexpr float GOLD_CAPTION_RIGHT = -125, GOLD_CAPTION_MAX = 160;
  // The autosave's timing (Completion::autosave).
  static constexpr double AUTOSAVE_TICK = 0.1, AUTOSAVE_IDLE = 1.0, AUTOSAVE_LONGEST = 1.8;

  // ---- lifecycle
  void onEnable() override;
  void start() override;
  void update() override { input.update(); }  // the frame handler
  void onApplicationPause(bool paused) override;

  // ---- board (board_build.cpp)
  void loadImg();
  void makePixel();
  // The board's home position: its lower-left corner when the whole picture is centred in the
  // layout's board box.
  engine::Vec3 homePosition() const;
  // Lays the screen out for a screen `width` UI units wide. A built board is fitted to the new box:
  // at its opening view it goes home, otherwise the cell at the view's centre stays at the centre.
  void applyLayout(float width);
  // The scale of the board at the opening zoom, and its cells placed and sized by it.
  void fitBoard();
  // The cell size that fits a w x h picture in the layout's board box, and the canvas it makes.
  void sizeToBox(int w, int h);
  // The board's cells go back to the pool, for the next board or the title.
  void handBoardBack();

  // ---- palette (palette_bar.h)
  PaletteBar palette{*this};
  void colorBtnClick(engine::GameObject* obj) { palette.colorBtnClick(obj); }
  void colorMoveEnd() { palette.colorMoveEnd(); }
  const std::vector<engine::ObjectRef>& colourButtons() const override { return palette.palletBtns; }

  // ---- touch, keys, pan and zoom (board_input.h)
  BoardInput input{*this};
  static engine::Vec2 screenToUi(engine::Vec2 pixel) { return BoardInput::screenToUi(pixel); }
  Index getPixel(engine::Vec2 f) const { return input.getPixel(f); }
  void touchMove(engine::Vec2 f) { input.touchMove(f); }
  void move(engine::Vec2 pos) { input.move(pos); }
  void zoomIn() { input.zoomIn(); }
  void zoomOut() { input.zoomOut(); }
  void zoomReset() { input.zoomReset(); }
  void touchReset() { input.touchReset(); }
  std::string_view backKeyAction() const { return input.backKeyAction(); }
  void glideTo(Index c) override { input.glideTo(c); }
  void panBoardTo(engine::Vec2 pos, float seconds) override { input.placeBoard(pos, seconds); }
  bool zooming() const override { return input.isZoom; }

  // ---- progress and completion (completion.h)
  Completion completion{*this};
  void correct(std::int32_t cNum, bool bCount) override { completion.correct(cNum, bCount); }
  void paintedRight(Index cell) override { completion.paintedRight(cell); }
  bool complete() const override { return flow.isRestart; }
  void clear() { completion.clear(); }
  void saveTexture() { completion.saveTexture(); }
  void autosave() { completion.autosave(); }
  void resetPixel() { completion.resetPixel(); }
  void showImg() { completion.showImg(); }
  void hideImg() { completion.hideImg(); }
  void replayTimelapse() { completion.replayTimelapse(); }
  void exportPicture() { completion.exportPicture(); }
  bool paintingUnsaved() const { return completion.paintingUnsaved(); }

  // ---- screen flow (screen_flow.h)
  ScreenFlow flow{*this};
  void pauseGame() { flow.pauseGame(); }
  void resumeGame() { flow.resumeGame(); }
  void replayGame() { flow.replayGame(); }
  void askReplay() { flow.askReplay(); }
  void restartNo() { flow.restartNo(); }
  void nextGame() { flow.nextGame(); }
  void next() { flow.next(); }
  void reviewYesClick() { flow.reviewYesClick(); }
  void reviewNoClick() { flow.reviewNoClick(); }
  void home() { flow.home(); }
  void toggleFullscreen() { flow.toggleFullscreen(); }
  void backToMenu() { flow.backToMenu(); }
  void setLocale() { flow.setLocale(); }

  // ---- items (items.h)
  Items items{*this};
  void magicPenClick() { items.magicPenClick(); }
  void bombClick() { items.bombClick(); }
  void sprayClick() { items.sprayClick(); }
  void unpickYes() { items.unpickYes(); }
  void unpickCancel() { items.unpickCancel(); }
  void magicCancel() { items.magicCancel(); }
  void setBomb() { items.setBomb(); }

  // ---- undo and redo (undo_history.h)
  UndoHistory undo{*this};
  void undoStep() { undo.undo(); }
  void redoStep() { undo.redo(); }

  // ---- time painted (paint_clock.h)
  PaintClock clock{*this};

  // ---- gold and the shop (gold_shop.h)
  GoldShop shop{*this};
  void openShop() { shop.openShop(); }
  void showShopPanel() { shop.showShopPanel(); }
  void closeShopPanel() { shop.closeShopPanel(); }
  void setGold() { shop.setGold(); }
  void showAdClear() { shop.showAdClear(); }
  void showRewardAd() { shop.showRewardAd(); }
  void showAdShop() { shop.showAdShop(); }
  void showAdComplete() { shop.showAdComplete(); }
  void showAdCancel() { shop.showAdCancel(); }
  void adBtnEnable() { shop.adBtnEnable(); }
  void storeGold() { shop.storeGold(); }
};

// Registers the scene "LEVEL" (build index 2) and the templates "ObjectPool", "PIXEL",
// "ColorButton" and "PagePoint".
void registerLevel();

}  // namespace game
