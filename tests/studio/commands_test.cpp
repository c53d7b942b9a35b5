/*
 * Runs the import and export commands against a temporary data folder and judges them by exit
 * code, printed text and files on disk. Export depends on saved state: a shipped picture needs its
 * cleared flag in the preferences, an imported one needs a saved painting with all its cells. Each
 * test is therefore refused first, then writes that state and tries again.
 */
#include "game/studio/commands.h"

#include <fstream>
#include <sstream>

#include "engine/gfx/png.h"
#include "engine/io/kv_store.h"
#include "game/state/vars.h"
#include "game/state/own_pictures.h"
#include "tests/studio/studio_fixture.h"

namespace game::testing {
namespace {

class CommandsTest : public TempDirTest {
 protected:
  int exportPicture(int n) { return studio::exportCommand(n, dir_ / "out", dir_, out_, err_); }
  // Never cleared between calls, so each search looks through the text of all commands so far in
  // the test.
  std::ostringstream out_, err_;
};

TEST_F(CommandsTest, ExportsOnlyAFinishedPicture) {
  EXPECT_EQ(exportPicture(16), 1);
  EXPECT_NE(err_.str().find("not finished"), std::string::npos) << err_.str();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "tessera-16.png"));

  // Cleared as the game records it.
  std::vector<std::int32_t> flags(Vars::maxLevel, 0);
  // Picture 16 has its flag at index 15. The text goes to the prefs.sqlite3 in the same folder
  // that the command is given.
  flags[15] = 1;
  engine::KeyValueStore::open(dir_ / "prefs.sqlite3")->setString("clears", Vars::clearsText(flags));
  EXPECT_EQ(exportPicture(16), 0) << err_.str();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out" / "tessera-16.png"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out" / "tessera-16.gif"));
  EXPECT_NE(out_.str().find("tessera-16.gif"), std::string::npos);

  // One past the last shipped number, 993.
  EXPECT_EQ(exportPicture(994), 1);
  EXPECT_NE(err_.str().find("no picture 994"), std::string::npos);
}

TEST_F(CommandsTest, ImportedPictureIsExportableOnceItsPaintingIsComplete) {
  engine::Texture t(20, 10);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 10; ++y) t.setPixel(x, y, x < 10 ? engine::Color{1, 0, 0, 1} : engine::Color{0, 0.5f, 0, 1});
  const auto file = dir_ / "mine.png";
  {
    const auto bytes = engine::encodePng(t);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  ASSERT_EQ(studio::importCommand(file, studio::BoardSize::Small, dir_, out_, err_), 0) << err_.str();
  EXPECT_NE(out_.str().find("20 x 10 cells, 2 colours) in the small list"), std::string::npos) << out_.str();
  const int n = OwnPictures(dir_).numbers().at(0);

  EXPECT_EQ(exportPicture(n), 1);
  // The saved painting now holds every cell.
  const auto bytes = engine::encodePng(*OwnPictures(dir_).load(n));
  // The finished picture itself serves as the painting, so no cell is left to fill. The upper-case
  // extension in the data folder is the name under which a painting is saved.
  std::ofstream(dir_ / (std::to_string(n) + ".PNG"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  EXPECT_EQ(exportPicture(n), 0) << err_.str();

  EXPECT_EQ(studio::importCommand(dir_ / "absent.png", studio::BoardSize::Small, dir_, out_, err_), 1);
  // The failed import must not use up a number or leave an entry behind.
  EXPECT_EQ(OwnPictures(dir_).numbers().size(), 1u);
}

}  // namespace
}  // namespace game::testing
