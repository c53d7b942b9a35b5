// The XDG config folders: $XDG_CONFIG_DIRS as the rules read it, and the system-wide settings
// files in the order they are read (the most important folder last, so that it wins).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/io/settings.h"
#include "engine/io/xdg.h"

namespace {

namespace fs = std::filesystem;

TEST(XdgConfigDirs, AbsoluteEntriesInOrderOnceEachElseEtcXdgAndTheSettingsFilesReadFromTheEnd) {
  std::optional<std::string> saved;
  if (const char* v = std::getenv("XDG_CONFIG_DIRS")) saved = v;
  struct Case {
    const char* value;  // nullptr: unset
    std::vector<fs::path> dirs;
  };
  for (const Case& c : {Case{nullptr, {"/etc/xdg"}}, Case{"", {"/etc/xdg"}}, Case{"relative:also/relative", {"/etc/xdg"}},
                        Case{"/a", {"/a"}}, Case{"/a:/b/", {"/a", "/b"}}, Case{"::/a:rel:/b::/a/:/c/../b", {"/a", "/b"}}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) ::setenv("XDG_CONFIG_DIRS", c.value, 1);
    else ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(engine::xdgConfigDirs(), c.dirs);
  }
  ::setenv("XDG_CONFIG_DIRS", "/first:/second", 1);
  EXPECT_EQ(engine::Settings::systemFiles(),
            (std::vector<fs::path>{"/second/tessera/settings.ini", "/first/tessera/settings.ini"}));
  if (saved) ::setenv("XDG_CONFIG_DIRS", saved->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
