// A table written to an HTML file end to end: 100,000 rows of eight columns
// (two texts, an integer, four doubles and a date) put by a procedure into a
// data object bound to the table template "common.basic_table", through the
// output manager, the server and the HTML destination to a body file; beside
// a plain C++ writer of the same HTML table (std::to_chars, escaped cells).
// Each side is timed in CPU time; the counter `ratio` is the destination's
// time over the plain writer's. The plain writer writes the destination's
// own table bytes, so the ratio compares the same work; a body file that does
// not hold them fails the program.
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
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace html_table_bench {
using namespace table_bench_rows;

std::filesystem::path body_file() {
  return std::filesystem::temp_directory_path() / ("yol_html_bench_" + std::to_string(::getpid()) + ".html");
}

// The same table written by hand, byte for byte as the destination writes it
// with the default style: the heading row, then a row of cells per data row, each cell with the
// data element's colours and font (its size as the style gives it, a bare
// "3": only an environment switch makes a size word of it), texts without their trailing blanks and
// escaped, numbers in twelve places as the numeric columns' format writes them.
constexpr std::string_view kTableStart =
    "<TABLE  cellspacing=0pt cellpadding=4px rules=all frame=box border=1px bgcolor=\"#FFFFFF\" "
    "bordercolor=\"#B0B7BB\">\n";
constexpr std::string_view kTableEnd = "</tbody>\n</TABLE>\n";
constexpr std::string_view kFont =
    " bgcolor=\"#FFFFFF\"><font  face=\"Arial, Helvetica, DejaVu Sans, sans-serif\" size=\"3\" "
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

// The heading row: each column's label in bold on the header colour, the
// texts' labels to the left and the numbers' to the right.
void append_head(std::string& out) {
  constexpr std::string_view kLabels[] = {"name", "city", "count", "v1", "v2", "v3", "v4", "when"};
  out += "<thead>\n<TR>\n";
  for (size_t c = 0; c < std::size(kLabels); ++c) {
    out += c < 2 ? " <TD ALIGN=LEFT" : " <TD ALIGN=RIGHT";
    out += " VALIGN=BOTTOM bgcolor=\"#E8E8E8\"";
    out += kFont.substr(kFont.find('>'));
    out += "<b>";
    out += kLabels[c];
    out += "</b>";
    out += kCellEnd;
  }
  out += "</TR>\n</thead>\n<tbody>\n";
}

size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  auto batch = std::make_unique<Batch>();
  std::string out(kTableStart);
  append_head(out);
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

// The HTML destination's run of `rows` rows into `file`: 0 when it ran cleanly.
int32_t run_rows(const std::filesystem::path& file, int64_t rows) {
  return run_program("HTMLBENCH", "YOL HTML BODY=", "YOL HTML CLOSE;", file, rows);
}

constexpr EndToEnd kBench = {"YOL_HTML_BENCH_ROWS", "YOL_HTML_BENCH_KEEP", body_file, run_rows, plain_writer};
[[maybe_unused]] const bool g_child = child_run(kBench);

void BM_HtmlTableEndToEnd(benchmark::State& state) { measure(state, kBench); }
BENCHMARK(BM_HtmlTableEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace html_table_bench
