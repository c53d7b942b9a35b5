#pragma once
// A title-screen test bed: a headless run with the game registered, a small set of fixture
// pictures in a temporary assets folder (the real atlas stays loaded), a stand-in "LEVEL" scene
// so loads of the game screen can be seen, and helpers to reach the controllers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/png.h"
#include "engine/gfx/renderer.h"
#include "engine/io/data_folder.h"
#include "engine/io/kv_store.h"
#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/io/resources.h"
#include "engine/io/settings.h"
#include "engine/platform/headless_host.h"
#include "engine/ui/atlas.h"
#include "game/game.h"
#include "game/state/vars.h"
#include "game/title/stage_manager.h"
#include "engine/io/player_data.h"

namespace title_test {

struct Size {
  int w, h;
};

// Picture sizes by 0-based index: the edge cases first, then small, middle and large in turn.
inline std::vector<Size> defaultSizes(int count) {
  std::vector<Size> s = {{30, 30}, {60, 60}, {61, 60}, {40, 25}, {33, 20}, {20, 33}};
  for (int i = static_cast<int>(s.size()); i < count; ++i)
    s.push_back(i % 3 == 0 ? Size{10, 10} : i % 3 == 1 ? Size{40, 40} : Size{70, 70});
  s.resize(static_cast<std::size_t>(count));
  return s;
}

// A picture with colours that vary by position and one transparent pixel at (0, 0).
inline engine::Texture picture(Size s) {
  engine::Texture t(s.w, s.h);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      t.setPixel(x, y, {(x * 37 % 256) / 255.0f, (y * 53 % 256) / 255.0f, ((x + y) * 11 % 256) / 255.0f, 1});
  t.setPixel(0, 0, engine::Color::clear());
  return t;
}

inline void writePng(const std::filesystem::path& file, const engine::Texture& t) {
  std::filesystem::create_directories(file.parent_path());
  auto bytes = engine::encodePng(t);
  ASSERT_TRUE(bytes);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

class TitleTest : public ::testing::Test {
 protected:
  static constexpr int kPictures = 25;

  void SetUp() override {
    engine::Atlas::main();  // the real atlas, loaded before the assets root moves
    assets_ = std::filesystem::temp_directory_path() /
              ("tessera-title-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(assets_);
    usePictures(defaultSizes(kPictures));
    engine::Resources::setRoot(assets_);
    newRun();
  }

  void TearDown() override {
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    std::filesystem::remove_all(assets_);
    for (const char* k : {"device.country", "device.installed_apps", "more.apps", "app.package_id", "more.developer_page",
                          "device.platform"})
      engine::Settings::erase(k);
    engine::Device::setOpener(nullptr);
    game::Vars::reset();
  }

  void usePictures(const std::vector<Size>& sizes) {
    sizes_ = sizes;
    std::filesystem::remove_all(assets_ / "LEVEL");
    for (std::size_t i = 0; i < sizes.size(); ++i)
      writePng(assets_ / "LEVEL" / (std::to_string(i + 1) + ".png"), picture(sizes[i]));
  }

  // A new process on the same data folder: state record back to its start, game registered.
  void newRun() {
    game::Vars::reset();
    game::Vars::maxLevel = static_cast<std::int32_t>(sizes_.size());
    if (started_) host.restart();
    started_ = true;
    game::registerGame();
    // The game screen is another module's; unless a test wants it, a marker scene shows when it
    // would load.
    if (!realGameScreen())
      host.engine().registerScene("LEVEL", 2, [](engine::Engine& e) { e.createObject("LevelMarker"); });
  }

  // Loads MAIN as the run's screen and lets the build finish.
  game::StageManager& openTitle(double seconds = 1.0) {
    EXPECT_TRUE(host.engine().loadSceneNow("MAIN"));
    if (seconds > 0) host.advance(seconds);
    return manager();
  }

  virtual bool realGameScreen() const { return false; }

  game::StageManager& manager() {
    engine::GameObject* o = host.engine().find("StageManager");
    EXPECT_NE(o, nullptr);
    return *o->getComponent<game::StageManager>();
  }

  engine::KeyValueStore& prefs() { return engine::prefs(host.engine()); }
  engine::DataFolder& data() { return engine::dataFolder(host.engine()); }

  void savePainting(int num, const engine::Texture& t) {
    auto bytes = engine::encodePng(t);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(data().replaceAtomically(std::to_string(num) + ".PNG", *bytes));
  }

  // With TESSERA_SHOTS set to a folder, the screen as drawn, for a look.
  void shot(const std::string& name) {
    const char* dir = std::getenv("TESSERA_SHOTS");
    if (!dir) return;
    auto r = engine::Renderer::createHeadless();
    r->render(host.engine());
    r->screenshot(std::filesystem::path(dir) / (name + ".png"));
  }
  // A click on a control where the screen shows it, and a frame.
  void press(const engine::ObjectRef& control) {
    auto cams = host.engine().findObjectsOfType<engine::Camera>();
    ASSERT_FALSE(cams.empty());
    host.click(cams.front()->worldToScreen(control->transform.position().xy()));
    host.frame();
  }

  // A drawing of 20 x 12 cells in two colours on a transparent ground, as a PNG file to drop.
  std::filesystem::path drawing() {
    engine::Texture t(24, 14);
    for (int y = 1; y < 13; ++y)
      for (int x = 2; x < 22; ++x) t.setPixel(x, y, x < 12 ? engine::Color{1, 0.5f, 0, 1} : engine::Color{0, 0.4f, 1, 1});
    const auto file = assets_ / "drop" / "drawing.png";
    writePng(file, t);
    return file;
  }

  // Marks pictures (1-based) cleared in the store, as earlier play would have.
  void storeCleared(std::initializer_list<int> nums) {
    std::vector<std::int32_t> flags(sizes_.size(), 0);
    for (int n : nums) flags[static_cast<std::size_t>(n - 1)] = 1;
    prefs().setString("clears", game::Vars::clearsText(flags));
  }

  engine::HeadlessHost host;
  std::filesystem::path assets_;
  std::vector<Size> sizes_;
  bool started_ = false;
};

}  // namespace title_test
