#include "engine/gfx/png.h"

#include <spng.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/log.h"

using engine::Color;
using engine::Texture;

namespace {

// Lets a unique_ptr release the context on return from a helper; the EXPECT checks there do not
// stop the function.
struct CtxFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

// What a reference reader sees in a PNG, in PNG row order (top row first).
struct RawPng {
  // Zeroed, so a failed header read shows up as width 0 and not as leftover memory.
  spng_ihdr ihdr{};
  std::vector<std::uint8_t> rgba;
};
// The context reads from `png` in place, so the bytes must outlive it; here both last until the
// return.
RawPng readWithSpng(const std::vector<std::uint8_t>& png) {
  RawPng out;
  Ctx ctx(spng_ctx_new(0));
  EXPECT_EQ(spng_set_png_buffer(ctx.get(), png.data(), png.size()), 0);
  EXPECT_EQ(spng_get_ihdr(ctx.get(), &out.ihdr), 0);
  std::size_t size = 0;
  // The size must be asked for in the same format as the decode below, or the buffer would not
  // fit.
  EXPECT_EQ(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), 0);
  out.rgba.resize(size);
  EXPECT_EQ(spng_decode_image(ctx.get(), out.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), 0);
  return out;
}

// Writes a PNG of the given colour type straight from PNG-ordered sample rows.
std::vector<std::uint8_t> writeWithSpng(spng_ihdr ihdr, const std::vector<std::uint8_t>& samples,
                                        const spng_plte* plte = nullptr, const spng_trns* trns = nullptr) {
  // Samples are passed in the file's own layout and must fill the image exactly: a 3 x 1 palette
  // image takes 3 bytes, a 1 x 2 RGBA image takes 8.
  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &ihdr), 0);
  if (plte) {
    // libspng's setters take non-const pointers, hence the casts here and below.
    EXPECT_EQ(spng_set_plte(ctx.get(), const_cast<spng_plte*>(plte)), 0);
  }
  if (trns) {
    EXPECT_EQ(spng_set_trns(ctx.get(), const_cast<spng_trns*>(trns)), 0);
  }
  // Finalizing writes the closing IEND chunk; the buffer can be fetched only after that.
  EXPECT_EQ(spng_encode_image(ctx.get(), samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  std::size_t len = 0;
  int err = 0;
  // The buffer now belongs to the caller and freeing the context does not release it, so it is
  // copied and then given to std::free.
  auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx.get(), &len, &err));
  EXPECT_EQ(err, 0);
  std::vector<std::uint8_t> out(buf, buf + len);
  std::free(buf);
  return out;
}

// Appends one PNG chunk (length, type, data, CRC-32).
void appendChunk(std::vector<std::uint8_t>& png, const char type[4], const std::vector<std::uint8_t>& data) {
  auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  // The checksum covers type and data but not the length, so its start is noted after the length
  // is written.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = start; i < png.size(); ++i) {
    crc ^= png[i];
    // One bit of the reflected CRC-32. 0 - (crc & 1) is all ones when the low bit is set and zero
    // otherwise, so it switches the polynomial on without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  be32(crc ^ 0xFFFFFFFFu);
}

// A zlib stream that inflates to `count` bytes of 'a' (count = 1 + 258 * n) from about count / 160
// bytes: one literal, then back-references of length 258 at distance 1, in one fixed-Huffman block.
std::vector<std::uint8_t> zlibBomb(std::uint64_t matches) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::uint32_t acc = 0;
  int bits = 0;
  // Fewer than 8 bits are ever left waiting between calls, so the 32-bit accumulator cannot
  // overflow with the short fields used here.
  auto put = [&](std::uint32_t value, int n) {  // LSB-first bit fields
    acc |= value << bits;
    bits += n;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  };
  auto putCode = [&](std::uint32_t code, int n) {  // Huffman codes go most significant bit first
    for (int i = n - 1; i >= 0; --i) put((code >> i) & 1u, 1);
  };
  put(1, 1);                 // final block
  put(1, 2);                 // fixed Huffman codes
  // Fixed codes for literals 0 to 143 are 0x30 plus the value in 8 bits, so 'a' (97) becomes 0x91.
  putCode(0x30 + 'a', 8);    // literal 'a'
  for (std::uint64_t i = 0; i < matches; ++i) {
    // Symbols 280 to 287 start at 0xC0, so 285 is 0xC5. Neither it nor distance code 0 carries
    // extra bits, so a match costs 13 bits for 258 bytes.
    putCode(0xC0 + 5, 8);    // length code 285: 258 bytes
    putCode(0, 5);           // distance code 0: 1 byte back
  }
  putCode(0, 7);             // end of block
  // Pads to a whole byte, because the checksum after the block must start on a byte boundary.
  if (bits > 0) put(0, 8 - bits);
  // Adler-32 in closed form, without producing the text: a = 1 + n * c and b = n + c * n(n + 1) /
  // 2, both modulo 65521. With no matches n is 1 and both give 98. For the 80 MiB used below n(n +
  // 1) is about 7e15, well within 64 bits.
  const std::uint64_t n = 1 + 258 * matches, c = 'a', mod = 65521;
  const std::uint64_t a = (1 + n % mod * c) % mod;
  const std::uint64_t b = (n % mod + c * ((n * (n + 1) / 2) % mod)) % mod;
  const std::uint32_t adler = static_cast<std::uint32_t>((b << 16) | a);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return out;
}

// 3 wide, 2 high, every pixel different, alphas 0, 128 and 255.
Texture sample() {
  // The two pixels with alpha 0 still have a colour, so an encoder that multiplies by alpha or
  // wipes clear pixels would be caught.
  Texture t(3, 2);
  t.setPixel(0, 0, Color(1, 0, 0, 1));
  t.setPixel(1, 0, Color(0, 1, 0, 128 / 255.f));
  t.setPixel(2, 0, Color(0, 0, 1, 0));
  t.setPixel(0, 1, Color(10 / 255.f, 20 / 255.f, 30 / 255.f, 1));
  t.setPixel(1, 1, Color(1, 1, 1, 128 / 255.f));
  t.setPixel(2, 1, Color(40 / 255.f, 50 / 255.f, 60 / 255.f, 0));
  return t;
}

}  // namespace

// Reads the result with libspng and not with decodePng, which could hide a row order that is wrong
// on both sides.
TEST(Png, EncodeWritesRgba8WithTheBottomRowLast) {
  const Texture t = sample();
  auto png = engine::encodePng(t);
  ASSERT_TRUE(png);
  const RawPng raw = readWithSpng(*png);
  EXPECT_EQ(raw.ihdr.width, 3u);
  EXPECT_EQ(raw.ihdr.height, 2u);
  EXPECT_EQ(raw.ihdr.bit_depth, 8);
  EXPECT_EQ(raw.ihdr.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  // PNG row 0 is texture row 1 (the top); PNG row 1 is texture row 0 (the bottom).
  const auto& b = t.bytes();
  // Must hold before the comparisons: they step 12 bytes, one row of 3 RGBA pixels, into both
  // buffers.
  ASSERT_EQ(raw.rgba.size(), b.size());
  EXPECT_TRUE(std::equal(raw.rgba.begin(), raw.rgba.begin() + 12, b.begin() + 12));
  EXPECT_TRUE(std::equal(raw.rgba.begin() + 12, raw.rgba.end(), b.begin()));
  EXPECT_EQ((std::vector<int>{raw.rgba[12], raw.rgba[13], raw.rgba[14], raw.rgba[15]}),
            (std::vector<int>{255, 0, 0, 255}));  // pixel (0,0) opens the last PNG row
}

TEST(Png, DecodeFlipsRowsOfAForeignFile) {
  // Top row red, bottom row blue with alpha 128, made without our encoder.
  spng_ihdr ihdr{};
  ihdr.width = 1;
  ihdr.height = 2;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  auto png = writeWithSpng(ihdr, {255, 0, 0, 255, 0, 0, 255, 128});
  auto t = engine::decodePng(png);
  ASSERT_TRUE(t);
  // The file's first row is the top one, so it lands at y = 1.
  EXPECT_EQ(t->getPixel(0, 1), Color(1, 0, 0, 1));
  EXPECT_EQ(t->getPixel(0, 0), Color(0, 0, 1, 128 / 255.f));
}

TEST(Png, RoundTripKeepsEveryByteIncludingClearPixels) {
  const Texture t = sample();
  auto png = engine::encodePng(t);
  ASSERT_TRUE(png);
  auto back = engine::decodePng(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 3);
  EXPECT_EQ(back->height(), 2);
  EXPECT_EQ(back->bytes(), t.bytes());
}

TEST(Png, PaletteAndGreyscaleDecodeToRgba8) {
  // The fourth value of an entry is not its transparency; alpha comes from the separate tRNS
  // table.
  spng_plte plte{};
  plte.n_entries = 3;
  plte.entries[0] = {200, 10, 20, 0};
  plte.entries[1] = {0, 128, 255, 0};
  plte.entries[2] = {7, 8, 9, 0};
  spng_trns trns{};
  trns.n_type3_entries = 2;  // index 0 clear, index 1 half, index 2 opaque by default
  trns.type3_alpha[0] = 0;
  trns.type3_alpha[1] = 128;

  spng_ihdr pal{};
  pal.width = 3;
  pal.height = 1;
  pal.bit_depth = 8;
  pal.color_type = SPNG_COLOR_TYPE_INDEXED;
  // Indices 2, 1, 0 run against the table's order. Index 2 lies past the two alpha entries and so
  // gets 255.
  auto palPng = writeWithSpng(pal, {2, 1, 0}, &plte, &trns);
  auto p = engine::decodePng(palPng);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bytes(), (std::vector<std::uint8_t>{7, 8, 9, 255, 0, 128, 255, 128, 200, 10, 20, 0}));

  spng_ihdr grey{};
  grey.width = 2;
  grey.height = 2;
  grey.bit_depth = 8;
  grey.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
  spng_trns greyKey{};
  // Only samples of exactly 50 turn clear, and they keep their grey: 50, 50, 50, 0.
  greyKey.gray = 50;  // grey 50 is the transparent key
  auto greyPng = writeWithSpng(grey, {0, 50, 200, 255}, nullptr, &greyKey);
  auto g = engine::decodePng(greyPng);
  ASSERT_TRUE(g);
  // Bottom row first: PNG row 1 (200, 255) then PNG row 0 (0, 50 keyed clear).
  EXPECT_EQ(g->bytes(), (std::vector<std::uint8_t>{200, 200, 200, 255, 255, 255, 255, 255,  //
                                                   0, 0, 0, 255, 50, 50, 50, 0}));
}

TEST(Png, BadBytesGiveNothingAndOneLogLine) {
  auto good = *engine::encodePng(sample());
  auto truncated = std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2);
  auto badCrc = good;
  // A PNG ends with the 4-byte checksum of its pixel chunk and a 12-byte IEND, so 20 from the end
  // falls four bytes before that checksum, which then no longer matches.
  badCrc[good.size() - 20] ^= 0x5A;  // inside the pixel data chunk
  std::vector<std::uint8_t> garbage(200);
  // The first byte is 11, not the 137 that opens a PNG signature.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  auto signatureOnly = std::vector<std::uint8_t>(good.begin(), good.begin() + 8);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"empty", {}}, {"garbage", garbage}, {"signature only", signatureOnly},
               {"truncated", truncated}, {"corrupt chunk", badCrc}};
  for (const auto& c : cases) {
    // A fresh capture per case, so one case's line cannot make up for another's missing one.
    engine::LogCapture cap;
    EXPECT_FALSE(engine::decodePng(c.bytes)) << c.name;
    EXPECT_EQ(cap.lines().size(), 1u) << c.name;
    EXPECT_EQ(cap.count("PNG decode failed"), 1) << c.name;
  }
}

// The image is 5 x 3. A limit equal to the size is accepted, one less on either side is refused,
// and zero or negative limits refuse the image instead of meaning "no limit".
TEST(Png, ImagesOverTheLimitsAreRefused) {
  auto png = *engine::encodePng(Texture(5, 3));
  struct Case {
    engine::PngLimits limits;
    bool ok;
  } cases[] = {{{5, 3}, true}, {{4, 3}, false}, {{5, 2}, false}, {{0, 0}, false}, {{-1, 100}, false},
               {{}, true}};
  for (const auto& c : cases) {
    engine::LogCapture cap;
    EXPECT_EQ(engine::decodePng(png, c.limits).has_value(), c.ok)
        << c.limits.maxWidth << "x" << c.limits.maxHeight;
    EXPECT_EQ(cap.lines().size(), c.ok ? 0u : 1u);
  }
  // The default limit holds for a header claiming a huge image, before any pixel memory is taken.
  spng_ihdr big{};
  // The file is otherwise valid, so the width in its header is the reason for the refusal; the
  // "exceeds" line confirms it.
  big.width = 4097;
  big.height = 1;
  big.bit_depth = 8;
  big.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
  auto wide = writeWithSpng(big, std::vector<std::uint8_t>(4097, 9));
  engine::LogCapture cap;
  EXPECT_FALSE(engine::decodePng(wide));
  EXPECT_EQ(cap.count("PNG decode failed"), 1);
  EXPECT_EQ(cap.count("exceeds"), 1);
}

TEST(Png, ACompressedTextChunkThatInflatesPastTheCacheLimitIsRefused) {
  // About half a megabyte of file, 80 MiB of text once inflated.
  std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  // 325139 matches, giving 83885863 bytes, just under 80 MiB.
  const auto stream = zlibBomb((80u << 20) / 258);
  text.insert(text.end(), stream.begin(), stream.end());
  const auto small = *engine::encodePng(Texture(2, 2));
  // IHDR takes 4 + 4 + 13 + 4 bytes and must stay the first chunk. The text goes right behind it,
  // ahead of the pixel data.
  const std::size_t afterHeader = 8 + 25;  // signature, IHDR chunk
  std::vector<std::uint8_t> png(small.begin(), small.begin() + afterHeader);
  appendChunk(png, "zTXt", text);
  png.insert(png.end(), small.begin() + afterHeader, small.end());
  // Keeps the file itself small, so what gets refused is the inflated size.
  ASSERT_LT(png.size(), 1u << 20);

  engine::LogCapture cap;
  EXPECT_FALSE(engine::decodePng(png));
  EXPECT_EQ(cap.count("limits"), 1);
}

TEST(Png, EncodeRefusesAnEmptyTexture) {
  engine::LogCapture cap;
  EXPECT_FALSE(engine::encodePng(Texture()));
  Texture broken(2, 2);
  // A 2 x 2 texture needs 16 bytes; with 3 an encoder trusting width and height would read past
  // the end.
  broken.mutableBytes().resize(3);
  EXPECT_FALSE(engine::encodePng(broken));
  EXPECT_EQ(cap.count("PNG encode failed"), 2);
}

TEST(Png, LoadFileReadsAFileAndReportsAMissingOne) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("tessera-png-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "7.PNG";
  auto png = *engine::encodePng(sample());
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is loaded.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

  auto t = engine::loadPngFile(file);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->bytes(), sample().bytes());

  engine::LogCapture cap;
  EXPECT_FALSE(engine::loadPngFile(dir / "missing.PNG"));
  EXPECT_TRUE(cap.contains("missing.PNG"));
  std::ofstream(dir / "bad.PNG", std::ios::binary) << "not a png";
  EXPECT_FALSE(engine::loadPngFile(dir / "bad.PNG"));
  EXPECT_TRUE(cap.contains("bad.PNG"));
  // One line for each of the two failures; the successful load came before the capture.
  EXPECT_EQ(cap.lines().size(), 2u);
  std::filesystem::remove_all(dir);
}
