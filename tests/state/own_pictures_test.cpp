/*
 * Checks OwnPictures against real files in a temporary folder: numbering, loading, deleting, and
 * which files count as pictures. Picture kOwnPictureBase + n is the file own/n.png, while its
 * painting and fill log lie one level up, so the tests look at the disk as well as at the answers.
 * The last test adds from several forked processes at once and matches the numbers they report
 * through a pipe with the pictures stored.
 */
#include "game/state/own_pictures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "game/state/fill_log.h"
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
  const OwnPictures own(dir_);
  std::string error;
  const auto a = own.add(twoColours(), error);
  const auto b = own.add(twoColours(), error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_EQ(*a, kOwnPictureBase + 1);
  EXPECT_EQ(*b, kOwnPictureBase + 2);
  EXPECT_EQ(own.numbers(), (std::vector<int>{*a, *b}));
  const auto t = own.load(*b);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getPixel(3, 0), (engine::Color{0, 0, 1, 1}));
  EXPECT_FALSE(own.load(993));  // a shipped picture is not one of these
}

TEST_F(OwnPicturesTest, DeletingRemovesThePaintingAndFillLogToo) {
  const OwnPictures own(dir_);
  std::string error;
  const int n = *own.add(twoColours(), error);
  std::ofstream(dir_ / (std::to_string(n) + ".PNG")) << "painting";
  { FillLog(dir_, n, 4, 3).append({1, 1}); }
  ASSERT_TRUE(own.remove(n));
  EXPECT_TRUE(own.numbers().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / (std::to_string(n) + ".PNG")));
  EXPECT_FALSE(std::filesystem::exists(dir_ / FillLog::fileName(n)));
}

TEST_F(OwnPicturesTest, StrayAndOversizedFilesAreNotPictures) {
  const OwnPictures own(dir_);
  std::filesystem::create_directories(dir_ / "own");
  // Not one of these names is a positive number followed by .png, and numbers() must pass over
  // them.
  for (const char* name : {"x.png", "3.jpg", "-1.png", "0.png", "12a.png"}) std::ofstream(dir_ / "own" / name) << "x";
  std::ofstream(dir_ / "own" / "5.png") << "x";
  std::filesystem::resize_file(dir_ / "own" / "5.png", 64u << 20);
  // Listing and loading differ: the name is enough to hold number 5, yet load() must refuse the 64
  // MiB file.
  EXPECT_EQ(own.numbers(), (std::vector<int>{kOwnPictureBase + 5}));
  EXPECT_FALSE(own.load(kOwnPictureBase + 5));
}

TEST_F(OwnPicturesTest, ImportsAtOnceEachGetTheirOwnNumberAndFile) {
  // As many imports as a few command-line runs and a drop in the game: all start together.
  constexpr int kImports = 12;
  const auto pictureOf = [](int i) {
    engine::Texture t(2, 1);
    // Steps of 20 keep the reds distinct and within eight bits: the last import, 11, gets 220.
    t.setPixel(0, 0, {static_cast<float>(i * 20) / 255.f, 0, 0, 1});
    t.setPixel(1, 0, {0, 0, 1, 1});
    return t;
  };
  int go[2], results[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(results), 0);
  std::vector<pid_t> imports;
  for (int i = 0; i < kImports; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // A read on go ends only when no process holds its write end, so every child drops its
    // inherited copy before waiting.
    if (pid == 0) {
      ::close(go[1]);
      char c;
      (void)!::read(go[0], &c, 1);  // returns once the parent lets every import go
      std::string error;
      const auto n = OwnPictures(dir_).add(pictureOf(i), error);
      // -1 reports a failed add; the two ints are short enough for the pipe to take in one piece,
      // so answers do not mix.
      const int said[2] = {i, n ? *n : -1};
      (void)!::write(results[1], said, sizeof said);
      ::_exit(0);
    }
    imports.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  ::close(results[1]);
  std::map<int, int> importOf;  // number -> import
  int said[2];
  int answers = 0;
  // Ends once all children have exited, since the parent closed its own write end above; a child
  // that died early leaves the count short.
  while (::read(results[0], said, sizeof said) == static_cast<ssize_t>(sizeof said)) {
    ++answers;
    EXPECT_GT(said[1], 0) << "import " << said[0] << " failed";
    if (said[1] > 0) { EXPECT_TRUE(importOf.emplace(said[1], said[0]).second) << "number " << said[1] << " given twice"; }
  }
  ::close(results[0]);
  for (pid_t pid : imports) ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(answers, kImports);
  const OwnPictures own(dir_);
  EXPECT_EQ(own.numbers().size(), static_cast<std::size_t>(kImports));
  for (auto [number, i] : importOf) {
    const auto t = own.load(number);
    ASSERT_TRUE(t) << number;
    // A number alone could hide one import overwriting another's file; the colour shows whose
    // picture is there.
    EXPECT_EQ(t->getPixel(0, 0), pictureOf(i).getPixel(0, 0)) << "picture " << number << " is import " << i << "'s";
  }
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "own"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace game::testing
