// The pictures' names in the three languages, as the art tools built them into the assets: each
// picture has one in each language, in that language's script and drawn by the shipped fonts,
// and a category; the title's picture panel shows the name in the player's language.
#include "game/title/picture_names.h"

#include <unistd.h>

#include <fstream>
#include <functional>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/widget.h"
#include "support/shipped_fonts.h"
#include "title/title_fixture.h"

namespace title_test {
namespace {

namespace names = game::picture_names;

// Written in the language's script: names borrow a Latin letter or two ("Tシャツ", "OKの手").
bool inScriptOf(const std::string& text, const std::string& cc) {
  for (const auto& c : testsupport::codePoints(text)) {
    const bool hangul = c.cp >= 0xAC00 && c.cp <= 0xD7A3;
    const bool kanaOrKanji = (c.cp >= 0x3040 && c.cp <= 0x30FF) || (c.cp >= 0x4E00 && c.cp <= 0x9FFF);
    if (cc == "kr" ? hangul : kanaOrKanji) return true;
  }
  return false;
}

TEST(PictureNames, EveryPictureIsNamedInEachLanguageAndTheFontsDrawIt) {
  engine::Resources::setRoot(TESSERA_ASSETS_DIR);
  testsupport::ShippedFonts fonts;
  ASSERT_TRUE(fonts.loaded());
  EXPECT_EQ(names::nameOf(1, "en"), "Bar Of Soap");
  EXPECT_EQ(names::categories().size(), 7u);
  int englishKept = 0;
  for (int n = 1; n <= 993; ++n) {
    SCOPED_TRACE(n);
    const std::string en = names::nameOf(n, "en");
    ASSERT_FALSE(en.empty());
    EXPECT_TRUE(testsupport::writtenIn(en, "en")) << en;
    for (const char* cc : {"kr", "jp"}) {
      const std::string name = names::nameOf(n, cc);
      ASSERT_FALSE(name.empty());
      // Newer than the CLDR release (no translation yet), or a Latin abbreviation ("CD", "DNA").
      if (!inScriptOf(name, cc)) ++englishKept;
      EXPECT_EQ(fonts.missing(name), "") << cc << ": " << name;
    }
    const std::string cat = names::categoryOf(n);
    EXPECT_NE(std::find(names::categories().begin(), names::categories().end(), cat), names::categories().end()) << cat;
  }
  EXPECT_LT(englishKept, 2 * 30) << "names in Latin letters, over both languages";
  for (const std::string& key : names::categories())
    for (const char* cc : {"en", "kr", "jp"}) {
      EXPECT_TRUE(testsupport::writtenIn(names::categoryCaption(key, cc), cc)) << key << " " << cc;
      EXPECT_EQ(fonts.missing(names::categoryCaption(key, cc)), "");
    }
  EXPECT_TRUE(names::nameHolds(1, "soap", "en"));
  EXPECT_TRUE(names::nameHolds(1, "bar of", "en"));
  EXPECT_FALSE(names::nameHolds(1, "soup", "en"));
}

// A names file that is damaged, missing, a folder or of the wrong shape: the pictures show no
// names, and the log says which file and why.
TEST(PictureNames, ANamesFileThatCannotBeReadIsLoggedWithWhy) {
  const auto root = std::filesystem::temp_directory_path() / ("tessera-names-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "LEVEL");
  const auto file = root / "LEVEL" / "names.json";
  std::string noise(4096, '\0');
  std::uint32_t x = 12345;
  for (auto& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* why;
  };
  const Case cases[] = {
      {"random bytes", [&] { std::ofstream(file, std::ios::binary) << noise; }, "it is not JSON"},
      {"half a file", [&] { std::ofstream(file) << R"({"pictures": {"1": {"en": "Bar)"; }, "it is not JSON"},
      {"a list", [&] { std::ofstream(file) << "[1, 2]"; }, "it is not a JSON object"},
      {"missing", [&] { std::filesystem::remove(file); }, "it cannot be opened"},
      {"a folder", [&] { std::filesystem::create_directory(file); }, "it is not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove_all(file, ec);
    c.make();
    engine::LogCapture log;
    engine::Resources::setRoot(root);
    EXPECT_EQ(names::nameOf(1, "en"), "");
    EXPECT_EQ(log.count("picture names could not be read from " + file.string() + " (" + c.why), 1)
        << (log.lines().empty() ? std::string("nothing logged") : log.lines().back());
    engine::Resources::setRoot(TESSERA_ASSETS_DIR);
    EXPECT_EQ(names::nameOf(1, "en"), "Bar Of Soap");
  }
  std::filesystem::remove_all(root);
}

class PictureNamePanel : public TitleTest {};

TEST_F(PictureNamePanel, ThePanelShowsThePicturesNameInThePlayersLanguage) {
  std::filesystem::copy_file(std::filesystem::path(TESSERA_ASSETS_DIR) / "LEVEL" / "names.json",
                             assets_ / "LEVEL" / "names.json");
  for (const char* country : {"US", "KR", "JP"}) {
    SCOPED_TRACE(country);
    newRun();
    engine::Settings::set("device.platform", "android");
    engine::Settings::set("device.country", country);
    openTitle();
    game::Vars::clearLevels[0] = 1;
    manager().selectLevel("1");
    host.frame();
    const engine::Label* name = manager().continueName.get();
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->gameObject().activeInHierarchy());
    EXPECT_EQ(name->text(), names::nameOf(1, game::Vars::countryCode));
    if (game::Vars::countryCode != "en") { EXPECT_TRUE(inScriptOf(name->text(), game::Vars::countryCode)) << name->text(); }
  }
  engine::Settings::erase("device.platform");
  engine::Settings::erase("device.country");
}

}  // namespace
}  // namespace title_test
