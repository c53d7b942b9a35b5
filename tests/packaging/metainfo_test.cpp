// What a store and a desktop read in the AppStream file and the launcher entry, checked as
// properties rather than as copies of their strings: the age rating answers for what this build
// does with its default settings (its connections traced with strace while it plays), the texts a
// player reads come in every language the game speaks, every licence of the shipped files is
// named, the project's addresses are on its own domain, and the screenshots are the committed
// frames (packaging/make_screenshots), a landscape one first as the desktop opens.
#if defined(TESSERA_BUILD_DIR)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/game_process.h"
#include "engine/gfx/png.h"
#include "engine/io/settings.h"
#include "support/program_run.h"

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

std::map<std::string, std::string> contentRating(const std::string& xml) {
  std::map<std::string, std::string> rated;
  const std::regex attr(R"re(<content_attribute id="([a-z-]+)">([a-z]+)</content_attribute>)re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attr); it != std::sregex_iterator(); ++it)
    rated[(*it)[1]] = (*it)[2];
  return rated;
}

std::string settingDefault(std::string_view key) {
  for (const auto& k : engine::settingKeys())
    if (k.key == key) return std::string(k.defaultText);
  ADD_FAILURE() << key << " is not a registered setting";
  return {};
}

class MetainfoTest : public ::testing::Test {
 protected:
  const fs::path source = fs::path(TESSERA_ASSETS_DIR).parent_path();
  const std::string xml = readText(fs::path(TESSERA_BUILD_DIR) / "packaging" / "games.tarnwick.tessera.metainfo.xml");
};

// The internet addresses a run of the game connected or sent to, from strace's trace of every
// connect, sendto and sendmsg of the process and its threads.
struct Traced {
  bool ran = false;
  std::string why;  // when it did not
  std::set<std::string> addresses;
};

Traced traceGame(const apptest::XdgTree& xdg, const std::vector<std::string>& gameArgs,
                 const std::map<std::string, std::optional<std::string>>& extraEnv) {
  Traced t;
  const fs::path log = xdg.root() / "connections.trace";
  std::vector<std::string> argv{"strace", "-f", "-qq", "-e", "trace=connect,sendto,sendmsg", "-o", log.string(),
                                apptest::gameBinary().string()};
  argv.insert(argv.end(), gameArgs.begin(), gameArgs.end());
  std::map<std::string, std::optional<std::string>> env{{"TESSERA_ASSETS", std::nullopt},
                                                        {"TESSERA_RB_KEY", std::nullopt},
                                                        {"DISPLAY", std::nullopt},
                                                        {"WAYLAND_DISPLAY", std::nullopt},
                                                        // No machine-wide settings: the build's own defaults.
                                                        {"XDG_CONFIG_DIRS", (xdg.root() / "no-system-config").string()}};
  for (const auto& [k, v] : xdg.env()) env[k] = v;
  for (const auto& [k, v] : extraEnv) env[k] = v;
  // LeakSanitizer cannot work under ptrace; a sanitizer build's traced game keeps its other checks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
  auto r = testsupport::runIn(argv, xdg.root(), env, xdg.root());
  if (r.exitCode != 0) {
    t.why = "exit " + std::to_string(r.exitCode) + ": " + r.err;
    return t;
  }
  t.ran = true;
  const std::string trace = readText(log);
  const std::regex v4(R"re(sa_family=AF_INET, sin_port=htons\((\d+)\), sin_addr=inet_addr\("([^"]+)"\))re");
  const std::regex v6(R"re(sa_family=AF_INET6, sin6_port=htons\((\d+)\).*?inet_pton\(AF_INET6, "([^"]+)")re");
  for (const auto* rx : {&v4, &v6})
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), *rx); it != std::sregex_iterator(); ++it)
      t.addresses.insert((*it)[2].str() + " port " + (*it)[1].str());
  return t;
}

TEST_F(MetainfoTest, TheRatingAnswersForWhatTheDefaultBuildShowsAndSends) {
  ASSERT_FALSE(xml.empty());
  ASSERT_NE(xml.find("<content_rating type=\"oars-1.1\">"), std::string::npos);
  const auto rated = contentRating(xml);

  // The house adverts load unless a setting turns them off: the rating says there are adverts.
  ASSERT_EQ(settingDefault("ads.fail_loads"), "0");
  ASSERT_TRUE(rated.count("money-advertising"));
  EXPECT_NE(rated.at("money-advertising"), "none");

  if (!testsupport::onPath("strace")) GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
  const std::vector<std::string> headless{"--headless", "--frames", "400", "--seed", "1"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = headless;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };

  // The tracer sees what a client sends: the phone build in Korea, with a service key, reaches
  // for its reward service (the loopback default, where nothing answers) once the title is up.
  {
    apptest::XdgTree xdg;
    auto phone = traceGame(xdg, with({"--scene", "MAIN", "--set", "device.platform=android", "--set", "device.country=KR"}),
                           {{"TESSERA_RB_KEY", "0123456789abcdef"}, {"LANG", "ko_KR.UTF-8"}});
    if (!phone.ran && phone.why.find("ptrace") != std::string::npos) GTEST_SKIP() << "no ptrace here: " << phone.why;
    ASSERT_TRUE(phone.ran) << phone.why;
    EXPECT_TRUE(phone.addresses.count("127.0.0.1 port 47443")) << "the reward client's connection was not traced";
  }

  // This build as it is installed: English and Korean players, from the first screen (the
  // cross-promotion) and from the title, where a reward client would start.
  std::set<std::string> connections;
  for (const char* lang : {"C.UTF-8", "ko_KR.UTF-8"})
    for (const auto& args : {with({}), with({"--scene", "MAIN"})}) {
      apptest::XdgTree xdg;
      auto run = traceGame(xdg, args, {{"LANG", lang}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}});
      ASSERT_TRUE(run.ran) << lang << ": " << run.why;
      connections.insert(run.addresses.begin(), run.addresses.end());
    }
  // Not even to the loopback, where the reward client's default servers are: nothing about the
  // player leaves the game, and the rating claims no such sharing. Should a default run start
  // connecting, the rating's social attributes have to say what it sends.
  EXPECT_TRUE(connections.empty()) << "connects to " << *connections.begin() << ": rate social-info and the like";
  for (const char* social : {"social-info", "social-contacts", "social-location", "social-chat", "social-audio"})
    EXPECT_TRUE(!rated.count(social) || rated.at(social) == "none") << social << " is rated, but nothing is sent";
  for (const char* server : {"reward.backend_server", "reward.frontend_server", "reward.log_server"})
    EXPECT_EQ(settingDefault(server).rfind("https://127.0.0.1:", 0), 0u) << server << " defaults to the loopback";
}

TEST_F(MetainfoTest, EveryTextAPlayerReadsComesInEachLanguageTheGameSpeaks) {
  std::set<std::string> languages;
  const std::regex lang(R"re(<lang(?: percentage="\d+")?>([a-z_A-Z]+)</lang>)re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), lang); it != std::sregex_iterator(); ++it)
    languages.insert((*it)[1]);
  // The captions and the how-to pages come in English, Korean and Japanese (assets/ui).
  EXPECT_EQ(languages, (std::set<std::string>{"en", "ko", "ja"}));

  // The developer's name is a name in every language.
  const std::string texts = std::regex_replace(xml, std::regex("<developer [^]*?</developer>"), "");
  for (const char* tag : {"name", "summary", "p", "li", "caption"}) {
    const std::string open = std::string("<") + tag;
    auto count = [&](const std::string& lc) {
      const std::regex rx(open + (lc.empty() ? std::string(">") : " xml:lang=\"" + lc + "\">"));
      return std::distance(std::sregex_iterator(texts.begin(), texts.end(), rx), std::sregex_iterator());
    };
    ASSERT_GT(count(""), 0) << tag;
    for (const char* lc : {"ko", "ja"}) EXPECT_EQ(count(lc), count("")) << tag << " in " << lc;
  }

  const std::string desktop = readText(source / "packaging" / "games.tarnwick.tessera.desktop");
  for (const std::string key : {"Name", "GenericName", "Comment", "Keywords"})
    for (const std::string lc : {"", "ko", "ja"})
      EXPECT_TRUE(std::regex_search(desktop, std::regex("\n" + key + (lc.empty() ? "" : "\\[" + lc + "\\]") + "=.+")))
          << key << "[" << lc << "]";
}

TEST_F(MetainfoTest, EveryLicenceOfTheTreeIsNamedAndTheAddressesAreTheProjects) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(xml, m, std::regex("<project_license>([^<]+)</project_license>")));
  const std::string project = " " + m[1].str() + " ";
  ASSERT_TRUE(std::regex_search(xml, m, std::regex("<metadata_license>([^<]+)</metadata_license>")));
  const std::string metadata = m[1];
  // Each licence text the repository holds covers some of what the package ships; the metadata's
  // own (CC0) covers only it and the licence texts.
  int licences = 0;
  for (const auto& f : fs::directory_iterator(source / "LICENSES")) {
    const std::string id = f.path().stem().string();
    ++licences;
    EXPECT_TRUE(id == metadata || project.find(" " + id + " ") != std::string::npos) << id << " is not in " << project;
  }
  EXPECT_GE(licences, 4);

  ASSERT_TRUE(std::regex_search(xml, m, std::regex("<url type=\"homepage\">https://([^/<]+)[^<]*</url>")));
  const std::string host = m[1];
  for (const char* type : {"bugtracker", "vcs-browser"}) {
    std::smatch u;
    ASSERT_TRUE(std::regex_search(xml, u, std::regex(std::string("<url type=\"") + type + "\">https://([^/<]+)/[^<]*</url>")))
        << type;
    EXPECT_EQ(u[1], host) << type;
  }
  // The id is the reverse of that domain; the developer is named for AppStream 1.0 and for 0.16.
  std::string reversed;
  for (std::string rest = host; !rest.empty();) {
    const auto dot = rest.rfind('.');
    reversed += (reversed.empty() ? "" : ".") + rest.substr(dot == std::string::npos ? 0 : dot + 1);
    rest = dot == std::string::npos ? "" : rest.substr(0, dot);
  }
  EXPECT_NE(xml.find("<id>" + reversed + ".tessera</id>"), std::string::npos) << reversed;
  EXPECT_TRUE(std::regex_search(xml, std::regex("<developer id=\"" + host + "\">\\s*<name>[^<]+</name>"))) << host;
  EXPECT_NE(xml.find("<developer_name>"), std::string::npos);
  EXPECT_TRUE(std::regex_search(xml, std::regex(R"(<replaces>\s*<id>com\.tarnwick\.tessera</id>)")))
      << "the old id is carried over";
}

TEST_F(MetainfoTest, TheReleaseIsThisVersionWithNotes) {
  // The version macro is a string literal joined into the pattern. The \s* parts accept line
  // breaks and indentation, and the entry needs at least an opening paragraph in its description.
  const std::regex release("<release version=\"" TESSERA_VERSION "\" date=\"\\d{4}-\\d{2}-\\d{2}\">\\s*<description>\\s*<p>");
  EXPECT_TRUE(std::regex_search(xml, release)) << xml;
}

TEST_F(MetainfoTest, ScreenshotsAreTheCommittedFramesUnderTheHomepageALandscapeOneFirst) {
  std::smatch home;
  ASSERT_TRUE(std::regex_search(xml, home, std::regex("<url type=\"homepage\">([^<]+)</url>")));
  const std::regex image("<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">([^<]+)</image>");
  int count = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator(); ++it, ++count) {
    const std::string url = (*it)[3];
    const std::string prefix = home[1].str() + "/screenshots/";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    auto png = engine::loadPngFile(source / "packaging" / "screenshots" / url.substr(prefix.size()));
    ASSERT_TRUE(png) << url << " has no committed file";
    EXPECT_EQ(png->width(), std::stoi((*it)[1])) << url;
    EXPECT_EQ(png->height(), std::stoi((*it)[2])) << url;
    if (count == 0) {
      EXPECT_GT(png->width(), png->height()) << "the first screenshot is landscape, as the desktop opens";
    }
  }
  EXPECT_GE(count, 2);
  std::smatch first;
  ASSERT_TRUE(std::regex_search(xml, first, std::regex("<screenshot[ >][^>]*")));
  EXPECT_EQ(first[0], "<screenshot type=\"default\"") << "the first screenshot is the default";
}

}  // namespace
#endif
