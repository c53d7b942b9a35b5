#pragma once
// A game screen on the headless host with tiny pictures written as PNG fixtures into a temporary
// assets folder. Input goes through the real frame handler in logical screen pixels.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/png.h"
#include "engine/gfx/renderer.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "engine/io/player_data.h"
#include "support/level_scene.h"

namespace game::testing {

using engine::Color;
using engine::Vec2;

inline Color rgb(int r, int g, int b, int a = 255) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
inline const Color kRed = rgb(255, 0, 0), kBlue = rgb(0, 0, 255), kGreen = rgb(0, 255, 0);

// A picture of w x h where colourAt(x, y) gives each pixel (alpha 0 = hole).
template <class F>
engine::Texture picture(int w, int h, F colourAt) {
  engine::Texture t(w, h);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) t.setPixel(x, y, colourAt(x, y));
  return t;
}
inline engine::Texture solid(int w, int h, Color c = kRed) {
  return picture(w, h, [c](int, int) { return c; });
}

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_ = std::filesystem::temp_directory_path() / ("tessera-level-assets-" + std::to_string(::getpid()) + "-" +
                                                        std::to_string(counter_++));
    std::filesystem::create_directories(assets_ / "LEVEL");
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::filesystem::path(TESSERA_ASSETS_DIR) / "ui", assets_ / "ui", ec);
    // The game's own fonts: without them the numbers would need a system font a clean root lacks.
    std::filesystem::create_directory_symlink(std::filesystem::path(TESSERA_ASSETS_DIR) / "fonts", assets_ / "fonts", ec);
    engine::Resources::setRoot(assets_);
    Vars::reset();
    host_ = std::make_unique<engine::HeadlessHost>();
    registerGame();
    engine::Engine::current().registerScene("MAIN", 1, [](engine::Engine& e) { e.createObject("StageManager"); });
  }
  void TearDown() override {
    host_.reset();
    Vars::reset();
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    std::error_code ec;
    std::filesystem::remove_all(assets_, ec);
  }

  void writePicture(int n, const engine::Texture& t) {
    auto bytes = engine::encodePng(t);
    ASSERT_TRUE(bytes);
    auto f = assets_ / "LEVEL" / (std::to_string(n) + ".png");
    FILE* out = std::fopen(f.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(bytes->data(), 1, bytes->size(), out);
    std::fclose(out);
  }
  void writeSaved(int n, const engine::Texture& t) {
    auto bytes = engine::encodePng(t);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(engine::dataFolder(host_->engine()).replaceAtomically(std::to_string(n) + ".PNG", *bytes));
  }
  std::optional<engine::Texture> readSaved(int n) {
    auto bytes = engine::dataFolder(host_->engine()).readAll(std::to_string(n) + ".PNG");
    if (!bytes) return std::nullopt;
    return engine::decodePng(*bytes);
  }

  // Opens the game screen on picture n as the title screen would (the run already started).
  LevelManager& open(int n, int tapNum = 2) {
    testsupport::loadLevelScene(host_->engine(), n, tapNum);
    host_->frame();
    return lm();
  }
  // The run's gold and the stored gold, as a run that starts with g has them.
  void setGold(int g) {
    Vars::gold = g;
    engine::prefs(host_->engine()).setInt("gold", g);
  }
  int storedGold() { return engine::prefs(host_->engine()).getInt("gold"); }
  LevelManager& lm() {
    auto* m = Vars::manager.get();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  PIXEL* cell(int x, int y) { return lm().pixels.at(x, y); }

  // Logical screen pixel of a UI point, and of the centre of cell (x, y) as the board shows it now.
  static Vec2 screenOf(Vec2 ui) { return {ui.x + 360, ui.y + 640}; }
  Vec2 uiOfCell(int x, int y) {
    LevelManager& m = lm();
    Vec2 board = m.parent->transform.localPosition.xy();
    Vec2 local{(x + 0.5f) * m.pixelSize, (y + 0.5f) * m.pixelSize};
    return (local + board) * (1.f / m.cameraSize);
  }
  Vec2 cellPx(int x, int y) { return screenOf(uiOfCell(x, y)); }

  void tap(Vec2 px) { host_->click(px); host_->frame(); }
  void tapCell(int x, int y) { tap(cellPx(x, y)); }
  // Presses, holds still for `hold` seconds, moves through the points (one frame each), releases.
  void stroke(Vec2 from, const std::vector<Vec2>& through, double hold = 0.2) {
    host_->pointerDown(from);
    host_->advance(hold);
    for (Vec2 p : through) {
      host_->pointerMove(p);
      host_->frame();
    }
    host_->pointerUp(through.empty() ? from : through.back());
    host_->frames(2);
  }
  // Selects palette position k as its button does.
  void selectColour(int k) {
    lm().colorBtnClick(lm().palette.palletBtns.at(static_cast<std::size_t>(k)).get());
  }
  engine::GameObject* child(const engine::ObjectRef& o, const char* name) { return o.get() ? o->findChild(name) : nullptr; }
  // With TESSERA_SHOTS set to a folder, the screen as drawn, for a look.
  void shot(const std::string& name) {
    const char* dir = std::getenv("TESSERA_SHOTS");
    if (!dir) return;
    auto r = engine::Renderer::createHeadless();
    r->render(host_->engine());
    r->screenshot(std::filesystem::path(dir) / (name + ".png"));
  }

  // Runs `play` in a child process on this test's data folder and ends it with SIGKILL (no
  // destructor, no save on the way out), then starts a new run on the same folder as the app
  // would, with the stored progress loaded.
  void killedRun(const std::function<void()>& play) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      play();
      ::kill(::getpid(), SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself";
    host_->restart();
    Vars::reset();
    registerGame();
    Vars::init();
  }

  std::unique_ptr<engine::HeadlessHost> host_;
  std::filesystem::path assets_;
  static inline int counter_ = 0;
};

}  // namespace game::testing
