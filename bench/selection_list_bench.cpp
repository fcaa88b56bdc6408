// The output statement's selection list of 10,000 and of 100,000 distinct
// names in one run: each new name is checked against the list for an entry it
// replaces, and that check must not compare it with every entry, so the
// larger list takes about ten times the smaller (within twelve). Each run
// reports its time per thousand names, so that the two compare at a glance.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/statement_table.h"
#include "host/log.h"

namespace {
std::string select_program(int64_t names) {
  std::string program = "YOL SELECT";
  for (int64_t i = 0; i < names; ++i) program += " t" + std::to_string(i);
  return program + ";\n";
}

void BM_SelectOfDistinctNames(benchmark::State& state) {
  const int64_t names = state.range(0);
  const std::string program = select_program(names);
  const StatementTable table = standard_statements();
  std::FILE* sink = std::fopen("/dev/null", "w");
  host_log_set_stream(sink);
  for (auto _ : state) benchmark::DoNotOptimize(run_program_text("select_bench.yol", program, table));
  host_log_set_stream(nullptr);
  std::fclose(sink);
  state.counters["names"] = static_cast<double>(names);
  // Seconds over (iterations x names / 10^6): milliseconds per thousand names.
  state.counters["ms_per_1000_names"] = benchmark::Counter(
      static_cast<double>(names) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelectOfDistinctNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace
