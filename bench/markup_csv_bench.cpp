// A table written to a CSV file end to end: 100,000 rows of eight columns
// (two texts, an integer, four doubles and a date) put by a procedure into a
// data object bound to the table template "common.basic_table", through the
// output manager, the server and the markup destination with the shipped
// CSV tagset; beside a plain C++ writer of the same bytes (std::to_chars,
// every value in double quotes, a quote inside doubled). Each side is timed
// in CPU time; the counter `ratio` is the destination's time over the plain
// writer's (goal: at most 3). The plain writer writes the CSV file's own
// bytes, so the ratio compares the same work; a file that does not hold them
// fails the program.
//
// Peak memory: the same run at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_CSV_BENCH_ROWS), reports its peak resident size; `peak_100k_kb`,
// `peak_1m_kb` and `peak_ratio` (goal: at most 1.5, as rows stream).
// Python's csv module writes the same rows beside it (bench/peers/csv_rows.py,
// formatting the numbers as the destination does): `vs_python_csv` is the
// destination's CPU time over Python's (goal: below 1).
// With YOL_CSV_BENCH_KEEP set, the CSV and plain files stay in the
// temporary directory to be looked at.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench/table_bench_rows.h"

namespace markup_csv_bench {
using namespace table_bench_rows;

std::filesystem::path csv_file() {
  return std::filesystem::temp_directory_path() / ("yol_csv_bench_" + std::to_string(::getpid()) + ".csv");
}

// A value in double quotes, a quote inside it doubled, the trailing blanks of
// a text dropped as the markup cell drops them.
void append_quoted(std::string& out, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_quoted_number(std::string& out, double v) {
  out += '"';
  append_number(out, v);
  out += '"';
}

size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  auto batch = std::make_unique<Batch>();
  std::string out = "\"name\",\"city\",\"count\",\"v1\",\"v2\",\"v3\",\"v4\",\"when\"\n";
  size_t written = 0;
  for (int64_t first = 0; first < rows; first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    for (int32_t i = 0; i < n; ++i) {
      append_quoted(out, std::string_view(&batch->name[size_t(i) * kText], kText));
      out += ',';
      append_quoted(out, std::string_view(&batch->city[size_t(i) * kText], kText));
      out += ",\"";
      char buffer[16];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, batch->count[size_t(i)]);
      out.append(buffer, r.ptr);
      out += '"';
      for (int c = 0; c < 4; ++c) {
        out += ',';
        append_quoted_number(out, batch->values[size_t(i)][size_t(c)]);
      }
      out += ',';
      append_quoted_number(out, batch->date[size_t(i)]);
      out += '\n';
    }
    written += std::fwrite(out.data(), 1, out.size(), f);
    out.clear();
  }
  std::fclose(f);
  return written;
}

// The markup destination's run of `rows` rows into `file`: 0 when it ran cleanly.
int32_t run_rows(const std::filesystem::path& file, int64_t rows) {
  return run_program("CSVBENCH", "YOL CSV FILE=", "YOL CSV CLOSE;", file, rows);
}

constexpr EndToEnd kBench = {"YOL_CSV_BENCH_ROWS", "YOL_CSV_BENCH_KEEP", csv_file, run_rows, plain_writer};
[[maybe_unused]] const bool g_child = child_run(kBench);

// Python's csv module writing the same rows (bench/peers/csv_rows.py): its
// CPU seconds, or a negative number when python3 cannot run it.
double python_csv_seconds(int64_t rows) {
  const std::filesystem::path file = csv_file().string() + ".python";
  const std::string command = "/usr/bin/python3 " YOL_BENCH_SOURCE_DIR "/bench/peers/csv_rows.py '" + file.string() +
                              "' " + std::to_string(rows) + " 2>/dev/null";
  double seconds = -1;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    if (pclose(pipe) != 0) seconds = -1;
  }
  std::filesystem::remove(file);
  return seconds;
}

// Beside the plain writer, the destination against Python's csv module by
// time (`vs_python_csv`: the destination's seconds over Python's; goal
// below 1), when python3 is there.
void BM_MarkupCsvEndToEnd(benchmark::State& state) {
  measure(state, kBench);
  if (quick_check() || !state.counters.count("destination_s")) return;
  const double python = python_csv_seconds(measured_rows());
  if (python <= 0) return;
  state.counters["python_csv_s"] = python;
  state.counters["vs_python_csv"] = state.counters["destination_s"] / python;
}
BENCHMARK(BM_MarkupCsvEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace markup_csv_bench
