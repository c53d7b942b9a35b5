/*
 * The constructor binds and listens on a Unix socket, then a thread accepts connections and holds
 * them open until the destructor stops it, so a client gets connected and then waits in vain.
 */
#include "platform/silent_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace platformtest {

SilentBus::SilentBus(const std::filesystem::path& socket) : path_(socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Returning here leaves address_ empty and starts no thread; a path of exactly sizeof sun_path
  // has no room for strcpy's final zero.
  if (path_.string().size() >= sizeof addr.sun_path) return;
  std::strcpy(addr.sun_path, path_.c_str());
  ::unlink(path_.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0)
    return;
  address_ = "unix:path=" + path_.string();
  accepting_ = std::thread([this] {
    while (!stop_) {
      pollfd p{listenFd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      held_.push_back(fd);  // open, and never read or written
      ++accepted_;
    }
  });
}

SilentBus::~SilentBus() {
  stop_ = true;
  // The thread fills held_ without a lock, so its descriptors are closed only after the join.
  if (accepting_.joinable()) accepting_.join();
  for (const int fd : held_) ::close(fd);
  if (listenFd_ >= 0) ::close(listenFd_);
  ::unlink(path_.c_str());
}

}  // namespace platformtest
