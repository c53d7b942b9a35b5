/*
 * Plays one picture on a headless host through clicks, wheel and keys, and returns the input
 * recording with notes on what happened at which frame. playSession() prepares the game on a data
 * folder, starts the recorder and runs a Script, which writes its notes, and the first reason for
 * a failure, straight into the PlayedSession. Script::step() looks at the board after each frame,
 * so the notes on painted cells are exact to the frame. The game's state lives in globals that are
 * reset before and after a play, so two plays must not overlap in one process.
 */
#include "soak/played_session.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/run_seed.h"
#include "engine/gfx/png.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/interaction.h"
#include "engine/ui/ui_space.h"
#include "engine/ui/widget.h"
#include "game/ads/house_adverts.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "game/title/stage_manager.h"

namespace soak {
namespace {

using engine::Vec2;

// Walks up from `o`, so the target itself counts as within; a null `o`, as when a press hits
// nothing, gives false.
bool within(const engine::GameObject* o, const engine::GameObject* target) {
  for (; o; o = o->transform.parent())
    if (o == target) return true;
  return false;
}

// The screen point of the middle of the control's press area, checked the way a player would
// find it: a press there lands on it (or on a child of it). Empty when it cannot be pressed.
std::optional<Vec2> onScreen(const engine::GameObject* target) {
  if (!target) return std::nullopt;
  const engine::GameObject* o = target;
  const engine::Collider* c = o->getComponent<engine::Collider>();
  // A control without a collider of its own is pressed through its first direct child that has
  // one.
  if (!c) {
    for (const engine::GameObject* child : target->transform.children())
      if ((c = child->getComponent<engine::Collider>())) {
        o = child;
        break;
      }
  }
  engine::Camera* cam = c ? engine::cameraOf(*o) : nullptr;
  if (!cam) return std::nullopt;
  Vec2 min, max;
  c->localRect(min, max);
  const Vec2 p = cam->worldToScreen(o->transform.worldMatrix().apply((min + max) * 0.5f));
  // The hit is compared with the target, not with the child that gave the point. Anything lying
  // over the control makes it unpressable.
  if (!within(engine::UiInput::hitTest(p), target)) return std::nullopt;
  return p;
}

class Script {
 public:
  Script(engine::HeadlessHost& h, PlayedSession& s, const std::set<int>& skip) : h_(h), s_(s), skip_(skip) {}

  // Keeps the first reason, since later ones tend to follow from it, and returns false so that
  // callers can return it directly.
  bool fail(const std::string& why) {
    if (s_.failure.empty()) s_.failure = why;
    return false;
  }
  std::uint64_t frame() { return h_.engine().frameCount(); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      h_.frame();
      track();
    }
  }
  template <class F>
  bool waitFor(F done, int maxFrames, const char* what) {
    // The condition is tested before each frame and once more after the last, so one that already
    // holds costs no frame and one met on the final frame still counts.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      step();
    }
    return done() || fail(std::string("timed out waiting for ") + what);
  }
  bool press(const engine::GameObject* o, const char* what) {
    auto p = onScreen(o);
    if (!p) return fail(std::string("nothing to press for ") + what);
    h_.click(*p);
    step(2);
    return true;
  }
  game::LevelManager* level() {
    return h_.engine().activeScene() == "LEVEL" ? game::Vars::manager.get() : nullptr;
  }
  // Goes from the cell's middle in board units, by the board's position and the camera's size, to
  // the screen. With pixelSize 100, the board at 0,0 and cameraSize 2, cell 0,0 has its middle at
  // 50,50, which becomes 25,25 and then 385,665. Needs level() to be non-null.
  Vec2 cellPx(int x, int y) {
    game::LevelManager& m = *level();
    Vec2 board = m.parent->transform.localPosition.xy();
    Vec2 local{(x + 0.5f) * m.pixelSize, (y + 0.5f) * m.pixelSize};
    Vec2 ui = (local + board) * (1.f / m.cameraSize);
    return {ui.x + 360, ui.y + 640};
  }
  // Notes each cell the first frame it is correct.
  void track() {
    game::LevelManager* m = level();
    // Until run() has noted this board's size there is nothing to compare with, and a board of
    // another size must not add cells.
    if (!m || m->pixels.width() != s_.width || m->pixels.height() != s_.height) return;
    for (int x = 0; x < s_.width; ++x)
      for (int y = 0; y < s_.height; ++y) {
        game::PIXEL* c = m->pixels.at(x, y);
        if (c && c->correct && seen_.insert({x, y}).second) s_.paintedAt.push_back({frame(), {x, y}});
      }
    // Without the test of cellCount, no cells seen out of none counted would pass for a finished
    // picture.
    if (!s_.completedFrame && s_.cellCount > 0 && static_cast<int>(seen_.size()) == s_.cellCount)
      s_.completedFrame = frame();
  }
  void background() {
    s_.saveFrames.push_back(frame() + 1);
    h_.appPause(true);
    step(20);
    h_.appPause(false);
    step(5);
    // Back from the background the game shows its pause panel; the player continues.
    if (level() && level()->flow.isPause) {
      press(h_.engine().find("continueBtn"), "continue");
      step(10);
    }
  }
  // Buys and places one bomb at a cell. The cells credited to it are those that became correct
  // within three frames of the click; cells painted earlier are left out, as the payment did not
  // buy them.
  bool bomb(int x, int y) {
    game::LevelManager* m = level();
    if (!press(m->bombBtn.get(), "the bomb")) return false;
    if (!press(h_.engine().find("yesBtn"), "the item panel's yes")) return false;
    step(12);
    const int gold = game::Vars::gold;
    const auto before = seen_;
    h_.click(cellPx(x, y));
    std::uint64_t paid = frame() + 1;
    step(3);
    if (game::Vars::gold != gold - game::LevelManager::ITEM_PRICE) return fail("the bomb took no gold");
    std::set<Cell> cells;
    for (const auto& c : seen_)
      if (!before.count(c)) cells.insert(c);
    s_.purchases.push_back({paid, game::LevelManager::ITEM_PRICE, cells});
    step(30);
    return true;
  }

  // The first small picture not yet cleared that the digit keys can paint (at most 10 colours) and
  // that a round can finish (a few hundred cells).
  int choosePicture() {
    // The list holds indexes from 0 while pictures are numbered from 1: entry 4 is loaded as
    // LEVEL/5 and returned as 5. An index beyond clearLevels counts as not cleared, and 0 means
    // nothing is left.
    for (std::int32_t i : game::Vars::smallList) {
      if (static_cast<std::size_t>(i) < game::Vars::clearLevels.size() && game::Vars::clearLevels[i] == 1) continue;
      if (skip_.count(i + 1)) continue;
      auto t = engine::Resources::loadTexture("LEVEL/" + std::to_string(i + 1));
      if (!t) continue;
      std::set<std::uint32_t> colours;
      int cells = 0;
      for (int x = 0; x < t->width(); ++x)
        for (int y = 0; y < t->height(); ++y) {
          engine::Color c = t->getPixel(x, y);
          if (c.a <= 0) continue;
          ++cells;
          // Packs the colour into one number so that the set counts distinct ones: red 1, green
          // 0.5, blue 0 gives 255, 128, 0, or 0xFF8000.
          colours.insert(static_cast<std::uint32_t>(c.r * 255 + 0.5f) << 16 | static_cast<std::uint32_t>(c.g * 255 + 0.5f) << 8 |
                         static_cast<std::uint32_t>(c.b * 255 + 0.5f));
        }
      if (colours.size() <= 10 && cells <= 700) return i + 1;
    }
    return 0;
  }
  // Scrolls the title list with the wheel until the picture's button can be pressed, and presses it.
  bool openFromList(const engine::GameObject* button) {
    // Up to 80 turns one way, then up to 80 the other, for a button that lies on the other side of
    // the starting place.
    for (float dir : {-1.f, 1.f})
      for (int i = 0; i < 80; ++i) {
        if (onScreen(button)) return press(button, "a picture on the title");
        h_.wheel(dir, {360, 640});
        step(8);
      }
    return fail("the picture's button cannot be reached on the title list");
  }

  bool run() {
    engine::Engine& e = h_.engine();
    if (!e.loadSceneNow("MAIN")) return fail("no title scene");
    auto* smObj = e.find("StageManager");
    if (!smObj) return fail("no title");
    auto* sm = smObj->getComponent<game::StageManager>();
    if (!waitFor([&] { return sm->imgLoadingObj && !sm->imgLoadingObj->activeSelf(); }, 2400, "the title list")) return false;
    step(30);
    if (!press(&sm->tapBtn1->gameObject(), "the Small tab")) return false;
    step(30);
    const int picked = choosePicture();
    // Noted before anything can go wrong with the picture, so that a caller can put its number in
    // `skip` and try again; 0 tells it there is no other to try.
    s_.picture = picked;
    if (picked < 1 || static_cast<std::size_t>(picked) > sm->btnObj.size()) return fail("no small picture left to play");
    if (!openFromList(sm->btnObj[static_cast<std::size_t>(picked - 1)].get())) return false;
    if (!waitFor([&] { return level() && level()->isStart; }, 600, "the game screen")) return false;
    step(30);

    game::LevelManager& m = *level();
    s_.width = m.pixels.width();
    s_.height = m.pixels.height();
    // The map keeps the colours in ascending order, which is the order they are painted in below.
    std::map<int, std::vector<Cell>> byColour;
    for (int x = 0; x < s_.width; ++x)
      for (int y = 0; y < s_.height; ++y)
        if (game::PIXEL* c = m.pixels.at(x, y)) {
          byColour[c->num].push_back({x, y});
          ++s_.cellCount;
        }
    if (m.palette.palletBtns.size() > 10) return fail("the first small picture has more than 10 colours");
    // Cells already correct when the picture opens, left by an earlier play, are noted now and so
    // not tapped again.
    track();
    const int goldBefore = game::Vars::gold;

    // Two bombs, into the largest colour after the first (one bomb each into the two largest when
    // there are more), before their cells are tapped.
    std::vector<std::pair<std::size_t, int>> sizes;
    // Leaving out the first colour puts the bombs after the first trip to the background, which
    // follows that colour.
    for (const auto& [num, cells] : byColour)
      if (num != byColour.begin()->first && cells.size() > 8) sizes.push_back({cells.size(), num});
    std::sort(sizes.rbegin(), sizes.rend());
    std::map<int, std::vector<std::size_t>> bombs;  // colour -> cell indexes to bomb
    // The numbers are positions in the colour's cell list. A single colour of 40 cells is bombed
    // at 10 and 30; two colours of 40 and 20 cells are bombed at 20 and 10.
    if (sizes.size() == 1) bombs[sizes[0].second] = {sizes[0].first / 4, sizes[0].first * 3 / 4};
    for (std::size_t i = 0; sizes.size() > 1 && i < 2; ++i) bombs[sizes[i].second] = {sizes[i].first / 2};

    int colourIndex = 0;
    for (auto& [num, cells] : byColour) {
      for (std::size_t at : bombs[num]) {
        auto [bx, by] = cells[at];
        if (!bomb(bx, by)) return false;
      }
      const int key = num % 10;  // colour 1 on key 1, colour 10 on key 0
      h_.key(static_cast<engine::Key>(static_cast<int>(engine::Key::Digit0) + key));
      step(2);
      int tapped = 0;
      for (auto [x, y] : cells) {
        // Passes over cells that a bomb or an earlier play has painted.
        if (seen_.count({x, y})) continue;
        h_.click(cellPx(x, y));
        step(1);
        if (++tapped % 40 == 0) step(20);
      }
      step(10);
      if (colourIndex == 0) background();
      ++colourIndex;
    }
    if (!waitFor([&] { return s_.completedFrame != 0; }, 60, "the picture to be complete")) {
      return fail("the picture is not complete: " + std::to_string(seen_.size()) + " of " +
                  std::to_string(s_.cellCount) + " cells");
    }
    step(240);  // the clear panel comes up
    // Adds the bombs' cost back to the change in gold, leaving what the picture brought. At a
    // price of 100, going from 1000 to 850 with two bombs means -150 + 200 = 50.
    s_.completionGold = game::Vars::gold - goldBefore +
                        static_cast<int>(s_.purchases.size()) * game::LevelManager::ITEM_PRICE;
    h_.backKey();
    s_.saveFrames.push_back(frame() + 1);
    step(120);
    background();
    return true;
  }

 private:
  engine::HeadlessHost& h_;
  PlayedSession& s_;
  const std::set<int>& skip_;
  std::set<Cell> seen_;
};

}  // namespace

// Includes frame `f` itself: with cells painted at 10, 20 and 30, paintedBy(20) gives the first
// two.
std::set<Cell> PlayedSession::paintedBy(std::uint64_t f) const {
  std::set<Cell> out;
  for (const auto& [frame, cell] : paintedAt)
    if (frame <= f) out.insert(cell);
  return out;
}

void prepareDataFolder(const std::filesystem::path& dir, int gold) {
  std::filesystem::create_directories(dir);
  auto prefs = engine::KeyValueStore::open(dir / "prefs.sqlite3");
  prefs->setInt("gold", gold);
  prefs->setInt("firstPlayCheck", 2);
}

PlayedSession playSession(const std::filesystem::path& dataDir, std::uint64_t seed, const std::set<int>& skip) {
  PlayedSession s;
  // Lies beside the data folder, not in it, so the folder holds only the game's own files:
  // "scratch" gets "scratch.rec".
  const auto file = dataDir.parent_path() / (dataDir.filename().string() + ".rec");
  {
    game::Vars::reset();
    engine::RunSeed::set(seed);
    engine::HeadlessHost::Options o;
    o.dataDir = dataDir;
    engine::HeadlessHost host(o);
    // As the game binary starts.
    game::registerGame();
    game::installHouseAdverts();
    std::string error;
    // The seed and frame length go into the recording, as a replay needs both to meet the same
    // play. The recorder is declared after the host and so is destroyed before it.
    auto recorder = engine::InputRecorder::start(host.engine(), file, {seed, host.frameSeconds(), "MAIN", std::nullopt}, error);
    if (!recorder) {
      s.failure = "the recording " + error;
      return s;
    }
    // The result can be dropped because a failure is already in `s`; the recording is still loaded
    // then.
    Script(host, s, skip).run();
    host.engine().quit();
  }
  game::Vars::reset();
  std::string error;
  // Read only after the block above has ended and the recorder is gone.
  auto rec = engine::Recording::load(file, error);
  if (!rec) {
    s.failure = "the recording does not load: " + error;
  } else {
    s.recording = std::move(*rec);
  }
  std::filesystem::remove(file);
  return s;
}

}  // namespace soak
