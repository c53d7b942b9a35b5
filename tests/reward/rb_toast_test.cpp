/*
 * Shows the points notice on a headless host and reads back its labels and opacity. The fixture
 * wires six labels and a panel to one RBToast; StartRBTost then takes the points and a limit code,
 * picks the labels from the code and starts the fade, which moves on as host time advances. The
 * wording depends on the country code, a static shared by the whole process.
 */
#include "game/reward/rb_toast.h"

#include <gtest/gtest.h>

#include "engine/platform/headless_host.h"
#include "engine/ui/widget.h"
#include "game/state/vars.h"

namespace {

class RBToastTest : public ::testing::Test {
 protected:
  // Also called by hand inside a test to get a fresh toast. The pointers then refer to the newest
  // objects, while the earlier ones stay in the same engine.
  void SetUp() override {
    engine::Engine& e = host.engine();
    toastObj = e.createObject("rbToast");
    panel = toastObj->addComponent<engine::Panel>();
    panel->alpha = 0;
    toast = toastObj->addComponent<game::RBToast>();
    auto label = [&](const char* name, const char* text) {
      auto* l = e.createObject(name, toastObj)->addComponent<engine::Label>();
      l->setText(text);
      return l;
    };
    // "old" is a marker: if it is still there after a start, the toast did not write the points
    // text.
    toast->pointLabel = label("point", "old");
    toast->getPointLabel = label("get", "earned");
    toast->noramUserOverLabel = label("nuser", "you passed your limit");
    toast->noramGameOverLabel = label("ngame", "game limit passed");
    toast->userOverLabel = label("user", "your limit");
    toast->gameOverLabel = label("game", "game limit");
  }
  std::vector<bool> shown() {
    std::vector<bool> out;
    // The order here is the column order of the expected lists below: in both pairs the player's
    // label comes before the game's.
    for (auto* r : {&toast->pointLabel, &toast->getPointLabel, &toast->noramUserOverLabel, &toast->noramGameOverLabel,
                    &toast->userOverLabel, &toast->gameOverLabel})
      out.push_back(r->get()->gameObject().activeSelf());
    return out;
  }
  engine::HeadlessHost host;
  engine::GameObject* toastObj = nullptr;
  engine::Panel* panel = nullptr;
  game::RBToast* toast = nullptr;
};

TEST_F(RBToastTest, LabelsFollowTheLimitReported) {
  struct Case {
    int over;
    std::vector<bool> shown;
    std::string pointText;
  };
  // Codes 1 and 3 concern the game's limit, 2 and 4 the player's. With 3 and 4 the points rows are
  // hidden, and their text is not rewritten.
  const Case cases[] = {
      {0, {true, true, false, false, false, false}, "0포인트"},
      {1, {true, true, false, true, false, false}, "0포인트"},
      {2, {true, true, true, false, false, false}, "0포인트"},
      {3, {false, false, false, false, false, true}, "old"},
      {4, {false, false, false, false, true, false}, "old"},
  };
  game::Vars::countryCode = "kr";
  for (const auto& c : cases) {
    // Starts each case from the marker text and untouched labels, so nothing carries over from the
    // case before.
    SetUp();
    toast->StartRBTost(0, c.over);
    EXPECT_EQ(shown(), c.shown) << "over " << c.over;
    EXPECT_EQ(toast->pointLabel->text(), c.pointText) << "over " << c.over;
  }
  // Any other value leaves every label as it was.
  toast->StartRBTost(7, 2);
  // Code 2 with 7 points sets a known display; code 5 with 9 points must then change neither the
  // labels nor the 7.
  auto before = shown();
  toast->StartRBTost(9, 5);
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(toast->pointLabel->text(), "7포인트");
  game::Vars::reset();
}

// English alone needs a singular, so 1 and 2 are both tried there.
TEST(RBToastText, PointsInThePlayersLanguage) {
  EXPECT_EQ(game::RBToast::pointsText(0, "kr"), "0포인트");
  EXPECT_EQ(game::RBToast::pointsText(12, "jp"), "12ポイント");
  EXPECT_EQ(game::RBToast::pointsText(1, "en"), "1 point");
  EXPECT_EQ(game::RBToast::pointsText(2, "en"), "2 points");
}

// Two fade steps of 3 s on screen, opaque in between: in over the first second, out over the last.
TEST_F(RBToastTest, FadesInQuicklyStaysOpaqueAndFadesOut) {
  toast->StartRBTost(3, 0);
  // The advances add up to 0.5, 1.1, 4.9, 5.4 and 6.1 s: halfway in, just opaque, last opaque
  // moment, halfway out, and past the end at 6 s.
  host.advance(0.5);
  EXPECT_GT(panel->alpha, 0.2f);
  EXPECT_LT(panel->alpha, 0.8f);
  host.advance(0.6);
  EXPECT_FLOAT_EQ(panel->alpha, 1.0f) << "opaque after a third of the step";
  host.advance(3.8);
  EXPECT_FLOAT_EQ(panel->alpha, 1.0f) << "and so until the last second";
  host.advance(0.5);
  EXPECT_GT(panel->alpha, 0.2f);
  EXPECT_LT(panel->alpha, 0.8f);
  host.advance(0.7);
  EXPECT_FLOAT_EQ(panel->alpha, 0.0f) << "gone after the two steps";
}

}  // namespace
