#include "game/state/vars.h"

#include <charconv>

#include "engine/io/kv_store.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "game/state/storage_notice.h"

namespace game {

void Vars::init() {
  auto& prefs = engine::Engine::current().prefs();
  snd = prefs.getInt("snd");
  clearLevel = prefs.getInt("clearLevel");
  selectLevel = clearLevel + 1;
  playTime = prefs.getInt("playTime");
  gold = prefs.getInt("gold");
  tapNum = prefs.getInt("tapNum");
  if (tapNum < 1) tapNum = 2;
  smallSelectNum = prefs.getInt("smallSelect");
  middleSelectNum = prefs.getInt("middleSelect");
  largeSelectNum = prefs.getInt("largeSelect");
  loadedImg.assign(static_cast<std::size_t>(maxLevel), nullptr);
  clearLevels = parseClears(prefs.getString("clears"), maxLevel);
  clearTime = prefs.getInt("clearTime");
  // Said on screen from the first frame when progress cannot be kept.
  StorageNotice::install();
}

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
  if (num < 1 || num > static_cast<std::int32_t>(clearLevels.size())) {
    engine::log("saveClear: no picture " + std::to_string(num));
    return;
  }
  clearLevels[static_cast<std::size_t>(num - 1)] = 1;
  engine::Engine::current().prefs().setString("clears", clearsText(clearLevels));
}

void Vars::loadImg(std::int32_t num) {
  img = engine::Resources::loadTexture("LEVEL/" + std::to_string(num));
  if (!img) img = std::make_shared<engine::Texture>();
  PictureModel m = scanPicture(*img);
  colors = std::move(m.colors);
  pickColor = std::move(m.palette);
}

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
