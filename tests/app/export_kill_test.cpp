// An export killed with SIGKILL (no handler can run) may leave its temporaries in the pictures
// folder; the next export of any picture into that folder removes them before it writes, and says so.
#include <gtest/gtest.h>

#include <csignal>

#include "app/game_process.h"
#include "engine/io/kv_store.h"
#include "game/state/vars.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(e.path().filename().string());
  return found;
}

// A data folder in which picture 16 is finished, and the command that exports it into `out`.
apptest::GameProcess exportOf16(const apptest::XdgTree& xdg, const fs::path& data, const fs::path& out) {
  fs::create_directories(data);
  std::vector<std::int32_t> flags(game::Vars::maxLevel, 0);
  flags[15] = 1;
  engine::KeyValueStore::open(data / "prefs.sqlite3")->setString("clears", game::Vars::clearsText(flags));
  return {{"--export", "16", out.string(), "--data-dir", data.string()}, xdg.env()};
}

TEST(ExportKill, TemporariesAKilledExportLeavesAreRemovedByTheNextExport) {
  apptest::XdgTree xdg;
  const fs::path out = xdg.root() / "out";
  const apptest::GameProcess exportRun = exportOf16(xdg, xdg.root() / "data" / "tessera", out);

  // The kill comes as soon as a temporary shows in the folder, while the export writes and syncs it
  // (or just after, when the rename won the race: then another round).
  int rounds = 0;
  for (; rounds < 100 && temporaries(out).empty(); ++rounds) {
    auto killed = exportRun;
    killed.signal = SIGKILL;
    killed.signalWhen = [&](const std::string&) { return !temporaries(out).empty(); };
    apptest::runGame(killed);
  }
  const auto left = temporaries(out);
  if (left.empty()) GTEST_SKIP() << "no kill in " << rounds << " rounds landed while a temporary was there";

  const auto run = apptest::runGame(exportRun);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(temporaries(out), std::vector<std::string>{}) << run.output;
  EXPECT_NE(run.output.find("Folder " + out.string() + ": removed " + std::to_string(left.size()) +
                            " temporary file(s) left by an interrupted export"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::exists(out / "tessera-16.png") && fs::exists(out / "tessera-16.gif"));
}

TEST(ExportKill, ASigtermDuringAnExportLetsItFinishItsFiles) {
  apptest::XdgTree xdg;
  const fs::path out = xdg.root() / "out";
  apptest::GameProcess p = exportOf16(xdg, xdg.root() / "data" / "tessera", out);
  p.signal = SIGTERM;
  p.signalWhen = [](const std::string& output) { return output.find("run seed") != std::string::npos; };
  const auto run = apptest::runGame(p);
  EXPECT_EQ(run.signal, 0) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::exists(out / "tessera-16.png") && fs::exists(out / "tessera-16.gif")) << run.output;
  EXPECT_EQ(temporaries(out), std::vector<std::string>{});
}

}  // namespace
