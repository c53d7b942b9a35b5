/*
 * Exercises the folder of player-added pictures: adding, listing, loading and removing. A number
 * is the file's own number plus kOwnPictureBase, which keeps it apart from the shipped set. The
 * listing is rebuilt from file names, so tests can plant files directly and see which ones count.
 */
#include "game/studio/own_pictures.h"

#include <fstream>

#include "game/studio/fill_log.h"
#include "tests/studio/studio_fixture.h"

namespace game::testing {
namespace {

class OwnPicturesTest : public TempDirTest {};

engine::Texture twoColours() {
  engine::Texture t(4, 3);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 3; ++y) t.setPixel(x, y, x < 2 ? engine::Color{1, 0, 0, 1} : engine::Color{0, 0, 1, 1});
  return t;
}

TEST_F(OwnPicturesTest, AddedPicturesGetNumbersOutsideTheShippedSetAndLoadBack) {
  const studio::OwnPictures own(dir_);
  std::string error;
  const auto a = own.add(twoColours(), error);
  // The same image again is not merged with the first; it gets the next number.
  const auto b = own.add(twoColours(), error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_EQ(*a, studio::kOwnPictureBase + 1);
  EXPECT_EQ(*b, studio::kOwnPictureBase + 2);
  EXPECT_EQ(own.numbers(), (std::vector<int>{*a, *b}));
  const auto t = own.load(*b);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getPixel(3, 0), (engine::Color{0, 0, 1, 1}));
  EXPECT_FALSE(own.load(993));  // a shipped picture is not one of these
}

TEST_F(OwnPicturesTest, DeletingRemovesThePaintingAndFillLogToo) {
  const studio::OwnPictures own(dir_);
  std::string error;
  const int n = *own.add(twoColours(), error);
  // The content is no real PNG and need not be, as removal goes by the picture's number.
  std::ofstream(dir_ / (std::to_string(n) + ".PNG")) << "painting";
  { studio::FillLog(dir_, n, 4, 3).append({1, 1}); }
  ASSERT_TRUE(own.remove(n));
  EXPECT_TRUE(own.numbers().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / (std::to_string(n) + ".PNG")));
  EXPECT_FALSE(std::filesystem::exists(dir_ / studio::FillLog::fileName(n)));
}

TEST_F(OwnPicturesTest, StrayAndOversizedFilesAreNotPictures) {
  const studio::OwnPictures own(dir_);
  std::filesystem::create_directories(dir_ / "own");
  // None of these is a positive whole number followed by .png: the others fail on letters,
  // extension, sign, zero or trailing characters.
  for (const char* name : {"x.png", "3.jpg", "-1.png", "0.png", "12a.png"}) std::ofstream(dir_ / "own" / name) << "x";
  std::ofstream(dir_ / "own" / "5.png") << "x";
  // Grown to 64 MiB. The name alone is enough to be listed as base + 5, yet load() returns nothing
  // for it.
  std::filesystem::resize_file(dir_ / "own" / "5.png", 64u << 20);
  EXPECT_EQ(own.numbers(), (std::vector<int>{studio::kOwnPictureBase + 5}));
  EXPECT_FALSE(own.load(studio::kOwnPictureBase + 5));
}

}  // namespace
}  // namespace game::testing
