// The settings reference (docs/settings.md), the registry of keys in the code and the keys the code
// actually reads must say the same, so none of the three drifts from the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/io/settings.h"

namespace {

namespace fs = std::filesystem;

fs::path sourceRoot() { return fs::path(TESSERA_ASSETS_DIR).parent_path(); }

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string registryKeyFor(const std::string& literal, bool prefix) {
  if (prefix) {
    const auto* info = engine::findSettingKey(literal + "x");
    return info && info->key == literal + "*" ? std::string(info->key) : std::string();
  }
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
  static const std::regex call(R"re(Settings::(?:get|find|getInt|getDouble)\s*\(\s*"([^"]+)"\s*(\+)?(?:,\s*("[^"]*"|[-0-9.]+)\s*\))?)re");
  static const std::regex literal(R"re("((?:device|app|more|ads|reward)\.[a-z0-9_.]+)")re");
  std::map<std::string, std::vector<Read>> out;
  for (const char* dir : {"engine", "game", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot() / dir)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      if (entry.path().filename() == "settings_keys.cpp") continue;  // the registry itself
      const std::string text = readText(entry.path());
      const std::string where = fs::relative(entry.path(), sourceRoot()).string();
      for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        std::string key = (*it)[1];
        if ((*it)[2].matched) key += "*";
        Read r{where, std::nullopt};
        if ((*it)[3].matched) {
          std::string f = (*it)[3];
          r.fallback = f.front() == '"' ? f.substr(1, f.size() - 2) : f;
        }
        out[key].push_back(r);
      }
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        std::string key = (*it)[1];
        if (key.back() == '.') key += "*";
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
      if (r.fallback)
        EXPECT_TRUE(sameDefault(std::string(info->defaultText), *r.fallback))
            << key << " defaults to '" << *r.fallback << "' in " << r.where << " but the registry says '"
            << info->defaultText << "'";
  }
  for (const auto& k : engine::settingKeys())
    EXPECT_TRUE(read.count(std::string(k.key))) << k.key << " is registered but no code reads it";
}

TEST(SettingsReference, TheDocumentListsEveryRegisteredKeyWithItsDefaultAndProfileAndNoOther) {
  const std::string doc = readText(sourceRoot() / "docs/settings.md");
  ASSERT_FALSE(doc.empty());
  static const std::regex row(R"re(\n\| `([^`]+)` \| ([^|]+) \| ([^|]+) \| ([^|]+) \|)re");
  std::map<std::string, std::pair<std::string, std::string>> documented;
  for (std::sregex_iterator it(doc.begin(), doc.end(), row), end; it != end; ++it) {
    std::string def = std::regex_replace(std::string((*it)[2]), std::regex("`|\\s+$"), "");
    std::string profile = std::regex_replace(std::string((*it)[3]), std::regex("\\s+$"), "");
    EXPECT_TRUE(documented.emplace((*it)[1], std::make_pair(def, profile)).second) << (*it)[1] << " twice";
  }
  for (const auto& k : engine::settingKeys()) {
    auto it = documented.find(std::string(k.key));
    if (it == documented.end()) {
      ADD_FAILURE() << k.key << " is missing from docs/settings.md";
      continue;
    }
    EXPECT_EQ(it->second.first, k.defaultText.empty() ? "none" : std::string(k.defaultText)) << k.key;
    EXPECT_EQ(it->second.second, k.profile) << k.key;
    documented.erase(it);
  }
  for (const auto& [key, _] : documented) ADD_FAILURE() << key << " is documented but not in the registry";
  // The README points to the reference.
  EXPECT_NE(readText(sourceRoot() / "README.md").find("docs/settings.md"), std::string::npos);
}

}  // namespace
