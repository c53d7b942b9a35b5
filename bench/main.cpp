// One entry point for every benchmark in this folder; the log stays quiet while they run (unless
// TESSERA_BENCH_LOG=1). The
// shipped atlas is loaded before any benchmark, so none sees another's assets folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "bench/support.h"
#include "engine/core/log.h"

int main(int argc, char** argv) {
  // TESSERA_BENCH_LOG=1 shows the log (why a window could not be opened, which renderer was chosen).
  const char* showLog = std::getenv("TESSERA_BENCH_LOG");
  engine::setLogToStderr(showLog && std::strcmp(showLog, "1") == 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // sound is not measured; no device is opened
  if (std::string e = bench::useRealAssets(); !e.empty()) {
    std::cerr << "tessera_bench: " << e << "\n";
    return 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--peak-memory") == 0) return bench::peakMemoryRun(argc > 2 ? std::atoi(argv[2]) : 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
