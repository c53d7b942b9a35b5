// Restarting a picture asks first, on the game screen's pause and clear panels: No (focused first,
// also the back key) keeps the painting, Yes deletes it; the question speaks the three languages.
#include "engine/ui/focus.h"
#include "engine/ui/interaction.h"
#include "game/services/confirm_panel.h"
#include "game/services/theme.h"
#include "support/shipped_fonts.h"
#include "play/level_fixture.h"
#include "engine/io/player_data.h"

namespace game::testing {
namespace {

// Drives the restart question through real taps and key presses on picture 1, then checks both the
// cell in memory and the saved file, since keeping one without the other would still lose the
// painting. The tests paint, wait until the painting is stored, open a panel, press its renewBtn
// and answer the question. The question is looked up afresh on each use, because every answer
// takes it down and the next press brings up another.
class RestartQuestionTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // The shipped fonts, so that the question's Korean and Japanese are drawn as the game draws them.
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::filesystem::path(TESSERA_ASSETS_DIR) / "fonts", assets_ / "fonts", ec);
  }
  // UI positions have their origin at the screen's centre, so screenOf shifts them by (360, 640):
  // a control at (0, 0) is pressed at pixel (360, 640).
  Vec2 at(engine::GameObject* o) { return screenOf(o->transform.position().xy()); }
  engine::GameObject* renewOn(const engine::ObjectRef& panel) { return panel->findChild("renewBtn"); }
  ConfirmPanel* question() { return ConfirmPanel::shown(); }
  // Looks in the player's data folder for the saved painting, not at the source picture
  // LEVEL/1.png in the assets, which is there throughout.
  bool savedPainting() { return engine::dataFolder(host_->engine()).exists("1.PNG"); }
};

TEST_F(RestartQuestionTest, ThePausePanelsRestartAsksNoKeepsThePaintingYesStartsAgain) {
  writePicture(1, solid(4, 4));
  LevelManager& m = open(1);
  tapCell(0, 0);
  // Long enough for the autosave to write the painting; without a stored file the later checks
  // that No keeps it would prove nothing.
  host_->advance(2.5);
  ASSERT_TRUE(savedPainting());
  host_->key(engine::Key::P);
  host_->frame();
  ASSERT_TRUE(m.pausePanel->activeSelf());

  // Asked; the mouse answers No.
  tap(at(renewOn(m.pausePanel)));
  ASSERT_NE(question(), nullptr) << "the restart asks first";
  EXPECT_EQ(question()->question(), "Start this picture again?\nYour painting will be lost.");
  tap(at(question()->noButton()));
  EXPECT_EQ(question(), nullptr);
  EXPECT_TRUE(m.pausePanel->activeSelf()) << "back on the pause panel";
  EXPECT_TRUE(cell(0, 0)->correct);
  EXPECT_TRUE(savedPainting());

  // The back key answers No, and only the question goes.
  tap(at(renewOn(m.pausePanel)));
  ASSERT_NE(question(), nullptr);
  host_->backKey();
  host_->frame();
  EXPECT_EQ(question(), nullptr);
  EXPECT_TRUE(m.pausePanel->activeSelf());
  EXPECT_TRUE(savedPainting());

  // With keys: No is focused first, so Return says No; Tab to Yes and Return restarts.
  tap(at(renewOn(m.pausePanel)));
  host_->frame();
  ASSERT_NE(engine::Focus::current(), nullptr);
  EXPECT_EQ(engine::Focus::current()->focused(), question()->noButton());
  host_->key(engine::Key::Return);
  host_->frame();
  EXPECT_EQ(question(), nullptr);
  EXPECT_TRUE(savedPainting());
  tap(at(renewOn(m.pausePanel)));
  host_->frame();
  host_->key(engine::Key::Tab);
  host_->frame();
  ASSERT_EQ(engine::Focus::current()->focused(), question()->yesButton());
  host_->key(engine::Key::Return);
  host_->advance(1);
  EXPECT_FALSE(savedPainting()) << "the painting is gone";
  // Fetched again through lm() instead of the earlier m, so the checks read the manager that is
  // current after the restart.
  EXPECT_FALSE(lm().pixels.at(0, 0)->correct);
  EXPECT_FALSE(lm().pausePanel->activeSelf());
}

TEST_F(RestartQuestionTest, TheClearPanelsPlayAgainAsksAndTheBackKeyKeepsTheFinishedPicture) {
  // A single cell, so one tap completes the picture and leads to the clear panel.
  writePicture(1, solid(1, 1));
  LevelManager& m = open(1);
  tapCell(0, 0);
  host_->advance(1.5);
  ASSERT_TRUE(m.clearPanel->activeSelf());
  tap(at(renewOn(m.clearPanel)));
  ASSERT_NE(question(), nullptr);
  host_->backKey();
  host_->frame();
  EXPECT_EQ(question(), nullptr);
  EXPECT_TRUE(m.clearPanel->activeSelf()) << "the back key only answered the question";
  // The back key must not also leave the game screen while it answers the question.
  EXPECT_EQ(host_->engine().activeScene(), "LEVEL");
  EXPECT_TRUE(savedPainting());
  tap(at(renewOn(m.clearPanel)));
  tap(at(question()->yesButton()));
  host_->advance(1);
  EXPECT_FALSE(lm().pixels.at(0, 0)->correct) << "played again from nothing";
}

TEST_F(RestartQuestionTest, TheQuestionSpeaksThePlayersLanguageByDayAndNight) {
  writePicture(1, solid(2, 2));
  struct Case {
    const char* cc;
    const char* text;
    bool night;
  };
  // The night setting is shared beyond this test. A destructor puts it back even when a failed
  // ASSERT returns early, so later tests start by day.
  struct DayAgain {
    ~DayAgain() { Theme::setNight(false); }
  } dayAgain;
  for (const Case c : {Case{"us", "Start this picture again?\nYour painting will be lost.", false},
                       Case{"kr", "이 그림을 처음부터 다시 시작할까요?\n칠한 내용이 사라져요.", true},
                       Case{"jp", "この絵をはじめからやり直しますか？\nぬった絵は消えます。", false}}) {
    Theme::setNight(c.night);
    LevelManager& m = open(1);
    // Set after the screen has opened but before the question is asked, so the expected text holds
    // only if the language is read when asking.
    Vars::countryCode = c.cc;
    m.pauseGame();
    host_->frame();
    tap(at(renewOn(m.pausePanel)));
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->question(), c.text);
    const testsupport::ShippedFonts fonts;
    EXPECT_EQ(fonts.missing(question()->question()), "") << "drawn by the shipped fonts";
    shot(std::string("restart_question_") + c.cc);
    const std::string no = question()->noButton()->getComponent<engine::Sprite>()->spriteName();
    EXPECT_EQ(no, std::string("no_") + c.cc) << "the answers' captions too";
    const engine::Color card = question()->gameObject().findChild("card")->getComponent<engine::Sprite>()->color();
    // A red part below 0.5 counts as a dark card: expected for kr, the one night case, and not for
    // us or jp.
    EXPECT_EQ(card.r < 0.5f, c.night) << "the card in the screen's look";
    // Takes the question down before the next round opens the picture again, so that round's
    // checks concern its own question.
    question()->no();
  }
}

}  // namespace
}  // namespace game::testing
