// The title's statistics panel as the player meets it: its control in the bottom bar opens it,
// the close control and the back key close it (the title stays), the numbers come from the store
// and the cleared marks, in the three languages, by day and by night.
#include "game/services/theme.h"
#include "game/state/play_stats.h"
#include "game/title/stats_panel.h"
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
    const engine::Color card = p->gameObject().findChild("card")->getComponent<engine::Sprite>()->color();
    EXPECT_EQ(card.r < 0.5f, night) << cc;
    shot(std::string("stats_") + (night ? "night_" : "day_") + cc);
    p->close();
  }
}

}  // namespace
}  // namespace title_test
