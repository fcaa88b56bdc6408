// A data set of eight columns (two texts, six numbers) sent to a CSV file by
// PROC YOLOUT's ROWS DATA=, row by row as requests to the data-step output
// object, beside PROC TEMPLATE's TEST DATA= of the same data set through a
// table template, in the same process. Each run is timed in CPU time, the
// best of the iterations kept; the counter `ratio` is ROWS's time over
// TEST's (goal: at most 1.5).
//
// Peak memory: ROWS of 100,000 and of 1,000,000 rows, each in a process of
// its own (this program again, started with YOL_YOLOUT_BENCH_ROWS), reports
// its peak resident size; `peak_ratio` is the larger's over the smaller's
// (goal: at most 1.5, as rows stream).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "cli/command.h"
#include "cli/statement_table.h"
#include "host/stores/datasets.h"
#include "host/stores/libraries.h"

namespace yolout_rows_bench {
using table_bench_rows::cpu_seconds;

constexpr int64_t kSmall = 100000;
constexpr const char* kRowsVariable = "YOL_YOLOUT_BENCH_ROWS";

std::filesystem::path work() {
  return std::filesystem::temp_directory_path() / ("yol_yolout_bench_" + std::to_string(::getpid()));
}

// BENCH.ROWS: name and city (16 characters), count, four values and a day.
bool write_rows(int64_t rows) {
  std::filesystem::create_directories(work());
  if (failed(host_library_assign("BENCH", work().string(), false))) return false;
  MemberDescriptor name{};
  DsHandle ds = 0, transfer = 0;
  if (failed(host_member_descriptor("BENCH", "ROWS", "DATA", &name)) || failed(xoopen(&ds, &name, ds_open::output)))
    return false;
  char texts[2][17];  // 16 bytes a value, and the terminator snprintf writes
  double numbers[6] = {};
  const char* names[8] = {"name", "city", "count", "v1", "v2", "v3", "v4", "day"};
  Status s = xvputi(ds, 8, 0, &transfer);
  for (int i = 0; i < 8 && !failed(s); ++i) {
    VariableDescriptor d;
    xvnamei(&d);
    d.name = names[i];
    d.name_length = static_cast<int16_t>(std::strlen(names[i]));
    d.type = i < 2 ? ds_type::character : ds_type::numeric;
    d.length = i < 2 ? 16 : 8;
    s = i < 2 ? xvputd(transfer, &d, 0, texts[i], 16) : xvputd(transfer, &d, 0, &numbers[i - 2], 8);
  }
  if (!failed(s)) s = xvpute(transfer);
  for (int64_t r = 0; r < rows && !failed(s); ++r) {
    std::snprintf(texts[0], sizeof texts[0], "name%-12lld", static_cast<long long>(r % 1000));
    std::snprintf(texts[1], sizeof texts[1], "city%-12lld", static_cast<long long>(r % 37));
    numbers[0] = double(r);
    for (int c = 1; c < 5; ++c) numbers[c] = double(r % 997) * 0.25 + c;
    numbers[5] = 20000 + double(r % 3650);
    s = xyvput(transfer, 0);
    if (!failed(s)) s = xoadd(ds);
  }
  if (transfer) xvputt(transfer);
  return !failed(xoclose(ds, failed(s) ? ds_close::discard : 0)) && !failed(s);
}

int32_t run(std::string_view body) {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);
#endif
  const std::string program = "libname bench '" + work().string() + "';\nYOL CSV FILE='" +
                              (work() / "out.csv").string() + "';\n" + std::string(body) + "YOL CSV CLOSE;\n";
  return run_program_text("yolout_bench.yol", program, standard_statements());
}

int32_t run_rows() { return run("proc yolout;\n  rows data=bench.rows header;\nrun;\n"); }

int32_t run_test() {
  return run("proc template;\n  define table bench.rows / store=work.tmpl;\n    column name city count v1 v2 v3 v4 day;\n"
             "  end;\n  test data=bench.rows / store=work.tmpl;\nrun;\n");
}

[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv(kRowsVariable);
  if (!rows) return false;
  const bool made = write_rows(std::atoll(rows));
  const int32_t failures = made ? run_rows() : 1;
  std::filesystem::remove_all(work());
  std::printf("%ld\n", failures == 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_YoloutRowsToCsv(benchmark::State& state) {
  const int64_t rows = table_bench_rows::quick_check() ? table_bench_rows::measured_rows() : kSmall;
  if (!write_rows(rows)) {
    table_bench_rows::fail_check(state, kRowsVariable, "the data set could not be written");
    return;
  }
  double yolout = 1e30, test = 1e30;
  for (auto _ : state) {
    double t0 = cpu_seconds();
    const int32_t a = run_rows();
    double t1 = cpu_seconds();
    const int32_t b = run_test();
    double t2 = cpu_seconds();
    if (a != 0 || b != 0) {
      table_bench_rows::fail_check(state, kRowsVariable, "a run failed");
      break;
    }
    yolout = std::min(yolout, t1 - t0);
    test = std::min(test, t2 - t1);
  }
  std::filesystem::remove_all(work());
  if (yolout >= 1e30 || test <= 0) return;
  state.counters["rows_s"] = yolout;
  state.counters["test_s"] = test;
  state.counters["ratio"] = yolout / test;
  if (table_bench_rows::quick_check()) return;
  const long small = bench_child::run_self(kRowsVariable, std::to_string(kSmall));
  const long large = bench_child::run_self(kRowsVariable, std::to_string(kSmall * 10));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_YoloutRowsToCsv)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace yolout_rows_bench
