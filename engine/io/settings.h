#pragma once
// Deployment settings: built-in defaults in the code that asks, overridden by
// $XDG_CONFIG_HOME/tessera/settings.ini (default ~/.config/tessera/settings.ini) and then by the
// command line. The file holds "key = value" lines; "[section]" makes later keys "section.key";
// lines starting with '#' or ';' are comments. Values are never logged by this module.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace engine {

class Settings {
 public:
  static std::string get(const std::string& key, const std::string& fallback = {});
  static std::optional<std::string> find(const std::string& key);
  static int getInt(const std::string& key, int fallback);
  static double getDouble(const std::string& key, double fallback);
  static void set(const std::string& key, const std::string& value);
  static void erase(const std::string& key);
  static void clear();

  // Reads a settings file; a missing file is fine (false, no log), a bad line is logged by number.
  static bool loadFile(const std::filesystem::path& path);
  static std::filesystem::path defaultFile();
  // Parses "key=value" (from --set); false if there is no '='.
  static bool setFromAssignment(const std::string& assignment);
};

}  // namespace engine
