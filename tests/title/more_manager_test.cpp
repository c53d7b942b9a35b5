/*
 * Drives the MORE scene through the title fixture's host and checks what the player would see and
 * click. Loading the scene and running one frame starts MoreManager, which drops the own app from
 * its list, shuffles the rest and fills the slots; one frame later the installed apps are greyed
 * out. Settings that steer a start are therefore written before the scene is opened. A slot image,
 * its overlay and its app share one index, while the slot objects are named from 1. The closing
 * test needs no scene: it steps a spinner through simulated time.
 */
#include "game/title/more_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/ui/interaction.h"
#include "game/services/loader.h"
#include "title_fixture.h"

using game::MoreManager;

namespace title_test {
namespace {

class MoreTest : public TitleTest {
 protected:
  // The reference belongs to the loaded scene, so fetch it again after another load. The load is
  // checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  MoreManager& openMore() {
    EXPECT_TRUE(host.engine().loadSceneNow("MORE"));
    host.frame();  // start
    return *host.engine().find("MoreManager")->getComponent<MoreManager>();
  }
  std::vector<std::string> opened;
  // Replaces the device's opener, so addresses are recorded in order and reported as opened
  // without leaving the test.
  void captureOpens() {
    engine::Device::setOpener([this](const std::string& a) {
      opened.push_back(a);
      return true;
    });
  }
};

TEST_F(MoreTest, OwnAppRemovedRestShuffledIntoTheSlots) {
  MoreManager& mm = openMore();
  ASSERT_EQ(mm.apps.size(), 20u);
  EXPECT_EQ(mm.apps.front(), "com.tarnwick.tessera");
  EXPECT_EQ(mm.apps.back(), "tarnwick.games.starfarm");
  ASSERT_EQ(mm.appname.size(), 19u);
  EXPECT_EQ(std::count(mm.appname.begin(), mm.appname.end(), "com.tarnwick.tessera"), 0);
  auto sorted = mm.appname;
  std::sort(sorted.begin(), sorted.end());
  // The own app is first in the list, so skipping one element gives what should remain. Sorting
  // both sides makes the comparison hold for any shuffle.
  auto expected = std::vector<std::string>(mm.apps.begin() + 1, mm.apps.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  ASSERT_LE(mm.imgs.size(), mm.appname.size());
  for (std::size_t i = 0; i < mm.imgs.size(); ++i) {
    EXPECT_EQ(mm.imgs[i]->spriteName(), MoreManager::appWord(mm.appname[i]));
    EXPECT_EQ(mm.imgs[i]->gameObject().name, "slot" + std::to_string(i + 1));
    EXPECT_FALSE(mm.getimgs[i]->gameObject().activeSelf());
  }
  EXPECT_EQ(MoreManager::appWord("tarnwick.games.starfarm"), "starfarm");
  EXPECT_EQ(MoreManager::appWord("com.tarnwick.pixelzoo"), "pixelzoo");
  // A name without dots gives an empty word, not the name itself.
  EXPECT_EQ(MoreManager::appWord("nodots"), "");
}

TEST_F(MoreTest, EachVisitShufflesAnewAndEveryAppReachesTheFirstSlot) {
  std::set<std::vector<std::string>> orders;
  std::map<std::string, int> first;
  constexpr unsigned kVisits = 200;
  for (unsigned seed = 1; seed <= kVisits; ++seed) {
    ASSERT_TRUE(host.engine().loadSceneNow("MORE"));
    auto& mm = *host.engine().find("MoreManager")->getComponent<MoreManager>();
    // The seed must be set between the load and the first frame, because that frame shuffles.
    // openMore() runs the frame itself, so it cannot be used here.
    mm.seed(seed);
    host.frame();  // start: the shuffle
    ASSERT_EQ(mm.appname.size(), 19u);
    orders.insert(mm.appname);
    ++first[mm.appname[0]];
  }
  // 200 * 9 / 10 is 180, so at least 181 different orders are needed; a few repeats are tolerated.
  EXPECT_GT(orders.size(), kVisits * 9 / 10) << "the order differs from visit to visit";
  EXPECT_EQ(first.size(), 19u) << "every app gets the first slot on some visit";
}

TEST_F(MoreTest, LayoutFollowsTheScreenProportion) {
  struct Case {
    int w, h;
    engine::Vec3 close;
    float a;           // the proportion, 9:16 = 1
    float panelScale;  // the panels narrow only below 0.9
  };
  // The proportion is (w / h) / (9 / 16): 1080 by 2160 gives 0.5 / 0.5625 = 0.8889, and the close
  // button's x is 360 times that, 320. Its y stays at 640.
  const Case cases[] = {
      {720, 1280, {360, 640, 0}, 1.0f, 1.0f},
      {1080, 2160, {320, 640, 0}, 0.8888889f, 0.8888889f},
      {1080, 1920, {360, 640, 0}, 1.0f, 1.0f},
      {1440, 2960, {311.3514f, 640, 0}, 0.8648649f, 0.8648649f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    MoreManager& mm = openMore();
    mm.layout(c.w, c.h);
    const engine::Vec3 close = mm.closeBtn->transform.localPosition;
    EXPECT_NEAR(close.x, c.close.x, 1e-3);
    EXPECT_NEAR(close.y, c.close.y, 1e-3);
    // The background narrows in width only, whereas the panels below shrink equally on both axes.
    EXPECT_NEAR(mm.bg->transform.localScale.get().x, c.a, 1e-6);
    EXPECT_FLOAT_EQ(mm.bg->transform.localScale.get().y, 1);
    for (engine::GameObject* panel : {mm.gamePanel.get(), mm.btnPanel.get()}) {
      EXPECT_NEAR(panel->transform.localScale.get().x, c.panelScale, 1e-6) << panel->name;
      EXPECT_NEAR(panel->transform.localScale.get().y, c.panelScale, 1e-6) << panel->name;
    }
  }
}

TEST_F(MoreTest, TheListAndOwnIdentifierAreSettings) {
  // Covers spaces around entries, an empty entry, and an own identifier in the middle, which shows
  // that it is removed by value and not by position.
  engine::Settings::set("more.apps", " a.b.one, a.b.two ,,x.y.me,a.b.three");
  engine::Settings::set("app.package_id", "x.y.me");
  MoreManager& mm = openMore();
  auto sorted = mm.appname;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a.b.one", "a.b.three", "a.b.two"}));
  // Spare slots beyond the list stay hidden.
  EXPECT_TRUE(mm.imgs[2]->gameObject().activeSelf());
  EXPECT_FALSE(mm.imgs[3]->gameObject().activeSelf());
}

TEST_F(MoreTest, InstalledAppsGreyedBySubstringOneFrameAfterStart) {
  // "tilematch2" contains "tilematch": a leading part of an installed identifier counts.
  engine::Settings::set("device.installed_apps", "com.tarnwick.tilematch2,com.tarnwick.pixelzoo,org.other.app");
  engine::LogCapture logs;
  MoreManager& mm = openMore();
  // An app shuffled past the last image, or not found, gives an index the loop below never
  // reaches, so no slot is then expected to be grey for it.
  auto slotOf = [&](const std::string& id) {
    auto it = std::find(mm.appname.begin(), mm.appname.end(), id);
    return static_cast<std::size_t>(it - mm.appname.begin());
  };
  const std::size_t tile = slotOf("com.tarnwick.tilematch"), zoo = slotOf("com.tarnwick.pixelzoo");
  // Just after the start even the slots of installed apps are clickable; the next frame applies
  // the installed list.
  EXPECT_TRUE(mm.imgs[0]->gameObject().getComponent<engine::ClickListener>()->enabled());
  host.frame();
  EXPECT_TRUE(logs.contains("com.tarnwick.tilematch2,com.tarnwick.pixelzoo,org.other.app,"));
  for (std::size_t i = 0; i < mm.imgs.size(); ++i) {
    const bool installed = i == tile || i == zoo;
    engine::GameObject& slot = mm.imgs[i]->gameObject();
    EXPECT_EQ(slot.getComponent<engine::ClickListener>()->enabled(), !installed) << mm.appname[i];
    EXPECT_EQ(slot.getComponent<engine::ButtonScale>()->enabled(), !installed);
    EXPECT_EQ(mm.imgs[i]->color(), installed ? engine::Color(0.4f, 0.4f, 0.4f, 1) : engine::Color::white());
    EXPECT_EQ(mm.getimgs[i]->gameObject().activeSelf(), installed);
    EXPECT_EQ(slot.findChild("hot")->activeSelf(), !installed);
  }
}

TEST_F(MoreTest, SlotOpensItsStorePageInstalledSlotDoesNothing) {
  captureOpens();
  engine::Settings::set("device.installed_apps", "com.tarnwick.pixelzoo");
  MoreManager& mm = openMore();
  host.frame();
  for (std::size_t i = 0; i < mm.imgs.size(); ++i) {
    opened.clear();
    engine::Vec3 p = mm.imgs[i]->transform().position();
    // Positions are measured from the screen's centre but clicks from its corner, hence half of
    // 720 by 1280 is added.
    host.click({p.x + 360, p.y + 640});
    if (mm.appname[i] == "com.tarnwick.pixelzoo")
      EXPECT_TRUE(opened.empty());
    else
      EXPECT_EQ(opened, std::vector<std::string>{"https://tarnwick.games/apps/" + mm.appname[i]}) << i;
  }
  opened.clear();
  engine::LogCapture logs;
  // Neither name leads to an app: 99 is beyond the list, and "slo" is too short to hold a number
  // after "slot". Each call logs one line and opens nothing.
  engine::GameObject* stray = host.engine().createObject("slot99");
  mm.btnClick(*stray);
  engine::GameObject* odd = host.engine().createObject("slo");
  mm.btnClick(*odd);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(logs.count("btnClick: no app for slot"), 2);
}

TEST_F(MoreTest, MoreOpensTheDeveloperPageNextAndBackLeaveForTheTitle) {
  captureOpens();
  MoreManager& mm = openMore();
  mm.more();
  EXPECT_EQ(opened, std::vector<std::string>{"https://tarnwick.games/"});
  EXPECT_EQ(mm.closeBtn->transform.localPosition, engine::Vec3(360, 640, 0));
  EXPECT_EQ(mm.gamePanel->transform.localScale, engine::Vec3(1, 1, 1));

  host.backKey();
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "MAIN");
  // Leaving discarded the first scene, so the manager is looked up anew before next() is tried.
  ASSERT_TRUE(host.engine().loadSceneNow("MORE"));
  host.frame();
  host.engine().find("MoreManager")->getComponent<MoreManager>()->next();
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "MAIN");
  EXPECT_EQ(host.engine().sceneNameAt(0), "MORE");
  EXPECT_EQ(host.engine().sceneNameAt(1), "MAIN");
}

TEST_F(MoreTest, EveryButtonNamesAHandlerOfItsTarget) {
  openMore();
  int buttons = 0;
  host.engine().forEachObject([&](engine::GameObject& o) {
    auto* b = o.getComponent<engine::Button>();
    // Returning, here or through the ASSERT below, leaves only the lambda, so the walk goes on
    // with the next object.
    if (!b || o.destroyed()) return;
    ++buttons;
    engine::GameObject* t = b->target.get();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->getComponent<MoreManager>()->hasHandler(b->method)) << b->method;
  });
  // The exact count keeps the test from passing when the walk finds no buttons.
  EXPECT_EQ(buttons, 3);
}

TEST(Loader, TurnsThirtyDegreesClockwiseEveryFifthOfASecond) {
  engine::HeadlessHost host;
  auto* spinner = host.engine().createObject("spinner");
  spinner->addComponent<game::Loader>();
  host.frame();  // start: the first turn
  EXPECT_FLOAT_EQ(spinner->transform.localRotation, -30);
  // 0.18 s is short of the 0.2 s step, so the angle holds; 0.04 s more makes 0.22 s and brings the
  // second turn.
  host.advance(0.18);
  EXPECT_FLOAT_EQ(spinner->transform.localRotation, -30);
  host.advance(0.04);
  EXPECT_FLOAT_EQ(spinner->transform.localRotation, -60);
  // Twelve steps are a full turn: the angle stays within one turn however long it spins.
  host.advance(10);
  // A full turn must wrap to 0, so -360 itself is excluded.
  EXPECT_GT(spinner->transform.localRotation, -360);
  EXPECT_LE(spinner->transform.localRotation, 0);
  // Exact equality works because multiples of 30 this small are exact in a float.
  EXPECT_EQ(std::fmod(spinner->transform.localRotation, 30.0f), 0.0f);
}

}  // namespace
}  // namespace title_test
