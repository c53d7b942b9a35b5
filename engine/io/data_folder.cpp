#include "engine/io/data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/storage_fault.h"

namespace engine {
namespace {

std::string errnoText(int err) { return std::strerror(err); }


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

// Creating a file under the test fault ReadOnly fails as on a read-only mount.
int createFile(const std::filesystem::path& path, int flags, mode_t mode) {
  if (storageFault() == StorageFault::ReadOnly) {
    errno = EROFS;
    return -1;
  }
  return ::open(path.c_str(), flags, mode);
}

std::atomic<unsigned> tempCounter{0};

// When a process started, in clock ticks since boot (0 if unknown): with the pid it names one
// process for good, where a pid alone is soon reused on a busy machine.
unsigned long long processStart(pid_t pid) {
  const std::string path = pid == 0 ? "/proc/self/stat" : "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  const std::string_view text(buf, static_cast<std::size_t>(n));
  // The name in parentheses may hold spaces; the fields after it are plain. Start time is the 22nd
  // field, the 20th after the name.
  const auto close = text.rfind(')');
  if (close == std::string_view::npos) return 0;
  std::size_t at = close + 1;
  for (int field = 0; field < 20; ++field) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos) return 0;
    if (field == 19) break;
    at = text.find(' ', at);
    if (at == std::string_view::npos) return 0;
  }
  unsigned long long start = 0;
  std::from_chars(text.data() + at, text.data() + text.size(), start);
  return start;
}

// This process's start, asked again in a child made by fork, which has a start of its own.
unsigned long long ownStart() {
  static std::atomic<pid_t> askedFor{0};
  static std::atomic<unsigned long long> start{0};
  const pid_t self = ::getpid();
  if (askedFor.load() != self) {
    start = processStart(0);
    askedFor = self;
  }
  return start;
}

struct TemporaryOwner {
  pid_t pid = 0;                 // 0: not a temporary of ours
  unsigned long long start = 0;  // 0: the name predates the start time
};

// ".<name>.tmp-<pid>.<start>-<n>" (or the older ".<name>.tmp-<pid>-<n>").
TemporaryOwner temporaryOwner(const std::string& file) {
  if (file.size() < 2 || file[0] != '.') return {};
  const auto mark = file.rfind(".tmp-");
  if (mark == std::string::npos || mark < 2) return {};
  const std::string_view rest = std::string_view(file).substr(mark + 5);
  const auto dash = rest.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return {};
  for (char c : rest.substr(dash + 1))
    if (c < '0' || c > '9') return {};
  const std::string_view who = rest.substr(0, dash);
  const auto dot = who.find('.');
  TemporaryOwner t;
  long pid = 0;
  auto [end, ec] = std::from_chars(who.data(), who.data() + (dot == std::string_view::npos ? who.size() : dot), pid);
  if (ec != std::errc() || end != who.data() + (dot == std::string_view::npos ? who.size() : dot) || pid <= 0) return {};
  if (dot != std::string_view::npos) {
    auto [e2, c2] = std::from_chars(who.data() + dot + 1, who.data() + who.size(), t.start);
    if (c2 != std::errc() || e2 != who.data() + who.size()) return {};
  }
  t.pid = static_cast<pid_t>(pid);
  return t;
}

// Whether the process that made a temporary may still be writing it.
bool ownerAlive(const TemporaryOwner& t) {
  if (t.pid == ::getpid()) return true;
  if (::kill(t.pid, 0) != 0 && errno != EPERM) return false;
  // The pid is in use: by the same process only if it started when the name says.
  return t.start == 0 || processStart(t.pid) == t.start;
}

}  // namespace

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  switch (storageFault()) {
    case StorageFault::DiskFull:
      errno = ENOSPC;
      return false;
    case StorageFault::IoError:
      errno = EIO;
      return false;
    default:
      break;
  }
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
  removeStaleTemporaries();
}

std::string temporaryName(const std::string& name) {
  return "." + name + ".tmp-" + std::to_string(::getpid()) + "." + std::to_string(ownStart()) + "-" +
         std::to_string(tempCounter++);
}

int removeStaleTemporaries(const std::filesystem::path& folder, const char* leftBy) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    const TemporaryOwner owner = temporaryOwner(file);
    if (owner.pid == 0) continue;
    // A live process may be writing it: this one, or the one that made it if it still runs. A pid
    // the system has given to another process since is told apart by its start time.
    if (ownerAlive(owner)) continue;
    if (::unlinkat(::dirfd(dir), file.c_str(), 0) == 0) {
      ++removed;
    } else if (errno != ENOENT) {
      log("Removing the stale temporary " + (folder / file).string() + " failed: " + errnoText(errno));
    }
  }
  ::closedir(dir);
  if (removed > 0) {
    log("Folder " + folder.string() + ": removed " + std::to_string(removed) + " temporary file(s) left by " + leftBy);
  }
  return removed;
}

int DataFolder::removeStaleTemporaries() const { return engine::removeStaleTemporaries(root_); }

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

bool DataFolder::exists(const std::string& name) const { return stamp(name).has_value(); }

std::optional<DataFolder::Stamp> DataFolder::stamp(const std::string& name) const {
  if (!checkName(root_, name, "check")) return std::nullopt;
  struct stat st{};
  if (::stat((root_ / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::uint64_t>(st.st_size),
               static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<std::vector<std::uint8_t>> DataFolder::readAll(const std::string& name, std::size_t maxBytes,
                                                              ReadFailure* why) const {
  ReadFailure ignored;
  ReadFailure& failure = why ? *why : ignored;
  failure = ReadFailure::Error;
  if (!checkName(root_, name, "read")) return std::nullopt;
  const auto path = root_ / name;

  auto failed = [&](int fd, int err) -> std::optional<std::vector<std::uint8_t>> {
    if (fd >= 0) ::close(fd);
    {
      std::lock_guard lock(mutex_);
      unreadable_.insert(name);
    }
    log("Data folder: reading " + path.string() + " failed: " + errnoText(err));
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // An absent file is an ordinary answer, not a fault.
    if (errno == ENOENT) {
      failure = ReadFailure::Absent;
      return std::nullopt;
    }
    return failed(-1, errno);
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) return failed(fd, errno);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    failure = ReadFailure::NotAFile;
    log("Data folder: reading " + path.string() + " failed: not a regular file");
    return std::nullopt;
  }
  // Checked before any memory is taken: a huge file costs nothing but this line.
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    failure = ReadFailure::TooLarge;
    log("Data folder: " + path.string() + " is " + std::to_string(st.st_size) + " bytes, more than the " +
        std::to_string(maxBytes) + " it may hold; it is not read");
    return std::nullopt;
  }
  if (storageFault() == StorageFault::IoError) return failed(fd, EIO);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    // One byte past the expected end shows a file that grew while being read.
    if (got == bytes.size()) {
      if (bytes.size() >= maxBytes) {
        std::uint8_t extra;
        const ssize_t n = ::read(fd, &extra, 1);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(fd, errno);
        ::close(fd);
        failure = ReadFailure::TooLarge;
        log("Data folder: " + path.string() + " grew past " + std::to_string(maxBytes) + " bytes while read");
        return std::nullopt;
      }
      bytes.resize(std::min(maxBytes, bytes.size() + 64 * 1024));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(fd, errno);
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  failure = ReadFailure::None;
  return bytes;
}

std::optional<std::string> DataFolder::setAside(const std::string& name) const {
  if (!checkName(root_, name, "set aside")) return std::nullopt;
  const std::string base = name + ".corrupt-" + asideTimeStamp();
  std::string aside = base;
  struct stat st{};
  for (int n = 2; ::lstat((root_ / aside).c_str(), &st) == 0; ++n) aside = base + "-" + std::to_string(n);
  if (::rename((root_ / name).c_str(), (root_ / aside).c_str()) != 0) {
    log("Data folder: setting " + (root_ / name).string() + " aside failed: " + errnoText(errno));
    return std::nullopt;
  }
  syncFolder(root_);
  return aside;
}

bool DataFolder::replaceAtomically(const std::string& name, std::span<const std::uint8_t> bytes) const {
  if (!checkName(root_, name, "write")) return false;
  const auto target = root_ / name;
  bool unread = false;
  {
    std::lock_guard lock(mutex_);
    unread = unreadable_.erase(name) > 0;
  }
  if (unread && exists(name)) {
    const auto aside = setAside(name);
    if (!aside) {
      std::lock_guard lock(mutex_);
      unreadable_.insert(name);
      log("Data folder: " + target.string() + " could not be read and cannot be set aside; it is kept and not replaced");
      return false;
    }
    log("Data folder: " + target.string() + " could not be read; set aside as " + *aside + " before it is replaced");
  }
  if (writeFile(name, bytes)) {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(name); it != pending_.end()) {
      pendingBytes_ -= it->second.size();
      pending_.erase(it);
    }
    return true;
  }
  hold(name, bytes);
  return false;
}

void DataFolder::hold(const std::string& name, std::span<const std::uint8_t> bytes) const {
  std::lock_guard lock(mutex_);
  std::size_t total = pendingBytes_ + bytes.size();
  if (auto it = pending_.find(name); it != pending_.end()) total -= it->second.size();
  if (total > kMaxPendingBytes) {
    log("Data folder: " + (root_ / name).string() + " cannot be kept in memory either; this save is lost");
    return;
  }
  pending_[name].assign(bytes.begin(), bytes.end());
  pendingBytes_ = total;
}

std::optional<std::vector<std::uint8_t>> DataFolder::heldWrite(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(name);
  if (it == pending_.end()) return std::nullopt;
  return it->second;
}

DataFolder::Create DataFolder::createNew(const std::string& name, std::span<const std::uint8_t> bytes) const {
  if (!checkName(root_, name, "create")) return Create::Failed;
  bool taken = false;
  if (writeFile(name, bytes, true, &taken)) return Create::Created;
  return taken ? Create::Taken : Create::Failed;
}

bool DataFolder::writeFile(const std::string& name, std::span<const std::uint8_t> bytes, bool exclusive,
                           bool* taken) const {
  const auto target = root_ / name;
  const auto temp = root_ / temporaryName(name);

  const std::string failed = (exclusive ? "Data folder: creating " : "Data folder: replacing ") + target.string();
  const char* outcome = exclusive ? "; nothing is written" : "; the old file is kept and the new one held until the disk takes it";
  auto failAt = [&](const char* step, int err, int fd) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    recordWrite(err);
    log(failed + " failed (" + step + "): " + errnoText(err) + outcome);
    return false;
  };

  const int fd = createFile(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    recordWrite(err);
    // O_EXCL failed: the name is someone else's, so it is not ours to remove.
    log(failed + " failed (create temporary): " + errnoText(err) + outcome);
    return false;
  }
  if (!writeAll(fd, bytes.data(), bytes.size())) return failAt("write", errno, fd);
  if (::fsync(fd) != 0) return failAt("sync", errno, fd);
  if (::close(fd) != 0) return failAt("close", errno, -1);
  if (exclusive) {
    if (::link(temp.c_str(), target.c_str()) == 0) {
      ::unlink(temp.c_str());
    } else {
      int err = errno;
      // A file system without hard links (a browser's in-memory one): the name is claimed by an
      // exclusive create instead, and the written file moved over the claim.
      const bool noLinks = err == EMLINK || err == ENOSYS || err == EPERM || err == ENOTSUP;
      const int claim = noLinks ? createFile(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
      if (noLinks) err = claim >= 0 ? 0 : errno;
      if (claim >= 0) {
        ::close(claim);
        if (::rename(temp.c_str(), target.c_str()) != 0) {
          err = errno;
          ::unlink(target.c_str());
        }
      }
      if (err != 0) {
        ::unlink(temp.c_str());
        if (err == EEXIST) {
          if (taken) *taken = true;
          return false;
        }
        return failAt(noLinks ? "create" : "link", err, -1);
      }
    }
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    return failAt("rename", errno, -1);
  }
  recordWrite(0);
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
  {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(name); it != pending_.end()) {
      pendingBytes_ -= it->second.size();
      pending_.erase(it);
    }
  }
  if (storageFault() == StorageFault::ReadOnly && exists(name)) {
    log("Data folder: removing " + path.string() + " failed: " + errnoText(EROFS));
    return false;
  }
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

void DataFolder::recordWrite(int err) const {
  std::lock_guard lock(mutex_);
  const std::string failure = err == 0 ? "" : storageReason(err, root_);
  if (failure == lastFailure_) return;
  if (failure.empty()) log("Data folder " + root_.string() + ": saves are kept again");
  lastFailure_ = failure;
  bumpStorageEpoch();
}

std::string DataFolder::problem() const {
  {
    std::lock_guard lock(mutex_);
    if (!lastFailure_.empty()) return lastFailure_;
  }
  switch (storageFault()) {
    case StorageFault::DiskFull:
      return storageReason(ENOSPC);
    case StorageFault::ReadOnly:
      return storageReason(EROFS);
    default:
      break;
  }
  struct statvfs vfs{};
  if (::statvfs(root_.c_str(), &vfs) != 0) return errno == ENOENT ? "the data folder is missing" : "";
  if (vfs.f_flag & ST_RDONLY) return storageReason(EROFS);
  // Less room than a few saved paintings take: the next save would most likely fail.
  if (static_cast<std::uintmax_t>(vfs.f_bavail) * vfs.f_frsize < 256u * 1024) return storageReason(ENOSPC);
  return "";
}

bool DataFolder::probeWrite() const {
  static constexpr std::uint8_t kProbe[] = {'o', 'k'};
  const std::string name = ".probe-" + std::to_string(::getpid());
  if (!writeFile(name, kProbe)) return false;
  ::unlink((root_ / name).c_str());
  // The disk takes writes again: the saves it refused go out now.
  std::map<std::string, std::vector<std::uint8_t>> held;
  {
    std::lock_guard lock(mutex_);
    held.swap(pending_);
    pendingBytes_ = 0;
  }
  int written = 0;
  for (const auto& [file, bytes] : held) {
    if (replaceAtomically(file, bytes)) ++written;
  }
  if (written > 0) log("Data folder " + root_.string() + ": wrote " + std::to_string(written) + " save(s) kept in memory");
  std::lock_guard lock(mutex_);
  return pending_.empty();
}

// ---------------------------------------------------------------- lock

std::optional<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& root, std::string& whyNot) {
  const auto path = root / ".lock";
  // Close-on-exec: a browser or store app started from the game must not inherit the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // A folder where not even the lock can be made cannot hold saves either; a second instance
    // there can overwrite nothing, so the game may run.
    log("Data folder: the lock file " + path.string() + " cannot be opened: " + errnoText(errno));
    return DataFolderLock(-1);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (err != EWOULDBLOCK) {
      // A file system without locks (some network mounts): run, as before locks existed.
      log("Data folder: the lock file " + path.string() + " cannot be locked: " + errnoText(err));
      return DataFolderLock(-1);
    }
    std::string holder;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) holder += buf[i];
    whyNot = "the game is already running with the data folder " + root.string() +
             (holder.empty() ? "" : " (process " + holder + ")");
    return std::nullopt;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  return DataFolderLock(fd);
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
