// The title's picture panel as the player meets it: its heading says what the picture is, a
// finished picture gets the clear panel's replay and export laid out as there, and the list with
// its group counts follows the own pictures in the data folder.
#include <chrono>
#include <thread>

#include "engine/gfx/renderer.h"
#include "engine/ui/widget.h"
#include "game/services/confirm_panel.h"
#include "game/state/own_pictures.h"
#include "game/title/level_btn.h"
#include "support/shipped_fonts.h"
#include "support/ui_rect.h"
#include "title/title_fixture.h"
#include "support/scoped_env.h"

namespace title_test {
namespace {

class ContinuePanel : public TitleTest {
 protected:
  // A reference that holds nothing counts as not shown, so EXPECT_FALSE(shown(...)) also passes
  // when the object does not exist, and ASSERT_TRUE(shown(...)) makes the dereferences after it
  // valid.
  bool shown(const engine::ObjectRef& o) { return o.get() && o->activeInHierarchy(); }
  template <class T>
  bool shown(const engine::ComponentRef<T>& c) { return c.get() && c->gameObject().activeInHierarchy(); }
  // Gives "" for a missing or hidden heading as well as for an empty text, so a check against ""
  // does not tell these apart.
  std::string heading() {
    auto* h = manager().continueHeading.get();
    return h && h->gameObject().activeInHierarchy() ? h->text() : "";
  }
  // The whole caption is returned, count and all. Tests compare it with an earlier reading instead
  // of a fixed text, so they do not depend on how many built-in pictures there are.
  std::string smallTab() {
    return manager().tapBtn1->gameObject().findChild("clearTxt")->getComponent<engine::Label>()->text();
  }
  // The number is worked out from the size of the list after the drop: with no own pictures
  // before, the result is kOwnPictureBase + 1. This holds only while the own pictures are numbered
  // without gaps.
  int dropOwn() {
    host.dropFile(drawing().string());
    host.frame();
    return game::kOwnPictureBase + static_cast<int>(game::Vars::ownPictures.size());
  }
};

// The question is raised three times over one saved painting. Yes comes last because it deletes
// the file that the back key and No must leave in place.
TEST_F(ContinuePanel, RestartAsksFirstNoOrTheBackKeyKeepsThePaintingYesDeletesIt) {
  storeCleared({2});
  savePainting(2, picture({60, 60}));
  openTitle();
  manager().selectLevel("2");
  host.frame();
  ASSERT_TRUE(shown(manager().continuePanel));
  press(&manager().renewImg->gameObject());
  game::ConfirmPanel* q = game::ConfirmPanel::shown();
  ASSERT_NE(q, nullptr) << "the restart asks first";
  EXPECT_EQ(q->question(), "Start this picture again?\nYour painting will be lost.");
  host.backKey();
  host.frame();
  EXPECT_EQ(game::ConfirmPanel::shown(), nullptr);
  EXPECT_TRUE(shown(manager().continuePanel)) << "the back key answered only the question";
  EXPECT_TRUE(data().exists("2.PNG"));
  press(&manager().renewImg->gameObject());
  ASSERT_NE(game::ConfirmPanel::shown(), nullptr);
  press(game::ConfirmPanel::shown()->noButton());
  EXPECT_TRUE(data().exists("2.PNG"));
  EXPECT_TRUE(shown(manager().continuePanel));
  press(&manager().renewImg->gameObject());
  shot("title_restart_question");
  press(game::ConfirmPanel::shown()->yesButton());
  EXPECT_FALSE(data().exists("2.PNG"));
  // The scene is checked only after one more frame, while the painting's file must already be gone
  // before it.
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "LEVEL");
}

TEST_F(ContinuePanel, ThePanelShowsTheTimePaintedInThePlayersLanguage) {
  storeCleared({2});
  savePainting(2, picture({60, 60}));
  // The stored time is in seconds: 125 is 2 minutes and 5 seconds, shown as 2:05 with the seconds
  // padded to two digits.
  prefs().setInt("time.2", 125);
  openTitle();
  for (auto [cc, text] : {std::pair{"en", "Time painted 2:05"}, std::pair{"kr", "칠한 시간 2:05"}, std::pair{"jp", "ぬった時間 2:05"}}) {
    // The language is switched under the open title. The panel is closed at the end of each pass,
    // so selectLevel opens it again and writes the line in the new language.
    game::Vars::countryCode = cc;
    manager().selectLevel("2");
    host.frame();
    engine::GameObject* line = manager().continuePanel->findChild("paintTimeTxt");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->activeInHierarchy());
    EXPECT_EQ(line->getComponent<engine::Label>()->text(), text);
    const testsupport::ShippedFonts fonts;
    EXPECT_EQ(fonts.missing(text), "") << "drawn by the shipped fonts";
    shot(std::string("continue_time_") + cc);
    manager().continueClose();
  }
  // The loop leaves the language at "jp" and the panel closed; the picture is now opened once more
  // with its stored time gone.
  game::Vars::countryCode = "en";
  prefs().deleteKey("time.2");
  manager().selectLevel("2");
  host.frame();
  ASSERT_TRUE(shown(manager().continuePanel));
  // activeSelf looks at the line's own switch. The panel around it was just found shown, so the
  // line itself must be off.
  EXPECT_FALSE(manager().continuePanel->findChild("paintTimeTxt")->activeSelf()) << "no time painted, no line";
}

TEST_F(ContinuePanel, TheHeadingSaysWhetherThePictureIsNewBegunOrFinished) {
  openTitle();
  const int n = dropOwn();
  manager().selectLevel(std::to_string(n));
  host.frame();
  ASSERT_TRUE(shown(manager().continuePanel));
  EXPECT_EQ(heading(), "New picture");
  shot("title_new");
  EXPECT_FALSE(shown(manager().clearImg)) << "not \"Complete!\"";

  manager().continueClose();
  // No pixel is set by the test: that a painting is stored at all is enough to turn the heading
  // from new to begun.
  savePainting(n, engine::Texture(20, 12));
  manager().selectLevel(std::to_string(n));
  host.frame();
  EXPECT_EQ(heading(), "Keep painting");
  EXPECT_FALSE(shown(manager().clearImg));

  // A finished picture, built in: the heading sprite, no words.
  manager().continueClose();
  // Slot 0 belongs to picture 1. Own pictures have numbers far from their slots, so the other
  // tests ask Vars::indexOf for those.
  game::Vars::clearLevels[0] = 1;
  manager().selectLevel("1");
  host.frame();
  EXPECT_TRUE(shown(manager().clearImg));
  EXPECT_EQ(manager().clearImg->spriteName(), "clear_en");
  EXPECT_EQ(heading(), "");
}

// As the clear panel lays them out: two pills of 210 x 64 at -120 and +120 on one row, under the
// picture and above the panel's buttons; with an own finished picture's delete, three on the panel.
TEST_F(ContinuePanel, AFinishedPictureGetsReplayAndExportLaidOutAsOnTheClearPanel) {
  openTitle();
  game::Vars::clearLevels[0] = 1;
  manager().selectLevel("1");
  host.frame();
  game::StageManager& sm = manager();
  ASSERT_TRUE(shown(sm.timelapseBtn));
  ASSERT_TRUE(shown(sm.exportBtn));
  EXPECT_FALSE(shown(sm.deleteBtn));
  // rectOf carries each rectangle up to the camera's space, so pills, picture and buttons can be
  // compared although they may have different parents.
  const testsupport::Rect replay = testsupport::rectOf(*sm.timelapseBtn->getComponent<engine::Sprite>());
  const testsupport::Rect exp = testsupport::rectOf(*sm.exportBtn->getComponent<engine::Sprite>());
  EXPECT_FLOAT_EQ(replay.r - replay.l, 210);
  EXPECT_FLOAT_EQ(replay.t - replay.b, 64);
  EXPECT_FLOAT_EQ(exp.r - exp.l, 210);
  // With a width of 210 the replay spans -225 to -15 and the export 15 to 225, which leaves a gap
  // of 30 between them.
  EXPECT_FLOAT_EQ((replay.l + replay.r) / 2, -120);
  EXPECT_FLOAT_EQ((exp.l + exp.r) / 2, 120);
  EXPECT_FLOAT_EQ(replay.b, exp.b);
  const testsupport::Rect picture = testsupport::rectOf(*sm.continueBaseTexture.get());
  const testsupport::Rect cont = testsupport::rectOf(*sm.continueImg.get());
  // Y grows upwards: the pills' top may touch the picture's bottom edge, and their bottom the top
  // of the continue button, but not pass them.
  EXPECT_LE(replay.t, picture.b);
  EXPECT_GE(replay.b, cont.t);
  const std::string caption = sm.exportBtn->findChild("Label")->getComponent<engine::Label>()->text();
  EXPECT_EQ(caption, "Export");
  shot("title_finished");

  // An own picture, finished: replay, export and delete side by side, all on the panel.
  sm.continueClose();
  const int n = dropOwn();
  game::Vars::clearLevels[static_cast<std::size_t>(game::Vars::indexOf(n))] = 1;
  sm.selectLevel(std::to_string(n));
  host.frame();
  const testsupport::Rect panel = testsupport::rectOf(*sm.continuePanel->findChild("bg")->getComponent<engine::Sprite>());
  std::vector<testsupport::Rect> row;
  for (const engine::ObjectRef* b : {&sm.timelapseBtn, &sm.exportBtn, &sm.deleteBtn}) {
    ASSERT_TRUE(shown(*b));
    row.push_back(testsupport::rectOf(*(*b)->getComponent<engine::Sprite>()));
    // contains accepts a shared edge, and overlaps below is false for pills that merely touch.
    EXPECT_TRUE(panel.contains(row.back()));
  }
  EXPECT_FALSE(row[0].overlaps(row[1]));
  EXPECT_FALSE(row[1].overlaps(row[2]));
  // Only the outer edges of the row are measured: their middle must lie at x = 0, whatever the
  // gaps between the pills.
  EXPECT_NEAR((row[0].l + row[2].r) / 2, 0, 0.01f) << "centred";
  shot("title_own_finished");
}

TEST_F(ContinuePanel, ExportFromTheTitleWritesThePictureAndSaysWhere) {
  const auto home = data().root() / "home";
  std::filesystem::create_directories(home);
  // HOME points into the test's data folder, where the exported files are looked for below, and
  // XDG_CONFIG_HOME is unset so that the setting of the machine running the test plays no part.
  const testsupport::ScopedEnv env{{"HOME", home.string()}, {"XDG_CONFIG_HOME", std::nullopt}};
  openTitle();
  const int n = dropOwn();  // two colours: an animation can be made of it
  game::Vars::clearLevels[static_cast<std::size_t>(game::Vars::indexOf(n))] = 1;
  manager().selectLevel(std::to_string(n));
  host.frame();
  press(manager().exportBtn);
  const auto* status = manager().exportTxt.get();
  // The export finishes some frames later, so frames are run until the status starts with "Saved
  // in " (rfind from position 0 can match only at the start). After 5000 passes, at least five
  // seconds, the loop just ends and the checks below fail.
  for (int i = 0; i < 5000 && status->text().rfind("Saved in ", 0) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.frame();
  }
  // The folder's own name ends the line (a long path is shortened in its middle).
  EXPECT_TRUE(status->text().ends_with("/Pictures/Tessera")) << status->text();
  EXPECT_TRUE(std::filesystem::exists(home / "Pictures" / "Tessera" / ("tessera-" + std::to_string(n) + ".png")));
  EXPECT_TRUE(std::filesystem::exists(home / "Pictures" / "Tessera" / ("tessera-" + std::to_string(n) + ".gif")));
}

TEST_F(ContinuePanel, TheListAndItsCountsFollowTheOwnPicturesInTheFolder) {
  openTitle();
  const std::string before = smallTab();
  const int n = dropOwn();
  const std::string withOne = smallTab();
  EXPECT_NE(withOne, before) << "a dropped picture counts at once";
  manager().selectLevel(std::to_string(n));
  host.frame();
  // The first call only arms the delete, the second carries it out.
  manager().deleteOwnPicture();
  manager().deleteOwnPicture();
  host.frame();
  EXPECT_EQ(smallTab(), before) << "a deleted one stops counting at once";

  // An import from the command line into the running game's folder: the next title visit has it.
  engine::Texture t(12, 10);
  // Columns 0 to 5 are red and 6 to 11 blue, so the picture has two colours.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) t.setPixel(x, y, x < 6 ? engine::Color{1, 0, 0, 1} : engine::Color{0, 0, 1, 1});
  std::string error;
  // This OwnPictures object is the test's own, opened on the same folder, so the file appears
  // without a drop event; the title is loaded again to pick it up.
  const auto added = game::OwnPictures(data().root()).add(t, error);
  ASSERT_TRUE(added) << error;
  EXPECT_TRUE(host.engine().loadSceneNow("MAIN"));
  host.advance(1);
  // Again there is exactly one own picture in the small group, so the caption must equal the one
  // read after the drop.
  EXPECT_EQ(smallTab(), withOne);
  EXPECT_NE(host.engine().find(std::to_string(*added)), nullptr) << "its button is in the list";
  // smallList holds slots, not picture numbers, hence indexOf on the number that add returned.
  EXPECT_NE(std::find(game::Vars::smallList.begin(), game::Vars::smallList.end(), game::Vars::indexOf(*added)),
            game::Vars::smallList.end());

  // Removed from the folder by hand: gone from the list at the next visit.
  ASSERT_TRUE(game::OwnPictures(data().root()).remove(*added));
  EXPECT_TRUE(host.engine().loadSceneNow("MAIN"));
  host.advance(1);
  // With no own picture left, the caption is back to the first reading, and the button named after
  // the number is gone too.
  EXPECT_EQ(smallTab(), before);
  EXPECT_EQ(host.engine().find(std::to_string(*added)), nullptr);
}

}  // namespace
}  // namespace title_test
