#pragma once
// A session bus that has frozen: a Unix socket that takes every connection and never says a word
// (no handshake, no answer), as a bus daemon stopped under a debugger or swapped out would.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace platformtest {

class SilentBus {
 public:
  explicit SilentBus(const std::filesystem::path& socket);
  ~SilentBus();
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  // "unix:path=...", or empty when the socket could not be made.
  const std::string& address() const { return address_; }
  int accepted() const { return accepted_.load(); }

 private:
  std::filesystem::path path_;
  std::string address_;
  int listenFd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> held_;
  std::thread accepting_;
};

}  // namespace platformtest
