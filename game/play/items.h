#pragma once
// The power-up items of the game screen: the item panel, the magic pen with its 3-2-1 and its
// clock, the bomb, the spray, and their payments. The choice opens the item panel; unpickYes pays
// (the bomb pays when it goes off) or opens the shop when gold is short, leaving the panel to come
// back on its close. A part of LevelManager (level_manager.h), which reaches it as `items`.
#include <cstdint>
#include <vector>

#include "engine/core/routine.h"
#include "game/state/item_payments.h"
#include "game/state/picture.h"

namespace game {

class LevelManager;

class Items {
 public:
  explicit Items(LevelManager& lm) : lm_(lm) {}

  bool isUnpick = false;        // the item panel is up or an item is in hand
  bool isBomb = false;          // the bomb is armed: the next tap on the board sets it off
  std::int32_t itemUseIdx = 0;  // the item panel's item: 1 magic pen, 2 bomb, 3 spray; 0 none yet
  std::int32_t num = -1;        // selectColor when the bomb or the spray was chosen
  float magicTime = 0;
  float FullMagicTime = 30;

  void magicPenClick();
  void bombClick();
  // Refused (a log line, nothing else) while no palette colour with cells left is selected.
  void sprayClick();
  void unpickYes();
  void unpickCancel();
  void magicPen();
  engine::Routine timerCount();
  void checkMagicTime();
  // Ends the pen time, or the countdown before it.
  void magicCancel();
  void setBomb();
  void useBomb(std::int32_t x, std::int32_t y);
  engine::Routine magicSpray();
  // 5, 6, 7 cells by size group; 0 outside the groups. Cells strictly nearer than this are painted.
  static std::int32_t bombRadius(std::int32_t tapNum);
  // The item panel's advert row: shown with the card at its full height, or gone with the card
  // shortened from below.
  void showAdvertRow(bool shown);

  // ---- payments. An item's price is taken together with its entry in the payment record
  // (item_payments.h) in one transaction. The entry names the first cell the item paints
  // (noteItemCell, before any save can hold it) and goes once a saved painting holds that cell
  // (settlePurchases); an item done without painting a new cell is paid and its entry goes
  // (settleUnpainted).
  // A cell painted right: the first one of an item that is painting goes into its entry.
  void notePainted(Index cell);
  // True while an entry of this board names a cell: that cell waits for its payment to be stored.
  bool paidCellsOnBoard() const;
  void settlePurchases();
  // The board is being left (`discarded`: thrown away by the player): an item that has painted
  // nothing yet (the spray in its wait, the magic pen in its 3-2-1) is refunded; one whose cells
  // are saved, or thrown away, is settled; one whose cells could not be saved stays in the record
  // for the next start to compare with the saved painting.
  void settleOnLeaving(bool discarded);

 private:
  // Opens the item panel for an item: flags, gold label, captions, swatch, price.
  void openItemPanel(std::int32_t item, const char* titlePrefix, const char* howtoPrefix, std::int32_t price);
  // True (with a log line) when the picture is complete, so the item's choice is refused.
  bool refuseItemWhenComplete(const char* item);
  void clearItemTouchState();
  void payForItem(std::int32_t item, std::int32_t price);
  void noteItemCell(std::int32_t item, Index cell);
  void settleUnpainted(std::int32_t item);

  LevelManager& lm_;
  struct BoardPayment {
    std::int32_t item;  // 1 magic pen, 2 bomb, 3 spray
    ItemPayment entry;
  };
  std::vector<BoardPayment> payments_;  // this board's entries in the payment record
  bool itemUnpainted_ = false;   // the spray's wait or the magic pen's countdown is running
  std::int32_t itemPainting_ = 0;  // the bomb (2) or the spray (3) is painting its cells now
  std::int32_t sprayPrice_ = 0;  // the price the item panel shows for the spray
};

}  // namespace game
