#include "engine/io/settings.h"

#include <cstdlib>
#include <fstream>

#include "engine/io/log.h"

namespace engine {
namespace {
std::map<std::string, std::string>& values() {
  static std::map<std::string, std::string> v;
  return v;
}
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

std::optional<std::string> Settings::find(const std::string& key) {
  auto it = values().find(key);
  if (it == values().end()) return std::nullopt;
  return it->second;
}

std::string Settings::get(const std::string& key, const std::string& fallback) {
  auto v = find(key);
  return v ? *v : fallback;
}

int Settings::getInt(const std::string& key, int fallback) {
  auto v = find(key);
  if (!v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v->c_str(), &end, 10);
  return (end && *end == '\0' && !v->empty()) ? static_cast<int>(n) : fallback;
}

double Settings::getDouble(const std::string& key, double fallback) {
  auto v = find(key);
  if (!v) return fallback;
  char* end = nullptr;
  double d = std::strtod(v->c_str(), &end);
  return (end && *end == '\0' && !v->empty()) ? d : fallback;
}

void Settings::set(const std::string& key, const std::string& value) { values()[key] = value; }
void Settings::erase(const std::string& key) { values().erase(key); }
void Settings::clear() { values().clear(); }

bool Settings::loadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line, section;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      section = trim(t.substr(1, t.size() - 2));
      continue;
    }
    auto eq = t.find('=');
    if (eq == std::string::npos) {
      log("settings: line " + std::to_string(number) + " of " + path.string() + " has no '='; ignored");
      continue;
    }
    std::string key = trim(t.substr(0, eq));
    if (!section.empty()) key = section + "." + key;
    set(key, trim(t.substr(eq + 1)));
  }
  return true;
}

std::filesystem::path Settings::defaultFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "tessera" / "settings.ini";
}

bool Settings::setFromAssignment(const std::string& assignment) {
  auto eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  set(trim(assignment.substr(0, eq)), trim(assignment.substr(eq + 1)));
  return true;
}

}  // namespace engine
