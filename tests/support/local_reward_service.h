#pragma once

#include "support/child_process.h"

#include "engine/io/web_request.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The local reward service binary, started by a test on 127.0.0.1 with a free port and its own
// authority in a temporary folder. Stops and cleans up when destroyed.
class LocalRewardService {
 public:
  // nullopt (after printing why) when the binary cannot be started or never says it is ready.
  static std::unique_ptr<LocalRewardService> start(const std::string& key, std::vector<std::string> args = {});
  ~LocalRewardService();

  int port() const { return port_; }
  const std::string& caFile() const { return caFile_; }
  std::string url(const std::string& path = "") const;
  // Request options that trust this service's authority, with the given time-out.
  engine::WebRequestOptions trusting(std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;

 private:
  LocalRewardService(Child child) : child_(std::move(child)) {}
  std::optional<Child> child_;
  std::string dir_;
  std::string caFile_;
  int port_ = 0;
};

// A fresh random 32-character key of uppercase hex digits, as the service key is shaped.
std::string randomServiceKey();

// Drives the web client until the request is done; gives up (leaving it not done) after a
// generous wall-clock guard so a broken build fails instead of hanging.
void awaitRequest(const engine::WebRequest& request);

}  // namespace testsupport
