#pragma once
// A private X server for tests that need a real window: Xvfb picks a free display number itself
// (-displayfd), so parallel runs never collide. DISPLAY points at it while the object lives.
#include <optional>
#include <string>

#include "support/child_process.h"

namespace testsupport {

class Xvfb {
 public:
  // Empty `error` and a running server, or why there is none.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }

 private:
  std::optional<Child> server_;
  std::string display_, error_, oldDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace testsupport
