// The settings reference (docs/settings.md), the registry of keys in the code and the keys the code
// actually reads must say the same, so none of the three drifts from the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/game_process.h"
#include "engine/io/settings.h"

namespace {

namespace fs = std::filesystem;

// TESSERA_ASSETS_DIR must not end in a slash: the parent of /src/assets is /src, but the parent of
// /src/assets/ is /src/assets.
fs::path sourceRoot() { return fs::path(TESSERA_ASSETS_DIR).parent_path(); }

// A file that cannot be opened gives an empty string rather than an error, so the tests assert
// that the reference and the man page are not empty before comparing them.
std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string registryKeyFor(const std::string& literal, bool prefix) {
  // A prefix is only the start of a key, so an x stands in for the part added at run time: for the
  // prefix a.b. the lookup asks for a.b.x, and only an entry spelled a.b.* counts. Any other
  // answer gives an empty string.
  if (prefix) {
    const auto* info = engine::findSettingKey(literal + "x");
    return info && info->key == literal + "*" ? std::string(info->key) : std::string();
  }
  // Returns the entry's own key and not the literal, so the caller's comparison also fails when
  // the lookup answers with a differently spelled entry.
  const auto* info = engine::findSettingKey(literal);
  return info ? std::string(info->key) : std::string();
}

struct Read {
  std::string where;
  std::optional<std::string> fallback;  // a literal default at the call
};

// Every settings key the game's code names: in calls to Settings (a literal followed by '+' is a
// prefix) and in any string literal that is a whole dotted key of a settings section.
std::map<std::string, std::vector<Read>> keysReadByTheCode() {
  // Group 1 is the key, group 2 the plus sign of a prefix, group 3 the default. The default must
  // be a lone literal right before the closing parenthesis: with 3 it is captured, with a named
  // constant or an expression the call still matches but has no fallback to compare.
  static const std::regex call(R"re(Settings::(?:get|find|getInt|getDouble)\s*\(\s*"([^"]+)"\s*(\+)?(?:,\s*("[^"]*"|[-0-9.]+)\s*\))?)re");
  // Catches keys that reach Settings indirectly, for example through a constant or a helper. Keys
  // outside these five sections are seen only by the call pattern.
  static const std::regex literal(R"re("((?:device|app|more|ads|reward)\.[a-z0-9_.]+)")re");
  std::map<std::string, std::vector<Read>> out;
  for (const char* dir : {"engine", "game", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot() / dir)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      // Scanning it would make registered keys count as read, and the test for unread keys could
      // then miss them.
      if (entry.path().filename() == "settings_keys.cpp") continue;  // the registry itself
      const std::string text = readText(entry.path());
      const std::string where = fs::relative(entry.path(), sourceRoot()).string();
      for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        std::string key = (*it)[1];
        // Uses the registry's spelling of a prefix, so a.b. followed by a plus becomes a.b.* and
        // can be compared directly.
        if ((*it)[2].matched) key += "*";
        Read r{where, std::nullopt};
        if ((*it)[3].matched) {
          std::string f = (*it)[3];
          r.fallback = f.front() == '"' ? f.substr(1, f.size() - 2) : f;
        }
        // Each matching call is kept, so two calls with different defaults for one key are both
        // checked.
        out[key].push_back(r);
      }
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        std::string key = (*it)[1];
        if (key.back() == '.') key += "*";
        // Adds a place only for a key not recorded yet. Either way a key in the map has at least
        // one entry, which the test relies on when it takes the first one for its message.
        if (!out.count(key)) out[key].push_back({where, std::nullopt});
      }
    }
  }
  return out;
}

bool sameDefault(const std::string& registry, const std::string& code) {
  if (registry == code) return true;
  char* e1 = nullptr;
  char* e2 = nullptr;
  // Numbers are compared by value, so 1 and 1.0 agree, while 30 and 30s do not because strtod
  // stops before the s. An empty registry default is excluded below, since strtod turns empty text
  // into 0 and it would equal a default of 0.
  double a = std::strtod(registry.c_str(), &e1), b = std::strtod(code.c_str(), &e2);
  return !registry.empty() && *e1 == '\0' && *e2 == '\0' && a == b;
}

TEST(SettingsReference, EveryKeyTheCodeReadsIsInTheRegistryWithTheSameDefaultAndEveryRegisteredKeyIsRead) {
  const auto reads = keysReadByTheCode();
  ASSERT_FALSE(reads.empty());
  std::set<std::string> read;
  for (const auto& [key, at] : reads) {
    const bool prefix = key.back() == '*';
    const std::string registered = registryKeyFor(prefix ? key.substr(0, key.size() - 1) : key, prefix);
    EXPECT_EQ(registered, key) << key << " is read in " << at.front().where
                               << " but is not in the registry (the settings_keys.cpp of engine/, game/ or app/) and docs/settings.md";
    read.insert(key);
    const auto* info = engine::findSettingKey(prefix ? key.substr(0, key.size() - 1) + "x" : key);
    if (!info) continue;
    for (const auto& r : at)
      if (r.fallback) {
        EXPECT_TRUE(sameDefault(std::string(info->defaultText), *r.fallback))
            << key << " defaults to '" << *r.fallback << "' in " << r.where << " but the registry says '"
            << info->defaultText << "'";
      }
  }
  for (const auto& k : engine::settingKeys())
    EXPECT_TRUE(read.count(std::string(k.key))) << k.key << " is registered but no code reads it";
}

TEST(SettingsReference, TheDocumentListsEveryRegisteredKeyWithItsDefaultAndProfileAndNoOther) {
  const std::string doc = readText(sourceRoot() / "docs/settings.md");
  ASSERT_FALSE(doc.empty());
  // The last group is greedy up to the final bar of the line, so a meaning may itself contain
  // bars. The header and separator rows have no key in backticks and are skipped.
  static const std::regex row(R"re(\n\| `([^`]+)` \| ([^|]+) \| ([^|]+) \| (.+) \|)re");
  struct Row {
    std::string def, profile, meaning;
  };
  std::map<std::string, Row> documented;
  for (std::sregex_iterator it(doc.begin(), doc.end(), row), end; it != end; ++it) {
    // Drops the backticks and the padding that aligns the table's columns, leaving the bare
    // default.
    std::string def = std::regex_replace(std::string((*it)[2]), std::regex("`|\\s+$"), "");
    std::string profile = std::regex_replace(std::string((*it)[3]), std::regex("\\s+$"), "");
    // emplace keeps the first row of a key and reports failure for a second one.
    EXPECT_TRUE(documented.emplace((*it)[1], Row{def, profile, (*it)[4]}).second) << (*it)[1] << " twice";
  }
  for (const auto& k : engine::settingKeys()) {
    auto it = documented.find(std::string(k.key));
    if (it == documented.end()) {
      ADD_FAILURE() << k.key << " is missing from docs/settings.md";
      continue;
    }
    EXPECT_EQ(it->second.def, k.defaultText.empty() ? "none" : std::string(k.defaultText)) << k.key;
    EXPECT_EQ(it->second.profile, k.profile) << k.key;
    // The meaning is the registry's, word for word, and a choice lists its values.
    std::string meaning(k.meaning);
    // Choices stored as a|b are documented as One of a, b, with each value in backticks.
    if (!k.choices.empty())
      meaning += " One of `" + std::regex_replace(std::string(k.choices), std::regex("\\|"), "`, `") + "`.";
    EXPECT_EQ(it->second.meaning, meaning) << k.key;
    // Rows that match the registry are removed, so what remains after the loop is documented but
    // not registered.
    documented.erase(it);
  }
  for (const auto& [key, _] : documented) ADD_FAILURE() << key << " is documented but not in the registry";
  // The README points to the reference.
  EXPECT_NE(readText(sourceRoot() / "README.md").find("docs/settings.md"), std::string::npos);
}

// The words of a section: from the line `start` to the next line starting with `next`.
std::string section(const std::string& text, const std::string& start, const std::string& next) {
  const auto b = text.find(start);
  if (b == std::string::npos) return {};
  // The search begins after the start words; otherwise .SH OPTIONS would end at once at its own
  // .SH. Without a next heading the section runs to the end of the text.
  const auto e = text.find(next, b + start.size());
  return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Collects group 1 of each match. The set drops order and repeats, so two texts may list the same
// names differently and still compare equal.
std::set<std::string> matches(const std::string& text, const std::regex& re) {
  std::set<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// Roff writes a literal hyphen as a backslash and a hyphen; the patterns below expect plain option
// names.
std::string unescapeRoff(std::string s) { return std::regex_replace(s, std::regex(R"(\\-)"), "-"); }

TEST(SettingsReference, HelpManPageAndReferenceNameTheSameOptionsEnvironmentExitStatusesAndKeys) {
  apptest::XdgTree xdg;
  const auto run = apptest::runGame({{"--help"}, xdg.env()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string help = run.output;
  // This is the source of the man page, where CMake's placeholder for the documentation directory
  // still stands, as checked further down.
  const std::string man = unescapeRoff(readText(sourceRoot() / "packaging/tessera.6"));
  const std::string doc = readText(sourceRoot() / "docs/settings.md");
  ASSERT_FALSE(man.empty());

  // Both patterns are tied to the start of a line, so an option mentioned inside a description is
  // not taken for an entry.
  const std::regex helpOption(R"(\n  (?:-h, )?(--[a-z-]+))"), manOption(R"(\n\.BI? (--[a-z-]+))");
  const auto helpOptions = matches(section(help, "Options:", "\nControls"), helpOption);
  // Guards the equality below, which two empty sets would also satisfy if a heading or the layout
  // changed.
  EXPECT_GE(helpOptions.size(), 15u);
  EXPECT_EQ(helpOptions, matches(section(man, ".SH OPTIONS", ".SH "), manOption));
  for (const auto& o : matches(doc, std::regex(R"(`(--[a-z-]+))")))
    EXPECT_TRUE(helpOptions.count(o)) << o << " is in docs/settings.md but not in --help";

  const std::regex envName(R"(\b((?:XDG|TESSERA|LC)_[A-Z_]+|LANG)\b)");
  const auto helpEnv = matches(section(help, "Environment:", "\nExit status"), envName);
  EXPECT_TRUE(helpEnv.count("TESSERA_RB_KEY") && helpEnv.count("XDG_STATE_HOME")) << help;
  EXPECT_EQ(helpEnv, matches(section(man, ".SH ENVIRONMENT", ".SH "), envName));

  const auto helpExits = matches(section(help, "Exit status:", "\n\n"), std::regex(R"(\n  ([0-9])  )"));
  // The statuses are spelled out, so adding one means changing this set as well as both texts.
  EXPECT_EQ(helpExits, (std::set<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(helpExits, matches(section(man, ".SH EXIT STATUS", ".SH "), std::regex(R"(\n\.B ([0-9])\n)")));

  // The man page lists every key of the registry (docs/settings.md is held to it above).
  std::set<std::string> registered;
  for (const auto& k : engine::settingKeys()) registered.insert(std::string(k.key));
  EXPECT_EQ(matches(section(man, ".SH SETTINGS", ".SH "), std::regex(R"(\n\.BR ([a-z_.*]+) )")), registered);

  // Both point at the reference where it is installed; the log lives in XDG_STATE_HOME.
  EXPECT_NE(man.find("@CMAKE_INSTALL_FULL_DOCDIR@/settings.md"), std::string::npos);
  // (The game binary of this build tree finds the sources' copy.)
  EXPECT_NE(help.find((fs::canonical(sourceRoot()) / "docs/settings.md").string()), std::string::npos) << help;
  EXPECT_NE(section(man, ".SH FILES", ".SH ").find("~/.local/state/tessera/tessera.log"), std::string::npos);
  // On its own this would also hold for a missing section, but the check before it fails in that
  // case.
  EXPECT_EQ(section(man, ".SH FILES", ".SH ").find("and the log"), std::string::npos);
  // The keys --help and the man page name for playing.
  for (const char* control : {"Space", "arrow keys", "+ and -"})
    EXPECT_NE(section(help, "Controls", "\nEnvironment").find(control), std::string::npos) << control;
  // The man page is searched as roff source, so the plus and minus keys are looked for as the
  // macro line that prints them.
  for (const char* control : {"Space", "arrow keys", ".BR + \" and \" -"})
    EXPECT_NE(section(man, ".SH CONTROLS", ".SH ").find(control), std::string::npos) << control;
}

}  // namespace
