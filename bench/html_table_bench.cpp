// A table written to an HTML file end to end: 100,000 rows of eight columns
// (two texts, an integer, four doubles and a date) put by a procedure into a
// data object bound to the table template "common.basic_table", through the
// output manager, the server and the HTML destination to a body file; beside
// a plain C++ writer of the same HTML table (std::to_chars, escaped cells).
// Each side is timed in CPU time; the counter `ratio` is the destination's
// time over the plain writer's (goal: at most 4). The plain writer writes the
// destination's own table bytes (`same_table` is 1 when the body file holds
// them), so the ratio compares the same work.
//
// Peak memory: the same run at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_HTML_BENCH_ROWS), reports its peak resident size; `peak_100k_kb`,
// `peak_1m_kb` and `peak_ratio` (goal: at most 1.5, as rows stream).
// With YOL_HTML_BENCH_KEEP set, the body and plain files stay in the
// temporary directory to be looked at.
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

namespace html_table_bench {
using namespace table_bench_rows;

int64_t g_rows = kRows;
Status g_status = 0;

bool bench_procedure(StatementContext&, Step&) {
  g_status = put_table(g_rows);
  return !failed(g_status);
}

std::filesystem::path body_file() {
  return std::filesystem::temp_directory_path() / ("yol_html_bench_" + std::to_string(::getpid()) + ".html");
}

// The HTML destination's run; answers the statements that failed.
int32_t run_destination(const std::filesystem::path& body) {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);  // the shipped templates, as the yol command finds them
#endif
  StatementTable table = standard_statements();
  table.add_procedure("HTMLBENCH", bench_procedure);
  const std::string program = "YOL SELECT ALL;\nYOL HTML BODY='" + body.string() +
                              "';\nproc htmlbench;\nrun;\nYOL HTML CLOSE;\n";
  return run_program_text("html_table_bench.yol", program, table);
}

// The same table written by hand, byte for byte as the destination writes it
// with the default style: a row of cells per data row, each cell with the
// data element's colours and font, texts without their trailing blanks and
// escaped, numbers in twelve places as the numeric columns' format writes them.
constexpr std::string_view kTableStart =
    "<TABLE  cellspacing=0pt cellpadding=4px rules=all frame=box border=1px bgcolor=\"#FFFFFF\" "
    "bordercolor=\"#B0B7BB\">\n<tbody>\n";
constexpr std::string_view kTableEnd = "</tbody>\n</TABLE>\n";
constexpr std::string_view kFont =
    " bgcolor=\"#FFFFFF\"><font  face=\"Arial, Helvetica, DejaVu Sans, sans-serif\" size=\"small\" "
    "color=\"#000000\">";
constexpr std::string_view kCellEnd = "</font></TD>\n";

void append_escaped(std::string& out, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void append_cell(std::string& out, std::string_view align) {
  out += " <TD ALIGN=";
  out += align;
  out += kFont;
}

size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  auto batch = std::make_unique<Batch>();
  std::string out(kTableStart);
  size_t written = 0;
  for (int64_t first = 0; first < rows; first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    for (int32_t i = 0; i < n; ++i) {
      out += "<TR>\n";
      append_cell(out, "LEFT");
      append_escaped(out, std::string_view(&batch->name[size_t(i) * kText], kText));
      out += kCellEnd;
      append_cell(out, "LEFT");
      append_escaped(out, std::string_view(&batch->city[size_t(i) * kText], kText));
      out += kCellEnd;
      append_cell(out, "RIGHT");
      char buffer[16];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, batch->count[size_t(i)]);
      out.append(buffer, r.ptr);
      out += kCellEnd;
      for (int c = 0; c < 4; ++c) {
        append_cell(out, "RIGHT");
        append_number(out, batch->values[size_t(i)][size_t(c)]);
        out += kCellEnd;
      }
      append_cell(out, "RIGHT");
      append_number(out, batch->date[size_t(i)]);
      out += kCellEnd;
      out += "</TR>\n";
    }
    written += std::fwrite(out.data(), 1, out.size(), f);
    out.clear();
  }
  written += std::fwrite(kTableEnd.data(), 1, kTableEnd.size(), f);
  std::fclose(f);
  return written;
}

// Started as a child with YOL_HTML_BENCH_ROWS: one run at that size, its
// peak memory on standard output, and nothing else.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv("YOL_HTML_BENCH_ROWS");
  if (!rows) return false;
  g_rows = std::atoll(rows);
  const std::filesystem::path body = body_file();
  const int32_t failures = run_destination(body);
  if (!std::getenv("YOL_HTML_BENCH_KEEP")) std::filesystem::remove(body);
  std::printf("%ld\n", failures == 0 && !failed(g_status) ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

// This program again at the given size; its peak in kilobytes, or -1.
long child_peak(int64_t rows) { return bench_child::run_self("YOL_HTML_BENCH_ROWS", std::to_string(rows)); }

void BM_HtmlTableEndToEnd(benchmark::State& state) {
  const std::filesystem::path body = body_file();
  const std::filesystem::path plain = body.string() + ".plain";
  double destination = 1e30, writer = 1e30;
  for (auto _ : state) {
    g_rows = kRows;
    double t0 = cpu_seconds();
    const int32_t failures = run_destination(body);
    double t1 = cpu_seconds();
    if (failures != 0 || failed(g_status)) {
      state.SkipWithError("the HTML run failed (is the template common.basic_table installed?)");
      break;
    }
    destination = std::min(destination, t1 - t0);
    t0 = cpu_seconds();
    benchmark::DoNotOptimize(plain_writer(plain, kRows));
    t1 = cpu_seconds();
    writer = std::min(writer, t1 - t0);
  }
  const bool same = destination < 1e30 && same_table(body, plain);
  std::filesystem::remove(body);
  if (!std::getenv("YOL_HTML_BENCH_KEEP")) std::filesystem::remove(plain);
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
BENCHMARK(BM_HtmlTableEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace html_table_bench
