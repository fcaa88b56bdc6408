// Reading and running a program of unresolved macro references at 1 MB and at
// 10 MB in one run: reading, substituting and placing each reference on its
// line must grow with the program's size, not faster. Each run also reports
// its time per megabyte, so that the two can be compared at a glance.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "cli/program_run.h"
#include "cli/statement_table.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/tasks.h"

namespace {
// Statements of "%put" with 100 unresolved references each, one per line.
std::string program_of(size_t megabytes) {
  const size_t size = megabytes << 20;
  std::string line = "%put";
  for (int i = 0; i < 100; ++i) line += " &nosuch";
  line += ";\n";
  std::string out;
  out.reserve(size + line.size());
  while (out.size() < size) out += line;
  return out;
}

void BM_ProgramOfUnresolvedReferences(benchmark::State& state) {
  const size_t megabytes = static_cast<size_t>(state.range(0));
  const std::string program = program_of(megabytes);
  const StatementTable table = standard_statements();
  std::FILE* sink = std::fopen("/dev/null", "w");
  host_log_set_stream(sink);
  host_macros_reset();
  Session* session = host_session_begin("BENCH");
  for (auto _ : state) benchmark::DoNotOptimize(ProgramRun("bench.yol", program, table).run());
  host_session_end(session);
  host_log_set_stream(nullptr);
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * program.size()));
  state.counters["MB"] = static_cast<double>(megabytes);
}
BENCHMARK(BM_ProgramOfUnresolvedReferences)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
}  // namespace
