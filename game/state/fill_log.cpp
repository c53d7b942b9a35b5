/*
 * Keeps, for each picture, a file of the cells in the order they were painted, and turns it into
 * the drawing order of a timelapse. Appending opens the file on first use and adds one fixed-size
 * record per cell; dropping cells rewrites the file without them. Reading is static and needs no
 * open log. The header holds the board's size, and a file whose header does not match is not used.
 * The timelapse puts logged cells first and then fills in those the log does not know.
 */
#include "game/state/fill_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/io/data_folder.h"
#include "engine/core/log.h"

namespace game {

namespace {

constexpr char kMagic[4] = {'T', 'F', 'L', '1'};
constexpr std::size_t kHeader = 8;
constexpr std::size_t kRecord = 4;

// Low byte first, whatever the machine's own order: 300 is stored as 44 and 1, and get16 reads 44
// + 1 * 256.
void put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
int get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

std::array<std::uint8_t, kHeader> header(int w, int h) {
  std::array<std::uint8_t, kHeader> out{};
  std::memcpy(out.data(), kMagic, 4);
  put16(out.data() + 4, w);
  put16(out.data() + 6, h);
  return out;
}

// The bounds test comes first, so at() is not asked for a cell outside the grid; a transparent
// cell is not one to paint.
bool validCell(const ColorGrid& g, int x, int y) { return g.contains(x, y) && g.at(x, y).a > 0; }

}  // namespace

std::string FillLog::fileName(int picture) { return std::to_string(picture) + ".FILL"; }

FillLog::FillLog(std::filesystem::path folder, int picture, int width, int height)
    : path_(folder / fileName(picture)), width_(width), height_(height) {}

FillLog::~FillLog() {
  if (fd_ >= 0) ::close(fd_);
}

// Called by append for each cell, so it returns at once when the file is open. After a failure
// failed_ keeps it from trying, and logging, again for the life of this object.
bool FillLog::open() {
  if (fd_ >= 0) return true;
  if (failed_) return false;
  // Keep an existing log only if it was written for this board; a torn tail is cut back to whole
  // records so later appends stay aligned.
  const auto want = header(width_, height_);
  int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st{};
    std::array<std::uint8_t, kHeader> have{};
    const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kHeader) &&
                      ::pread(fd, have.data(), kHeader, 0) == static_cast<ssize_t>(kHeader) && have == want;
    if (same) {
      // With 3 records and 2 stray bytes the size is 22: (22 - 8) / 4 * 4 is 12, so the file is
      // cut to 20.
      const off_t whole = static_cast<off_t>(kHeader + (st.st_size - kHeader) / kRecord * kRecord);
      if (whole == st.st_size || ::ftruncate(fd, whole) == 0) {
        // pread leaves the file position at 0, so without this seek the next record would
        // overwrite the header.
        if (::lseek(fd, 0, SEEK_END) >= 0) {
          fd_ = fd;
          return true;
        }
      }
    }
    ::close(fd);
  }
  // Reached when there is no usable log for this board; what the file held is discarded and it
  // starts again with a header alone.
  fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || !engine::writeAll(fd, want.data(), want.size())) {
    engine::log("Fill log " + path_.filename().string() + " cannot be written: " + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    failed_ = true;
    return false;
  }
  fd_ = fd;
  return true;
}

void FillLog::append(Index cell) {
  // The bounds are tested before open(), so a cell off the board does not even create the file.
  if (cell.x < 0 || cell.y < 0 || cell.x >= width_ || cell.y >= height_ || !open()) return;
  std::uint8_t rec[kRecord];
  put16(rec, cell.x);
  put16(rec + 2, cell.y);
  if (!engine::writeAll(fd_, rec, kRecord)) {
    engine::log("Fill log " + path_.filename().string() + " cannot be written: " + std::strerror(errno));
    ::close(fd_);
    fd_ = -1;
    failed_ = true;
  }
}

void FillLog::drop(const std::vector<Index>& cells) {
  if (cells.empty() || failed_) return;
  if (fd_ >= 0) {
    ::close(fd_);
    // The rename below puts a new file at this path, and the old descriptor would go on writing to
    // the replaced one. The next append opens the new file and continues at its end.
    fd_ = -1;
  }
  std::ifstream in(path_, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const auto want = header(width_, height_);
  if (bytes.size() < kHeader || !std::equal(want.begin(), want.end(), bytes.begin())) return;
  std::vector<bool> gone(static_cast<std::size_t>(width_) * height_, false);
  for (const Index& c : cells)
    if (c.x >= 0 && c.y >= 0 && c.x < width_ && c.y < height_) gone[static_cast<std::size_t>(c.y) * width_ + c.x] = true;
  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + kHeader);
  // Removes every record of a dropped cell, repaints included, and keeps the others in order. A
  // partial record at the end is not copied.
  for (std::size_t p = kHeader; p + kRecord <= bytes.size(); p += kRecord) {
    const int x = get16(&bytes[p]), y = get16(&bytes[p + 2]);
    if (x < width_ && y < height_ && gone[static_cast<std::size_t>(y) * width_ + x]) continue;
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p), bytes.begin() + static_cast<std::ptrdiff_t>(p + kRecord));
  }
  auto tmp = path_;
  tmp += ".new";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!o) {
      engine::log("Fill log " + path_.filename().string() + " cannot be written anew; undone cells stay in it");
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path_, ec);
  if (ec) engine::log("Fill log " + path_.filename().string() + " cannot be replaced: " + ec.message());
}

std::vector<Index> FillLog::read(const std::filesystem::path& folder, int picture, int width, int height) {
  std::vector<Index> out;
  const auto path = folder / fileName(picture);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return out;
  const auto size = std::filesystem::file_size(path, ec);
  // A log holds at most a few records per cell (repaints after the eraser); anything far larger is not ours.
  const std::uintmax_t limit = kHeader + kRecord * static_cast<std::uintmax_t>(width) * height * 8;
  if (ec || size < kHeader || size > limit) {
    if (!ec && size > limit) engine::log("Fill log " + fileName(picture) + " is too large and is not used");
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return out;
  const auto want = header(width, height);
  if (!std::equal(want.begin(), want.end(), bytes.begin())) return out;
  std::vector<bool> seen(static_cast<std::size_t>(width) * height, false);
  for (std::size_t p = kHeader; p + kRecord <= bytes.size(); p += kRecord) {
    const int x = get16(&bytes[p]), y = get16(&bytes[p + 2]);
    // get16 cannot give a negative number, so the upper bounds are enough to keep the index below
    // inside seen.
    if (x >= width || y >= height) continue;
    const std::size_t k = static_cast<std::size_t>(y) * width + x;
    // Only a cell's first record counts, so a repainted cell keeps its earliest place.
    if (seen[k]) continue;
    seen[k] = true;
    out.push_back({x, y});
  }
  return out;
}

// A log that does not exist is no error, and a failed removal is ignored.
void FillLog::remove(const std::filesystem::path& folder, int picture) {
  std::error_code ec;
  std::filesystem::remove(folder / fileName(picture), ec);
}

// Returns each paintable cell of target exactly once. On a fully opaque 2 x 2 grid with (1,0)
// logged twice the result is (1,0), (0,1), (1,1), (0,0).
std::vector<Index> timelapseOrder(const ColorGrid& target, const std::vector<Index>& logged) {
  const int w = target.width(), h = target.height();
  std::vector<bool> done(static_cast<std::size_t>(w) * h, false);
  std::vector<Index> out;
  out.reserve(done.size());
  for (const Index& c : logged) {
    if (!validCell(target, c.x, c.y)) continue;
    const std::size_t k = static_cast<std::size_t>(c.y) * w + c.x;
    if (done[k]) continue;
    done[k] = true;
    out.push_back(c);
  }
  // Cells without a record follow row by row from the highest y down, left to right, so the
  // timelapse still ends with the whole picture.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x)
      if (validCell(target, x, y) && !done[static_cast<std::size_t>(y) * w + x]) out.push_back({x, y});
  return out;
}

// With no usable log read gives an empty list, and the order is then the plain row order.
std::vector<Index> timelapseOf(const std::filesystem::path& folder, int number, const engine::Texture& picture) {
  return timelapseOrder(scanPicture(picture).colors, FillLog::read(folder, number, picture.width(), picture.height()));
}

}  // namespace game
