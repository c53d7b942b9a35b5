// The title's statistics panel as the player meets it: its control in the bottom bar opens it,
// the close control and the back key close it (the title stays), the numbers come from the store
// and the cleared marks, in the three languages, by day and by night.
#include <cstdlib>

#include "game/services/theme.h"
#include "game/state/backup.h"
#include "game/state/play_stats.h"
#include "game/title/stats_panel.h"
#include "support/shipped_fonts.h"
#include "title/title_fixture.h"

namespace title_test {
namespace {

class StatsPanelTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::filesystem::path(TESSERA_ASSETS_DIR) / "fonts", assets_ / "fonts", ec);
  }
};

TEST_F(StatsPanelTest, TheControlOpensTheTotalsAndCloseOrTheBackKeyShutsThem) {
  storeCleared({1, 2, 7});
  game::PlayStats stats(prefs());
  stats.add(1, 3725, 1234, 500);
  stats.add(2, 10, 1, 501);
  stats.add(2, 10, 1, 502);
  openTitle();
  game::StatsPanel* p = nullptr;
  ASSERT_EQ(game::StatsPanel::shown(), nullptr);
  engine::GameObject* control = host.engine().find("statsBtn");
  ASSERT_NE(control, nullptr);
  press(control);
  p = game::StatsPanel::shown();
  ASSERT_NE(p, nullptr) << "the control opens it";
  const auto rows = p->rows();
  ASSERT_EQ(rows.size(), 6u);
  const game::PlayTotals t = stats.totals();
  EXPECT_EQ(t.finished[0] + t.finished[1] + t.finished[2], 3);
  EXPECT_EQ(rows[0].second, std::to_string(t.finished[0]) + " / " + std::to_string(t.pictures[0]));
  EXPECT_EQ(t.pictures[0] + t.pictures[1] + t.pictures[2], kPictures);
  EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Cells painted", "1,236"}));
  EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"Time painted", "1:02:25"}));
  EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"Longest run of days", "3 days"}));
  shot("stats_day_en");
  press(p->closeButton());
  EXPECT_EQ(game::StatsPanel::shown(), nullptr);

  // The back key closes the panel and nothing else: no exit question.
  press(control);
  ASSERT_NE(game::StatsPanel::shown(), nullptr);
  host.backKey();
  host.frame();
  EXPECT_EQ(game::StatsPanel::shown(), nullptr);
  EXPECT_FALSE(manager().isExit);
}

TEST_F(StatsPanelTest, ItSpeaksThePlayersLanguageByNightToo) {
  struct NightOff {
    ~NightOff() { game::Theme::setNight(false); }
  } off;
  for (auto [cc, caption, night] : {std::tuple{"kr", "칠한 칸", true}, std::tuple{"jp", "ぬったマス", false}}) {
    game::Theme::setNight(night);
    openTitle();
    game::Vars::countryCode = cc;
    press(host.engine().find("statsBtn"));
    game::StatsPanel* p = game::StatsPanel::shown();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rows()[3].first, caption);
    // Every caption in the player's script, and drawn by the shipped fonts (no empty boxes).
    const testsupport::ShippedFonts fonts;
    ASSERT_TRUE(fonts.loaded());
    for (const auto& [name, value] : p->rows()) {
      EXPECT_TRUE(testsupport::writtenIn(name, cc)) << name;
      EXPECT_EQ(fonts.missing(name + value), "") << name;
    }
    for (const char* child : {"heading", "hint"}) {
      const std::string text = p->gameObject().findChild(child)->getComponent<engine::Label>()->text();
      EXPECT_TRUE(testsupport::writtenIn(text, cc)) << text;
      EXPECT_EQ(fonts.missing(text), "") << text;
    }
    const engine::Color card = p->gameObject().findChild("card")->getComponent<engine::Sprite>()->color();
    EXPECT_EQ(card.r < 0.5f, night) << cc;
    shot(std::string("stats_") + (night ? "night_" : "day_") + cc);
    p->close();
  }
}

TEST_F(StatsPanelTest, ThePanelSavesTheProgressToAFileAndAFileDroppedOnTheTitleIsAddedOrRefused) {
  const auto home = data().root() / "home";
  std::filesystem::create_directories(home);
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  prefs().setInt("gold", 40);
  storeCleared({1});
  openTitle();
  press(host.engine().find("statsBtn"));
  ASSERT_NE(game::StatsPanel::shown(), nullptr);
  press(host.engine().find("saveBtn"));
  ::setenv("HOME", oldHome.c_str(), 1);
  const auto file = home / "Pictures" / "Tessera" / game::StatsPanel::FILE_NAME;
  ASSERT_TRUE(std::filesystem::exists(file)) << "the panel's control writes the file";
  EXPECT_EQ(manager().noticeTxt->text(), "Saved in: " + file.string());
  game::StatsPanel::shown()->close();

  // Another machine's progress: more gold, another picture finished. Dropped on the title, it is
  // added and the title shows it.
  const auto other = data().root() / "other";
  std::filesystem::create_directories(other);
  {
    auto s = engine::KeyValueStore::open(other / "prefs.sqlite3");
    s->setInt("gold", 900);
    s->setString("clears", "0,0,1,");
  }
  const auto theirs = data().root() / "theirs.tessera";
  {
    const auto bytes = game::Backup::write(other);
    std::ofstream(theirs, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  host.dropFile(theirs.string());
  host.advance(1);
  EXPECT_EQ(prefs().getInt("gold"), 900);
  EXPECT_EQ(game::Vars::gold, 900) << "the run follows";
  EXPECT_NE(game::Vars::clearLevels[0], 0) << "picture 1 stays finished";
  EXPECT_NE(game::Vars::clearLevels[2], 0) << "picture 3 is finished now";
  EXPECT_EQ(manager().noticeTxt->text(), "Progress added from the file");

  // A damaged one is refused and changes nothing.
  {
    std::ofstream(theirs, std::ios::binary | std::ios::trunc) << "TESSERA-PROGRESS\nversion 1\nint 3 gold\n999\n";
  }
  host.dropFile(theirs.string());
  host.frame();
  EXPECT_EQ(manager().noticeTxt->text(), "This file cannot be read");
  EXPECT_EQ(prefs().getInt("gold"), 900);
}

}  // namespace
}  // namespace title_test
