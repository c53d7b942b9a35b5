#pragma once
// The plain driver each fuzz target builds with when the compiler has no libFuzzer: it feeds the
// target's built-in inputs (and every prefix of each, as truncated files are the common real
// breakage), then every file named on the command line or found in a named folder, such as the
// committed corpus. A crash, a sanitizer report or a failed check is the finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fuzz {

// A check that must hold for every input; a failure is a finding, like a crash.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  __builtin_trap();
}

inline int plainDriver(const char* name, int argc, char** argv, const std::vector<std::string>& builtIn,
                       const std::function<void(std::string_view)>& feed) {
  std::size_t runs = 0;
  for (const auto& text : builtIn) {
    feed(text);
    ++runs;
    for (std::size_t n = 0; n < text.size() && n < 256; ++n) feed(std::string_view(text).substr(0, n)), ++runs;
  }
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    if (std::filesystem::is_directory(argv[i], ec)) {
      for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.emplace_back(argv[i]);
    }
  }
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", f.c_str());
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    feed(text);
    ++runs;
  }
  std::printf("%s: %zu inputs ran\n", name, runs);
  return 0;
}

// A scratch folder for targets that need files, on a memory file system where there is one.
inline std::filesystem::path scratchFolder(const char* name) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                                                                    : std::filesystem::temp_directory_path();
  auto dir = base / (std::string("tessera-") + name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace fuzz

#ifdef TESSERA_LIBFUZZER
// libFuzzer brings its own main and takes its seeds from the committed corpus.
#define TESSERA_FUZZ_MAIN(name, builtIn, feed) \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { return (void)&builtIn, (void)&feed, 0; }
#else
#define TESSERA_FUZZ_MAIN(name, builtIn, feed) \
  int main(int argc, char** argv) { return fuzz::plainDriver(name, argc, argv, builtIn(), feed); }
#endif
