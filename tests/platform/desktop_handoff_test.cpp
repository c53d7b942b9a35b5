// The desktop's hand-offs on the real title and cross-promotion screens: store and maker pages as
// web pages on the linux profile, the notice when an address cannot be opened, and the first
// screen a desktop player may skip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/device.h"
#include "engine/ui/widget.h"
#include "game/services/address_notice.h"
#include "game/state/vars.h"
#include "game/title/more_manager.h"
#include "title/title_fixture.h"

using game::AddressNotice;
using game::MoreManager;

namespace title_test {
namespace {

class HandoffTest : public TitleTest {
 protected:
  void TearDown() override {
    for (const char* k : {"device.platform", "more.show_at_start", "store.web_page"}) engine::Settings::erase(k);
    TitleTest::TearDown();
  }
  // Every open is recorded; `works` says whether the system manages it.
  void captureOpens(bool works) {
    engine::Device::setOpener([this, works](const std::string& a) {
      opened.push_back(a);
      return works;
    });
  }
  MoreManager& openMore() {
    EXPECT_TRUE(host.engine().loadSceneNow("MORE"));
    host.frame();
    return *host.engine().find("MoreManager")->getComponent<MoreManager>();
  }
  void clickObject(const std::string& name) {
    engine::GameObject* o = host.engine().find(name);
    ASSERT_NE(o, nullptr) << name;
    engine::Vec3 p = o->transform.position();
    host.click({p.x + 360, p.y + 640});
  }
  AddressNotice* notice() {
    engine::GameObject* o = host.engine().find("AddressNotice");
    return o ? o->getComponent<AddressNotice>() : nullptr;
  }
  std::vector<std::string> opened;
};

TEST_F(HandoffTest, OnLinuxTheStoreAndMakerPagesOpenAsWebPages) {
  captureOpens(true);
  MoreManager& mm = openMore();
  clickObject("slot1");
  clickObject("moreBtn");
  engine::Settings::set("store.web_page", "https://games.example/{id}/");
  clickObject("slot2");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://tarnwick.games/apps/" + mm.appname[0], "https://tarnwick.games/",
                                              "https://games.example/" + mm.appname[1] + "/"}));
  EXPECT_EQ(notice(), nullptr) << "nothing to tell when every page opened";
}

// The phone profile on a desktop (the reward demo) is where a store address cannot open at all.
TEST_F(HandoffTest, AnAddressThatCannotBeOpenedIsToldOnScreenInThePlayersLanguage) {
  struct Case {
    const char* platform;
    const char* country;
    const char* caption;
    const char* address;
  };
  for (const Case& c : {Case{"linux", "KR", "This page could not be opened", "https://tarnwick.games/"},
                        Case{"android", "US", "This page could not be opened", "market://search"},
                        Case{"android", "KR", "이 주소로 이동이 안 돼요", "market://search"},
                        Case{"android", "JP", "ページに移動できなかった", "market://search"}}) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.country);
    engine::Settings::set("device.platform", c.platform);
    engine::Settings::set("device.country", c.country);
    newRun();
    captureOpens(false);
    openTitle();  // the title starts the app, language included
    openMore();
    clickObject("moreBtn");
    AddressNotice* n = notice();
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->showing());
    ASSERT_TRUE(n->message.get() && n->detail.get());
    EXPECT_TRUE(n->message->gameObject().activeInHierarchy());
    EXPECT_EQ(n->message->text(), c.caption);
    EXPECT_EQ(n->detail->text(), c.address);

    // It outlives the screen it appeared on, and goes by itself.
    clickObject("nextBtn");
    host.frame();
    EXPECT_EQ(host.engine().activeScene(), "MAIN");
    EXPECT_TRUE(n->showing());
    host.advance(AddressNotice::kSeconds + 0.1);
    EXPECT_FALSE(n->showing());
  }
}

TEST_F(HandoffTest, ALongAddressIsShortenedOnTheCardNotInTheOpen) {
  captureOpens(false);
  const std::string page = "https://tarnwick.games/" + std::string(200, 'a') + "/end?account=12345&n=1";
  engine::Settings::set("more.developer_web_page", page);
  openMore();
  clickObject("moreBtn");
  ASSERT_EQ(opened, std::vector<std::string>{page});
  // Asserted first: a missing notice fails this test, not the whole test binary.
  AddressNotice* n = notice();
  ASSERT_NE(n, nullptr);
  ASSERT_TRUE(n->detail.get());
  const std::string shown = n->detail->text();
  EXPECT_LT(shown.size(), 70u);
  EXPECT_EQ(shown.rfind("https://tarnwick.games/", 0), 0u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "/end") << "the query stays off the screen";
  engine::Settings::erase("more.developer_web_page");
}

TEST_F(HandoffTest, TheDesktopMaySkipTheCrossPromotionAtStartAndMoreStillLeadsThere) {
  struct Case {
    const char* platform;
    const char* showAtStart;  // nullptr: unset
    const char* first;
  };
  for (const Case& c : {Case{"linux", nullptr, "MORE"}, Case{"linux", "1", "MORE"}, Case{"linux", "0", "MAIN"},
                        Case{"android", "0", "MORE"}}) {
    SCOPED_TRACE(std::string(c.platform) + " " + (c.showAtStart ? c.showAtStart : "unset"));
    engine::Settings::set("device.platform", c.platform);
    if (c.showAtStart) engine::Settings::set("more.show_at_start", c.showAtStart);
    else engine::Settings::erase("more.show_at_start");
    EXPECT_EQ(game::firstScene(host.engine()), c.first);
  }

  engine::Settings::set("device.platform", "linux");
  captureOpens(true);
  game::StageManager& sm = openTitle();
  engine::Vec3 p = sm.moreBtn->transform().position();
  host.click({p.x + 360, p.y + 640});
  host.frame();
  EXPECT_EQ(host.engine().activeScene(), "MORE");
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace title_test
