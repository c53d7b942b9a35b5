/*
 * Runs the reward service as a child process for a test and helps the test talk to it. start()
 * makes a temporary folder, launches the binary and waits for one JSON line that gives the port
 * and the authority file, which url() and trusting() then use. The destructor stops the child and
 * deletes the folder.
 */
#include "support/local_reward_service.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

namespace testsupport {

std::unique_ptr<LocalRewardService> LocalRewardService::start(const std::string& key, std::vector<std::string> args) {
#ifndef TESSERA_REWARD_SERVICE
  std::cerr << "TESSERA_REWARD_SERVICE is not defined for this test build\n";
  return nullptr;
#else
  std::string tmpl = (std::filesystem::temp_directory_path() / "tessera-test-rb-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl itself, so tmpl is the real folder name from here on.
  if (!mkdtemp(tmpl.data())) return nullptr;
  std::vector<std::string> argv = {TESSERA_REWARD_SERVICE, "--key", key, "--cert-dir", tmpl, "--exit-on-stdin-eof"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto child = Child::spawn(argv);
  if (!child) {
    std::cerr << "cannot start " << TESSERA_REWARD_SERVICE << "\n";
    std::filesystem::remove_all(tmpl);
    return nullptr;
  }
  std::unique_ptr<LocalRewardService> service(new LocalRewardService(std::move(*child)));
  // Set before anything below can fail, so an early return destroys service and removes the folder
  // too.
  service->dir_ = tmpl;
  auto line = service->child_->readLine(std::chrono::seconds(20));
  if (!line) {
    std::cerr << "the reward service did not report ready\n";
    return nullptr;
  }
  // With exceptions off, bad JSON gives a discarded value, which is_object() rejects.
  auto j = nlohmann::json::parse(*line, nullptr, false);
  if (!j.is_object() || j.value("event", "") != "ready" || !j.contains("port") || !j.contains("ca")) {
    std::cerr << "unexpected ready line: " << *line << "\n";
    return nullptr;
  }
  service->port_ = j["port"].get<int>();
  service->caFile_ = j["ca"].get<std::string>();
  return service;
#endif
}

LocalRewardService::~LocalRewardService() {
  child_.reset();  // stop the service before its folder goes
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

// Adds the slash itself, so path comes without a leading one: "a" gives "/a" after the port.
std::string LocalRewardService::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

engine::WebRequestOptions LocalRewardService::trusting(std::chrono::milliseconds timeout) const {
  engine::WebRequestOptions o;
  o.timeout = timeout;
  o.caFile = caFile_;
  return o;
}

std::string randomServiceKey() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::random_device rd;
  std::string key;
  for (int i = 0; i < 32; ++i) key += kHex[rd() % 16];
  return key;
}

void awaitRequest(const engine::WebRequest& request) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!request.done() && std::chrono::steady_clock::now() < guard) {
    engine::WebClient::pollAll();
    // Checked again because pollAll may just have finished the request, which would make the wait
    // pointless.
    if (!request.done()) engine::WebClient::waitForActivity(std::chrono::milliseconds(20));
  }
}

}  // namespace testsupport
