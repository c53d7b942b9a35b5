// The atlas index is checked field by field: a damaged one is refused with the field and what is
// wrong, never with an exception.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/gfx/png.h"
#include "engine/ui/atlas.h"

namespace fs = std::filesystem;

namespace {

// Feeds index texts to the atlas parser and loader against a real 64x32 page picture in a
// temporary folder. Damaged texts go straight to the parser, which must return no atlas and fill
// in an error naming the fault; whole files go through the loader, which must also name the file.
// The page has to exist before either runs, because the parser decodes the listed pictures and
// checks sprite bounds against their real size.
class AtlasJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("tessera-atlas-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    auto png = engine::encodePng(engine::Texture(64, 32));
    ASSERT_TRUE(png);
    // The unnamed stream closes at the end of this statement, so the picture is fully written
    // before a test reads it.
    std::ofstream(dir_ / "page.png", std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                            static_cast<std::streamsize>(png->size()));
  }
  // Tests in one process share the folder name, so each must leave nothing behind for the next.
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

}  // namespace

TEST_F(AtlasJsonTest, DamagedIndexesSayWhatIsWrong) {
  // Ends in a comma so a case can add its sprites after it. With this single page the only valid
  // page number is 0, hence the range 0..0 in the message for page 1.
  const std::string page = R"("pages": ["page.png"], )";
  struct Case {
    // A part of the message that must appear, not the whole of it.
    std::string text;
    const char* says;
  } cases[] = {
      {"", "not valid JSON"},
      {"[1, 2]", "expected an object, found a list"},
      {R"({"sprites": {}})", "pages: expected a list"},
      {R"({"pages": "page.png", "sprites": {}})", "pages: expected a list"},
      {R"({"pages": [7], "sprites": {}})", "pages[0]: expected a file name, found a number"},
      {R"({"pages": ["../secret.png"], "sprites": {}})", "pages[0]: \"../secret.png\" is not a file name"},
      {R"({"pages": ["missing.png"], "sprites": {}})", "pages[0]: \"missing.png\" is missing or does not decode"},
      {"{" + page + R"("sprites": []})", "sprites: expected an object"},
      {"{" + page + R"("sprites": {"a": 5}})", "sprites.\"a\": expected an object, found a number"},
      {"{" + page + R"("sprites": {"a": {"page": "0", "x": 0, "y": 0, "w": 1, "h": 1}}})",
       "sprites.\"a\".page: expected a whole number, found a text"},
      {"{" + page + R"("sprites": {"a": {"page": 1, "x": 0, "y": 0, "w": 1, "h": 1}}})",
       "sprites.\"a\".page: 1 is outside 0..0"},
      {"{" + page + R"("sprites": {"a": {"x": 0, "y": 0, "w": 1.5, "h": 1}}})",
       "sprites.\"a\".w: expected a whole number, found a fraction"},
      {"{" + page + R"("sprites": {"a": {"x": 0, "y": 0, "h": 1}}})", "sprites.\"a\".w: missing"},
      {"{" + page + R"("sprites": {"a": {"x": -1, "y": 0, "w": 1, "h": 1}}})", "sprites.\"a\".x: -1 is outside"},
      {"{" + page + R"("sprites": {"a": {"x": 1e30, "y": 0, "w": 1, "h": 1}}})", "sprites.\"a\".x: expected a whole"},
      {"{" + page + R"("sprites": {"a": {"x": 18446744073709551615, "y": 0, "w": 1, "h": 1}}})", "is outside"},
      {"{" + page + R"("sprites": {"a": {"x": 60, "y": 0, "w": 8, "h": 1}}})", "lies outside its 64x32 page"},
      {"{" + page + R"("sprites": {"a": {"x": 0, "y": 0, "w": 8, "h": 8, "border": [1, 2]}}})",
       "sprites.\"a\".border: expected a list of four"},
      {"{" + page + R"("sprites": {"a": {"x": 0, "y": 0, "w": 8, "h": 8, "border": [5, 0, 5, 0]}}})",
       "wider or taller than the sprite"},
      {"{" + page + R"("sprites": {"a": {"x": 0, "y": 0, "w": 8, "h": 8, "border": [null, 0, 0, 0]}}})",
       "sprites.\"a\".border.left: expected a whole number, found null"},
  };
  // The bounds cases turn on sums: x 60 plus width 8 is 68, past the 64 wide page, and borders 5
  // and 5 make 10 on a sprite 8 wide. The number 18446744073709551615 is the largest unsigned
  // 64-bit value, so it must be reported as out of range and not wrap to a negative.
  for (const auto& c : cases) {
    // Adds the index text to a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.text);
    std::string error;
    std::shared_ptr<engine::Atlas> atlas;
    // The result is declared outside the macro so that the checks after it can still see it.
    EXPECT_NO_THROW(atlas = engine::Atlas::parse(c.text, dir_, error));
    EXPECT_FALSE(atlas);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(AtlasJsonTest, ASoundIndexLoadsAndTheLoadSaysWhichFileFailed) {
  // Sprite b leaves out page and border, which must be accepted, and fills the page exactly: 0 +
  // 64 reaches the edge without crossing it.
  std::ofstream(dir_ / "atlas.json") << R"({"pages": ["page.png"], "sprites": {"a": {"page": 0, "x": 2, "y": 3,
      "w": 8, "h": 8, "border": [1, 2, 3, 4]}, "b": {"x": 0, "y": 0, "w": 64, "h": 32}}})";
  std::string error;
  auto atlas = engine::Atlas::load((dir_ / "atlas.json").string(), &error);
  ASSERT_TRUE(atlas) << error;
  ASSERT_TRUE(atlas->find("a"));
  EXPECT_EQ(atlas->find("a")->border[3], 4);
  EXPECT_EQ(atlas->find("b")->w, 64);

  // Opening the file again empties it, so the sound index is fully replaced.
  std::ofstream(dir_ / "atlas.json") << R"({"pages": ["page.png"], "sprites": {"a": {"x": "2"}}})";
  EXPECT_FALSE(engine::Atlas::load((dir_ / "atlas.json").string(), &error));
  // Position 0 means the message begins with the file's path, followed by the field. The sprite
  // also lacks y, w and h, yet the wrong type of x is what gets reported.
  EXPECT_EQ(error.find((dir_ / "atlas.json").string() + ": sprites.\"a\".x"), 0u) << error;

  // The shipped atlas passes.
  EXPECT_TRUE(engine::Atlas::checkMain(error)) << error;
}
