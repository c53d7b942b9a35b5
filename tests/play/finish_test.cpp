// The finish as the player meets it on the game screen: the fill log behind the time-lapse, the
// celebration over the finished board, the clear panel's replay and export.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/gfx/png.h"
#include "game/play/celebration.h"
#include "game/state/fill_log.h"
#include "game/state/own_pictures.h"
#include "game/studio/timelapse_player.h"
#include "tests/play/level_fixture.h"
#include "engine/io/player_data.h"
#include "support/scoped_env.h"

namespace game::testing {
namespace {

class FinishTest : public LevelTest {
 protected:
  // Two colours: red on the left column, blue on the right, 2 x 2.
  void SetUp() override {
    LevelTest::SetUp();
    writePicture(1, picture(2, 2, [](int x, int) { return x == 0 ? kRed : kBlue; }));
  }
  std::filesystem::path data() { return engine::dataFolder(host_->engine()).root(); }
  // Paints every cell by tapping, in the order given, the right colour selected first.
  void paint(const std::vector<Index>& order) {
    for (Index c : order) {
      selectColour(c.x == 0 ? 0 : 1);
      tapCell(c.x, c.y);
    }
  }
  engine::GameObject* clearChild(const char* name) { return child(lm().clearPanel, name); }
};

TEST_F(FinishTest, RightPaintIsLoggedInOrderAndARestartStartsANewLog) {
  open(1);
  paint({{1, 1}, {0, 0}, {1, 0}});
  EXPECT_EQ(FillLog::read(data(), 1, 2, 2), (std::vector<Index>{{1, 1}, {0, 0}, {1, 0}}));
  lm().saveTexture();
  lm().replayGame();
  host_->advance(1);
  EXPECT_TRUE(FillLog::read(data(), 1, 2, 2).empty()) << "a restart begins a new painting";
}

TEST_F(FinishTest, FinishShowsTheCleanPictureWithConfettiThenTheClearPanel) {
  LevelManager& m = open(1);
  paint({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  host_->frame();
  // The picture itself over the cells, at full colour: no numbers, no grid.
  ASSERT_TRUE(m.img.get());
  EXPECT_EQ(m.img->color(), Color::white());
  EXPECT_GT(m.img->depth(), 1);
  EXPECT_FALSE(host_->engine().findObjectsOfType<Celebration>().empty());
  host_->advance(1.1);
  EXPECT_TRUE(m.clearPanel->activeSelf());
  host_->advance(Celebration::kSeconds);
  EXPECT_TRUE(host_->engine().findObjectsOfType<Celebration>().empty()) << "the confetti cleans up";
  // The next picture's board has its backdrop back under the cells.
  m.replayGame();
  host_->advance(1);
  EXPECT_LT(m.img->depth(), 1);
}

TEST_F(FinishTest, ReplayOnTheClearPanelPaintsInTheOrderThePlayerDid) {
  LevelManager& m = open(1);
  paint({{1, 1}, {1, 0}, {0, 0}, {0, 1}});
  host_->advance(1.2);
  ASSERT_TRUE(m.clearPanel->activeSelf());
  tap(screenOf(clearChild("replayBtn")->transform.localPosition.xy()));
  const auto shown = m.clearTexture->texture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->getPixel(1, 1), studio::TimelapsePlayer::kUnpainted);
  // A quarter of the way in, only the first cell the player painted has its colour.
  host_->advance(studio::TimelapsePlayer::kSeconds * 0.3);
  EXPECT_EQ(shown->getPixel(1, 1), kBlue);
  EXPECT_EQ(shown->getPixel(0, 1), studio::TimelapsePlayer::kUnpainted);
  host_->advance(studio::TimelapsePlayer::kSeconds);
  EXPECT_EQ(shown->getPixel(0, 1), kRed);
}

TEST_F(FinishTest, ExportFromTheClearPanelWritesBothFilesAndSaysWhere) {
  const auto home = data() / "home";
  std::filesystem::create_directories(home);
  const testsupport::ScopedEnv env{{"HOME", home.string()}, {"XDG_CONFIG_HOME", std::nullopt}};
  LevelManager& m = open(1);
  paint({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  host_->advance(1.2);
  tap(screenOf(clearChild("exportBtn")->transform.localPosition.xy()));
  // The export runs on its own thread: frames go on while it works.
  for (int i = 0; i < 5000 && m.exportTxt->text().rfind("Saved in ", 0) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host_->frame();
  }
  // No user-dirs file: the desktop's default pictures folder, made for the export.
  const auto folder = home / "Pictures" / "Tessera";
  // The folder's own name ends the line (a long path is shortened in its middle).
  EXPECT_TRUE(m.exportTxt->text().ends_with("/Pictures/Tessera")) << m.exportTxt->text();
  EXPECT_TRUE(engine::loadPngFile(folder / "tessera-1.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "tessera-1.gif"));
}

TEST_F(FinishTest, OwnPicturePlaysAndFinishesLikeAShippedOne) {
  std::string error;
  const auto n = OwnPictures(data()).add(picture(2, 2, [](int x, int) { return x == 0 ? kRed : kBlue; }), error);
  ASSERT_TRUE(n) << error;
  const int gold = Vars::gold;
  LevelManager& m = open(*n, 1);
  ASSERT_EQ(m.pixels.width(), 2);
  paint({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  host_->advance(1.2);
  EXPECT_TRUE(m.clearPanel->activeSelf());
  EXPECT_EQ(Vars::gold, gold + 5);
  EXPECT_EQ(engine::prefs(host_->engine()).getString("ownClears"), std::to_string(*n) + ",");
  EXPECT_EQ(engine::prefs(host_->engine()).getString("clears"), "") << "the shipped pictures' record is left alone";
  Vars::init();
  EXPECT_EQ(Vars::clearLevels.at(static_cast<std::size_t>(Vars::indexOf(*n))), 1);
}

}  // namespace
}  // namespace game::testing
