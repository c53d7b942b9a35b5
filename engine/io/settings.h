#pragma once
// Deployment settings: built-in defaults in the code that asks, overridden in turn by the
// system-wide files (tessera/settings.ini in each of $XDG_CONFIG_DIRS, default
// /etc/xdg/tessera/settings.ini, the least important read first), the user's
// $XDG_CONFIG_HOME/tessera/settings.ini (default ~/.config/tessera/settings.ini) or the file
// named with --settings in its place, and then the command line. A file holds "key = value"
// lines; "[section]" makes later keys "section.key"; lines starting with '#' or ';' are comments.
//
// Every key the game reads is listed in one registry (settingKeys()): the engine registers the keys
// it reads itself, the game and the app register theirs at start, before any settings are read.
// docs/settings.md describes the same list and a test keeps the two, and the code's reads, in step. A value that does not fit its
// key, an unknown key and a line that is not "key = value" each get one log line naming the file,
// the line, the key and what was expected. Secret values are never logged.
#include <filesystem>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class SettingKind {
  Text,      // any text
  List,      // comma-separated names
  Whole,     // a whole number
  Seconds,   // a number of seconds, 0 or more
  Flag,      // 0 or 1
  Choice,    // one of `choices` ("a|b")
  Country,   // two letters
  Address,   // scheme://...
  Https,     // https://...
  Path,      // a file
  Secret,    // text never echoed, never taken from the command line
};

struct SettingInfo {
  std::string_view key;          // a trailing '*' stands for any non-empty rest ("device.app.*")
  SettingKind kind;
  std::string_view defaultText;  // as the reference shows it; empty means "none"
  std::string_view profile;      // "both", "linux" or "android": the device profile that uses it
  std::string_view meaning;
  std::string_view choices = {};
  // For a key whose built-in default must not stand in for a refused value (an address that
  // requests would then go to instead): what stays off, for the log ("the reward client stays
  // off"). Such a key's refused value leaves it refused (Settings::refused), neither defaulted nor
  // kept at a value given before it, in the same file or any earlier one or option.
  std::string_view whenRefused = {};
  // For a whole number: the range it must lie in (a value outside it is refused like any bad value).
  long long least = std::numeric_limits<long long>::min();
  long long most = std::numeric_limits<long long>::max();
};

// Adds a layer's keys to the registry. The table must live as long as the program (a static one);
// a key already registered is left as it is, so a layer may register each time it is set up.
void registerSettingKeys(std::span<const SettingInfo> keys);
// Every registered key, the engine's first, then in the order registered. Entries never move: a
// pointer from findSettingKey stays valid.
const std::deque<SettingInfo>& settingKeys();
const SettingInfo* findSettingKey(std::string_view key);
// Empty when the value fits the key; otherwise what was expected ("a number of seconds, 0 or more").
std::string settingValueProblem(const SettingInfo& info, std::string_view value);

// The result of reading settings text; nothing is applied.
struct SettingsParse {
  std::vector<std::pair<std::string, std::string>> values;  // accepted, in file order
  std::vector<std::string> warnings;                         // one line per fault, ready to log
  bool garbage = false;                                      // not a settings file: values is empty
  bool hasSecret = false;                                    // a secret key was given
  std::vector<std::string> refused;  // keys with `whenRefused` whose last value was refused (earlier ones are dropped)
};
// Parses the text of a settings file; `source` names it in the warnings.
SettingsParse parseSettingsText(std::string_view text, const std::string& source);

class Settings {
 public:
  static std::string get(const std::string& key, const std::string& fallback = {});
  static std::optional<std::string> find(const std::string& key);
  static int getInt(const std::string& key, int fallback);
  static double getDouble(const std::string& key, double fallback);
  static void set(const std::string& key, const std::string& value);
  static void erase(const std::string& key);
  // True when the key's value was refused and its default must not be used (SettingInfo::whenRefused);
  // a later valid value clears it.
  static bool refused(const std::string& key);
  static void clear();
  // Every key set now, in key order (a recording keeps the ones that steer a run).
  static std::map<std::string, std::string> all();

  enum class Load { Read, Missing, Failed };
  // Where a file comes from: named by the player (--settings), the user's default one, or a
  // system-wide one (which never becomes file()).
  enum class Origin { Named, User, System };
  // Reads a settings file and applies what fits, logging each fault. A missing file is Missing
  // with no log line (the caller decides whether that is an error); a directory, an unreadable
  // file or one too large is Failed with one line. A file read by default (User, System) must be
  // a regular file: anything else (a FIFO, which would wait for a writer for ever, a device) is
  // Failed with one line, without waiting. A named file may be any readable file: /dev/null, a
  // pipe such as <(...). A file other users can read that holds a secret gets a warning.
  static Load load(const std::filesystem::path& path, Origin origin = Origin::Named);
  // The system-wide files, in the order they are read (the least important first).
  static std::vector<std::filesystem::path> systemFiles();
  // As load(); true when the file was read.
  static bool loadFile(const std::filesystem::path& path);
  static std::filesystem::path defaultFile();
  // Where the settings reference (settings.md) is for this executable: installed under
  // <prefix>/share/doc/tessera, or the sources' docs/ from a build tree.
  static std::filesystem::path referenceFile();
  // The settings file this run reads: the one named with setFile (or last loaded), else the default.
  static std::filesystem::path file();
  static void setFile(const std::filesystem::path& path);
  // Applies "key=value" (from --set); false, with `error` set, for a line that is refused outright
  // (no '=', or a secret key, which must not sit in the process list). A value that does not fit
  // its key is logged and ignored; an unknown key is logged and kept.
  static bool setFromAssignment(const std::string& assignment, std::string* error = nullptr);
};

}  // namespace engine
