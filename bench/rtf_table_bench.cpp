// A table written to an RTF file end to end: 100,000 rows of eight columns
// (two texts, an integer, four doubles and a date) put by a procedure into a
// data object bound to the table template "common.basic_table", through the
// output manager, the server and the RTF destination (its rows wait in a work
// file until the table ends); beside a plain C++ writer of the same RTF rows.
// Each side is timed in CPU time; the counter `ratio` is the destination's
// time over the plain writer's (goal: at most 3). The plain writer writes the
// destination's own row bytes (a file that does not hold them fails the program), so
// the ratio compares the same work.
//
// Peak memory: the same run at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_RTF_BENCH_ROWS), reports its peak resident size; `peak_100k_kb`,
// `peak_1m_kb` and `peak_ratio` (goal: at most 1.5, as rows stay out of
// memory). With YOL_RTF_BENCH_KEEP set, the files stay in the temporary
// directory to be looked at. With YOL_RTF_BENCH_PLAIN_ROWS set, the program
// runs the plain writer alone over that many rows and ends: counting its
// instructions (at two sizes, subtracted) gives the destination's budget in
// instructions a row, steadier than CPU time on a loaded machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace rtf_table_bench {
using namespace table_bench_rows;

std::filesystem::path body_file() {
  return std::filesystem::temp_directory_path() / ("yol_rtf_bench_" + std::to_string(::getpid()) + ".rtf");
}

// The same rows written by hand, byte for byte as the destination writes them
// with the shipped style: each row's definition (its cells' frame, shading and
// right edges, the same for every row but the last: the columns' widths come
// from the widest texts) and its cells' paragraphs, texts without their trailing blanks and
// escaped, the integer on the right, the doubles on their decimal tabs in
// twelve places as the numeric columns' format writes them.
// The table is centred on a page 10,800 twips wide: its left edge at 45.
constexpr std::string_view kRowStart = "\\trowd\\trkeep\\trleft45\\trgaph60\n";
constexpr int32_t kEdges[] = {1245, 2355, 3195, 4875, 6555, 8235, 9915, 10755};
constexpr std::string_view kCellDefinition = "\\cltxlrtb\\clvertalc\\clcbpat8\\cellx";
constexpr std::string_view kLeft = "\\pard\\plain\\intbl\\ql\\sb60\\sa60\\f1\\fs20\\cf1 {";
constexpr std::string_view kRight = "\\pard\\plain\\intbl\\qr\\sb60\\sa60\\f1\\fs20\\cf1 {";
constexpr std::string_view kDecimal = "\\pard\\plain\\intbl\\ql\\sb60\\sa60\\f1\\fs20\\cf1 \\ql\\tqdec\\tx";
// The decimal tab of a double column, where its points line up: after the
// widest whole part of the column, measured in the style's font, by the
// digits of that part. The benchmark's run (100,000 rows: five digits) and
// its check (1,000 rows: three) reach these; another size fails the check.
int32_t decimal_tab(double widest) {
  const int digits = widest < 10 ? 1 : widest < 100 ? 2 : widest < 1000 ? 3 : widest < 10000 ? 4 : widest < 1e5 ? 5 : 6;
  return digits == 3 ? 379 : digits == 5 ? 634 : 0;
}
constexpr std::string_view kCellEnd = "\\cell}\n";
constexpr std::string_view kRowEnd = "{\\row}\n";

void append_escaped(std::string& out, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  for (char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
}

// A row's definition: the table's frame is a rule on the left of its first
// column and on the right of its last, and under the last row.
std::string row_definition(bool last_row) {
  constexpr std::string_view kRule = "\\brdrs\\brdrw10\\brdrcf1";
  std::string definition(kRowStart);
  for (size_t k = 0; k < std::size(kEdges); ++k) {
    if (last_row) definition.append("\\clbrdrb").append(kRule);
    if (k == 0) definition.append("\\clbrdrl").append(kRule);
    if (k + 1 == std::size(kEdges)) definition.append("\\clbrdrr").append(kRule);
    definition += kCellDefinition;
    char buffer[16];
    definition.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, kEdges[k]).ptr);
    definition += '\n';
  }
  return definition;
}

size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  auto batch = std::make_unique<Batch>();
  const std::string definition = row_definition(false), last_definition = row_definition(true);
  int32_t tabs[5];
  for (int c = 0; c < 4; ++c) tabs[c] = decimal_tab(double(std::max<int64_t>(rows - 1, 0)) * (c + 1) / 7.0);
  tabs[4] = decimal_tab(20000);  // the day numbers
  std::string out;
  size_t written = 0;
  for (int64_t first = 0; first < rows; first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    for (int32_t i = 0; i < n; ++i) {
      out += first + i + 1 == rows ? last_definition : definition;
      out += kLeft;
      append_escaped(out, std::string_view(&batch->name[size_t(i) * kText], kText));
      out += kCellEnd;
      out += kLeft;
      append_escaped(out, std::string_view(&batch->city[size_t(i) * kText], kText));
      out += kCellEnd;
      out += kRight;
      char buffer[16];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, batch->count[size_t(i)]);
      out.append(buffer, r.ptr);
      out += kCellEnd;
      for (int c = 0; c < 5; ++c) {
        out += kDecimal;
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, tabs[c]).ptr);
        out += "{\\tab ";
        append_number(out, c < 4 ? batch->values[size_t(i)][size_t(c)] : batch->date[size_t(i)]);
        out += kCellEnd;
      }
      out += kRowEnd;
    }
    written += std::fwrite(out.data(), 1, out.size(), f);
    out.clear();
  }
  std::fclose(f);
  return written;
}

// The RTF destination's run of `rows` rows into `file`: 0 when it ran cleanly.
int32_t run_rows(const std::filesystem::path& file, int64_t rows) {
  return run_program("RTFBENCH", "YOL RTF FILE=", "YOL RTF CLOSE;", file, rows);
}

constexpr EndToEnd kBench = {"YOL_RTF_BENCH_ROWS", "YOL_RTF_BENCH_KEEP", body_file, run_rows, plain_writer};
[[maybe_unused]] const bool g_child = child_run(kBench);

bool plain_child_run() {
  const char* rows = std::getenv("YOL_RTF_BENCH_PLAIN_ROWS");
  if (!rows) return false;
  const std::filesystem::path file = body_file().string() + ".plain";
  const size_t written = plain_writer(file, std::atoll(rows));
  std::filesystem::remove(file);
  std::printf("%zu\n", written);
  std::fflush(stdout);
  std::_Exit(0);
}
[[maybe_unused]] const bool g_plain_child = plain_child_run();

void BM_RtfTableEndToEnd(benchmark::State& state) { measure(state, kBench); }
BENCHMARK(BM_RtfTableEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace rtf_table_bench
