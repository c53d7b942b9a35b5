#pragma once
// The record of gold paid for items whose cells no saved painting is known to hold yet. A price
// is taken in one transaction with its entry; the entry names a cell the item painted as soon as
// it has painted one, always before a saved painting can hold that cell. A saved painting that
// holds the cell was written after the item painted (cells only ever become correct on a board),
// so at the next start an entry whose cell the painting lacks is given back and one whose cell it
// holds is kept paid. The cells an item painted are thus never kept without its price, nor its
// price without its cells, whatever moment a kill comes.
//
// Stored under ITEM_PAYMENTS_KEY as entries "<id> <picture> <width> <height> <gold> <x> <y>;"
// (x and y are -1 while the item has painted nothing yet).
#include <cstdint>
#include <string>
#include <vector>

#include "game/state/picture.h"

namespace engine {
class KeyValueStore;
}

namespace game {

inline constexpr const char* ITEM_PAYMENTS_KEY = "itemPayments";
// An older record: a sum of gold without cells, given back at the next start.
inline constexpr const char* UNSAVED_ITEM_GOLD_KEY = "itemGoldUnsaved";

struct ItemPayment {
  std::int32_t id = 0;
  std::int32_t picture = 0, width = 0, height = 0;  // the board the item painted on
  std::int32_t gold = 0;
  Index cell;  // a cell it painted; none while it has painted nothing
};

// Malformed entries are skipped (logged).
std::vector<ItemPayment> parseItemPayments(const std::string& text);
std::string itemPaymentsText(const std::vector<ItemPayment>& payments);

// The record as the store holds it, changed in place: each call reads the stored entries and writes
// them back changed (removing the key when none is left). False when the write did not reach the
// file (see KeyValueStore).
class ItemPayments {
 public:
  explicit ItemPayments(engine::KeyValueStore& prefs) : prefs_(prefs) {}
  std::vector<ItemPayment> entries() const;
  // Adds the entry under a new id (set in `p`); meant to run inside the Batch that takes the gold.
  bool add(ItemPayment& p);
  bool setCell(std::int32_t id, Index cell);
  bool remove(const std::vector<std::int32_t>& ids);

 private:
  bool store(const std::vector<ItemPayment>& entries);
  engine::KeyValueStore& prefs_;
};

// What the next start gives back for the stored record: the older sum, and every entry whose
// cell `holds` (picture, width, height, cell) says its saved painting lacks.
template <class Holds>
std::int64_t itemGoldOwed(const std::vector<ItemPayment>& entries, std::int64_t olderSum, Holds&& holds) {
  std::int64_t owed = olderSum > 0 ? olderSum : 0;
  for (const auto& p : entries)
    if (p.gold > 0 && !(p.cell.isCell() && holds(p))) owed += p.gold;
  return owed;
}

// At start, before the progress is loaded: settles the record against the saved paintings in the
// data folder (as above), the gold given back and the record removed in one transaction.
void settleItemPayments();

}  // namespace game
