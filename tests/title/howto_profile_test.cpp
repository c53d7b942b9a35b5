// The how-to pages by device profile: on linux they show the mouse and keys (the linux variants
// shipped in assets/textures), on android the touch pages.
#include "engine/io/kv_store.h"
#include "engine/platform/device.h"
#include "engine/ui/widget.h"
#include "game/services/language.h"
#include "title/title_fixture.h"

namespace title_test {
namespace {

class HowToByProfile : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    std::error_code ec;
    std::filesystem::create_directory_symlink(std::filesystem::path(TESSERA_ASSETS_DIR) / "textures",
                                              assets_ / "textures", ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown() override {
    engine::Settings::erase("device.platform");
    engine::Device::forgetTouchPrimary();
    TitleTest::TearDown();
  }
};

TEST_F(HowToByProfile, LinuxPagesSpeakOfTheMouseAndKeysAndroidOnesOfFingers) {
  struct Case {
    const char* platform;
    const char* language;  // the player's choice
    int touch;             // what the host says of touch: -1 nothing, 0 not the main input, 1 the main input
    // Expected picture and text of pages 1..3.
    std::array<const char*, 3> pictures, texts;
  };
  const Case cases[] = {
      {"linux", "en", -1,
       {"howto01", "howto02", "howto03_linux"},
       {"howtotext01_linux_en", "howtotext02_linux_en", "howtotext03_linux_en"}},
      {"linux", "kr", -1,
       {"howto01", "howto02", "howto03_linux"},
       {"howtotext01_linux_kr", "howtotext02_linux_kr", "howtotext03_linux_kr"}},
      {"linux", "jp", -1,
       {"howto01", "howto02", "howto03_linux"},
       {"howtotext01_linux_jp", "howtotext02_linux_jp", "howtotext03_linux_jp"}},
      {"android", "en", -1, {"howto01", "howto02", "howto03"}, {"howtotext01_en", "howtotext02_en", "howtotext03_en"}},
      // A browser says what the player has: a phone's touch page on any platform, and the mouse
      // pages on a desktop browser.
      {"linux", "en", 1, {"howto01", "howto02", "howto03"}, {"howtotext01_en", "howtotext02_en", "howtotext03_en"}},
      {"android", "en", 0,
       {"howto01", "howto02", "howto03_linux"},
       {"howtotext01_linux_en", "howtotext02_linux_en", "howtotext03_linux_en"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.language + " touch " + std::to_string(c.touch));
    newRun();
    engine::Settings::set("device.platform", c.platform);
    if (c.touch < 0) engine::Device::forgetTouchPrimary(); else engine::Device::setTouchPrimary(c.touch == 1);
    prefs().setString(game::language::KEY, c.language);
    game::StageManager& sm = openTitle();
    sm.showHowTo();
    for (int page = 0; page < 3; ++page) {
      SCOPED_TRACE(page + 1);
      ASSERT_EQ(sm.howToIdx, page + 1);
      const auto picture = engine::Resources::loadTexture(c.pictures[static_cast<std::size_t>(page)]);
      const auto text = engine::Resources::loadTexture(c.texts[static_cast<std::size_t>(page)]);
      ASSERT_TRUE(picture && text) << "shipped";
      EXPECT_EQ(sm.howToImg->texture(), picture);
      EXPECT_EQ(sm.howToTxt->texture(), text);
      sm.howtoNext();
    }
    sm.hideHowTo();
  }
}

}  // namespace
}  // namespace title_test
