// Every run of the game binary ends through the save a window's close makes: a headless run of a
// set number of frames keeps the cells painted in its last second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "app/game_process.h"
#include "engine/io/input_record.h"
#include "engine/core/run_seed.h"
#include "engine/gfx/png.h"
#include "engine/platform/headless_host.h"
#include "game/ads/house_adverts.h"
#include "game/board/pixel.h"
#include "game/game.h"
#include "game/play/level_manager.h"
#include "game/state/vars.h"
#include "soak/played_session.h"

namespace {

namespace fs = std::filesystem;

TEST(RunEnd, AHeadlessRunOfSetFramesSavesTheCellsOfItsLastSecond) {
  apptest::XdgTree xdg;
  const fs::path played = xdg.root() / "played", replayed = xdg.root() / "replayed";
  soak::prepareDataFolder(played, 0);
  soak::prepareDataFolder(replayed, 0);
  const fs::path file = xdg.root() / "taps.rec";
  std::vector<std::pair<int, int>> tapped;
  int picture = 0;
  {
    // Recorded as the binary's --record would: the game screen as a first screen, its first colour,
    // three taps a sixth of a second apart, and the end a few frames later (well inside the
    // autosave's wait, so only the run's end can save them).
    game::Vars::reset();
    engine::HeadlessHost::Options o;
    o.dataDir = played;
    engine::HeadlessHost host(o);
    game::registerGame();
    game::installHouseAdverts();
    std::string error;
    auto recorder =
        engine::InputRecorder::start(host.engine(), file, {engine::RunSeed::value(), host.frameSeconds(), "LEVEL", std::nullopt}, error);
    ASSERT_TRUE(recorder) << error;
    ASSERT_TRUE(host.engine().loadSceneNow("LEVEL"));
    host.frames(30);
    game::LevelManager* m = game::Vars::manager.get();
    ASSERT_NE(m, nullptr);
    picture = game::Vars::selectLevel;
    host.key(engine::Key::Digit1);
    host.frame();
    ASSERT_EQ(m->selectColor, 0);
    m->forEachCell([&](game::PIXEL& c, int x, int y) {
      if (c.num == 1 && tapped.size() < 3) tapped.emplace_back(x, y);
    });
    ASSERT_EQ(tapped.size(), 3u);
    for (auto [x, y] : tapped) {
      const engine::Vec2 board = m->parent->transform.localPosition.xy();
      const engine::Vec2 ui = (engine::Vec2{(x + 0.5f) * m->pixelSize, (y + 0.5f) * m->pixelSize} + board) * (1.f / m->cameraSize);
      host.click({ui.x + 360, ui.y + 640});
      host.frames(10);
      ASSERT_TRUE(m->pixels.at(x, y)->correct) << x << "," << y;
    }
    host.frames(3);
    ASSERT_TRUE(m->paintingUnsaved()) << "the autosave came first: the test shows nothing";
  }
  game::Vars::reset();

  apptest::GameProcess p{{"--headless", "--replay", file.string(), "--data-dir", replayed.string()}, xdg.env(), {}};
  const auto run = apptest::runGame(p);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(replayed / (std::to_string(picture) + ".PNG"), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(bytes.empty()) << "no painting saved\n" << xdg.readLog();
  auto painting = engine::decodePng(bytes);
  ASSERT_TRUE(painting);
  for (auto [x, y] : tapped) EXPECT_GT(painting->getPixel(x, y).a, 0.f) << x << "," << y;
}

}  // namespace
