#pragma once
// A small memory file system mounted over a folder, for tests of a real full disk. Mounting
// needs a private mount namespace, which this process enters (ctest runs each test in its own
// process); where either is not allowed, mount() says why and the test skips.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  // Mounts a tmpfs of `size` ("256k") over `at`; false with `why` when it cannot.
  bool mount(const std::filesystem::path& at, const std::string& size, std::string& why) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why = "cannot make a private mount namespace here";
      return false;
    }
    const std::string options = "size=" + size + ",mode=0700";
    if (::mount("tessera-test", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = "cannot mount a file system here";
      return false;
    }
    at_ = at;
    return true;
  }
  ~SmallDisk() {
    if (!at_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }

 private:
  std::filesystem::path at_;
};

}  // namespace testsupport
