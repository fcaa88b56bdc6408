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
#include "cli/command.h"
#include "cli/global_statements.h"
#include "cli/statement.h"
#include "cli/statement_table.h"
#include "host/classes.h"
#include "host/methods.h"
#include "host/tasks.h"
#include "yol/include/yol_services.h"

namespace html_table_bench {
constexpr int32_t kRows = 100000;
constexpr int32_t kBatch = 1000;  // rows put at a time: the procedure's buffers stay this size
constexpr int32_t kText = 8;

// One batch of rows as the procedure keeps them, column by column.
struct Batch {
  std::array<char, kBatch * kText> name{}, city{};
  std::array<int32_t, kBatch> count{};
  std::array<std::array<double, 4>, kBatch> values{};
  std::array<double, kBatch> date{};

  void fill(int64_t first) {
    for (int32_t i = 0; i < kBatch; ++i) {
      const int64_t r = first + i;
      char text[16];
      std::snprintf(text, sizeof text, "n%07d", static_cast<int>(r % 10000000));
      std::memcpy(&name[size_t(i) * kText], text, kText);
      std::memcpy(&city[size_t(i) * kText], (r % 3 == 0) ? "Oslo<&> " : "Rome    ", kText);
      count[size_t(i)] = static_cast<int32_t>(r);
      for (int c = 0; c < 4; ++c) values[size_t(i)][size_t(c)] = double(r) * (c + 1) / 7.0;
      date[size_t(i)] = double(20000 + r % 3000);
    }
  }
};

AttributeItem handle(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolv::yoltxt(text.data(), static_cast<int32_t>(text.size()));
  return it;
}

Status new_object(Object* on, std::string_view package, std::string_view cls, Object** out) {
  AttributeItem items[] = {item_text(attr::class_package, package), item_text(attr::class_name, cls),
                           item_obj_out(attr::result_object)};
  Status s = send(on, sel::new_inst, std::span(items));
  *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

int64_t g_rows = kRows;
Status g_status = 0;

// The procedure: one table of g_rows rows through the manager.
Status put_table() {
  Object* factory = xobinit(host_current_context());
  Object* manager = nullptr;
  Object* data = nullptr;
  Status s = new_object(factory, "yol", "manager", &manager);
  if (!failed(s)) s = new_object(manager, "yol", "data", &data);
  if (!failed(s)) s = send(data, sel::set_attrs, handle(attr::name, "Bench"));  // the output is named after it
  if (failed(s)) return s;
  auto batch = std::make_unique<Batch>();
  const auto column = [&](std::string_view name, std::vector<AttributeItem> items) {
    items.insert(items.begin(), handle(attr::name, name));
    return failed(s) ? s : (s = send(data, sel::new_col, std::span<AttributeItem>(items)));
  };
  const AttributeItem character = handle(attr::template_name, "character");
  const AttributeItem numeric = handle(attr::template_name, "numeric");
  column("name", {item_i32(attr::value_type, 6), item_i32(attr::length, kText), item_ptr(attr::source, batch->name.data()),
                  character});
  column("city", {item_i32(attr::value_type, 6), item_i32(attr::length, kText), item_ptr(attr::source, batch->city.data()),
                  character});
  column("count", {item_i32(attr::value_type, 3), item_ptr(attr::source, batch->count.data()), numeric});
  for (int c = 0; c < 4; ++c)
    column("v" + std::to_string(c + 1),
           {item_i32(attr::value_type, 5), item_i32(attr::decimals, 2), item_ptr(attr::source, &batch->values[0][c]),
            item_i32(attr::stride, static_cast<int32_t>(sizeof batch->values[0])), numeric});
  // The date goes as its day number: the host's formats do not read date formats by name yet.
  column("when", {item_i32(attr::value_type, 5), item_ptr(attr::source, batch->date.data()), numeric});
  if (!failed(s)) s = send(data, sel::dsup_init);
  AttributeItem add[] = {item_obj_out(0), item_obj(attr::data_object, data),
                         item_text(attr::template_name, "common.basic_table")};
  if (!failed(s)) s = send(manager, sel::add_output, std::span<AttributeItem>(add));
  for (int64_t first = 0; first < g_rows && !failed(s); first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, g_rows - first));
    s = send(data, sel::put, item_i32(attr::row_count, n));
  }
  if (!failed(s)) s = send(data, sel::term);
  if (add[0].v.obj) {
    const Status e = send(manager, sel::end_output, item_obj(0, add[0].v.obj));
    if (!failed(s)) s = e;
  }
  return s;
}

bool bench_procedure(StatementContext&, Step&) {
  g_status = put_table();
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
// with the default style: the heading row, then a row of cells per data row, each cell with the
// data element's colours and font, texts without their trailing blanks and
// escaped, numbers in twelve places as the numeric columns' format writes them.
constexpr std::string_view kTableStart =
    "<TABLE  cellspacing=0pt cellpadding=4px rules=all frame=box border=1px bgcolor=\"#FFFFFF\" "
    "bordercolor=\"#B0B7BB\">\n";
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

// A number in at most twelve places: as many decimals as fit beside the
// digits of its rounded whole part, trailing zeros and a bare point dropped.
void append_number(std::string& out, double v) {
  constexpr int kWidth = 12;
  char buffer[48];
  const double whole = v < 0 ? -v : v;
  const auto fixed = [&](int places) {
    return std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, places).ptr;
  };
  const int digits = int(fixed(0) - buffer);
  int decimals = std::max(0, std::min(kWidth - digits - 1, 15 - digits));
  char* end = fixed(decimals);
  while (decimals > 0 && end - buffer > kWidth) end = fixed(--decimals);
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  if (v < 0) out += '-';
  out.append(buffer, end);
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

std::string file_text(const std::filesystem::path& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// Whether the body file holds the plain writer's table as it stands: the
// ratio compares like with like only then.
bool same_table(const std::filesystem::path& body, const std::filesystem::path& plain) {
  const std::string page = file_text(body);
  const std::string table = file_text(plain);
  return !table.empty() && page.find(table) != std::string::npos;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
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
