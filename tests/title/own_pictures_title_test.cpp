// The player's own pictures on the title: a dropped image joins the list of the group shown with
// its mark, lasts into the next run, opens, finishes like any picture, and can be deleted.
#include "game/state/own_pictures.h"
#include "engine/ui/widget.h"
#include "game/title/level_btn.h"
#include "tests/title/title_fixture.h"

namespace title_test {
namespace {

class OwnPicturesTitleTest : public TitleTest {
 protected:
  // Buttons are named after their picture number; a number without a button gives null.
  engine::GameObject* button(int number) { return host.engine().find(std::to_string(number)); }
  // An absent or hidden label reads as empty, so an empty result means no notice is on screen.
  std::string notice() {
    auto* t = manager().noticeTxt.get();
    return t && t->gameObject().activeInHierarchy() ? t->text() : "";
  }
};

TEST_F(OwnPicturesTitleTest, DroppedImageJoinsItsGroupWithItsMarkAndStaysNextRun) {
  openTitle();
  host.dropFile(drawing().string());
  host.frame();
  // The first own picture gets the number just after kOwnPictureBase.
  const int n = game::kOwnPictureBase + 1;
  EXPECT_EQ(notice(), "Your picture joined the list");
  ASSERT_NE(button(n), nullptr);
  EXPECT_TRUE(button(n)->getComponent<game::LEVEL_BTN>()->ownMark->gameObject().activeSelf());
  // 20 * 12 is 240 cells, within the small group's limit of 900. A fresh title shows the middle
  // group, so the drop has to switch the tab as well.
  EXPECT_EQ(game::Vars::tapNum, 1) << "20 x 12 cells is a small picture";
  ASSERT_FALSE(game::Vars::smallList.empty());
  // The lists hold indices, and numberAt turns one into the picture's number.
  EXPECT_EQ(game::Vars::numberAt(game::Vars::smallList.back()), n);
  // A built-in button carries no mark.
  EXPECT_FALSE(button(1)->getComponent<game::LEVEL_BTN>()->ownMark->gameObject().activeSelf());

  newRun();
  openTitle();
  ASSERT_NE(button(n), nullptr) << "own pictures come back in the next run";
  EXPECT_EQ(game::Vars::numberAt(game::Vars::smallList.back()), n);
}

TEST_F(OwnPicturesTitleTest, ADroppedFileThatIsNoPictureChangesNothingAndSaysWhy) {
  openTitle();
  // A copy and not a reference, or the check after the drop would compare the list with itself.
  const auto before = game::Vars::smallList;
  std::ofstream(assets_ / "notes.txt") << "not an image";
  host.dropFile((assets_ / "notes.txt").string());
  host.frame();
  EXPECT_EQ(notice(), "Only PNG and JPEG images can become pictures");
  EXPECT_EQ(game::Vars::smallList, before);
  EXPECT_TRUE(game::OwnPictures(data().root()).numbers().empty());
  host.advance(5);
  EXPECT_EQ(notice(), "") << "the notice goes by itself";
}

TEST_F(OwnPicturesTitleTest, DeletingNeedsTwoPressesAndTakesThePaintingAlong) {
  openTitle();
  host.dropFile(drawing().string());
  host.frame();
  const int n = game::kOwnPictureBase + 1;
  // The painting is stored as the number with .PNG. It has to exist beforehand, or its absence at
  // the end would prove nothing.
  savePainting(n, engine::Texture(20, 12));
  manager().selectLevel(std::to_string(n));
  host.frame();
  ASSERT_TRUE(manager().continuePanel->activeSelf()) << "an own picture opens its panel";
  ASSERT_TRUE(manager().deleteBtn->activeSelf());
  EXPECT_FALSE(manager().timelapseBtn->activeSelf()) << "not finished yet: nothing to replay";
  press(manager().deleteBtn);
  EXPECT_NE(button(n), nullptr) << "the first press only asks";
  press(manager().deleteBtn);
  host.frame();
  EXPECT_EQ(button(n), nullptr);
  EXPECT_FALSE(manager().continuePanel->activeSelf());
  // A new OwnPictures over the same folder must find nothing, so the deletion reached the stored
  // files and not just the title's buttons.
  EXPECT_TRUE(game::OwnPictures(data().root()).numbers().empty());
  EXPECT_FALSE(data().exists(std::to_string(n) + ".PNG"));
  for (auto i : game::Vars::smallList) EXPECT_LT(i, game::Vars::pictureCount());
}

}  // namespace
}  // namespace title_test
