// All progress in one file: a backup restored into an empty folder gives it everything; restored
// into a folder with other progress it merges by the documented rules and loses nothing; a
// damaged, foreign or newer file is refused and changes nothing.
#include "game/state/backup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "engine/gfx/png.h"
#include "engine/io/kv_store.h"
#include "game/state/own_pictures.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A w x h painting with the first `cells` cells (in row order) painted.
std::vector<std::uint8_t> painting(int w, int h, int cells, engine::Color c = {1, 0, 0, 1}) {
  // Cells fill from pixel (0, 0) along each row: painting(4, 4, 3) sets (0, 0), (1, 0) and (2, 0).
  // A count beyond w * h stops at the last cell, and unpainted cells keep the texture's initial
  // value.
  engine::Texture t(w, h);
  for (int i = 0; i < cells && i < w * h; ++i) t.setPixel(i % w, i / w, c);
  return *engine::encodePng(t);
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tessera-backup-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path folder(const std::string& name) {
    fs::create_directories(root_ / name / "own");
    return root_ / name;
  }
  static void put(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream o(p, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string text(const fs::path& p) {
    const auto b = get(p);
    return {b.begin(), b.end()};
  }
  static std::vector<std::uint8_t> get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Everything a folder holds: its files' bytes and its store's values.
  static std::map<std::string, std::string> everything(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& d : fs::recursive_directory_iterator(dir)) {
      // Database files, with any side files sharing the prefix, are skipped: equal contents need
      // not give equal bytes, so the values are compared through the store below.
      if (!d.is_regular_file() || d.path().filename().string().starts_with("prefs.sqlite3")) continue;
      const auto b = get(d.path());
      out["file " + fs::relative(d.path(), dir).string()] = std::string(b.begin(), b.end());
    }
    // The bar keeps types apart: the integer 300 gives "300|", the text "300" gives "|300".
    if (auto s = engine::KeyValueStore::open(dir / "prefs.sqlite3"))
      for (const auto& e : s->entries())
        out["key " + e.key] = (e.integer ? std::to_string(*e.integer) : "") + "|" + e.text.value_or("");
    return out;
  }
  // A folder with some of everything: picture 3 begun (3 cells) with its fill log, own picture 1
  // with a painting, gold and cleared marks, a pending item payment.
  fs::path playedFolder(const std::string& name) {
    const fs::path d = folder(name);
    {
      // The inner scope releases this handle before the files are written and before the callers
      // back the folder up.
      auto s = engine::KeyValueStore::open(d / "prefs.sqlite3");
      s->setInt("gold", 300);
      // This list goes by position, so pictures 1 and 3 are cleared; ownClears holds the picture
      // numbers themselves.
      s->setString("clears", "1,0,1,");
      s->setString("ownClears", "100001,");
      s->setInt("time.3", 50);
      s->setInt("time.100001", 20);
      s->setInt("stats.cells", 10);
      s->setString("nightMode", "on");
      s->setString("itemPayments", "1:3:4:4:100:-1:-1,");
    }
    put(d / "3.PNG", painting(4, 4, 3));
    put(d / "3.FILL", {'T', 'F', 'L', '1', 4, 0, 4, 0, 0, 0, 0, 0});
    put(d / "4.PNG", painting(4, 4, 2));
    // own/1.png is the picture itself and 100001.PNG the painting of it, 7 of 36 cells done: own
    // picture 1 goes by the number kOwnPictureBase + 1.
    put(d / "own" / "1.png", painting(6, 6, 36, {0, 0, 1, 1}));
    put(d / "100001.PNG", painting(6, 6, 7, {0, 0, 1, 1}));
    return d;
  }
  fs::path root_;
};

// Compares complete snapshots, so a file or key that restore added unasked fails the test just as
// a lost one does.
TEST_F(BackupTest, RestoredIntoAnEmptyFolderItHoldsEverythingButTheRunningGamesPaymentRecord) {
  const fs::path from = playedFolder("from");
  const auto archive = Backup::write(from);
  const fs::path to = folder("to");
  std::string error;
  const auto r = Backup::restore(archive, to, error);
  ASSERT_TRUE(r) << error;
  auto want = everything(from), got = everything(to);
  // The folder backed up has this key, the restored one must not; dropping it from the wanted
  // snapshot makes the equality check demand its absence.
  want.erase("key itemPayments");
  EXPECT_EQ(got, want);
  // 3.PNG, 4.PNG and 100001.PNG; the picture file own/1.png is counted separately.
  EXPECT_EQ(r->paintingsTaken, 3);
  EXPECT_EQ(r->ownPicturesAdded, 1);
  EXPECT_EQ(OwnPictures(to).numbers(), (std::vector<int>{kOwnPictureBase + 1}));
}

TEST_F(BackupTest, RestoredIntoAFolderWithOtherProgressItMergesAndLosesNothing) {
  const auto archive = Backup::write(playedFolder("from"));
  const fs::path to = folder("to");
  {
    auto s = engine::KeyValueStore::open(to / "prefs.sqlite3");
    s->setInt("gold", 500);
    // Four marks against the archive's three: combining "0,1,0,0," with "1,0,1," position by
    // position gives "1,1,1,0,", so the longer list's extra place must survive.
    s->setString("clears", "0,1,0,0,");
    // Here 100001 means the folder's own picture, in the archive a different one. The mark must
    // therefore end up under both numbers, 100001 and 100002.
    s->setString("ownClears", "100001,");
    s->setInt("stats.cells", 4);
    s->setString("nightMode", "off");
  }
  put(to / "3.PNG", painting(4, 4, 2));   // less painted here: the archive's wins
  put(to / "3.FILL", {'T', 'F', 'L', '1', 4, 0, 4, 0, 1, 0, 1, 0});
  put(to / "4.PNG", painting(4, 4, 6));   // more painted here: kept
  put(to / "5.PNG", painting(4, 4, 9));   // only here: kept
  put(to / "own" / "1.png", painting(5, 5, 25, {0, 1, 0, 1}));  // another picture under the same number
  put(to / "100001.PNG", painting(5, 5, 4, {0, 1, 0, 1}));
  const auto before = everything(to);

  std::string error;
  const auto r = Backup::restore(archive, to, error);
  ASSERT_TRUE(r) << error;
  auto s = engine::KeyValueStore::open(to / "prefs.sqlite3");
  EXPECT_EQ(s->getInt("gold"), 500) << "gold: the larger";
  EXPECT_EQ(s->getInt("stats.cells"), 10) << "counters: the larger";
  EXPECT_EQ(s->getString("clears"), "1,1,1,0,") << "cleared in either is cleared";
  EXPECT_EQ(s->getString("nightMode"), "off") << "a text the folder has stays";
  EXPECT_EQ(s->getInt("time.3"), 50);
  EXPECT_FALSE(s->hasKey("itemPayments"));
  EXPECT_EQ(get(to / "3.PNG"), painting(4, 4, 3)) << "the more painted painting wins";
  EXPECT_EQ(get(to / "3.FILL"), (std::vector<std::uint8_t>{'T', 'F', 'L', '1', 4, 0, 4, 0, 0, 0, 0, 0})) << "its fill log with it";
  EXPECT_EQ(text(to / "4.PNG"), before.at("file 4.PNG")) << "the folder's more painted one stays";
  EXPECT_EQ(text(to / "5.PNG"), before.at("file 5.PNG"));
  // Both own pictures: the folder's under its number, the archive's under the next free one, with
  // its painting, time and cleared mark.
  EXPECT_EQ(OwnPictures(to).numbers(), (std::vector<int>{kOwnPictureBase + 1, kOwnPictureBase + 2}));
  EXPECT_EQ(text(to / "own" / "1.png"), before.at("file own/1.png"));
  EXPECT_EQ(get(to / "own" / "2.png"), painting(6, 6, 36, {0, 0, 1, 1}));
  EXPECT_EQ(get(to / "100002.PNG"), painting(6, 6, 7, {0, 0, 1, 1}));
  EXPECT_EQ(text(to / "100001.PNG"), before.at("file 100001.PNG"));
  // In the archive this was time.100001; it has to move with the picture's new number.
  EXPECT_EQ(s->getInt("time.100002"), 20);
  EXPECT_EQ(s->getString("ownClears"), "100001,100002,");

  // Restoring the same file again changes nothing more.
  const auto once = everything(to);
  // Lets go of the store so that the second restore, like the first, runs while the test holds no
  // handle on it.
  s.reset();
  ASSERT_TRUE(Backup::restore(archive, to, error)) << error;
  // For this the archive's picture must be recognised under 100002; otherwise it would be added
  // again under another number.
  EXPECT_EQ(everything(to), once) << "no further copy of the own picture, nothing else either";
}

TEST_F(BackupTest, ADamagedForeignOrNewerFileIsRefusedAndChangesNothing) {
  const auto good = Backup::write(playedFolder("from"));
  const fs::path to = folder("to");
  {
    auto s = engine::KeyValueStore::open(to / "prefs.sqlite3");
    s->setInt("gold", 7);
  }
  put(to / "3.PNG", painting(4, 4, 1));
  const auto before = everything(to);

  auto flipped = good;
  // One bit changes and the length stays the same, so a size check alone would not notice.
  flipped[flipped.size() / 2] ^= 0x20;
  auto cut = good;
  cut.resize(good.size() - 30);
  std::string newer(good.begin(), good.end());
  // Both texts are nine characters, so nothing after them shifts. Should the searched text be
  // absent, replace throws on npos instead of letting an unchanged archive into the cases.
  newer.replace(newer.find("version 1"), 9, "version 9");
  std::string richer(good.begin(), good.end());
  // The number after int is the value's length: 300 and 999 both have three characters, so the
  // entry stays well formed and only its content is wrong.
  richer.replace(richer.find("int 3 gold\n300"), 14, "int 3 gold\n999");
  // The length 3 matches abc, and the name would lead from the target folder up to root_/escape.
  std::string badEntry = "TESSERA-PROGRESS\nversion 1\nfile 3 ../escape\nabc\n";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  const Case cases[] = {
      {"a flipped bit", flipped, "is damaged"},
      {"cut short", cut, "is damaged"},
      {"a value changed by hand", {richer.begin(), richer.end()}, "is damaged"},
      {"a picture, not a backup", painting(2, 2, 1), "is not a Tessera progress file"},
      {"empty", {}, "is not a Tessera progress file"},
      {"a newer version", {newer.begin(), newer.end()}, "newer Tessera (version 9)"},
      {"a path outside the folder", {badEntry.begin(), badEntry.end()}, "is damaged"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Backup::restore(c.bytes, to, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(everything(to), before) << c.what << ": nothing changed";
  }
  // This path lies beside the target folder, where the snapshots do not look.
  EXPECT_FALSE(fs::exists(root_ / "escape"));
}

}  // namespace
}  // namespace game
