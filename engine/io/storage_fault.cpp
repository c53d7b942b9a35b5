/*
 * Holds the process-wide state about storage trouble (an acted-out fault, a change counter and two
 * texts from the host) and turns an errno into a sentence for the player. The form that takes a
 * folder looks at its owner and access before it uses the plain errno table. The counter moves
 * only when a caller bumps it; setting a fault or a host problem leaves it alone.
 */
#include "engine/io/storage_fault.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {
std::atomic<StorageFault> gFault{StorageFault::None};
std::atomic<std::uint64_t> gEpoch{1};
// Set once by the host before the game starts, then only read.
std::string gNoun = "disk";
std::string gHostProblem;
}

void setStorageNoun(std::string noun) { gNoun = noun.empty() ? "disk" : std::move(noun); }
void setHostStorageProblem(std::string problem) { gHostProblem = std::move(problem); }
std::string hostStorageProblem() { return gHostProblem; }

std::uint64_t storageEpoch() { return gEpoch.load(std::memory_order_relaxed); }
void bumpStorageEpoch() { gEpoch.fetch_add(1, std::memory_order_relaxed); }

void setStorageFault(StorageFault fault) { gFault.store(fault, std::memory_order_relaxed); }
StorageFault storageFault() { return gFault.load(std::memory_order_relaxed); }

std::string storageReason(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "the " + gNoun + " is full";
    case EROFS:
    case EACCES:
    case EPERM:
      return "the data folder is read-only";
    case EISDIR:
      return "the save file is a folder";
    case EIO:
      return "the " + gNoun + " reports an error";
    default:
      return "the " + gNoun + " refuses the write (" + std::string(std::strerror(err)) + ")";
  }
}

// With EACCES in the player's own folder of mode 0500, the owner matches and reading and entering
// are allowed, so the plain table answers "read-only". If stat fails the owner is unknown, and the
// text does not blame another user.
std::string storageReason(int err, const std::filesystem::path& folder) {
  if ((err == EACCES || err == EPERM) && !folder.empty()) {
    struct stat st{};
    const bool known = ::stat(folder.c_str(), &st) == 0;
    const bool others = known && st.st_uid != ::geteuid();
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
      return others ? "the data folder belongs to another user and cannot be opened"
                    : "the data folder cannot be opened (no permission)";
    if (others) return "the data folder belongs to another user";
  }
  return storageReason(err);
}

std::string asideTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  // The pattern makes 15 characters, which fit in buf with their terminator.
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

}  // namespace engine
