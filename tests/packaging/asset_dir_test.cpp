#include "engine/io/asset_dir.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

class AssetDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tessera-assetdir-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "prefix" / "bin");
    env.unset("TESSERA_ASSETS");
  }
  void TearDown() override {
    fs::remove_all(root);
  }
  static void makeAssets(const fs::path& dir) {
    fs::create_directories(dir / "ui");
    std::ofstream(dir / "ui" / "atlas.json") << "{}";
  }
  fs::path root;
  testsupport::ScopedEnv env;
};

TEST_F(AssetDirTest, FindsTheInstalledPrefixThenTheBuildTreeAndNamesEveryFolderTried) {
  const fs::path bin = root / "prefix" / "bin";
  const fs::path installed = root / "prefix" / "share" / "tessera";

  auto none = engine::findAssetDir(bin);
  EXPECT_FALSE(none.found);
  ASSERT_EQ(none.looked.size(), 2u);
  // Paths compare by their text, so the folder must be reported with any ".." already folded.
  EXPECT_EQ(none.looked[0], installed);
  EXPECT_EQ(none.looked[1], bin / "assets");
  const std::string told = engine::describeMissingAssets(none);
  for (const auto& dir : none.looked) EXPECT_NE(told.find(dir.string()), std::string::npos) << told;
  EXPECT_NE(told.find("TESSERA_ASSETS"), std::string::npos);

  fs::create_directories(bin / "assets");  // a folder without the atlas is not the assets
  EXPECT_FALSE(engine::findAssetDir(bin).found);
  makeAssets(bin / "assets");
  EXPECT_EQ(engine::findAssetDir(bin).found, bin / "assets");
  makeAssets(installed);
  EXPECT_EQ(engine::findAssetDir(bin).found, installed) << "an installed prefix comes first";
}

TEST_F(AssetDirTest, AnInstallLayoutOfItsOwnIsFoundFromTheExecutableWhereverThePrefixIs) {
  // Debian's games policy: /usr/games/tessera with /usr/share/games/tessera, here under a scratch root.
  const fs::path games = root / "usr" / "games";
  const fs::path installed = root / "usr" / "share" / "games" / "tessera";
  makeAssets(installed);
  // usr/games is never created here, so the ".." has to be resolved without that folder existing.
  EXPECT_EQ(engine::findAssetDir(games, "../share/games/tessera").found, installed);
  EXPECT_FALSE(engine::findAssetDir(games, "../share/tessera").found);
}

TEST_F(AssetDirTest, TesseraAssetsIsTheOnlyPlaceLookedAtWhenSet) {
  const fs::path bin = root / "prefix" / "bin";
  makeAssets(bin / "assets");
  const fs::path chosen = root / "chosen";
  env.set("TESSERA_ASSETS", chosen.string());
  auto missing = engine::findAssetDir(bin);
  EXPECT_FALSE(missing.found) << "a wrong TESSERA_ASSETS is reported, not silently replaced";
  EXPECT_EQ(missing.looked, std::vector<fs::path>{chosen});
  makeAssets(chosen);
  EXPECT_EQ(engine::findAssetDir(bin).found, chosen);
}

}  // namespace
