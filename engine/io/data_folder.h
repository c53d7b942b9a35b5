#pragma once
// The app's private data folder. File names are plain names inside the folder: a name with a
// path separator, "..", "." or an empty name is refused (logged), so outside input can never
// reach another path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Writes every byte to an open file, retrying writes cut short by signals; false with errno set on
// a real failure. It honours the storage fault seam (storage_fault.h), as every data-folder write does.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size);

// The temporary a replacement of `name` is written to first: ".<name>.tmp-<pid>.<start>-<n>",
// <start> being when this process started, so that a reused pid is never taken for its maker.
std::string temporaryName(const std::string& name);
// Removes the temporaries of that form in `folder` whose process has ended (or whose pid now names
// another process), with a log line; the count removed. Other writers of user files (the export)
// name their temporaries so, and call it too.
int removeStaleTemporaries(const std::filesystem::path& folder, const char* leftBy = "an interrupted save");

class DataFolder {
 public:
  // Files larger than this are never read whole unless a caller asks for more.
  static constexpr std::size_t kMaxReadBytes = 64u << 20;
  static constexpr std::size_t kMaxPendingBytes = 64u << 20;

  // Creates the folder (mode 0700) if missing, and removes temporaries that an interrupted save
  // of a process no longer running left behind.
  explicit DataFolder(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  // True for a regular file of that name.
  bool exists(const std::string& name) const;
  // What tells one version of a file from another without reading it: any write, replacement or
  // removal changes it.
  struct Stamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  // The stamp of a regular file of that name; nullopt when there is none.
  std::optional<Stamp> stamp(const std::string& name) const;

  enum class ReadFailure { None, Absent, TooLarge, NotAFile, Error };
  // nullopt for an absent file (not logged) and for any other failure (logged), `why` says which.
  // The size is checked before anything is read: a file over maxBytes is refused unread.
  std::optional<std::vector<std::uint8_t>> readAll(const std::string& name, std::size_t maxBytes = kMaxReadBytes,
                                                   ReadFailure* why = nullptr) const;
  // Renames the file to "<name>.corrupt-<YYYYMMDD-HHMMSS>" ("-2", "-3", ... within one second),
  // so that nothing written later replaces it. The new name, or nullopt (logged).
  std::optional<std::string> setAside(const std::string& name) const;
  // Writes a temporary file in the same folder, syncs it, renames it over the old one and syncs
  // the folder: the old file stays whole if anything fails or the process dies. False on failure
  // (logged, temporary removed). The temporary is ".<name>.tmp-<pid>.<start>-<n>" in the folder
  // (<start>: when this process started, so a reused pid is never taken for its maker).
  // A file that failed to read in this run is set aside first (see setAside), never replaced
  // unseen; if it cannot be set aside, it is kept and the write refused.
  // A write the disk refuses is held in memory (up to kMaxPendingBytes in all; see heldWrite)
  // and probeWrite writes it once the disk takes writes again.
  bool replaceAtomically(const std::string& name, std::span<const std::uint8_t> bytes) const;
  // Makes a new file of that name with these bytes, whole or not at all, only if no file of that
  // name exists: the bytes go to a temporary (synced), which is then linked under the name, and
  // the link fails if the name is taken, however many processes try at once. Created, Taken
  // (nothing written), or Failed (logged; nothing is held for a later write).
  enum class Create { Created, Taken, Failed };
  Create createNew(const std::string& name, std::span<const std::uint8_t> bytes) const;
  // The bytes of a refused write of that name still waiting for the disk, or nullopt. Newer than
  // the file: readers of saves look here first.
  std::optional<std::vector<std::uint8_t>> heldWrite(const std::string& name) const;
  // True if the file is gone afterwards, including when it was never there. A held write of
  // that name is dropped too.
  bool remove(const std::string& name) const;

  // Why a save would not be kept now, in the player's words ("the disk is full", ...), or empty.
  // The last failed write counts until a write succeeds; otherwise the disk's state is asked.
  std::string problem() const;
  // Tries a small write (a temporary, removed at once), which clears a recorded failure when it
  // succeeds, and then writes the saves kept in memory. True if the folder takes writes and
  // nothing is left in memory.
  bool probeWrite() const;
  // Removes ".<name>.tmp-<pid>.<start>-<n>" files whose process has ended (or whose pid now names
  // another process); the count removed.
  int removeStaleTemporaries() const;

  static bool isSafeName(const std::string& name);

 private:
  void recordWrite(int err) const;
  // Writes the temporary and puts it in place: renamed over the name, or (`exclusive`) linked
  // under it only if the name is free (`taken` says it was not).
  bool writeFile(const std::string& name, std::span<const std::uint8_t> bytes, bool exclusive = false,
                 bool* taken = nullptr) const;
  void hold(const std::string& name, std::span<const std::uint8_t> bytes) const;

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  mutable std::string lastFailure_;
  mutable std::set<std::string> unreadable_;  // names whose read failed in this run
  mutable std::map<std::string, std::vector<std::uint8_t>> pending_;  // refused saves, by name
  mutable std::size_t pendingBytes_ = 0;
};

// Holds a data folder for this process: an flock on "<folder>/.lock", which the kernel releases
// when the process ends, however it ends. The lock file keeps the holder's process id for the
// message a second instance gives.
class DataFolderLock {
 public:
  // The lock, or nullopt when another process holds it, with whyNot saying so. Where no lock can
  // be taken at all (the file cannot be made, the file system has no locks) it logs and gives a
  // lock that holds nothing, so the game still runs.
  static std::optional<DataFolderLock> acquire(const std::filesystem::path& root, std::string& whyNot);
  DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DataFolderLock& operator=(DataFolderLock&&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace engine
