#include "engine/io/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/io/log.h"

namespace engine {
namespace {

std::string errnoText(int err) { return std::strerror(err); }

// Retries writes cut short by signals or partial progress; false with errno set on a real failure.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes a rename or unlink in the folder durable.
bool syncFolder(const std::filesystem::path& root) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

std::atomic<unsigned> tempCounter{0};

}  // namespace

DataFolder::DataFolder(std::filesystem::path root) : root_(std::move(root)) {
  std::error_code ec;
  const bool created = std::filesystem::create_directories(root_, ec);
  if (ec) {
    log("Data folder " + root_.string() + " cannot be created: " + ec.message());
    return;
  }
  // Only a folder we made is narrowed; one the player set up keeps its permissions.
  if (created && ::chmod(root_.c_str(), 0700) != 0) {
    log("Data folder " + root_.string() + " cannot be made private: " + errnoText(errno));
  }
}

bool DataFolder::isSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

namespace {
bool checkName(const std::filesystem::path& root, const std::string& name, const char* action) {
  if (DataFolder::isSafeName(name)) return true;
  // The name may be hostile; log its length rather than its bytes.
  log(std::string("Data folder ") + root.string() + ": refused to " + action + " an unsafe file name (" +
      std::to_string(name.size()) + " bytes)");
  return false;
}
}  // namespace

bool DataFolder::exists(const std::string& name) const {
  if (!checkName(root_, name, "check")) return false;
  struct stat st{};
  return ::stat((root_ / name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::uint8_t>> DataFolder::readAll(const std::string& name) const {
  if (!checkName(root_, name, "read")) return std::nullopt;
  const auto path = root_ / name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // An absent file is an ordinary answer, not a fault.
    if (errno != ENOENT) log("Data folder: reading " + path.string() + " failed: " + errnoText(errno));
    return std::nullopt;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    log("Data folder: reading " + path.string() + " failed: " + errnoText(err));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    log("Data folder: reading " + path.string() + " failed: not a regular file");
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      log("Data folder: reading " + path.string() + " failed: " + errnoText(err));
      return std::nullopt;
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  return bytes;
}

bool DataFolder::replaceAtomically(const std::string& name, std::span<const std::uint8_t> bytes) const {
  if (!checkName(root_, name, "write")) return false;
  const auto target = root_ / name;
  const auto temp = root_ / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++));

  auto failAt = [&](const char* step, int err, int fd) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    log("Data folder: replacing " + target.string() + " failed (" + step + "): " + errnoText(err) +
        "; the old file is kept");
    return false;
  };

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    // O_EXCL failed: the name is someone else's, so it is not ours to remove.
    log("Data folder: replacing " + target.string() + " failed (create temporary): " + errnoText(err) +
        "; the old file is kept");
    return false;
  }
  if (!writeAll(fd, bytes.data(), bytes.size())) return failAt("write", errno, fd);
  if (::fsync(fd) != 0) return failAt("sync", errno, fd);
  if (::close(fd) != 0) return failAt("close", errno, -1);
  if (::rename(temp.c_str(), target.c_str()) != 0) return failAt("rename", errno, -1);
  // The new content is in place now; a failed folder sync only weakens durability against a power
  // cut, so it is logged but the replacement stands.
  if (!syncFolder(root_)) {
    log("Data folder: syncing " + root_.string() + " after replacing " + name + " failed: " + errnoText(errno));
  }
  return true;
}

bool DataFolder::remove(const std::string& name) const {
  if (!checkName(root_, name, "remove")) return false;
  const auto path = root_ / name;
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return true;
    log("Data folder: removing " + path.string() + " failed: " + errnoText(errno));
    return false;
  }
  if (!syncFolder(root_)) {
    log("Data folder: syncing " + root_.string() + " after removing " + name + " failed: " + errnoText(errno));
  }
  return true;
}

}  // namespace engine
