#pragma once
// A disk fault that the data folder's writers and the key-value store act out, so tests can show
// what a full disk, a read-only disk or a failing disk does to saved progress without needing
// the privileges to make one. Outside tests it stays None and costs one relaxed load per write.
//
// What each fault does:
//   DiskFull  every write to a file fails as on a full disk (ENOSPC, SQLITE_FULL).
//   ReadOnly  files open for reading only, and creating one fails (EROFS).
//   IoError   reads and writes fail as on a failing disk (EIO, SQLITE_IOERR).
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

enum class StorageFault { None, DiskFull, ReadOnly, IoError };

void setStorageFault(StorageFault fault);
StorageFault storageFault();

// Sets a fault for the life of the object, then puts back None.
class ScopedStorageFault {
 public:
  explicit ScopedStorageFault(StorageFault fault) { setStorageFault(fault); }
  ~ScopedStorageFault() { setStorageFault(StorageFault::None); }
  ScopedStorageFault(const ScopedStorageFault&) = delete;
  ScopedStorageFault& operator=(const ScopedStorageFault&) = delete;
};

// The player-facing reason for a failed write by errno: "the disk is full", "the data folder is
// read-only", "the disk reports an error", ... Never empty.
std::string storageReason(int err);
// The same for a write refused in `folder`: a refusal for want of permission says whether the
// folder is another user's or cannot even be opened, rather than calling it read-only.
std::string storageReason(int err, const std::filesystem::path& folder);

// What the player calls the place saves go to ("disk" on a desktop; a browser host says
// "browser storage"): the reasons above speak of it.
void setStorageNoun(std::string noun);

// A problem the host itself sees with the storage beneath the data folder (a browser whose
// storage refuses, fails or does not answer while the files in memory are fine), in the player's
// words as "<reason>[; <what follows>]"; "" when there is none. Set it with bumpStorageEpoch so
// the notice looks again.
void setHostStorageProblem(std::string problem);
std::string hostStorageProblem();

// Moves on whenever the store or a data folder starts or stops refusing writes, so a notice can
// look again only then (a cheap read each frame instead of a timer that wakes an idle game).
std::uint64_t storageEpoch();
void bumpStorageEpoch();

// The local time as YYYYMMDD-HHMMSS, for the names of files set aside.
std::string asideTimeStamp();

}  // namespace engine
