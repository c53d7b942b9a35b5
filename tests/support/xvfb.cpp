#include "support/xvfb.h"

#include <cstdlib>

namespace testsupport {

Xvfb::Xvfb() {
  if (const char* d = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    oldDisplay_ = d;
  }
  // -noreset: a server resets when its last client goes, and a window opened during the reset
  // finds no display (a test that opens a second window after closing the first).
  if (auto c = Child::spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "900x1500x24", "-nolisten", "tcp", "-noreset"}))
    server_.emplace(std::move(*c));
  if (!server_) {
    error_ = "Xvfb could not be started (scripts/setup installs it)";
    return;
  }
  auto line = server_->readLine(std::chrono::seconds(30));
  if (!line || line->empty()) {
    error_ = "Xvfb did not say its display number";
    server_.reset();
    return;
  }
  display_ = ":" + *line;
  ::setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
  server_.reset();
  if (hadDisplay_) ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
  else ::unsetenv("DISPLAY");
}

}  // namespace testsupport
