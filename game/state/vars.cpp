/*
 * Loads the stored progress into the shared record, writes cleared marks back as text and keeps
 * the lists that go by picture index in step. Indices below maxLevel stand for picture number
 * index + 1, later ones for the entries of ownPictures in order; clearLevels and loadedImg follow
 * the same order. init() has to run before marks are saved or own pictures change, because those
 * calls work on the vectors it sizes.
 */
#include "game/state/vars.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "game/state/saved_painting.h"
#include "game/state/own_pictures.h"
#include "game/state/storage_notice.h"
#include "engine/io/player_data.h"

namespace game {

void Vars::init() {
  auto& prefs = engine::prefs();
  snd = prefs.getInt("snd");
  clearLevel = prefs.getInt("clearLevel");
  selectLevel = clearLevel + 1;
  playTime = prefs.getInt("playTime");
  if (const auto stored = prefs.findWideInt("gold")) {
    gold = storedGold(*stored);
  } else {
    gold = 0;
    // Hand-edited, or written by another program: say so rather than start from nothing unnoticed.
    if (prefs.hasKey("gold")) engine::log("gold: the stored value is not a whole number; 0 is used");
  }
  tapNum = prefs.getInt("tapNum");
  if (tapNum < 1) tapNum = 2;
  smallSelectNum = prefs.getInt("smallSelect");
  middleSelectNum = prefs.getInt("middleSelect");
  largeSelectNum = prefs.getInt("largeSelect");
  // Read before pictureCount() is used, which includes them: with 2 own pictures and maxLevel 993,
  // loadedImg gets 995 slots.
  ownPictures = OwnPictures(engine::dataFolder().root()).numbers();
  loadedImg.assign(static_cast<std::size_t>(pictureCount()), nullptr);
  // parseClears() returns exactly maxLevel flags whatever the text holds, so the first own
  // picture's flag, pushed below, lands on index maxLevel.
  clearLevels = parseClears(prefs.getString("clears"), maxLevel);
  // Own marks are matched by picture number, not by position, so they stay right when the order of
  // ownPictures differs from the last run.
  const auto ownCleared = parseNumbers(prefs.getString("ownClears"));
  for (std::int32_t n : ownPictures)
    clearLevels.push_back(std::find(ownCleared.begin(), ownCleared.end(), n) != ownCleared.end() ? 1 : 0);
  clearTime = prefs.getInt("clearTime");
  // Said on screen from the first frame when progress cannot be kept.
  StorageNotice::install();
}

std::int32_t Vars::storedGold(std::int64_t stored, const char* what) {
  const std::int64_t most = std::numeric_limits<std::int32_t>::max();
  // For example, 3000000000 becomes 2147483647 and -5 becomes 0, so the narrowing cast at the end
  // loses nothing.
  const std::int64_t used = std::clamp<std::int64_t>(stored, 0, most);
  if (used != stored)
    engine::log(std::string(what) + ": the stored " + std::to_string(stored) + " is outside 0.." + std::to_string(most) +
                "; " + std::to_string(used) + " is used");
  return static_cast<std::int32_t>(used);
}

std::int32_t Vars::goldSum(std::int64_t have, std::int64_t add) {
  const std::int64_t most = std::numeric_limits<std::int32_t>::max();
  // Both come from 32-bit totals, so the 64-bit sum cannot wrap.
  const std::int64_t sum = std::clamp<std::int64_t>(have, 0, most) + std::clamp<std::int64_t>(add, -most, most);
  // 50 with -80 added gives -30 and is kept as 0; 2147483000 plus 1000 is kept as 2147483647.
  const std::int64_t used = std::clamp<std::int64_t>(sum, 0, most);
  if (used != sum)
    engine::log("gold: " + std::to_string(have) + (add < 0 ? " - " : " + ") + std::to_string(add < 0 ? -add : add) +
                " is outside 0.." + std::to_string(most) + "; " + std::to_string(used) + " is kept");
  return static_cast<std::int32_t>(used);
}

// Splits at the commas and drops the last part, so each entry needs a comma behind it. With max 4,
// "1,0,x,1" gives 1, 0, 0, 0: the x is logged and read as 0, and the final 1 has no comma. Entries
// beyond max are ignored, and missing ones stay 0.
std::vector<std::int32_t> Vars::parseClears(const std::string& text, std::int32_t max) {
  std::vector<std::int32_t> flags(static_cast<std::size_t>(std::max(0, max)), 0);
  std::vector<std::string_view> parts;
  std::string_view rest(text);
  for (;;) {
    auto comma = rest.find(',');
    parts.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // The part after the last comma is not an entry.
  std::size_t n = parts.size() - 1;
  if (n > flags.size()) n = flags.size();
  if (parts.size() < 2 || n < 1) return flags;
  bool reported = false;
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t v = 0;
    auto part = parts[i];
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    // from_chars stops at the first character that does not fit, so "12x" would pass as 12 without
    // the check on the end. Only the first bad entry is logged.
    if (ec != std::errc() || end != part.data() + part.size()) {
      v = 0;
      if (!reported) {
        engine::log("clears: entry " + std::to_string(i) + " is not a number; read as not cleared");
        reported = true;
      }
    }
    flags[i] = v;
  }
  return flags;
}

// Writes a comma after the last flag too, which parseClears() relies on: 1, 0, 1 becomes "1,0,1,".
std::string Vars::clearsText(const std::vector<std::int32_t>& flags) {
  std::string s;
  s.reserve(flags.size() * 2);
  for (auto f : flags) {
    s += std::to_string(f);
    s += ',';
  }
  return s;
}

void Vars::saveClear(std::int32_t num) {
  const std::int32_t index = indexOf(num);
  if (index < 0 || index >= static_cast<std::int32_t>(clearLevels.size())) {
    engine::log("saveClear: no picture " + std::to_string(num));
    return;
  }
  // Set before saving, since both texts below are built from clearLevels.
  clearLevels[static_cast<std::size_t>(index)] = 1;
  auto& prefs = engine::prefs();
  if (index >= maxLevel) {
    prefs.setString("ownClears", ownClearsText());
    return;
  }
  prefs.setString("clears", clearsText({clearLevels.begin(), clearLevels.begin() + maxLevel}));
}

// With maxLevel 993, own pictures 1001 and 1004 and only the flag at index 994 set, the text is
// "1004,".
std::string Vars::ownClearsText() {
  std::string s;
  for (std::size_t k = 0; k < ownPictures.size(); ++k) {
    const std::size_t i = static_cast<std::size_t>(maxLevel) + k;
    if (i < clearLevels.size() && clearLevels[i] != 0) s += std::to_string(ownPictures[k]) + ",";
  }
  return s;
}

// Unlike parseClears(), this counts a last entry without a comma: "1001,x,1004" gives 1001 and
// 1004.
std::vector<std::int32_t> Vars::parseNumbers(const std::string& text) {
  std::vector<std::int32_t> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + comma, v);
    if (ec == std::errc() && end == text.data() + comma) out.push_back(v);
    at = comma + 1;
  }
  return out;
}

std::int32_t Vars::numberAt(std::int32_t index) {
  if (index < 0) return 0;
  if (index < maxLevel) return index + 1;
  const auto k = static_cast<std::size_t>(index - maxLevel);
  return k < ownPictures.size() ? ownPictures[k] : 0;
}

std::int32_t Vars::indexOf(std::int32_t number) {
  if (number >= 1 && number <= maxLevel) return number - 1;
  const auto it = std::find(ownPictures.begin(), ownPictures.end(), number);
  return it == ownPictures.end() ? -1 : maxLevel + static_cast<std::int32_t>(it - ownPictures.begin());
}

std::shared_ptr<engine::Texture> Vars::loadPicture(std::int32_t number) {
  if (isOwnPicture(number))
    return OwnPictures(engine::dataFolder().root()).load(number);
  return engine::Resources::loadTexture("LEVEL/" + std::to_string(number));
}

namespace {
std::vector<std::int32_t>& groupListOf(int area) {
  const std::int32_t g = Vars::groupOfArea(area);
  return g == 1 ? Vars::smallList : g == 2 ? Vars::middleList : Vars::largeList;
}
}  // namespace

std::int32_t Vars::addOwnPicture(std::int32_t number) {
  // Adding a known number changes nothing and returns the index it already has.
  if (indexOf(number) >= 0) return indexOf(number);
  ownPictures.push_back(number);
  const std::int32_t index = pictureCount() - 1;
  loadedImg.resize(static_cast<std::size_t>(pictureCount()));
  clearLevels.resize(static_cast<std::size_t>(pictureCount()), 0);
  // The groups are made once per run from the pictures' sizes; a new one joins its group's end.
  if (!smallList.empty() || !middleList.empty() || !largeList.empty())
    if (auto t = loadPicture(number)) groupListOf(t->width() * t->height()).push_back(index);
  return index;
}

void Vars::removeOwnPicture(std::int32_t number) {
  const std::int32_t index = indexOf(number);
  // Covers an unknown number (-1) as well as the built-in pictures, which cannot be removed.
  if (index < maxLevel) return;
  ownPictures.erase(ownPictures.begin() + (index - maxLevel));
  if (static_cast<std::size_t>(index) < loadedImg.size()) loadedImg.erase(loadedImg.begin() + index);
  if (static_cast<std::size_t>(index) < clearLevels.size()) clearLevels.erase(clearLevels.begin() + index);
  // The removed index has to go before the others shift. Removing 995 from 994, 995, 996 leaves
  // 994, 995; shifting first would turn 996 into a second 995 and erase it as well.
  for (auto* list : {&smallList, &middleList, &largeList}) {
    std::erase(*list, index);
    for (auto& i : *list)
      if (i > index) --i;
  }
  // A selection on the removed picture falls back to 0, and a later one follows its picture down
  // by one.
  for (auto* sel : {&smallSelectNum, &middleSelectNum, &largeSelectNum, &clearLevel})
    if (*sel == index) *sel = 0;
    else if (*sel > index) --*sel;
  // Built after the erasures above, when ownPictures and clearLevels line up again, so the removed
  // number drops out of the text.
  engine::prefs().setString("ownClears", ownClearsText());
}

void Vars::loadImg(std::int32_t num) {
  img = loadPicture(num);
  // scanPicture() takes a reference, so a missing picture needs an empty texture in its place.
  if (!img) img = std::make_shared<engine::Texture>();
  PictureModel m = scanPicture(*img);
  colors = std::move(m.colors);
  pickColor = std::move(m.palette);
}

// Repeats the initialisers in the header, so a default changed there has to change here too. The
// thumbnails are forgotten as well, although they are kept outside this record.
void Vars::reset() {
  isShowAd = false;
  snd = 0;
  soundSource.reset();
  pool.reset();
  manager.reset();
  screenWid = 0;
  maxLevel = 993;
  clearLevel = 0;
  clearLevels = {0};
  selectLevel = 0;
  countryCode = "en";
  playTime = 0;
  gold = 0;
  clearTime = 0;
  loadedImg = {nullptr};
  forgetSavedPaintingThumbnails();
  ownPictures.clear();
  smallList.clear();
  middleList.clear();
  largeList.clear();
  tapNum = 0;
  smallSelectNum = middleSelectNum = largeSelectNum = 0;
  RBCLICKMAXCOUNT = 100;
  RBCLICKPOINT = 1;
  LEVEL1COMPLETED = 1;
  LEVEL2COMPLETED = 2;
  LEVEL3COMPLETED = 3;
  img.reset();
  colors = ColorGrid(1, 1);
  pickColor.clear();
}

}  // namespace game
