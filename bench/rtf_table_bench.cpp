// A table written to an RTF file end to end: 100,000 rows of eight columns
// (two texts, an integer, four doubles and a date) put by a procedure into a
// data object bound to the table template "common.basic_table", through the
// output manager, the server and the RTF destination (its rows wait in a work
// file until the table ends); beside a plain C++ writer of the same RTF rows.
// Each side is timed in CPU time; the counter `ratio` is the destination's
// time over the plain writer's (goal: at most 3). The plain writer writes the
// destination's own row bytes (`same_table` is 1 when the file holds them), so
// the ratio compares the same work.
//
// Peak memory: the same run at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_RTF_BENCH_ROWS), reports its peak resident size; `peak_100k_kb`,
// `peak_1m_kb` and `peak_ratio` (goal: at most 1.5, as rows stay out of
// memory). With YOL_RTF_BENCH_KEEP set, the files stay in the temporary
// directory to be looked at.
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
#include "cli/command.h"
#include "cli/global_statements.h"
#include "cli/statement.h"
#include "cli/statement_table.h"
#include "host/classes.h"
#include "host/methods.h"
#include "host/tasks.h"
#include "yol/include/yol_services.h"

namespace rtf_table_bench {
using namespace table_bench_rows;

int64_t g_rows = kRows;
Status g_status = 0;

bool bench_procedure(StatementContext&, Step&) {
  g_status = put_table(g_rows);
  return !failed(g_status);
}

std::filesystem::path body_file() {
  return std::filesystem::temp_directory_path() / ("yol_rtf_bench_" + std::to_string(::getpid()) + ".rtf");
}

// The RTF destination's run; answers the statements that failed.
int32_t run_destination(const std::filesystem::path& body) {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);  // the shipped templates, as the yol command finds them
#endif
  StatementTable table = standard_statements();
  table.add_procedure("RTFBENCH", bench_procedure);
  const std::string program = "YOL SELECT ALL;\nYOL RTF FILE='" + body.string() +
                              "';\nproc rtfbench;\nrun;\nYOL RTF CLOSE;\n";
  return run_program_text("rtf_table_bench.yol", program, table);
}

// The same rows written by hand, byte for byte as the destination writes them
// with the shipped style: each row's definition (its cells' shading and right
// edges, the same for every row: the columns' widths come from the widest
// texts) and its cells' paragraphs, texts without their trailing blanks and
// escaped, the integer on the right, the doubles on their decimal tabs in
// twelve places as the numeric columns' format writes them.
constexpr std::string_view kRowStart = "\\trowd\\trkeep\\trqc\\trgaph60\n";
constexpr int32_t kEdges[] = {1200, 2280, 3120, 4800, 6480, 8160, 9840, 10680};
constexpr std::string_view kCellDefinition = "\\cltxlrtb\\clvertalc\\clcbpat8\\cellx";
constexpr std::string_view kLeft = "\\pard\\plain\\intbl\\ql\\sb60\\sa60\\f1\\fs20\\cf1 {";
constexpr std::string_view kRight = "\\pard\\plain\\intbl\\qr\\sb60\\sa60\\f1\\fs20\\cf1 {";
constexpr std::string_view kDecimal = "\\pard\\plain\\intbl\\ql\\sb60\\sa60\\f1\\fs20\\cf1 \\ql\\tqdec\\tx";
// The decimal tabs of the double columns: where their points line up.
constexpr int32_t kTabs[] = {634, 634, 634, 634, 634};
constexpr std::string_view kCellEnd = "\\cell}\n";
constexpr std::string_view kRowEnd = "{\\row}\n";

void append_escaped(std::string& out, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  for (char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
}

size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  auto batch = std::make_unique<Batch>();
  std::string definition(kRowStart);
  for (int32_t edge : kEdges) {
    definition += kCellDefinition;
    char buffer[16];
    definition.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, edge).ptr);
    definition += '\n';
  }
  std::string out;
  size_t written = 0;
  for (int64_t first = 0; first < rows; first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    for (int32_t i = 0; i < n; ++i) {
      out += definition;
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
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, kTabs[c]).ptr);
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

// Started as a child with YOL_RTF_BENCH_ROWS: one run at that size, its
// peak memory on standard output, and nothing else.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv("YOL_RTF_BENCH_ROWS");
  if (!rows) return false;
  g_rows = std::atoll(rows);
  const std::filesystem::path body = body_file();
  const int32_t failures = run_destination(body);
  if (!std::getenv("YOL_RTF_BENCH_KEEP")) std::filesystem::remove(body);
  std::printf("%ld\n", failures == 0 && !failed(g_status) ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

// This program again at the given size; its peak in kilobytes, or -1.
long child_peak(int64_t rows) { return bench_child::run_self("YOL_RTF_BENCH_ROWS", std::to_string(rows)); }

void BM_RtfTableEndToEnd(benchmark::State& state) {
  const std::filesystem::path body = body_file();
  const std::filesystem::path plain = body.string() + ".plain";
  double destination = 1e30, writer = 1e30;
  for (auto _ : state) {
    g_rows = kRows;
    double t0 = cpu_seconds();
    const int32_t failures = run_destination(body);
    double t1 = cpu_seconds();
    if (failures != 0 || failed(g_status)) {
      state.SkipWithError("the RTF run failed (is the template common.basic_table installed?)");
      break;
    }
    destination = std::min(destination, t1 - t0);
    t0 = cpu_seconds();
    benchmark::DoNotOptimize(plain_writer(plain, kRows));
    t1 = cpu_seconds();
    writer = std::min(writer, t1 - t0);
  }
  const bool same = destination < 1e30 && same_table(body, plain);
  if (!std::getenv("YOL_RTF_BENCH_KEEP")) {
    std::filesystem::remove(body);
    std::filesystem::remove(plain);
  }
  if (writer <= 0 || destination >= 1e30) return;
  state.counters["destination_s"] = destination;
  state.counters["plain_s"] = writer;
  state.counters["ratio"] = destination / writer;
  state.counters["same_table"] = same ? 1 : 0;
  const long small = child_peak(kRows);
  const long large = child_peak(int64_t{kRows} * 10);
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_RtfTableEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace rtf_table_bench
