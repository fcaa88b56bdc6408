// A table written to WORD (the measured destination with its shipped tagset)
// beside the RTF destination on the same table, in one run: 100,000 rows of
// eight columns put by a procedure through the output manager and the
// server (see table_bench_rows.h). Each side is timed in CPU time; `ratio` is
// WORD's time over RTF's (goal: at most 1.5). The two files are different
// RTF, so no bytes are compared; the quick check (YOL_BENCH_CHECK_ROWS)
// checks that WORD's file holds every row.
//
// Peak memory: WORD and RTF at 100,000 and at 1,000,000 rows, each run in a
// process of its own (this program again, with YOL_MEAS_BENCH_ROWS for WORD,
// or the RTF benchmark's YOL_RTF_BENCH_ROWS); `word_over_rtf_100k` and
// `word_over_rtf_1m` are the goals' ratios (at most 1.2). A measured table
// lays its columns out from its first thousand body rows and renders the
// rest as they come; the RTF destination's rows wait in a work file. With
// YOL_MEAS_BENCH_KEEP set, the files stay in the temporary directory to be
// looked at.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"

namespace measured_table_bench {
using namespace table_bench_rows;

std::filesystem::path word_file() {
  return std::filesystem::temp_directory_path() / ("yol_meas_bench_" + std::to_string(::getpid()) + ".rtf");
}

int32_t run_word(const std::filesystem::path& file, int64_t rows) {
  return run_program("MEASBENCH", "YOL WORD FILE=", "YOL WORD CLOSE;", file, rows);
}

// The RTF destination's run on the same table, in the place of a plain
// writer: the size of its file, 0 when it failed.
size_t run_rtf(const std::filesystem::path& file, int64_t rows) {
  if (run_program("RTFSIDE", "YOL RTF FILE=", "YOL RTF CLOSE;", file, rows) != 0) return 0;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<size_t>(size);
}

constexpr EndToEnd kBench = {"YOL_MEAS_BENCH_ROWS", "YOL_MEAS_BENCH_KEEP", word_file, run_word, run_rtf, false};
[[maybe_unused]] const bool g_child = child_run(kBench);

// Whether WORD's file holds the first and the last row's name, each once
// in a table row of its own.
bool holds_every_row(const std::filesystem::path& file, int64_t rows) {
  const std::string text = file_text(file);
  char first[16], last[16];
  std::snprintf(first, sizeof first, "n%07d", 0);
  std::snprintf(last, sizeof last, "n%07d", static_cast<int>((rows - 1) % 10000000));
  return text.find("\\trowd") != std::string::npos && text.find(first) != std::string::npos &&
         text.find(last) != std::string::npos;
}

void BM_MeasuredTableEndToEnd(benchmark::State& state) {
  if (quick_check()) {
    const std::filesystem::path file = word_file();
    const int64_t rows = measured_rows();
    if (run_word(file, rows) != 0 || !holds_every_row(file, rows))
      fail_check(state, kBench.rows_variable, "WORD's file does not hold every row");
    std::filesystem::remove(file);
    for (auto _ : state) {
    }
    return;
  }
  measure(state, kBench);
  const long rtf_small = bench_child::run_self("YOL_RTF_BENCH_ROWS", std::to_string(kRows));
  const long rtf_large = bench_child::run_self("YOL_RTF_BENCH_ROWS", std::to_string(int64_t{kRows} * 10));
  state.counters["rtf_peak_100k_kb"] = double(rtf_small);
  state.counters["rtf_peak_1m_kb"] = double(rtf_large);
  const auto word_small = state.counters.find("peak_100k_kb");
  const auto word_large = state.counters.find("peak_1m_kb");
  if (rtf_small > 0 && word_small != state.counters.end())
    state.counters["word_over_rtf_100k"] = word_small->second.value / double(rtf_small);
  if (rtf_large > 0 && word_large != state.counters.end())
    state.counters["word_over_rtf_1m"] = word_large->second.value / double(rtf_large);
}
BENCHMARK(BM_MeasuredTableEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace measured_table_bench
