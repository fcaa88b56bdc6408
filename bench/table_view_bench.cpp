// Row processing of the table view: 100,000 rows of eight columns (two
// doubles in 8.2, two in BEST8, two int32 and two 8-byte texts) through a
// table view whose format_row only sums the cell lengths, beside a plain loop
// that writes the same values with std::to_chars into fixed-width fields.
// The view's time is the run through the view less the same rows put to a
// reader that only counts them, so that the data object's own work does not
// count; each side is timed in CPU time, best of the iterations. The counter
// `ratio` is the view's time over the loop's (goal: at most 3);
// `ratio_without_host_format` leaves out the host's formatting of the
// numbers (xffmt through the same formats, timed alone), which is most of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "destinations/oda/quvoda.h"
#include "destinations/oda/include/table_view.h"
#include "host/classes/classes.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

using namespace testing_support;

// Named, so that the unity build's other benchmarks keep their own helpers.
namespace table_view_bench {
constexpr int32_t kRows = 100000;
constexpr int32_t kColumns = 8;
int64_t g_sum = 0;

// The formats of the numeric columns, as the view chose them.
struct UsedFormat {
  int64_t handle;
  int32_t width;
  int32_t decimals;
};
std::vector<UsedFormat> g_formats;

Status sum_cells(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  const bool first = g_formats.empty();
  for (const ViewColumn* c = table_view_data(self)->table.visible_first; c; c = c->display_next) {
    g_sum += c->cell_length;
    if (first && c->has_format && !c->value_is_text) g_formats.push_back({c->format_handle, c->width, c->decimals});
  }
  return 0;
}

Status count_rows(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  g_sum += items[1].v.i32;
  return 0;
}

Status no_compiler(int32_t, ClassRequest**) { return 0; }

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Values {
  double d[4] = {};
  int32_t n[2] = {};
  char t[2][8] = {};
};

void next_values(Values& v, int32_t i) {
  v.d[0] = i * 0.25;
  v.d[1] = -i * 1.5;
  v.d[2] = i / 7.0;
  v.d[3] = 1000.0 + i;
  v.n[0] = i;
  v.n[1] = i % 97;
  std::memcpy(v.t[0], i % 2 ? "odd     " : "even    ", 8);
  std::memcpy(v.t[1], i % 3 ? "other   " : "third   ", 8);
}

struct Bench {
  Object* manager = nullptr;
  Pool* pool = nullptr;
  Object* output = nullptr;
  std::vector<Object*> elements;
  std::vector<NameListRecord> records;
  TableNameList list{};
  Object* table = nullptr;
  const char* names[kColumns] = {"a", "b", "c", "d", "m", "k", "s", "u"};

  StringHandle text(const char* t) { return yolstxt(manager, t, -1); }
  AttributeItem handle_item(int16_t id, const char* t) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = text(t);
    return it;
  }
  Object* element(const char* cls, const char* name, std::vector<AttributeItem> attributes) {
    Object* o = nullptr;
    const AttributeItem m = item_obj(attr::string_manager, manager);
    host_new_inst("template", cls, &o, nullptr, 1, &m);
    attributes.push_back(handle_item(attr::name, name));
    wobmth(o, nullptr, sel::set_attrs, size32(attributes.size()), attributes.data());
    elements.push_back(o);
    return o;
  }
  void make_template() {
    for (int i = 0; i < kColumns; ++i) {
      std::vector<AttributeItem> a;
      if (i < 2) a.push_back(handle_item(attr::format, "8.2"));
      else if (i < 4) a.push_back(handle_item(attr::format, "BEST8."));
      NameListRecord r{};
      r.element = element("column", names[i], a);
      r.name = r.label = text(names[i]);
      records.push_back(r);
    }
    list.raw_count = list.record_count = kColumns;
    list.records = records.data();
    table = element("table", "t", {item_ptr(-attr::column_definitions, &list)});
  }
  Object* make_data(Values* v) {
    Object* o = nullptr;
    host_new_inst("yol", "data", &o, nullptr);
    for (int i = 0; i < kColumns; ++i) {
      std::vector<AttributeItem> items{handle_item(attr::name, names[i])};
      if (i < 4) items.push_back(item_ptr(attr::source, &v->d[i]));
      else if (i < 6) items.push_back(item_i32(attr::value_type, coltype::i32)), items.push_back(item_ptr(attr::source, &v->n[i - 4]));
      else {
        items.push_back(item_i32(attr::value_type, coltype::text));
        items.push_back(item_i32(attr::length, 8));
        items.push_back(item_ptr(attr::source, v->t[i - 6]));
      }
      wobmth(o, nullptr, sel::new_col, size32(items.size()), items.data());
    }
    send(o, sel::odo_init);
    return o;
  }

  // Puts the rows to a reader of the class; answers the CPU time of the puts.
  double run(const char* reader_class) {
    Values v;
    Object* data = make_data(&v);
    OutputInterface out{};
    out.output = output;
    out.data = data;
    out.templ = table;
    out.string_manager = manager;
    out.scope_count = -1;
    Object* view = nullptr;
    const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1 << 16, 0, nullptr));
    host_new_inst("bench", reader_class, &view, &own_pool);
    send(view, sel::model, item_ptr(attr::output_interface, &out));
    const double start = cpu_seconds();
    for (int32_t i = 0; i < kRows; ++i) {
      next_values(v, i);
      send(data, sel::put);
    }
    send(data, sel::term);
    const double elapsed = cpu_seconds() - start;
    send(view, sel::end_output);
    return elapsed;
  }
};

void put_field(char*& at, const char* text, size_t n, size_t width) {
  const size_t pad = n < width ? width - n : 0;
  std::memset(at, ' ', pad);
  std::memcpy(at + pad, text, std::min(n, width));
  at += width;
}

double run_plain_loop() {
  Values v;
  char line[128];
  const double start = cpu_seconds();
  for (int32_t i = 0; i < kRows; ++i) {
    next_values(v, i);
    char* at = line;
    char field[32];
    for (int k = 0; k < 4; ++k) {
      auto r = k < 2 ? std::to_chars(field, field + sizeof field, v.d[k], std::chars_format::fixed, 2)
                     : std::to_chars(field, field + sizeof field, v.d[k], std::chars_format::general, 6);
      put_field(at, field, static_cast<size_t>(r.ptr - field), 8);
    }
    for (int k = 0; k < 2; ++k) {
      auto r = std::to_chars(field, field + sizeof field, v.n[k]);
      put_field(at, field, static_cast<size_t>(r.ptr - field), 12);
    }
    for (int k = 0; k < 2; ++k) {
      std::memcpy(at, v.t[k], 8);
      at += 8;
    }
    g_sum += at - line;
    benchmark::DoNotOptimize(line);
  }
  return cpu_seconds() - start;
}

// The host's formatting of the view's numbers alone, through the same formats.
double run_formats_only() {
  Values v;
  char cell[32];
  const double start = cpu_seconds();
  for (int32_t i = 0; i < kRows; ++i) {
    next_values(v, i);
    double numbers[6] = {v.d[0], v.d[1], v.d[2], v.d[3], double(v.n[0]), double(v.n[1])};
    for (size_t k = 0; k < g_formats.size() && k < 6; ++k) {
      FormatRequest r;
      r.width = g_formats[k].width;
      r.decimals = g_formats[k].decimals;
      r.value = &numbers[k];
      r.out = cell;
      r.out_length = sizeof cell;
      r.flags = fmtreq::fit;
      xffmt(g_formats[k].handle, &r);
      g_sum += r.written;
    }
  }
  return cpu_seconds() - start;
}

void BM_table_view_against_plain_loop(benchmark::State& state) {
  host_register_module("quvyol", quvyol);
  host_register_module("quvoda", quvoda);
  host_register_module("quvyolm", no_compiler);
  add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
  add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
  add_test_class({"BENCH", "TABLE_VIEW", "YOL.TABLE_VIEW", int32_t(sizeof(TableViewData)),
                  {{sel::format_row, sum_cells, 1}}, {}});
  add_test_class({"BENCH", "NULL_VIEW", "YOL.VIEW", int32_t(sizeof(ViewData)), {{sel::process_data, count_rows, 1}}, {}});
  Session* session = host_session_begin("BENCH");
  TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
  Bench b;
  b.manager = block ? block->string_manager : nullptr;
  b.pool = wmrpc(0, 1024, 0, nullptr);
  const AttributeItem in_pool = item_ptr(attr::pool, b.pool);
  host_new_inst("base", "object", &b.output, &in_pool);
  b.make_template();
  double view_seconds = 1e9, null_seconds = 1e9, loop_seconds = 1e9, format_seconds = 1e9;
  g_formats.clear();
  for (auto _ : state) {
    g_sum = 0;
    view_seconds = std::min(view_seconds, b.run("table_view"));
    null_seconds = std::min(null_seconds, b.run("null_view"));
    loop_seconds = std::min(loop_seconds, run_plain_loop());
    format_seconds = std::min(format_seconds, run_formats_only());
    benchmark::DoNotOptimize(g_sum);
  }
  const double own = std::max(view_seconds - null_seconds, 0.0);
  state.counters["view_ns_per_row"] = own / kRows * 1e9;
  state.counters["loop_ns_per_row"] = loop_seconds / kRows * 1e9;
  state.counters["ratio"] = loop_seconds > 0 ? own / loop_seconds : 0;
  // How much of the view's time is the host's formatting of its numbers.
  state.counters["host_format_ns_per_row"] = format_seconds / kRows * 1e9;
  state.counters["ratio_without_host_format"] =
      loop_seconds > 0 ? std::max(own - format_seconds, 0.0) / loop_seconds : 0;
  for (auto it = b.elements.rbegin(); it != b.elements.rend(); ++it) host_delete(*it);
  host_delete(b.output);
  xmpoold(b.pool);
  host_session_end(session);
  host_classes_reset();
  clear_test_classes();
}
BENCHMARK(BM_table_view_against_plain_loop)->Iterations(5)->Unit(benchmark::kMillisecond);
}  // namespace table_view_bench
