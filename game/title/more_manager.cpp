/*
 * Runs the screen of promoted apps. awake() reads the list, start() filters and shuffles it into
 * appname and gives slot i the entry i, and a routine passes the device's installed apps to
 * getGames() one frame later. The slot index ties imgs, getimgs and appname together, and
 * btnClick() recovers it from the tapped object's name, so appname must keep its order once
 * start() has dealt it out. update() follows the window's width and the back key.
 */
#include "game/title/more_manager.h"

#include <algorithm>
#include <charconv>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "engine/platform/device.h"
#include "engine/ui/interaction.h"
#include "game/ads/house_adverts.h"
#include "game/services/language.h"
#include "game/services/localised.h"
#include "game/title/stage_manager.h"

namespace game {

// Twenty identifiers, this app's own among them; start() takes that one out, which leaves 19 for
// the slots.
const char* const MoreManager::kDefaultApps =
    "com.tarnwick.tessera,com.tarnwick.pixelzoo,com.tarnwick.blockdrop,com.tarnwick.sudokugo,"
    "com.tarnwick.mahjongtrip,com.tarnwick.wordgarden,com.tarnwick.bubblepop,com.tarnwick.tilematch,"
    "com.tarnwick.nonogram,com.tarnwick.jigsawday,com.tarnwick.solitaire,com.tarnwick.colorflow,"
    "com.tarnwick.mazerun,com.tarnwick.hexafit,com.tarnwick.spotdiff,com.tarnwick.linkdots,"
    "com.tarnwick.fruitmerge,com.tarnwick.cookieshop,com.tarnwick.melodytap,tarnwick.games.starfarm";

MoreManager::MoreManager() {
  handles("more", &MoreManager::more);
  handles("next", &MoreManager::next);
  handles("getGames", &MoreManager::getGames);
}

std::vector<std::string> MoreManager::splitList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // The test is <= so that the piece after the last comma is still visited; from then becomes size
  // + 1 and the loop ends. Blank pieces are dropped: "a, b," gives "a" and "b".
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    std::string part = text.substr(from, comma - from);
    const auto b = part.find_first_not_of(" \t");
    const auto e = part.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(part.substr(b, e - b + 1));
    from = comma + 1;
  }
  return out;
}

std::string MoreManager::appWord(const std::string& id) {
  std::size_t first = id.find('.');
  if (first == std::string::npos) return {};
  std::size_t second = id.find('.', first + 1);
  if (second == std::string::npos) return {};
  // Without a third dot the inner find gives npos, and the length is still larger than what
  // remains, so substr runs to the end: "a.b.c" and "a.b.c.d" both give "c".
  return id.substr(second + 1, id.find('.', second + 1) - second - 1);
}

void MoreManager::awake() {
  // A phone build would switch to full screen here; the desktop window is already ours.
  apps = splitList(engine::Settings::get("more.apps", kDefaultApps));
}

namespace {

constexpr Localised kHeading{"MORE GAMES", "다른 게임", "ほかのゲーム"};
constexpr Localised kHot{"HOT", "인기", "人気"};

// Accepts null, so a findChild() result can be passed straight in; an object without a label is
// left alone.
void setText(engine::GameObject* o, const Localised& text) {
  if (o)
    if (auto* l = o->getComponent<engine::Label>()) l->setText(localised(text));
}
void setCaption(engine::GameObject* panel, const char* child, const std::string& spriteName) {
  engine::GameObject* o = panel ? panel->findChild(child) : nullptr;
  if (auto* s = o ? o->getComponent<engine::Sprite>() : nullptr) {
    s->setSpriteName(spriteName);
    s->makePixelPerfect();
  }
}

}  // namespace

void MoreManager::setLocale() {
  // The game opens on this screen, before the title has asked the device for its country.
  language::apply();
  const std::string& cc = Vars::countryCode;
  if (auto* g = gamePanel.get()) setText(g->findChild("heading"), kHeading);
  for (auto& img : imgs)
    if (auto* i = img.get())
      if (engine::GameObject* hot = i->gameObject().findChild("hot")) setText(hot->findChild("text"), kHot);
  // The two button captions are pictures, chosen by country code, so each code in use needs its
  // own "moregame_" and "next_" sprites.
  setCaption(btnPanel.get(), "moreBtn", "moregame_" + cc);
  setCaption(btnPanel.get(), "nextBtn", "next_" + cc);
}

void MoreManager::layout(int W, int H) {
  laidOutW_ = W;
  // The screen's width relative to a 9:16 one of the same height: 720 x 1280 gives 1, and 1080 x
  // 2400 gives 1.778 / 2.222 = 0.8.
  const float a = 1.7777778f / (static_cast<float>(H) / static_cast<float>(W));
  // Works out to half of a page 1280 units high and 720 * a wide: 1080 x 2400 gives (288, 640),
  // and 720 x 1280 gives (360, 640).
  if (auto* cb = closeBtn.get())
    cb->transform.localPosition = {a * 720.0f / static_cast<float>(W) * static_cast<float>(W / 2),
                                   1280.0f / static_cast<float>(H) * static_cast<float>(H / 2), 0};
  if (auto* b = bg.get()) b->transform.localScale = {a, 1, 1};
  if (a < 0.9f) {
    if (auto* g = gamePanel.get()) g->transform.localScale = {a, a, 1};
    if (auto* g = btnPanel.get()) g->transform.localScale = {a, a, 1};
  }
}

void MoreManager::start() {
  setLocale();
  layout(engine::Screen::width(), engine::Screen::height());

  // Works on a copy, so apps keeps the list as the settings gave it. The own identifier is removed
  // wherever it occurs, by exact match.
  appname = apps;
  const std::string own = engine::Settings::get("app.package_id", kDefaultPackage);
  appname.erase(std::remove(appname.begin(), appname.end(), own), appname.end());

  const std::size_t count = appname.size();
  // With an empty list count - 1 would wrap round to the largest value and the shuffle would index
  // outside the list.
  if (count > 0) {
    std::uniform_int_distribution<std::size_t> pick(0, count - 1);
    // Entries only change places, so no app is lost or doubled. Both picks may hit the same place,
    // which changes nothing.
    for (std::size_t k = 0; k < count; ++k) std::swap(appname[pick(rng_)], appname[pick(rng_)]);
  }

  for (std::size_t i = 0; i < imgs.size(); ++i) {
    auto* img = imgs[i].get();
    if (!img) continue;
    // More slots than apps (a shorter list in the settings): the spare slots stay hidden.
    if (i >= appname.size()) {
      img->gameObject().setActive(false);
      continue;
    }
    img->setSpriteName(appWord(appname[i]));
    if (i < getimgs.size())
      if (auto* mark = getimgs[i].get()) mark->gameObject().setActive(false);
  }
  // Started last, so the slots and the order of appname are settled before getGames() uses them.
  startRoutine(askInstalledApps(), "loadApps");
}

engine::Routine MoreManager::askInstalledApps() {
  co_await engine::nextFrame();
  getGames(engine::Device::installedAppsText());
}

void MoreManager::getGames(const std::string& aaa) {
  engine::log(aaa);
  // Stops at the shorter of the two lists: apps beyond the last slot are not shown, and spare
  // slots have no app to look up.
  for (std::size_t i = 0; i < imgs.size() && i < appname.size(); ++i) {
    if (aaa.find(appname[i]) == std::string::npos) continue;
    auto* img = imgs[i].get();
    if (!img) continue;
    engine::GameObject& slot = img->gameObject();
    // An installed app's slot stops reacting to taps, so its store page is not opened from here.
    // Nothing in this method turns a slot back on.
    if (auto* tap = slot.getComponent<engine::ClickListener>()) tap->setEnabled(false);
    if (auto* scale = slot.getComponent<engine::ButtonScale>()) scale->setEnabled(false);
    img->setColor({0.4f, 0.4f, 0.4f, 1});
    if (i < getimgs.size())
      if (auto* mark = getimgs[i].get()) mark->gameObject().setActive(true);
    if (engine::GameObject* hot = slot.findChild("hot")) hot->setActive(false);
  }
}

void MoreManager::btnClick(engine::GameObject& obj) {
  const std::string& name = obj.name;
  int n = 0;
  // Skips the four characters of the prefix without comparing them. A name of four characters or
  // fewer gives an empty range, which from_chars reports as an error.
  const char* begin = name.size() > 4 ? name.data() + 4 : name.data() + name.size();
  auto [end, ec] = std::from_chars(begin, name.data() + name.size(), n);
  // The digits must reach the end of the name and fit the list: "slot12" opens appname[11], while
  // "slot", "slot3x", "slot0" and a number too big for an int are logged and refused.
  if (ec != std::errc() || end != name.data() + name.size() || n < 1 || static_cast<std::size_t>(n) > appname.size()) {
    engine::log("btnClick: no app for slot \"" + name + "\"");
    return;
  }
  const std::string address = engine::Device::storePage(appname[static_cast<std::size_t>(n - 1)]);
  if (!engine::Device::openAddress(address)) engine::log("the store page could not be opened");
}

void MoreManager::more() {
  if (!engine::Device::openAddress(StageManager::developerPage())) engine::log("the developer page could not be opened");
}

void MoreManager::next() { engine::Engine::current().loadScene(1); }

void MoreManager::update() {
  // A new window shape: the corner control and the page follow at once.
  if (engine::Screen::width() != laidOutW_) layout(engine::Screen::width(), engine::Screen::height());
  if (engine::Input::getKeyDown(engine::Key::Back) && !advertHoldsBackKey()) next();
}

}  // namespace game
