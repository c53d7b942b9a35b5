#include "game/studio/picture_export.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/gfx/png.h"
#include "engine/io/data_folder.h"
#include "engine/io/storage_fault.h"

namespace game::studio {

namespace {

constexpr int kFrameSteps = 60;      // painting steps in an animation
constexpr int kStepDelay = 5;        // hundredths of a second per step: three seconds of painting
constexpr int kFirstDelay = 50;      // the empty board
constexpr int kLastDelay = 300;      // the finished picture
constexpr GifByteType kUnpainted[3] = {0xEE, 0xEE, 0xEE};

std::uint32_t key(const std::uint8_t* p) { return (p[0] << 16) | (p[1] << 8) | p[2]; }

// Why an export file cannot be written, in the player's words: the folder is the player's own
// choice (not the data folder), so it is named, with the system's own reason.
std::string exportWriteReason(int err, const std::filesystem::path& folder) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EIO:
      return "the disk reports an error";
    case EROFS:
      return "the folder " + folder.string() + " is on a read-only disk";
    case EACCES:
    case EPERM:
      return "the folder " + folder.string() + " cannot be written (no permission)";
    default:
      return "the folder " + folder.string() + " cannot be written (" + std::strerror(err) + ")";
  }
}

// Writes the file whole or not at all: a temporary beside it (named as the data folder's are, so
// one an interrupted export leaves is removed by the next), synced, then renamed into place. Both
// exported files get 0644, as a picture saved by any program does. `error` says why it failed,
// the disk's own reason included.
bool writeExportFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  const auto tmp = path.parent_path() / engine::temporaryName(path.filename().string());
  const auto failed = [&](int err, int fd) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    error = path.string() + " cannot be written: " + exportWriteReason(err, path.parent_path());
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path.string() + " cannot be written: " + exportWriteReason(errno, path.parent_path());
    return false;
  }
  if (::fchmod(fd, 0644) != 0 || !engine::writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0)
    return failed(errno, fd);
  if (::close(fd) != 0) return failed(errno, -1);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return failed(errno, -1);
  return true;
}

int appendToBuffer(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

}  // namespace

int exportCellSize(int width, int height) { return std::max(16, 1024 / std::max(1, std::max(width, height))); }
int animationCellSize(int width, int height) { return std::max(2, 480 / std::max(1, std::max(width, height))); }
int animationFrameCount(std::size_t cells) {
  return 2 + static_cast<int>(std::min<std::size_t>(cells, kFrameSteps));
}

engine::Texture upscale(const engine::Texture& picture, int cellPx) {
  engine::Texture out(picture.width() * cellPx, picture.height() * cellPx);
  const auto& src = picture.bytes();
  auto& dst = out.mutableBytes();
  const std::size_t outW = static_cast<std::size_t>(out.width());
  for (int y = 0; y < out.height(); ++y) {
    const std::size_t srow = static_cast<std::size_t>(y / cellPx) * picture.width();
    for (int x = 0; x < out.width(); ++x) {
      const std::size_t s = (srow + x / cellPx) * 4, d = (static_cast<std::size_t>(y) * outW + x) * 4;
      const bool opaque = src[s + 3] > 0;
      for (int c = 0; c < 3; ++c) dst[d + c] = opaque ? src[s + c] : 0;
      dst[d + 3] = opaque ? 255 : 0;
    }
  }
  // No apply(): this runs on the export worker and the texture is never drawn.
  return out;
}

bool writeUpscaledPng(const std::filesystem::path& path, const engine::Texture& picture, std::string& error) {
  const auto bytes = engine::encodePng(upscale(picture, exportCellSize(picture.width(), picture.height())));
  if (!bytes) {
    error = "the picture could not be encoded";
    return false;
  }
  return writeExportFile(path, *bytes, error);
}

bool writeTimelapseGif(const std::filesystem::path& path, const engine::Texture& picture,
                       const std::vector<Index>& order, std::atomic<float>* progress, std::string& error) {
  const int w = picture.width(), h = picture.height();
  const int cell = animationCellSize(w, h);
  const int W = w * cell, H = h * cell;
  const auto& px = picture.bytes();

  // Colour 0 is transparent (holes), 1 an unpainted cell, then the picture's own colours.
  std::map<std::uint32_t, int> index;
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (!map) {
    error = "out of memory";
    return false;
  }
  map->Colors[0] = {0xFF, 0xFF, 0xFF};
  map->Colors[1] = {kUnpainted[0], kUnpainted[1], kUnpainted[2]};
  std::vector<GifByteType> target(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      if (p[3] == 0) continue;
      auto [it, fresh] = index.try_emplace(key(p), static_cast<int>(index.size()) + 2);
      if (it->second > 255) continue;  // refused below
      if (fresh) map->Colors[it->second] = {p[0], p[1], p[2]};
      target[static_cast<std::size_t>(y) * w + x] = static_cast<GifByteType>(it->second);
    }
  if (index.size() > 254) {
    GifFreeMapObject(map);
    error = "the picture has too many colours for an animation";
    return false;
  }

  // Made in memory and written as one file, so a disk that refuses it says why.
  std::vector<std::uint8_t> bytes;
  int err = 0;
  GifFileType* gif = EGifOpen(&bytes, appendToBuffer, &err);
  if (!gif) {
    GifFreeMapObject(map);
    error = "the animation cannot be made (" + std::string(GifErrorString(err)) + ")";
    return false;
  }
  bool ok = EGifPutScreenDesc(gif, W, H, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  EGifSetGifVersion(gif, true);
  // Loop for ever.
  const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  const GifByteType loop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK && EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;

  // Cells shown so far, in the board's own frame: 1 = unpainted, target colour once painted.
  std::vector<GifByteType> shown(target.size());
  for (std::size_t k = 0; k < target.size(); ++k) shown[k] = target[k] == 0 ? 0 : 1;
  std::vector<GifByteType> row(static_cast<std::size_t>(W));
  const int frames = animationFrameCount(order.size());
  const int steps = frames - 2;
  std::size_t painted = 0;
  for (int f = 0; ok && f < frames; ++f) {
    if (f > 0) {
      const std::size_t upTo = f == frames - 1 ? order.size() : order.size() * static_cast<std::size_t>(f) / steps;
      for (; painted < upTo; ++painted) {
        const Index c = order[painted];
        if (c.x >= 0 && c.y >= 0 && c.x < w && c.y < h) {
          const std::size_t k = static_cast<std::size_t>(c.y) * w + c.x;
          shown[k] = target[k];
        }
      }
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = f == 0 ? kFirstDelay : f == frames - 1 ? kLastDelay : kStepDelay;
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, W, H, false, nullptr) == GIF_OK;
    // GIF rows run top down; cells are stored bottom row first.
    for (int y = H - 1; ok && y >= 0; --y) {
      const std::size_t base = static_cast<std::size_t>(y / cell) * w;
      for (int x = 0; x < W; ++x) row[static_cast<std::size_t>(x)] = shown[base + x / cell];
      ok = EGifPutLine(gif, row.data(), W) == GIF_OK;
    }
    if (progress) progress->store(static_cast<float>(f + 1) / frames);
  }
  if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  if (!ok) {
    error = "the animation cannot be made";
    return false;
  }
  return writeExportFile(path, bytes, error);
}

std::filesystem::path defaultExportFolder() {
  const char* home = std::getenv("HOME");
  const std::filesystem::path homeDir = home && *home == '/' ? home : std::filesystem::temp_directory_path();
  std::filesystem::path config = homeDir / ".config";
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') config = x;
  // user-dirs.dirs holds lines like XDG_PICTURES_DIR="$HOME/Pictures"; only that form is understood.
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "XDG_PICTURES_DIR=\"";
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    std::filesystem::path dir;
    if (value.rfind("$HOME", 0) == 0) dir = homeDir.string() + value.substr(5);
    else if (!value.empty() && value[0] == '/') dir = value;
    std::error_code ec;
    if (!dir.empty() && dir != homeDir && std::filesystem::is_directory(dir, ec)) return dir / "Tessera";
  }
  // The desktop's own default for pictures; the export makes it when it is missing.
  return homeDir / "Pictures" / "Tessera";
}

ExportResult exportPicture(int number, const engine::Texture& picture, const std::vector<Index>& order,
                           const std::filesystem::path& folder, std::atomic<float>* progress) {
  ExportResult r;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (std::error_code is; std::filesystem::exists(folder, is) && !std::filesystem::is_directory(folder, is)) {
    r.error = folder.string() + " is not a folder";
    return r;
  }
  if (ec) {
    r.error = "the folder " + folder.string() + " cannot be made (" + ec.message() + ")";
    return r;
  }
  // An export killed half-way left its temporaries here.
  engine::removeStaleTemporaries(folder, "an interrupted export");
  const std::string base = "tessera-" + std::to_string(number);
  r.png = folder / (base + ".png");
  r.gif = folder / (base + ".gif");
  r.ok = writeUpscaledPng(r.png, picture, r.error) && writeTimelapseGif(r.gif, picture, order, progress, r.error);
  return r;
}

ExportJob::ExportJob(int number, engine::Texture picture, std::vector<Index> order, std::filesystem::path folder)
    : worker_([this, number, picture = std::move(picture), order = std::move(order), folder = std::move(folder)] {
        result_ = exportPicture(number, picture, order, folder, &progress_);
        done_.store(true);
      }) {}

ExportJob::~ExportJob() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace game::studio
