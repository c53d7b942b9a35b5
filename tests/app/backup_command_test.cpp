// --backup and --restore as a user meets them: one folder's progress written to a file and merged
// into another folder by the binary; a damaged file is refused with a clear message, exit status
// 1, and the folder as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "app/game_process.h"
#include "engine/io/kv_store.h"

namespace {

using apptest::runGame;
namespace fs = std::filesystem;

TEST(BackupCommand, ProgressGoesIntoOneFileAndIntoAnotherFolderAndADamagedFileChangesNothing) {
  apptest::XdgTree xdg;
  const fs::path from = xdg.root() / "from", to = xdg.root() / "to", file = xdg.root() / "progress.tessera";
  fs::create_directories(from);
  {
    auto s = engine::KeyValueStore::open(from / "prefs.sqlite3");
    s->setInt("gold", 420);
    s->setString("clears", "0,1,");
  }
  auto run = runGame({{"--data-dir", from.string(), "--backup", file.string()}, xdg.env()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Wrote your progress to " + file.string()), std::string::npos) << run.output;

  run = runGame({{"--data-dir", to.string(), "--restore", file.string()}, xdg.env()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Restored your progress from"), std::string::npos) << run.output;
  {
    auto s = engine::KeyValueStore::open(to / "prefs.sqlite3");
    EXPECT_EQ(s->getInt("gold"), 420);
    EXPECT_EQ(s->getString("clears"), "0,1,");
  }

  // A byte changed: refused, said, nothing changed.
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(30);
    f.put('#');
  }
  {
    auto s = engine::KeyValueStore::open(to / "prefs.sqlite3");
    s->setInt("gold", 5);
  }
  run = runGame({{"--data-dir", to.string(), "--restore", file.string()}, xdg.env()});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("progress.tessera is damaged or cut short"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("; nothing was changed"), std::string::npos) << run.output;
  auto s = engine::KeyValueStore::open(to / "prefs.sqlite3");
  EXPECT_EQ(s->getInt("gold"), 5);

  run = runGame({{"--backup", "a", "--restore", "b"}, xdg.env()});
  EXPECT_EQ(run.exitCode, 2) << run.output;
}

}  // namespace
