// The benchmark program's entry: the benchmarks as usual, then a non-zero
// exit status when a benchmark failed one of its checks (a destination's
// file that does not hold its plain writer's bytes), so that a run in CI
// fails on it rather than printing it.
#include <benchmark/benchmark.h>

#include "bench/table_bench_rows.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return table_bench_rows::g_failed_checks == 0 ? 0 : 1;
}
