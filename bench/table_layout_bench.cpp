// Generic table layout: a 20-column, 5,000-row table of short cell texts is
// built through GENDOC.TABLE, TROW and TCELL (the body collected, so every
// row is measured for its widths as it ends; not timed); the timed part is the
// column widths (calculate_colwidths) and the measuring of every section
// (measure, which stacks all rows and places every cell). Beside it, in the same run,
// measure_line measures the same cell texts one by one. The counter "ratio" is
// the table machinery's time over the bare text measuring, both in the
// thread's CPU time; "colwidths_ms" is the column-width part of the table's.
// On a busy machine the instruction counts say more than the times: run it
// under callgrind once with --collect-atstart=no --toggle-collect='*table_measure*'
// --toggle-collect='*table_calculate*' and once with --toggle-collect='measure_line*',
// and compare the two totals. The times differ from the instructions mostly by
// memory traffic (each of the 100,000 cell objects is reached once a pass):
// --cache-sim=yes adds the D1 misses, to be divided by the 300,000 cells of
// the three runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "destinations/generic/include/engine/fonts.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/generic_module.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/graphics/printer_device.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"

namespace table_layout_bench {
namespace {
using testing_support::add_test_class;
using testing_support::clear_test_classes;

constexpr int32_t kColumns = 20;
constexpr int32_t kRows = 5000;

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string cell_text(int32_t row, int32_t column) {
  return "v" + std::to_string(row * 7 + column * 13) + (column % 3 == 0 ? " units" : "");
}

struct Globals {
  Globals() {
    PrinterDescription d;
    d.ppmm_x = d.ppmm_y = 300 / 25.4;
    d.fixed_metrics = true;
    host_printer_describe(d);
    yuggpre(0, &device);
    pool = wmrpc(40960, 10240, 0, nullptr);
    g = static_cast<PageGlobals*>(pool_alloc(pool, sizeof(PageGlobals)));
    g->pool = pool;
    g->res_x = g->res_y = g->res_mean = 300;
    g->scale_x = g->scale_y = 1;
    g->relative_size = 100;
    g->measuring_device = g->drawing_device = device;
    g->minipages[0].width = 2400;
    g->minipages[0].height = g->minipages[0].remaining = g->minipages[0].available = 3000;
    default_font_of(g, nullptr);
  }
  ~Globals() {
    engine_release(g);
    yuggcls(device);
    xmpoold(pool);
    host_printer_describe(PrinterDescription{});
  }
  PrinterDevice* device = nullptr;
  Pool* pool = nullptr;
  PageGlobals* g = nullptr;
};

Status send_items(Object* o, int32_t selector, std::vector<AttributeItem> items) {
  return wobmth(o, nullptr, selector, size32(items.size()), items.data());
}

// The table with its body collected and every row's widths reported.
Object* build_table(PageGlobals* g, const std::vector<std::string>& texts) {
  Object* table = nullptr;
  AttributeItem made[2] = {item_ptr(attr::page_globals, g), item_i64(attr::section_flags, 0x2)};
  if (failed(host_new_inst("gendoc", "table", &table, nullptr, 2, made))) return nullptr;
  for (int32_t c = 0; c < kColumns; ++c) send_items(table, sel::colspec, {item_i32(attr::positional, 0)});
  send_items(table, sel::colspec_end, {});
  send_items(table, sel::body_start, {});
  for (int32_t r = 0; r < kRows; ++r) {
    send_items(table, sel::row_start, {});
    for (int32_t c = 0; c < kColumns; ++c) {
      const std::string& t = texts[static_cast<size_t>(r * kColumns + c)];
      send_items(table, sel::cell_start, {item_text(attr::cell_text, t)});
      send_items(table, sel::cell_end, {});
    }
    send_items(table, sel::row_end, {});
  }
  send_items(table, sel::body_end, {});
  return table;
}

// The widths, then every section stacked: each row measures and places its cells.
double lay_out(Object* table, double* widths_seconds) {
  const double start = cpu_seconds();
  send_items(table, sel::calculate_colwidths, {});
  *widths_seconds = cpu_seconds() - start;
  AttributeItem out = item_ptr(attr::line_box_out, nullptr);
  send_items(table, sel::measure, {out});
  return cpu_seconds() - start;
}

void finish(Object* table) {
  if (!table) return;
  send_items(table, sel::table_end, {});
  host_delete(table);
}

double bare_lines(PageGlobals* g, const std::vector<std::string>& texts, int64_t* sum) {
  const double start = cpu_seconds();
  for (const std::string& t : texts) {
    LineExtent e{};
    int32_t flags = 0;
    measure_line(g, t.data(), size32(t.size()), nullptr, &e, &flags);
    *sum += e.width;
  }
  return cpu_seconds() - start;
}

void BM_table_layout_against_measure_line(benchmark::State& state) {
  host_register_module("quvyol", quvyol);
  host_register_module("quvmrk", quvmrk);
  add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
  add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
  Session* session = host_session_begin("BENCH");
  yolilcb(session->context, tcbkind::procedure);
  std::vector<std::string> texts;
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kColumns; ++c) texts.push_back(cell_text(r, c));
  double table_seconds = 1e9, line_seconds = 1e9, widths_seconds = 0;
  int64_t sum = 0;
  {
    Globals globals;
    for (auto _ : state) {
      state.PauseTiming();
      Object* table = build_table(globals.g, texts);  // a fresh table: nothing measured is cached
      state.ResumeTiming();
      double widths = 0;
      const double laid = lay_out(table, &widths);
      if (laid < table_seconds) table_seconds = laid, widths_seconds = widths;
      line_seconds = std::min(line_seconds, bare_lines(globals.g, texts, &sum));
      benchmark::DoNotOptimize(sum);
      state.PauseTiming();
      finish(table);
      state.ResumeTiming();
    }
  }
  state.counters["table_ms"] = table_seconds * 1e3;
  state.counters["measure_line_ms"] = line_seconds * 1e3;
  state.counters["colwidths_ms"] = widths_seconds * 1e3;
  state.counters["ratio"] = line_seconds > 0 ? table_seconds / line_seconds : 0;
  host_session_end(session);
  host_classes_reset();
  clear_test_classes();
}
BENCHMARK(BM_table_layout_against_measure_line)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace table_layout_bench
