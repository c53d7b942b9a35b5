// One entry point for every benchmark in this folder; the log stays quiet while they run. The
// shipped atlas is loaded before any benchmark, so none sees another's assets folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "bench/support.h"
#include "engine/io/log.h"

int main(int argc, char** argv) {
  engine::setLogToStderr(false);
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
