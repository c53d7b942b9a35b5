/*
 * Holds the settings as text in one process-wide map and fills it from files and from key=value
 * assignments. load() reads a file, parseSettingsText() turns it into values, refusals and
 * warnings without changing the map, and load() then applies them. A later source overwrites an
 * earlier one, so the order of loading decides which wins. Both ways in check the values of known
 * keys with settingValueProblem(), while set() stores what it is given. The getters parse the
 * stored text anew on each call.
 */
#include "engine/io/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/io/asset_dir.h"
#include "engine/core/log.h"
#include "engine/io/web_request.h"
#include "engine/io/xdg.h"

namespace engine {
namespace {
std::map<std::string, std::string>& values() {
  static std::map<std::string, std::string> v;
  return v;
}
std::filesystem::path& namedFile() {
  static std::filesystem::path f;
  return f;
}
// Keys that are off because the value last given for them was refused; only keys with whenRefused
// text get here. set() takes a key out again.
std::set<std::string>& refusedKeys() {
  static std::set<std::string> r;
  return r;
}
std::string trim(std::string_view s) {
  // Carriage return is in the list, so files with Windows line ends read the same.
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}
bool keyCharsOk(std::string_view k) {
  if (k.empty()) return false;
  // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
  for (char c : k)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}
bool wholeNumber(std::string_view v, long long least, long long most) {
  long long n = 0;
  // from_chars skips no blanks and takes no plus sign, and reports a number too big for long long
  // as an error. "12x" stops at the x, short of the end, and fails as well.
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return !v.empty() && ec == std::errc() && p == v.data() + v.size() && n >= least && n <= most;
}
bool hasScheme(std::string_view v) {
  auto sep = v.find("://");
  if (sep == std::string_view::npos || sep == 0 || sep + 3 >= v.size()) return false;
  for (char c : v.substr(0, sep))
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  return true;
}
// Shown values are cut short and stripped of control characters, so a hostile file cannot flood
// or forge log lines.
// The length of the well-formed UTF-8 sequence at the start of `v` that is not a control
// character, or 0.
std::size_t printableUtf8(std::string_view v) {
  // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end of
  // the text fails without a length check of its own.
  const auto b = [&](std::size_t i) { return i < v.size() ? static_cast<unsigned char>(v[i]) : 0u; };
  const unsigned c = b(0);
  if (c >= 0x20 && c < 0x7f) return 1;
  const auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return b(i) >= lo && b(i) <= hi; };
  if (c == 0xC2) return cont(1, 0xA0) ? 2 : 0;  // C2 80..9F are the C1 controls
  if (c > 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F would
    // be a surrogate; UTF-8 allows neither.
    const bool second = c == 0xE0 ? cont(1, 0xA0) : c == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
    return second && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // The same for four bytes: F0 with less than 90 is overlong, F4 with more than 8F lies beyond
    // U+10FFFF.
    const bool second = c == 0xF0 ? cont(1, 0x90) : c == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
    return second && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// Text from the file or the command line as a log line may show it: well-formed UTF-8 as it is,
// any other byte (control characters, a terminal's escapes, broken sequences) as \xNN.
std::string shown(std::string_view v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The cut counts bytes, so it can split a character; the bytes left of it then show as \xNN.
  // Escapes lengthen the output, which may therefore exceed 60 characters.
  const std::string_view head = v.substr(0, 60);
  std::string out;
  for (std::size_t i = 0; i < head.size();) {
    if (const std::size_t n = printableUtf8(head.substr(i))) {
      out.append(head.substr(i, n));
      i += n;
      continue;
    }
    // An escape byte, 0x1B, comes out as the four characters \x1B: high half first, then low.
    const auto c = static_cast<unsigned char>(head[i++]);
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  if (v.size() > 60) out += "...";
  return out;
}
// A refused address as a log line may show it: what stands before an '@' may be a password.
std::string shownValue(const SettingInfo& info, std::string_view v) {
  if (info.kind != SettingKind::Https && info.kind != SettingKind::Address) return shown(v);
  const auto scheme = v.find("://");
  const auto at = v.rfind('@');
  if (scheme == std::string_view::npos || at == std::string_view::npos || at < scheme) return shown(v);
  return shown(std::string(v.substr(0, scheme + 3)) + "(hidden)" + std::string(v.substr(at)));
}
// What a refused value leaves in use. A key with `whenRefused` is off: the last value given is the
// one meant, and neither an earlier one nor the default may stand in for it (requests would quietly
// go elsewhere). Any other key keeps the value given before it (`earlier`), else its default.
std::string refusedNote(const SettingInfo& info, const std::string* earlier) {
  if (!info.whenRefused.empty())
    return "; " + std::string(info.whenRefused) + (earlier ? " (the earlier '" + shown(*earlier) + "' is not used)" : "");
  // A secret's earlier value is mentioned but not printed.
  if (earlier) return info.kind == SettingKind::Secret ? "; keeping the one given before" : "; keeping '" + shown(*earlier) + "'";
  return info.defaultText.empty() ? "; ignored" : "; using the default (" + std::string(info.defaultText) + ")";
}
}  // namespace

const SettingInfo* findSettingKey(std::string_view key) {
  for (const auto& k : settingKeys()) {
    if (!k.key.empty() && k.key.back() == '*') {
      auto prefix = k.key.substr(0, k.key.size() - 1);
      // A table key ending in '*' stands for any longer key with that prefix: "a.*" takes "a.b"
      // but not "a." itself. The first match in table order wins, so an exact key must stand
      // before a pattern that also covers it.
      if (key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix) return &k;
    } else if (k.key == key) {
      return &k;
    }
  }
  return nullptr;
}

// Returns an empty string for an acceptable value, otherwise a phrase that callers put after
// "expected ". A new kind needs a case here, or it falls to the end and accepts everything.
std::string settingValueProblem(const SettingInfo& info, std::string_view v) {
  switch (info.kind) {
    case SettingKind::Text:
    case SettingKind::List:
    case SettingKind::Path:
      return {};
    case SettingKind::Secret:
      return v.empty() ? "a key" : "";
    case SettingKind::Whole: {
      if (wholeNumber(v, info.least, info.most)) return {};
      // Limits left at the ends of long long mean no range, and the message then leaves them out.
      const bool ranged = info.least != std::numeric_limits<long long>::min() || info.most != std::numeric_limits<long long>::max();
      return ranged ? "a whole number from " + std::to_string(info.least) + " to " + std::to_string(info.most) : "a whole number";
    }
    case SettingKind::Seconds: {
      // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
      // isfinite turns away "inf" and "nan", which strtod accepts.
      std::string s(v);
      char* end = nullptr;
      double d = s.empty() ? NAN : std::strtod(s.c_str(), &end);
      return (!s.empty() && end && *end == '\0' && std::isfinite(d) && d >= 0) ? "" : "a number of seconds, 0 or more";
    }
    case SettingKind::Flag:
      return (v == "0" || v == "1") ? "" : "0 or 1";
    case SettingKind::Choice: {
      std::string_view c = info.choices;
      // With "low|high" and the value "high", the first pass compares "low" and drops four
      // characters, the second compares "high" and returns. The match is exact, including case.
      while (!c.empty()) {
        auto bar = c.find('|');
        if (c.substr(0, bar) == v) return {};
        if (bar == std::string_view::npos) break;
        c.remove_prefix(bar + 1);
      }
      std::string list(info.choices);
      for (auto& ch : list)
        if (ch == '|') ch = ',';
      return "one of " + list;
    }
    case SettingKind::Country:
      return (v.size() == 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
              std::isalpha(static_cast<unsigned char>(v[1])))
                 ? ""
                 : "a two-letter country code";
    case SettingKind::Address:
      return hasScheme(v) ? "" : "an address (scheme://...)";
    case SettingKind::Https: {
      std::string why;
      return WebAddress::parse(v, &why) ? "" : "an https:// address with a host, a port from 1 to 65535 if any, and a path (" + why + ")";
    }
  }
  return {};
}

// Reads line by line, tracking the current section, and returns what load() should apply. The
// stored settings are only looked at, to word the notes about refused values. Line numbers count
// blank and comment lines too, so they agree with an editor's.
SettingsParse parseSettingsText(std::string_view text, const std::string& source) {
  SettingsParse out;
  std::vector<std::string> warnings;
  int number = 0, content = 0, malformed = 0;
  std::string section;
  // One zero byte anywhere marks the text as binary; the loop is then skipped and the text
  // rejected at the end.
  bool binary = text.find('\0') != std::string_view::npos;
  std::size_t start = 0;
  while (!binary && start < text.size()) {
    auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // A last line without a newline moves start to the end of the text, which ends the loop.
    start = nl == std::string_view::npos ? text.size() : nl + 1;
    ++number;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    // Blank and comment lines are left out of this count, so a long comment header cannot hide a
    // file that is otherwise malformed.
    ++content;
    const std::string where = "settings: " + source + ":" + std::to_string(number) + ": ";
    if (t.front() == '[' && t.back() == ']') {
      section = trim(t.substr(1, t.size() - 2));
      if (!keyCharsOk(section)) {
        ++malformed;
        warnings.push_back(where + "section '" + shown(section) + "' is not a name; its keys are ignored");
        // keyCharsOk() refuses this byte, so no section written in a file can be mistaken for the
        // marker.
        section = "\x01";  // matches no key
      }
      continue;
    }
    auto eq = t.find('=');
    std::string key = eq == std::string::npos ? std::string() : trim(t.substr(0, eq));
    if (eq == std::string::npos || !keyCharsOk(key)) {
      ++malformed;
      warnings.push_back(where + "expected 'key = value', got '" + shown(t) + "'; ignored");
      continue;
    }
    // Tested after the syntax check, so broken lines in an ignored section still count as
    // malformed; sound ones are dropped without a further warning.
    if (section == "\x01") continue;
    // Under [a], "b = 1" sets "a.b". A key before the first section header keeps its bare name.
    if (!section.empty()) key = section + "." + key;
    // Only the first '=' divides the line, so a value may contain more of them. A '#' after the
    // value is part of it: "a = b # c" gives "b # c".
    std::string value = trim(t.substr(eq + 1));
    const SettingInfo* info = findSettingKey(key);
    if (!info) {
      // Kept: an older or newer build may read it, and it does no harm here.
      warnings.push_back(where + "unknown key '" + shown(key) + "' (not one this version reads; see " + Settings::referenceFile().string() + ")");
      out.values.emplace_back(key, value);
      continue;
    }
    // Set before the value is checked: even a refused secret is text in the file that others might
    // read.
    if (info->kind == SettingKind::Secret) out.hasSecret = true;
    if (std::string expected = settingValueProblem(*info, value); !expected.empty()) {
      const std::string got = info->kind == SettingKind::Secret ? "" : ", got '" + shownValue(*info, value) + "'";
      // What is really used: a valid value earlier in this file, else one set before the file.
      const std::string* earlier = nullptr;
      // Runs to the end without a break, so the last earlier value in the file is the one found.
      for (const auto& [k, v] : out.values)
        if (k == key) earlier = &v;
      if (!earlier)
        if (auto it = values().find(key); it != values().end()) earlier = &it->second;
      // The note must be built before the erase below, because earlier may point into out.values.
      warnings.push_back(where + key + ": expected " + expected + got + refusedNote(*info, earlier));
      if (!info->whenRefused.empty()) {
        // Takes back values this file gave earlier for the key. load() then does the same for
        // values stored before the file.
        std::erase_if(out.values, [&](const auto& kv) { return kv.first == key; });
        if (std::find(out.refused.begin(), out.refused.end(), key) == out.refused.end()) out.refused.push_back(key);
      }
      continue;
    }
    // A valid value after a refused one turns the key on again: the last line for a key decides.
    std::erase(out.refused, key);
    out.values.emplace_back(key, value);
  }
  // A file that is mostly not "key = value" (or binary) was probably named by mistake: one line, none of it used.
  if (binary || (malformed >= 3 && malformed * 2 > content)) {
    // Three malformed lines of five get here, since 6 > 5; three of six do not, since 6 > 6 is
    // false. The warnings gathered so far give way to a single line.
    out.values.clear();
    out.garbage = true;
    out.hasSecret = false;
    out.warnings = {"settings: " + source + " is not a settings file (" +
                    (binary ? std::string("binary data")
                            : std::to_string(malformed) + " of " + std::to_string(content) +
                                  " lines are not 'key = value'") +
                    "); none of it is used"};
    return out;
  }
  out.warnings = std::move(warnings);
  return out;
}

std::optional<std::string> Settings::find(const std::string& key) {
  auto it = values().find(key);
  if (it == values().end()) return std::nullopt;
  return it->second;
}

std::string Settings::get(const std::string& key, const std::string& fallback) {
  auto v = find(key);
  return v ? *v : fallback;
}

// The whole text must be a number: "12px" gives the fallback. Empty text needs its own test,
// because strtol then stops at once on the terminating zero, which looks like success.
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

// Does not check the value; load() and setFromAssignment() do that beforehand. A stored value and
// a refusal mark exclude each other, so the mark goes.
void Settings::set(const std::string& key, const std::string& value) {
  values()[key] = value;
  refusedKeys().erase(key);
}
// Leaves a refusal mark in place, unlike set() and clear().
void Settings::erase(const std::string& key) { values().erase(key); }
void Settings::clear() {
  values().clear();
  refusedKeys().clear();
}
bool Settings::refused(const std::string& key) { return refusedKeys().count(key) > 0; }
std::map<std::string, std::string> Settings::all() { return values(); }

namespace {
const char* fileKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}
}  // namespace

// Opens, examines, reads and parses the file, then applies the result; a failure before parsing
// leaves the stored values as they were. The path is remembered for file() even if the file turns
// out missing or unreadable, except for system files, which are not the user's own.
Settings::Load Settings::load(const std::filesystem::path& path, Origin origin) {
  if (origin != Origin::System) setFile(path);
  const bool byDefault = origin != Origin::Named;
  // A file read by default is opened without waiting (a FIFO would wait for a writer) and looked
  // at before anything is read from it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (byDefault ? O_NONBLOCK : 0));
  if (fd < 0) {
    // A missing file is an ordinary case, reported to the caller but not logged.
    if (errno == ENOENT) return Load::Missing;
    log("settings: " + path.string() + " cannot be read (" + std::strerror(errno) + "); no settings read from it");
    return Load::Failed;
  }
  // Closes the descriptor on every return below.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat sb {};
  // Asks about the open descriptor, not the path, so the answer holds for the very file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &sb) != 0) {
    log("settings: " + path.string() + " cannot be read (" + std::strerror(errno) + "); no settings read from it");
    return Load::Failed;
  }
  if (S_ISDIR(sb.st_mode)) {
    log("settings: " + path.string() + " is a folder, not a settings file; no settings read from it");
    return Load::Failed;
  }
  if (byDefault && !S_ISREG(sb.st_mode)) {
    log("settings: " + path.string() + " is " + fileKind(sb.st_mode) +
        ", not a regular file; no settings read from it (only a file named with --settings may be one)");
    return Load::Failed;
  }
  // Past the checks the non-blocking flag has done its work; only that bit is cleared, the other
  // flags stay.
  if (byDefault) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A named file may be anything readable: /dev/null says "no settings", a pipe (<(...)) passes
  // some in. One that never ends (/dev/zero) stops at the size limit below.
  // A settings file is a few lines; a huge one is refused without reading it all.
  constexpr std::size_t kMaxBytes = 1 << 20;
  // One byte more than allowed: a file of exactly 1048576 bytes passes, and one that fills the
  // extra byte is known to be too large without reading on.
  std::string text(kMaxBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    // A read interrupted by a signal is repeated. Short reads, usual with pipes, just go round
    // again until read() returns 0.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      log("settings: " + path.string() + " cannot be read (" + std::strerror(errno) + "); no settings read from it");
      return Load::Failed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  if (text.size() > kMaxBytes) {
    log("settings: " + path.string() + " is larger than " + std::to_string(kMaxBytes) +
        " bytes, too large for a settings file; none of it is used");
    return Load::Failed;
  }
  SettingsParse p = parseSettingsText(text, path.string());
  for (const auto& w : p.warnings) log(w);
  // Applied in file order, so the last of several lines for a key wins.
  for (const auto& [k, v] : p.values) set(k, v);
  for (const auto& k : p.refused) {
    // Removes a value from an earlier source, such as a system file, so a key that is off cannot
    // still be found through it.
    values().erase(k);
    refusedKeys().insert(k);
  }
  // Mode 0640 or 0644 gets the warning, 0600 does not.
  if (p.hasSecret && (sb.st_mode & (S_IRGRP | S_IROTH))) {
    log("settings: " + path.string() + " holds reward.key and other users can read it; make it private: chmod 600 " +
        path.string());
  }
  return Load::Read;
}

std::vector<std::filesystem::path> Settings::systemFiles() {
  // XDG_CONFIG_DIRS lists the most important first: read from its end, so that one wins.
  std::vector<std::filesystem::path> files;
  // For the directories /a and /b the list is /b's file, then /a's. Loaded in that order, /a's
  // values overwrite /b's.
  for (const auto& dir : xdgConfigDirs()) files.insert(files.begin(), dir / "tessera" / "settings.ini");
  return files;
}

bool Settings::loadFile(const std::filesystem::path& path) { return load(path) == Load::Read; }

// Empty when no base directory can be determined, so callers must expect an empty path.
std::filesystem::path Settings::defaultFile() {
  auto base = xdgBaseDir("XDG_CONFIG_HOME", ".config");
  return base ? *base / "tessera" / "settings.ini" : std::filesystem::path();
}

std::filesystem::path Settings::referenceFile() {
  // Worked out once and kept, since it looks at the disk and the warnings about unknown keys ask
  // for it repeatedly.
  static const std::filesystem::path found = [] {
    namespace fs = std::filesystem;
    const fs::path exe = executableDir();
    // From /opt/bin this becomes /opt/share/doc/tessera/settings.md.
    const fs::path installed = (exe / ".." / "share" / "doc" / "tessera" / "settings.md").lexically_normal();
    std::error_code ec;
    if (exe.empty() || fs::exists(installed, ec)) return installed;
    // A build tree links its assets to the sources, whose docs/ sits beside them.
    if (fs::path sources = fs::canonical(exe / "assets", ec).parent_path(); !ec && fs::exists(sources / "docs" / "settings.md", ec))
      return sources / "docs" / "settings.md";
    // Neither place has the document: the installed path is returned all the same, so a message
    // has a path to name.
    return installed;
  }();
  return found;
}

std::filesystem::path Settings::file() { return namedFile().empty() ? defaultFile() : namedFile(); }
void Settings::setFile(const std::filesystem::path& path) { namedFile() = path; }

// False means the assignment was not accepted in form, or names a secret; error then says why. An
// unknown key or a refused value is only logged and still returns true, so a caller cannot tell
// from the result that the value was stored.
bool Settings::setFromAssignment(const std::string& assignment, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  auto eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return fail("--set needs key=value, not '" + shown(assignment) + "'");
  const std::string key = trim(assignment.substr(0, eq));
  const std::string value = trim(assignment.substr(eq + 1));
  const SettingInfo* info = findSettingKey(key);
  // Comes before any check of the value, so that no message repeats the secret.
  if (info && info->kind == SettingKind::Secret) {
    return fail(key + " is not taken from the command line, where every user of the machine can read it; put it in "
                "the settings file (" + file().string() + ", chmod 600) or in the TESSERA_RB_KEY environment "
                "variable");
  }
  if (!info) {
    log("settings: --set: unknown key '" + shown(key) + "' (not one this version reads; see " + Settings::referenceFile().string() + ")");
  } else if (std::string expected = settingValueProblem(*info, value); !expected.empty()) {
    // earlier points into the map, so the log line that uses it has to come before the erase
    // below.
    auto it = values().find(key);
    const std::string* earlier = it != values().end() ? &it->second : nullptr;
    log("settings: --set: " + key + ": expected " + expected + ", got '" + shownValue(*info, value) + "'" + refusedNote(*info, earlier));
    // For other keys nothing changes here: the earlier value, if there is one, stays in force.
    if (!info->whenRefused.empty()) {
      values().erase(key);
      refusedKeys().insert(key);
    }
    return true;
  }
  set(key, value);
  return true;
}

}  // namespace engine
