/*
 * Feeds generated images to the picture import and checks the board that comes out, or the reason
 * given for refusing. Most tests build pixels in memory, encode them as PNG or JPEG and pass the
 * bytes to importPicture with a board size; the result is tested for a picture first, and its
 * error text explains a failure. expectPlayable gathers the rules a finished board must meet. The
 * file tests go through importPictureFile instead, for refusals that depend on the path or the
 * file's size.
 */
#include "game/studio/picture_import.h"

#include <turbojpeg.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "engine/gfx/png.h"
#include "game/state/picture.h"
#include "game/state/colour_science.h"
#include "tests/studio/studio_fixture.h"

namespace game::testing {
namespace {

using studio::BoardSize;

std::vector<std::uint8_t> jpegOf(int w, int h) {
  // A photo-like image: smooth gradients and a soft disc, thousands of distinct colours.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Both axes are divided by the width, so the disc stays round: for 800 x 600 it has a radius
      // of 160 pixels around (480, 240).
      const double d = std::hypot(x - w * 0.6, y - h * 0.4) / w;
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(255.0 * x / w);
      p[1] = static_cast<std::uint8_t>(255.0 * y / h);
      p[2] = static_cast<std::uint8_t>(d < 0.2 ? 230 : 60);
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. EXPECT is used because ASSERT cannot return from a
  // function that yields a value.
  EXPECT_EQ(tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0), 0);
  // TurboJPEG allocated the buffer, so the bytes are copied out before tjFree releases it.
  std::vector<std::uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

void expectPlayable(const engine::Texture& t) {
  const PictureModel m = scanPicture(t);
  EXPECT_GE(m.palette.size(), 2u);
  EXPECT_LE(m.palette.size(), static_cast<std::size_t>(studio::kMaxImportColours));
  // Each pair is compared once. Colours closer than kMergeDeGrey should have been merged by the
  // import, so finding such a pair is a failure.
  for (std::size_t i = 0; i < m.palette.size(); ++i)
    for (std::size_t j = i + 1; j < m.palette.size(); ++j) {
      auto lab = [](const engine::Color& c) {
        // Adding 0.5 rounds to the nearest byte; plain truncation could turn a channel stored
        // slightly low into the value below.
        return toLab({static_cast<std::uint8_t>(c.r * 255 + 0.5f), static_cast<std::uint8_t>(c.g * 255 + 0.5f),
                              static_cast<std::uint8_t>(c.b * 255 + 0.5f)});
      };
      EXPECT_GE(deltaE(lab(m.palette[i]), lab(m.palette[j])), kMergeDeGrey) << i << " " << j;
    }
  // Every fourth byte is alpha: a cell is either a hole or fully opaque, with nothing between.
  for (std::size_t k = 3; k < t.bytes().size(); k += 4) ASSERT_TRUE(t.bytes()[k] == 0 || t.bytes()[k] == 255);
}

TEST(ImportPicture, PhotoBecomesABoardOfTheChosenSizeWithAtMost24Colours) {
  const auto bytes = jpegOf(800, 600);
  // The longer side takes the board's size and the shorter follows the photo's shape: 30 * 600 /
  // 800 = 22.5, rounded to 23, then 45 and 75.
  const struct {
    BoardSize size;
    int w, h;
  } cases[] = {{BoardSize::Small, 30, 23}, {BoardSize::Middle, 60, 45}, {BoardSize::Large, 100, 75}};
  for (const auto& c : cases) {
    const auto r = studio::importPicture(bytes, c.size);
    ASSERT_TRUE(r.picture) << r.error;
    EXPECT_EQ(r.picture->width(), c.w);
    EXPECT_EQ(r.picture->height(), c.h);
    expectPlayable(*r.picture);
  }
}

TEST(ImportPicture, DrawingKeepsItsTransparencyAndExactColours) {
  // 40 x 40 with a transparent ground, a red square and a blue bar.
  engine::Texture t(40, 40);
  for (int y = 10; y < 30; ++y)
    for (int x = 5; x < 25; ++x) t.setPixel(x, y, {1, 0, 0, 1});
  for (int y = 10; y < 14; ++y)
    for (int x = 25; x < 35; ++x) t.setPixel(x, y, {0, 0, 1, 1});
  const auto r = studio::importPicture(*engine::encodePng(t), BoardSize::Large);
  ASSERT_TRUE(r.picture) << r.error;
  // Cropped to what is drawn, kept at its own size rather than blown up.
  ASSERT_EQ(r.picture->width(), 30);
  ASSERT_EQ(r.picture->height(), 20);
  // Cropping moves the origin to (5, 10) of the drawing, so (25, 1) here was (30, 11), inside the
  // bar, and (25, 10) was (30, 20), above it.
  EXPECT_EQ(r.picture->getPixel(0, 0), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(r.picture->getPixel(25, 1), (engine::Color{0, 0, 1, 1}));
  EXPECT_EQ(r.picture->getPixel(25, 10).a, 0.f);  // above the bar: transparent
  expectPlayable(*r.picture);
}

TEST(ImportPicture, RefusesWhatCannotBeAPictureWithAReason) {
  engine::Texture one(50, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) one.setPixel(x, y, {0.2f, 0.6f, 0.2f, 1});
  engine::Texture nearlyOne = one;  // shades closer than the merge limit are one colour
  nearlyOne.setPixel(10, 10, {0.21f, 0.61f, 0.2f, 1});
  const std::string text = "hello, not an image";
  const std::vector<std::uint8_t> notImage(text.begin(), text.end());
  // A PNG header claiming 20000 x 20000 pixels.
  std::vector<std::uint8_t> huge = *engine::encodePng(engine::Texture(2, 2));
  // A PNG keeps its width and height in bytes 16 to 23, high byte first, and 0x4E20 is 20000. The
  // pixel data is still that of the 2 x 2 picture.
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20, huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // Only a fragment of the message is searched for, so the wording around it may change.
    const char* says;
  } cases[] = {
      {"one colour", *engine::encodePng(one), "one colour"},
      {"near shades of one colour", *engine::encodePng(nearlyOne), "one colour"},
      {"transparent", *engine::encodePng(engine::Texture(8, 8)), "transparent"},
      {"text", notImage, "not a PNG or JPEG"},
      {"huge PNG", huge, "PNG"},
      {"truncated JPEG", std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, "JPEG"},
  };
  for (const auto& c : cases) {
    const auto r = studio::importPicture(c.bytes, BoardSize::Middle);
    EXPECT_FALSE(r.picture) << c.what;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(ImportPicture, ACmykJpegIsImportedInItsColours) {
  // As Adobe software writes CMYK: inks inverted (255 = none), an Adobe segment saying so. The
  // left half red (no cyan, full magenta and yellow), the right half blue (full cyan and magenta).
  constexpr int w = 64, h = 32;
  std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &cmyk[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool red = x < w / 2;
      p[0] = red ? 255 : 0, p[1] = 0, p[2] = red ? 0 : 255, p[3] = 255;
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Full colour resolution (4:4:4) at quality 95 keeps the edge between the halves sharp, which
  // helps the palette stay at two colours.
  ASSERT_EQ(tjCompress2(tj, cmyk.data(), w, 0, h, TJPF_CMYK, &out, &size, TJSAMP_444, 95, 0), 0);
  const std::vector<std::uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(tj);

  const auto r = studio::importPicture(bytes, BoardSize::Small);
  ASSERT_TRUE(r.picture) << r.error;
  // JPEG loss and the conversion from CMYK shift the channels a little; 0.06 allows about 15 steps
  // of 255.
  const auto near = [](const engine::Color& c, float red, float green, float blue) {
    return std::abs(c.r - red) < 0.06f && std::abs(c.g - green) < 0.06f && std::abs(c.b - blue) < 0.06f;
  };
  const engine::Texture& t = *r.picture;
  // Sampled one cell in from each side, well away from the edge in the middle where the halves
  // could blend.
  EXPECT_TRUE(near(t.getPixel(1, t.height() / 2), 1, 0, 0)) << "left half red";
  EXPECT_TRUE(near(t.getPixel(t.width() - 2, t.height() / 2), 0, 0, 1)) << "right half blue";
  EXPECT_EQ(scanPicture(t).palette.size(), 2u);
}

class ImportFileTest : public TempDirTest {};

TEST_F(ImportFileTest, WhatIsNotAFileIsCalledWhatItIs) {
  std::filesystem::create_directories(dir_ / "folder.png");
  // Opening a pipe that has no writer blocks, so the import has to look at the kind of file first,
  // or this test would hang.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"folder.png", "is a folder, not an image file"},
      {"pipe.png", "is not a regular file"},
      {"absent.png", "There is no file at"},
  };
  for (const auto& c : cases) {
    const auto r = studio::importPictureFile(dir_ / c.name, BoardSize::Small);
    EXPECT_FALSE(r.picture) << c.name;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST_F(ImportFileTest, FileSizeIsCheckedBeforeReading) {
  const auto big = dir_ / "big.png";
  { std::ofstream(big) << "x"; }
  // One byte over the limit. The content is no image either, so an error about size shows that the
  // size was judged first. The stream above is closed by its own braces before the file is
  // resized.
  std::filesystem::resize_file(big, studio::kMaxImportFileBytes + 1);  // sparse: costs no disk
  const auto r = studio::importPictureFile(big, BoardSize::Small);
  EXPECT_FALSE(r.picture);
  EXPECT_NE(r.error.find("too large"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace game::testing
