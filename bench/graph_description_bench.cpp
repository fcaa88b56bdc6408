// A graph description in its two-file form: rows of three numeric columns
// put by a procedure into a data object read by the generic graph view
// (GENDOC.StatGraphView, bound to a compiled graph template), which writes
// the data file and the view file through the shipped "statgraph" tagset.
// Beside it, in CPU time:
// - a plain C++ writer of the same data file with stdio ("%-32g" values in
//   <V> elements): `ratio` is the view's time over the writer's (goal: at
//   most 3); the view's data file must hold the writer's bytes;
// - the same rows as a table through the output manager to the CSV
//   destination (the table path): `vs_csv_table` is the view's time over the
//   table's (goal: at most 1, per row no slower).
// At 100,000 and at 1,000,000 rows (the benchmark's argument).
//
// Peak memory: the description at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_GRAPH_DESC_BENCH_ROWS); `peak_100k_kb`, `peak_1m_kb` and
// `peak_ratio` (goal: at most 1.5, as the rows stream to the data file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "host/core/ids_graphs.h"
#include "host/core/pools.h"
#include "host/parsing/tokens.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/parser_driver.h"

namespace graph_description_bench {
using namespace table_bench_rows;

constexpr char kRowsVariable[] = "YOL_GRAPH_DESC_BENCH_ROWS";
constexpr int kColumns = 3;
constexpr std::string_view kGraph = "layout overlay; scatterplot x=a y=b; seriesplot x=a y=c; endlayout;";

std::filesystem::path folder() {
  return std::filesystem::temp_directory_path() / ("yol_graph_desc_bench_" + std::to_string(::getpid()));
}
std::filesystem::path data_file() { return folder() / "data.xml"; }
std::filesystem::path view_file() { return folder() / "view.xml"; }
std::filesystem::path plain_file() { return folder() / "plain.xml"; }
std::filesystem::path csv_file() { return folder() / "table.csv"; }

// One batch of rows, row by row.
struct Rows {
  std::array<std::array<double, kColumns>, kBatch> v{};
  void fill(int64_t first) {
    for (int32_t i = 0; i < kBatch; ++i)
      for (int c = 0; c < kColumns; ++c) v[size_t(i)][size_t(c)] = double(first + i) * (c + 1) / 7.0;
  }
};

// The three columns a, b and c over the batch.
Status add_columns(Object* data, Rows& rows, bool table) {
  Status s = 0;
  for (int c = 0; c < kColumns && !failed(s); ++c) {
    std::vector<AttributeItem> items = {handle(attr::name, std::string(1, char('a' + c))),
                                        item_i32(attr::value_type, coltype::number),
                                        item_ptr(attr::source, &rows.v[0][size_t(c)]),
                                        item_i32(attr::stride, static_cast<int32_t>(sizeof rows.v[0]))};
    if (table) items.push_back(handle(attr::template_name, "numeric"));
    s = send(data, sel::new_col, std::span<AttributeItem>(items));
  }
  return failed(s) ? s : send(data, sel::dsup_init);
}

Status put_rows(Object* data, Rows& rows, int64_t count) {
  Status s = 0;
  for (int64_t first = 0; first < count && !failed(s); first += kBatch) {
    rows.fill(first);
    s = send(data, sel::put, item_i32(attr::row_count, static_cast<int32_t>(std::min<int64_t>(kBatch, count - first))));
  }
  return s;
}

// The graph template compiled from its statements.
Status compile(Object* strings, Object** graph) {
  AttributeItem manager = item_obj(attr::string_manager, strings);
  Status s = host_new_inst("TEMPLATE", "StatGraph", graph, nullptr, 1, &manager);
  if (failed(s)) return s;
  Tokenizer tokens(kGraph);
  ParseControl control{};
  AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
  s = send(*graph, sel::parse, std::span(items));
  return failed(s) || control.state == parse_state::ok ? s : st::bad_item;
}

// The view in a pool of its own (dropped when it goes), writing the two files.
Status make_view(const OutputInterface& out, Object** view) {
  Pool* pool = wmrpc(0, 0, 0, nullptr);
  if (!pool) return st::out_of_memory;
  AttributeItem placement = item_ptr(attr::pool, pool);
  Status s = host_new_inst("GENDOC", "StatGraphView", view, &placement);
  if (failed(s)) {
    xmpoold(pool);
    return s;
  }
  const std::string data = data_file().string(), view_path = view_file().string();
  AttributeItem files[4] = {item_text(attr::graph_view_ref, "VIEW"), item_text(attr::graph_view_path, view_path),
                            item_text(attr::graph_data_ref, "DATA"), item_text(attr::graph_data_path, data)};
  s = send(*view, sel::set_attrs, std::span(files));
  OutputInterface given = out;
  return failed(s) ? s : send(*view, sel::model, item_ptr(attr::output_interface, &given));
}

// The procedure of the graph path: the description of g_rows rows.
Status describe(int64_t count) {
  TaskControlBlock* block = yolilcb(host_current_context(), tcbkind::procedure);
  if (!block || !block->string_manager) return st::bad_item;
  auto rows = std::make_unique<Rows>();
  Object *graph = nullptr, *data = nullptr, *output = nullptr, *view = nullptr;
  Status s = compile(block->string_manager, &graph);
  if (!failed(s)) s = host_new_inst("collection", "List", &output, nullptr);
  if (!failed(s)) s = host_new_inst("yol", "data", &data, nullptr);
  if (!failed(s)) s = add_columns(data, *rows, false);
  if (!failed(s)) {
    OutputInterface out{};
    out.output = output;
    out.data = data;
    out.templ = graph;
    out.string_manager = block->string_manager;
    s = make_view(out, &view);
  }
  if (!failed(s)) s = put_rows(data, *rows, count);
  if (!failed(s)) s = send(data, sel::term, item_i32(attr::delete_on_term, 0));
  for (Object* o : {view, data, output, graph}) {
    const Status d = o ? host_delete(o) : 0;
    if (!failed(s)) s = d;
  }
  return s;
}

bool graph_procedure(StatementContext&, Step&) {
  g_status = describe(g_rows);
  return !failed(g_status);
}

// The procedure of the table path: the same rows through the manager.
bool table_procedure(StatementContext&, Step&) {
  Object* factory = xobinit(host_current_context());
  Object *manager = nullptr, *data = nullptr;
  auto rows = std::make_unique<Rows>();
  Status s = new_object(factory, "yol", "manager", &manager);
  if (!failed(s)) s = new_object(manager, "yol", "data", &data);
  if (!failed(s)) s = send(data, sel::set_attrs, handle(attr::name, "Bench"));
  if (!failed(s)) s = add_columns(data, *rows, true);
  AttributeItem add[] = {item_obj_out(0), item_obj(attr::data_object, data),
                         item_text(attr::template_name, "common.basic_table")};
  if (!failed(s)) s = send(manager, sel::add_output, std::span<AttributeItem>(add));
  if (!failed(s)) s = put_rows(data, *rows, g_rows);
  if (!failed(s)) s = send(data, sel::term);
  if (add[0].v.obj) {
    const Status e = send(manager, sel::end_output, item_obj(0, add[0].v.obj));
    if (!failed(s)) s = e;
  }
  g_status = s;
  return !failed(s);
}

int32_t graph_run(int64_t rows) {
  std::filesystem::create_directories(folder());
  return run_session("graphdesc.yol", "YOL SELECT ALL;\nproc graphdescbench;\nrun;\n", "GRAPHDESCBENCH", rows,
                     graph_procedure);
}
int32_t table_run(int64_t rows) {
  std::filesystem::create_directories(folder());
  return run_session("graphtable.yol",
                     "YOL SELECT ALL;\nYOL CSV FILE='" + csv_file().string() +
                         "';\nproc graphtablebench;\nrun;\nYOL CSV CLOSE;\n",
                     "GRAPHTABLEBENCH", rows, table_procedure);
}

// The data file as a plain program writes it with stdio.
size_t plain_writer(const std::filesystem::path& path, int64_t count) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fputs("<StatDataList>\n<StatGraphData id=\"Data0\" type=\"EmbeddedData\">\n<StatVariableList>\n", f);
  for (const char* name : {"a", "b", "c"})
    std::fprintf(f, "<StatVariable id=\"%s\" name=\"%s\" label=\"%s\" type=\"Numeric\" encoding=\"Text\"/>\n", name,
                 name, name);
  std::fputs("</StatVariableList>\n<StatEmbeddedData>\n", f);
  auto rows = std::make_unique<Rows>();
  for (int64_t first = 0; first < count; first += kBatch) {
    rows->fill(first);
    const int64_t n = std::min<int64_t>(kBatch, count - first);
    for (int64_t i = 0; i < n; ++i) {
      const auto& v = rows->v[size_t(i)];
      std::fprintf(f, "<V>%-32g</V><V>%-32g</V><V>%-32g</V>\n", v[0], v[1], v[2]);
    }
  }
  std::fputs("</StatEmbeddedData>\n</StatGraphData>\n</StatDataList>\n", f);
  const long size = std::ftell(f);
  std::fclose(f);
  return size > 0 ? size_t(size) : 0;
}

// In a child: one description at that size, its peak on standard output.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv(kRowsVariable);
  if (!rows) return false;
  const int32_t failures = graph_run(std::atoll(rows));
  const bool written = std::filesystem::exists(view_file()) && std::filesystem::file_size(data_file()) > 0;
  std::filesystem::remove_all(folder());
  std::printf("%ld\n", failures == 0 && written ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_GraphDescription(benchmark::State& state) {
  const int64_t rows = quick_check() ? measured_rows() : state.range(0);
  double graph_s = 1e30, plain_s = 1e30, table_s = 1e30;
  for (auto _ : state) {
    double t0 = cpu_seconds();
    const int32_t g = graph_run(rows);
    double t1 = cpu_seconds();
    benchmark::DoNotOptimize(plain_writer(plain_file(), rows));
    double t2 = cpu_seconds();
    const int32_t t = table_run(rows);
    double t3 = cpu_seconds();
    if (g != 0 || t != 0) {
      fail_check(state, kRowsVariable, g != 0 ? "the description failed" : "the table failed");
      break;
    }
    graph_s = std::min(graph_s, t1 - t0);
    plain_s = std::min(plain_s, t2 - t1);
    table_s = std::min(table_s, t3 - t2);
  }
  const bool same = graph_s < 1e30 && file_text(data_file()) == file_text(plain_file());
  const bool viewed = std::filesystem::exists(view_file()) && std::filesystem::file_size(view_file()) > 0;
  std::filesystem::remove_all(folder());
  if (graph_s >= 1e30) return;
  if (!same || !viewed) {
    fail_check(state, kRowsVariable, !same ? "the data file does not hold the plain writer's bytes" : "no view file");
    return;
  }
  state.counters["graph_s"] = graph_s;
  state.counters["plain_s"] = plain_s;
  state.counters["ratio"] = graph_s / plain_s;
  state.counters["csv_table_s"] = table_s;
  state.counters["vs_csv_table"] = graph_s / table_s;
  if (quick_check() || rows != kRows) return;
  const long small = bench_child::run_self(kRowsVariable, std::to_string(kRows));
  const long large = bench_child::run_self(kRowsVariable, std::to_string(int64_t{kRows} * 10));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_GraphDescription)->Arg(kRows)->Arg(int64_t{kRows} * 10)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace graph_description_bench
