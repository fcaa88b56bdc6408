// A stored table read through the document data engine beside the same rows
// read from a data set of the default engine: the procedure's table of
// 100,000 rows of eight columns (two texts, an integer, five doubles) is
// stored in a document; inside the same run the directory is assigned with
// LIBNAME ... QUVEDOC, every row is read through the engine (timed), copied
// into a data set (not timed), and the data set is read the same way
// (timed). The counter `ratio` is the engine's CPU time over the data set's
// (goal: at most 1.5).
//
// Peak memory: a run at 100,000 and one at 1,000,000 rows, each in a process
// of its own (this program again, started with YOL_ENGINE_BENCH_ROWS);
// `peak_100k_kb`, `peak_1m_kb` and `peak_ratio` (goal: at most 1.5, as rows
// stream through the engine).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "host/stores/datasets.h"
#include "host/stores/libraries.h"

namespace engine_read_bench {
using namespace table_bench_rows;

constexpr char kRowsVariable[] = "YOL_ENGINE_BENCH_ROWS";

std::filesystem::path folder() {
  return std::filesystem::temp_directory_path() / ("yol_engine_bench_" + std::to_string(::getpid()));
}

struct Timing {
  double engine_s = 0, dataset_s = 0;
  int64_t engine_rows = -1, dataset_rows = -1;
};
Timing g_timing;

// Every observation of a data set read into its slots, and appended to
// `copy_to` when one is given; the rows read, or -1.
int64_t read_rows(const MemberDescriptor& name, DsHandle copy_to = 0) {
  DsHandle ds = 0;
  if (failed(xoopen(&ds, &name, ds_open::input))) return -1;
  DataSetInfo info;
  xoinfo(ds, ds_info::variables, &info);
  const int32_t count = int32_t(info.value);
  std::vector<VariableDescriptor> vars(static_cast<size_t>(count));
  std::vector<std::vector<char>> slots(static_cast<size_t>(count));
  DsHandle reader = 0, transfer = 0;
  xvgeti(ds, count, 0, &reader);
  if (copy_to) xvputi(copy_to, count, 0, &transfer);
  for (int32_t i = 0; i < count; ++i) {
    const size_t k = size_t(i);
    xvname(ds, i + 1, &vars[k]);
    slots[k].assign(size_t(std::max(vars[k].length, 8)), ' ');
    xvgetd(reader, &vars[k], 0, slots[k].data(), int32_t(slots[k].size()));
    if (copy_to) xvputd(transfer, &vars[k], 0, slots[k].data(), int32_t(slots[k].size()));
  }
  xvgete(reader);
  if (copy_to) xvpute(transfer);
  int64_t rows = 0;
  while (xoget(ds) == 0) {
    xyvget(reader, 0);
    if (copy_to && (failed(xyvput(transfer, 0)) || failed(xoadd(copy_to)))) break;
    ++rows;
  }
  if (copy_to) xvputt(transfer);
  xoclose(ds, 0);
  return rows;
}

// The stored table's member in the engine library E.
bool stored_member(MemberDescriptor* stored) {
  std::vector<std::string> members;
  if (failed(xdname2("E", "DATA", &members)) || members.empty()) return false;
  return !failed(host_member_descriptor("E", members[0], "DATA", stored));
}

// Inside the run: the engine's read, the copy, the data set's read.
bool measure_statement(StatementContext&) {
  MemberDescriptor stored{}, copy{};
  if (!stored_member(&stored) || failed(host_member_descriptor("SB", "copy", "DATA", &copy))) return false;
  double t0 = cpu_seconds();
  g_timing.engine_rows = read_rows(stored);
  g_timing.engine_s = cpu_seconds() - t0;
  DsHandle out = 0;
  if (failed(xoopen(&out, &copy, ds_open::output))) return false;
  read_rows(stored, out);
  if (failed(xoclose(out, 0))) return false;
  t0 = cpu_seconds();
  g_timing.dataset_rows = read_rows(copy);
  g_timing.dataset_s = cpu_seconds() - t0;
  return true;
}

// Inside a child's run: the engine's read only.
bool engine_statement(StatementContext&) {
  MemberDescriptor stored{};
  if (!stored_member(&stored)) return false;
  g_timing.engine_rows = read_rows(stored);
  return true;
}

int32_t run(int64_t rows, bool copy) {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);
#endif
  std::filesystem::create_directories(folder());
  g_rows = rows;
  g_status = 0;
  g_timing = Timing{};
  StatementTable table = standard_statements();
  table.add_procedure("STOREBENCH", bench_procedure);
  table.add("MEASURE", copy ? StatementHandler(measure_statement) : StatementHandler(engine_statement));
  const std::string program = "libname sb '" + folder().string() +
                              "';\nYOL SELECT ALL;\nYOL DOCUMENT NAME=sb.table;\nproc storebench;\nrun;\n"
                              "YOL DOCUMENT CLOSE;\nlibname e quvedoc '\\sb.table\\STOREBENCH#1';\nMEASURE;\n";
  const int32_t failures = run_program_text("engine.yol", program, table);
  std::filesystem::remove_all(folder());
  return failures != 0 || failed(g_status) || g_timing.engine_rows != rows ? std::max(failures, 1) : 0;
}

// In a child: the run at that size (the engine's read only), the peak on standard output.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv(kRowsVariable);
  if (!rows) return false;
  const int32_t failures = run(std::atoll(rows), false);
  std::printf("%ld\n", failures == 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_EngineReadAgainstDataSetRead(benchmark::State& state) {
  double engine_s = 1e30, dataset_s = 1e30;
  for (auto _ : state) {
    if (run(kRows, true) != 0 || g_timing.dataset_rows != kRows) {
      state.SkipWithError("a run failed (is the template common.basic_table installed?)");
      break;
    }
    engine_s = std::min(engine_s, g_timing.engine_s);
    dataset_s = std::min(dataset_s, g_timing.dataset_s);
  }
  if (engine_s >= 1e30 || dataset_s <= 0) return;
  state.counters["engine_s"] = engine_s;
  state.counters["dataset_s"] = dataset_s;
  state.counters["ratio"] = engine_s / dataset_s;
  const long small = bench_child::run_self(kRowsVariable, std::to_string(kRows));
  const long large = bench_child::run_self(kRowsVariable, std::to_string(int64_t{kRows} * 10));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_EngineReadAgainstDataSetRead)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace engine_read_bench
