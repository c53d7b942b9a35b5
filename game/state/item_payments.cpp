/*
 * Keeps the stored list of item prices whose painted cells may not be saved yet, and settles that
 * list at start. ItemPayments holds no copy of the list: each change parses the stored text, edits
 * the entries and writes them all back. Settling asks the saved paintings which cells they hold,
 * then moves the owed gold and clears the record together.
 */
#include "game/state/item_payments.h"

#include <algorithm>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "game/state/saved_painting.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"

namespace game {

std::vector<ItemPayment> parseItemPayments(const std::string& text) {
  std::vector<ItemPayment> out;
  std::istringstream in(text);
  std::string entry;
  int skipped = 0;
  while (std::getline(in, entry, ';')) {
    if (entry.find_first_not_of(' ') == std::string::npos) continue;
    ItemPayment p;
    std::istringstream e(entry);
    std::string rest;
    // An entry needs seven readable numbers and nothing after them: "1 12 50 40 30 -1 -1" passes,
    // while six or eight fields are skipped and counted.
    if (e >> p.id >> p.picture >> p.width >> p.height >> p.gold >> p.cell.x >> p.cell.y && !(e >> rest)) {
      out.push_back(p);
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) engine::log("items: " + std::to_string(skipped) + " unreadable payment record(s) skipped");
  return out;
}

std::string itemPaymentsText(const std::vector<ItemPayment>& payments) {
  std::string text;
  for (const auto& p : payments) {
    for (std::int32_t v : {p.id, p.picture, p.width, p.height, p.gold, p.cell.x}) text += std::to_string(v) + " ";
    text += std::to_string(p.cell.y) + ";";
  }
  return text;
}

std::vector<ItemPayment> ItemPayments::entries() const { return parseItemPayments(prefs_.getString(ITEM_PAYMENTS_KEY)); }

bool ItemPayments::store(const std::vector<ItemPayment>& entries) {
  // An empty list deletes the key instead of storing empty text, so settleItemPayments() can
  // return early when neither key exists.
  return entries.empty() ? prefs_.deleteKey(ITEM_PAYMENTS_KEY) : prefs_.setString(ITEM_PAYMENTS_KEY, itemPaymentsText(entries));
}

bool ItemPayments::add(ItemPayment& p) {
  auto all = entries();
  p.id = 1;
  // The new id is one above the highest stored: ids 2 and 5 give 6, an empty record gives 1.
  for (const auto& e : all) p.id = std::max(p.id, e.id + 1);
  all.push_back(p);
  return store(all);
}

// An unknown id changes no entry, yet the list is still written; the result tells only whether the
// write succeeded.
bool ItemPayments::setCell(std::int32_t id, Index cell) {
  auto all = entries();
  for (auto& e : all)
    if (e.id == id) e.cell = cell;
  return store(all);
}

bool ItemPayments::remove(const std::vector<std::int32_t>& ids) {
  auto all = entries();
  std::erase_if(all, [&](const ItemPayment& e) { return std::find(ids.begin(), ids.end(), e.id) != ids.end(); });
  return store(all);
}

namespace {

// Whether the saved painting of the entry's picture holds its cell. Read directly rather than
// through the title's reader: this runs before the pictures are known.
bool paintingHolds(const ItemPayment& p) {
  // The numbers come from stored text, so they are bounded before the size arithmetic below.
  // Returning false here means the price is given back.
  if (p.picture < 1 || p.width <= 0 || p.height <= 0 || p.width > 4096 || p.height > 4096) return false;
  auto bytes = engine::dataFolder().readAll(std::to_string(p.picture) + ".PNG",
                                                               maxSavedPaintingBytes(p.width, p.height));
  if (!bytes) return false;
  auto painting = engine::decodePng(*bytes, engine::PngLimits{2 * p.width + 64, 2 * p.height + 64});
  // Only the upper bounds are tested: itemGoldOwed() has already ruled out negative coordinates
  // through isCell(). A pixel with alpha above 0 counts as painted, whatever its colour.
  return painting && p.cell.x < painting->width() && p.cell.y < painting->height() &&
         painting->getPixel(p.cell.x, p.cell.y).a > 0;
}

}  // namespace

void settleItemPayments() {
  auto& prefs = engine::prefs();
  const bool older = prefs.hasKey(UNSAVED_ITEM_GOLD_KEY);
  if (!older && !prefs.hasKey(ITEM_PAYMENTS_KEY)) return;
  const auto entries = ItemPayments(prefs).entries();
  const std::int64_t owed = itemGoldOwed(entries, older ? prefs.getInt(UNSAVED_ITEM_GOLD_KEY) : 0, paintingHolds);
  engine::KeyValueStore::Batch batch(prefs);
  if (owed > 0) prefs.setInt("gold", Vars::goldSum(Vars::storedGold(prefs.getWideInt("gold")), owed));
  // Both keys go in the same batch as the new gold; if they outlived it, the next start would pay
  // the same sum again.
  prefs.deleteKey(UNSAVED_ITEM_GOLD_KEY);
  prefs.deleteKey(ITEM_PAYMENTS_KEY);
  if (batch.commit() && owed > 0)
    engine::log("items: " + std::to_string(owed) + " gold paid for cells that were never saved is given back");
}

}  // namespace game
