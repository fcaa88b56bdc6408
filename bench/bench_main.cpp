// The benchmark program's entry: the benchmarks as usual, then a non-zero
// exit status when a benchmark failed one of its checks (a destination's
// file that does not hold its plain writer's bytes), so that a run in CI
// fails on it rather than printing it.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/table_bench_rows.h"
// The leak checker's list of the libraries' own leaks, as every program of ours has it.
#include "host/core/sanitizer_suppressions.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The PDF plain writer's font, picked by name, stays in cairo's font map
  // (and its fontconfig pattern with it) until this lets it go: without it
  // the sanitized build's leak check fails the program.
  // The graph engine keeps no face between graphs, so none is alive here.
  cairo_debug_reset_static_data();
  return table_bench_rows::g_failed_checks == 0 ? 0 : 1;
}
