/*
 * Turns PNG bytes into textures and textures back into PNG bytes, with a fresh libspng context for
 * each call and no state kept between calls. Both ways in, from memory and from a file, end in
 * decode(), which logs nothing itself but hands back a reason, so that each caller can log it with
 * its own context. Decoding runs from cheap to costly: limits first, then the header, and memory
 * for the pixels only once the picture's size is accepted. Encoding does the reverse walk from an
 * in-memory copy of the rows.
 */
#include "engine/gfx/png.h"

#include <spng.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/core/log.h"

namespace engine {
namespace {

// Bounds for what libspng may hold while reading: any one chunk, and all ancillary chunk data
// together (including decompressed text and profiles). They stop a small file from expanding
// into gigabytes; pixel data itself is bounded by the image size limits.
constexpr std::size_t kMaxChunkBytes = 64u << 20;
constexpr std::size_t kMaxChunkCacheBytes = 64u << 20;
// No picture file the game reads comes near this; it keeps a stray huge file out of memory.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

// Lets Ctx free the context on every early return, so the error paths need no cleanup of their
// own.
struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

std::string spngError(const char* step, int err) {
  return std::string(step) + ": " + spng_strerror(err);
}

// Decodes or returns the reason it could not; the callers turn the reason into their one log line.
std::optional<Texture> decode(std::span<const std::uint8_t> bytes, const PngLimits& limits,
                              std::string& why) {
  // Must come before the casts to uint32_t below: a limit of -1 would turn into 4294967295 and so
  // allow nearly any size.
  if (limits.maxWidth <= 0 || limits.maxHeight <= 0) {
    why = "size limits are not positive";
    return std::nullopt;
  }
  if (bytes.empty()) {
    why = "no data";
    return std::nullopt;
  }
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) {
    why = "cannot create decoder";
    return std::nullopt;
  }
  // The limits are set before any input is attached, so they already hold when the header is
  // parsed.
  int err = spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(limits.maxWidth),
                                  static_cast<std::uint32_t>(limits.maxHeight));
  if (!err) err = spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkCacheBytes);
  if (err) {
    why = spngError("setting limits", err);
    return std::nullopt;
  }
  if ((err = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()))) {
    why = spngError("reading input", err);
    return std::nullopt;
  }
  spng_ihdr ihdr{};
  if ((err = spng_get_ihdr(ctx.get(), &ihdr))) {
    why = spngError("reading header", err);
    return std::nullopt;
  }
  // libspng enforces the same limits; checking here too keeps the contract independent of it.
  if (ihdr.width == 0 || ihdr.height == 0 || ihdr.width > static_cast<std::uint32_t>(limits.maxWidth) ||
      ihdr.height > static_cast<std::uint32_t>(limits.maxHeight)) {
    why = "image " + std::to_string(ihdr.width) + "x" + std::to_string(ihdr.height) +
          " exceeds the limit " + std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
    return std::nullopt;
  }
  std::size_t size = 0;
  if ((err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size))) {
    why = spngError("sizing image", err);
    return std::nullopt;
  }
  const int w = static_cast<int>(ihdr.width);
  const int h = static_cast<int>(ihdr.height);
  // Widened before multiplying, so the product is computed in size_t and not in int.
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  // The row copies below read h rows of rowBytes from a buffer of this size, so the two must agree
  // exactly. A 3x2 image gives 12 * 2 = 24.
  if (size != rowBytes * static_cast<std::size_t>(h)) {
    why = "unexpected decoded size";
    return std::nullopt;
  }
  std::vector<std::uint8_t> rows(size);
  // SPNG_DECODE_TRNS applies a tRNS chunk to the alpha channel; without it, pixels made
  // transparent that way would come out opaque.
  if ((err = spng_decode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))) {
    why = spngError("decoding image", err);
    return std::nullopt;
  }
  Texture tex(w, h);
  auto& out = tex.mutableBytes();
  // With h = 3, texture rows 0, 1, 2 take PNG rows 2, 1, 0.
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.data() + static_cast<std::size_t>(y) * rowBytes,
                rows.data() + static_cast<std::size_t>(h - 1 - y) * rowBytes, rowBytes);
  }
  return tex;
}

}  // namespace

std::optional<Texture> decodePng(std::span<const std::uint8_t> bytes, const PngLimits& limits) {
  std::string why;
  auto tex = decode(bytes, limits, why);
  if (!tex) log("PNG decode failed: " + why);
  return tex;
}

std::optional<Texture> loadPngFile(const std::filesystem::path& path, const PngLimits& limits) {
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing.
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (ec) {
    log("PNG file " + path.string() + " cannot be read: " + ec.message());
    return std::nullopt;
  }
  // Checked before the buffer is allocated from this size; a file of exactly 256 MiB still passes.
  if (fileSize > kMaxFileBytes) {
    log("PNG file " + path.string() + " is too large (" + std::to_string(fileSize) + " bytes)");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fileSize));
  // A short read sets the stream's fail state, so a file that shrank since it was measured is
  // refused. An empty file passes here and is turned down by decode() with "no data".
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    log("PNG file " + path.string() + " cannot be read");
    return std::nullopt;
  }
  std::string why;
  // Calls decode() and not decodePng(), so a failure gives one log line, with the path in it.
  auto tex = decode(bytes, limits, why);
  if (!tex) log("PNG file " + path.string() + " does not decode: " + why);
  return tex;
}

std::optional<std::vector<std::uint8_t>> encodePng(const Texture& texture) {
  if (texture.empty() || texture.bytes().size() != texture.byteCount()) {
    log("PNG encode failed: texture " + std::to_string(texture.width()) + "x" +
        std::to_string(texture.height()) + " has no pixels or a wrong byte count");
    return std::nullopt;
  }
  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    log("PNG encode failed: cannot create encoder");
    return std::nullopt;
  }
  const int w = texture.width();
  const int h = texture.height();
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> rows(texture.byteCount());
  const auto& src = texture.bytes();
  // The same flip as in decoding, which undoes itself: with h = 3, texture row 0 lands in PNG row
  // 2.
  for (int y = 0; y < h; ++y) {
    std::memcpy(rows.data() + static_cast<std::size_t>(h - 1 - y) * rowBytes,
                src.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  }
  // Zeroed first, so the fields not set below stay 0, which for the interlace method means none.
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  // Encoding to memory has to be chosen before encoding starts, or there is no buffer to fetch
  // afterwards. Each step runs only if the one before succeeded, so err keeps the first failure.
  int err = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (!err) err = spng_set_ihdr(ctx.get(), &ihdr);
  // SPNG_FMT_PNG says the rows already match the header's format; SPNG_ENCODE_FINALIZE closes the
  // PNG with its end chunk.
  if (!err) err = spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (err) {
    log("PNG encode failed: " + std::string(spng_strerror(err)));
    return std::nullopt;
  }
  std::size_t len = 0;
  void* buf = spng_get_png_buffer(ctx.get(), &len, &err);
  if (!buf || err) {
    // Freeing null does nothing, so this covers both a missing buffer and an error.
    std::free(buf);
    log("PNG encode failed: " + std::string(spng_strerror(err)));
    return std::nullopt;
  }
  // The buffer is ours now (allocated with libspng's default allocator, i.e. malloc).
  std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + len);
  std::free(buf);
  return out;
}

}  // namespace engine
