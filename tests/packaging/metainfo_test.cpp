// What a store reads in the AppStream file beyond its validity: an age rating that admits the
// adverts, a release entry with notes for the version being built, the controls, and screenshots
// that are the committed frames (packaging/make_screenshots) under the project's web address.
#if defined(TESSERA_BUILD_DIR)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "engine/gfx/png.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers have to check for
// that themselves.
std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MetainfoTest : public ::testing::Test {
 protected:
  const fs::path source = fs::path(TESSERA_ASSETS_DIR).parent_path();
  // The XML comes from the build tree and the screenshots from the source tree. GoogleTest makes a
  // new fixture for each test, so each one reads the file again.
  const std::string xml = readText(fs::path(TESSERA_BUILD_DIR) / "packaging" / "com.tarnwick.tessera.metainfo.xml");
};

TEST_F(MetainfoTest, RatesTheAdvertsAndTheSharedAccountAndSellsNothing) {
  // This has to come first: the check below that a text is absent would pass on an empty file.
  ASSERT_FALSE(xml.empty());
  EXPECT_NE(xml.find("<content_rating type=\"oars-1.1\">"), std::string::npos);
  EXPECT_NE(xml.find("<content_attribute id=\"money-advertising\">moderate</content_attribute>"), std::string::npos);
  EXPECT_NE(xml.find("<content_attribute id=\"social-info\">intense</content_attribute>"), std::string::npos);
  // Gold is earned, never bought.
  EXPECT_EQ(xml.find("money-purchasing"), std::string::npos);
  EXPECT_NE(xml.find("<project_license>MIT AND CC-BY-4.0 AND OFL-1.1</project_license>"), std::string::npos);
  EXPECT_NE(xml.find("<developer_name>"), std::string::npos);
}

TEST_F(MetainfoTest, TheReleaseIsThisVersionWithNotes) {
  // The version macro is a string literal joined into the pattern. The \s* parts accept line
  // breaks and indentation, and the entry needs at least an opening paragraph in its description.
  const std::regex release("<release version=\"" TESSERA_VERSION "\" date=\"\\d{4}-\\d{2}-\\d{2}\">\\s*<description>\\s*<p>");
  EXPECT_TRUE(std::regex_search(xml, release)) << xml;
}

TEST_F(MetainfoTest, ScreenshotsAreTheCommittedFramesUnderTheHomepage) {
  std::smatch home;
  ASSERT_TRUE(std::regex_search(xml, home, std::regex("<url type=\"homepage\">([^<]+)</url>")));
  const std::regex image("<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">([^<]+)</image>");
  int count = 0;
  // The iterator keeps a pointer to the regex, so image has to be a named object that outlives the
  // loop. Its groups are width, height and address.
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator(); ++it, ++count) {
    const std::string url = (*it)[3];
    const std::string prefix = home[1].str() + "/screenshots/";
    // Searching back from position 0 can only match at the start, so 0 means the address begins
    // with the prefix. That makes the substr below valid: it leaves just the file name.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    auto png = engine::loadPngFile(source / "packaging" / "screenshots" / url.substr(prefix.size()));
    ASSERT_TRUE(png) << url << " has no committed file";
    EXPECT_EQ(png->width(), std::stoi((*it)[1])) << url;
    EXPECT_EQ(png->height(), std::stoi((*it)[2])) << url;
  }
  // Without this count, a file with no matching image would skip the loop and pass.
  EXPECT_GE(count, 2);
  EXPECT_NE(xml.find("<screenshot type=\"default\">"), std::string::npos);
}

}  // namespace
#endif
