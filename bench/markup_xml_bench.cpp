// A table written to an XML file end to end: 100,000 rows of eight columns
// (two texts, an integer, four doubles and a date) put by a procedure into a
// data object bound to the table template "common.basic_table", through the
// output manager, the server and the markup destination with the shipped
// default tagset; beside a plain C++ writer of the same rows (one <row>
// element a row, one <data> element a cell with its column, type and, for a
// double, its raw value in Base64; the five reserved characters as
// entities). Each side is timed in CPU time; the counter `ratio` is the
// destination's time over the plain writer's (goal: at most 3). The plain
// writer writes the XML file's own rows, so the ratio compares the same work;
// a file that does not hold them fails the program.
//
// Peak memory: the same run at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_XML_BENCH_ROWS), reports its peak resident size;
// `peak_100k_kb`, `peak_1m_kb` and `peak_ratio` (goal: at most 1.5, as rows
// stream). With YOL_XML_BENCH_KEEP set, the files stay in the temporary
// directory to be looked at.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench/table_bench_rows.h"
#include "host/core/big_endian.h"
#include "hostcm/base64.h"

namespace markup_xml_bench {
using namespace table_bench_rows;

std::filesystem::path xml_file() {
  return std::filesystem::temp_directory_path() / ("yol_xml_bench_" + std::to_string(::getpid()) + ".xml");
}

// A text without its trailing blanks, the characters XML reserves written as
// entities.
void append_escaped(std::string& out, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

// The rows sit this deep: the document, the procedure, the output, the
// table and its body each indent what they hold, and the row its cells.
constexpr std::string_view kRowIndent = "          ";
constexpr std::string_view kCellIndent = "            ";

void open_cell(std::string& out, int column, std::string_view type) {
  out += kCellIndent;
  out += "<data column=\"";
  char buffer[16];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, column);
  out.append(buffer, r.ptr);
  out += "\" type=\"";
  out += type;
  out += '"';
}

void text_cell(std::string& out, int column, std::string_view text) {
  open_cell(out, column, "string");
  out += '>';
  append_escaped(out, text);
  out += "</data>\n";
}

void integer_cell(std::string& out, int column, int32_t v) {
  open_cell(out, column, "int");
  out += '>';
  char buffer[16];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
  out += "</data>\n";
}

// A double's cell: its raw value is the double's eight bytes, most
// significant first, in Base64.
void number_cell(std::string& out, int column, double v) {
  open_cell(out, column, "double");
  const uint64_t portable = be::to_big(std::bit_cast<uint64_t>(v));
  char raw[16];
  int32_t length = 0;
  encode_base64(&portable, 8, raw, sizeof raw, &length, 0);
  out += " raw=\"";
  out.append(raw, static_cast<size_t>(length));
  out += "\">";
  append_number(out, v);
  out += "</data>\n";
}

size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  auto batch = std::make_unique<Batch>();
  std::string out;
  size_t written = 0;
  for (int64_t first = 0; first < rows; first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    for (int32_t i = 0; i < n; ++i) {
      out += kRowIndent;
      out += "<row>\n";
      text_cell(out, 1, std::string_view(&batch->name[size_t(i) * kText], kText));
      text_cell(out, 2, std::string_view(&batch->city[size_t(i) * kText], kText));
      integer_cell(out, 3, batch->count[size_t(i)]);
      for (int c = 0; c < 4; ++c) number_cell(out, 4 + c, batch->values[size_t(i)][size_t(c)]);
      number_cell(out, 8, batch->date[size_t(i)]);
      out += kRowIndent;
      out += "</row>\n";
    }
    written += std::fwrite(out.data(), 1, out.size(), f);
    out.clear();
  }
  std::fclose(f);
  return written;
}

// The markup destination's run of `rows` rows into `file` through the default
// tagset: 0 when it ran cleanly.
int32_t run_rows(const std::filesystem::path& file, int64_t rows) {
  return run_program("XMLBENCH", "YOL MARKUP FILE=", "YOL MARKUP CLOSE;", file, rows);
}

constexpr EndToEnd kBench = {"YOL_XML_BENCH_ROWS", "YOL_XML_BENCH_KEEP", xml_file, run_rows, plain_writer};
[[maybe_unused]] const bool g_child = child_run(kBench);

void BM_MarkupXmlEndToEnd(benchmark::State& state) { measure(state, kBench); }
BENCHMARK(BM_MarkupXmlEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace markup_xml_bench
