#pragma once
// Percent-encoding for addresses: a query value, an address handed to the desktop, a file URI.
#include <string>
#include <string_view>

namespace engine {

// Every byte outside the unreserved set (ASCII letters and digits, - . _ ~) and outside `keep`
// becomes %XX (upper-case hex); the rest is copied.
std::string percentEncode(std::string_view s, std::string_view keep = {});

}  // namespace engine
