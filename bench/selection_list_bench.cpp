// The output statement's selection list of 10,000 and of 100,000 distinct
// names in one run: each new name is checked against the list for an entry it
// replaces, and that check must not compare it with every entry, so the
// larger list takes about ten times the smaller (within twelve). Each run
// reports its time per thousand names, so that the two compare at a glance;
// BM_SelectTenTimesTheNames gives the ratio itself.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/statement_table.h"
#include "host/core/log.h"

namespace {
// Names of one length at both sizes (t000000, t000001, ...): the statement
// reads every name byte by byte, so names that grew with the count (t9999
// against t99999) would add a sixth to the larger run's work per name.
// With `below`, each name is the top of a path of four levels (t000000.b.c.d):
// paths that end alike must not share the work of one list either.
std::string select_program(int64_t names, const char* below = "") {
  std::string program = "YOL SELECT";
  char name[32];
  for (int64_t i = 0; i < names; ++i) {
    std::snprintf(name, sizeof name, " t%06lld%s", static_cast<long long>(i), below);
    program += name;
  }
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

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The bound itself: the two sizes run in turns, each pair measured in this
// thread's CPU time one right after the other, so that the load of a shared
// machine, which drifts over seconds, weighs on both alike; the counter
// `ratio` is the median of the pairs' ratios (the bound: 12), `worst` the
// largest.
// range(0): 1 for names, 4 for paths of four levels.
void BM_SelectTenTimesTheNames(benchmark::State& state) {
  const char* below = state.range(0) == 4 ? ".b.c.d" : "";
  const std::string small = select_program(10000, below), large = select_program(100000, below);
  const StatementTable table = standard_statements();
  std::FILE* sink = std::fopen("/dev/null", "w");
  host_log_set_stream(sink);
  std::vector<double> ratios;
  const auto run = [&](const std::string& program) {
    const double start = thread_cpu_seconds();
    benchmark::DoNotOptimize(run_program_text("select_bench.yol", program, table));
    return thread_cpu_seconds() - start;
  };
  for (auto _ : state) {
    const double s = run(small);
    const double l = run(large);
    ratios.push_back(l / s);
  }
  host_log_set_stream(nullptr);
  std::fclose(sink);
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
  state.counters["worst"] = ratios.back();
}
BENCHMARK(BM_SelectTenTimesTheNames)->Arg(1)->Arg(4)->Iterations(15)->Unit(benchmark::kMillisecond);
}  // namespace
