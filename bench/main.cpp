// One entry point for every benchmark in this folder; the log stays quiet while they run.
#include <benchmark/benchmark.h>

#include "engine/io/log.h"

int main(int argc, char** argv) {
  engine::setLogToStderr(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
