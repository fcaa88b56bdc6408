// Putting rows through a YOL.DATA (int32, four doubles, a 16-byte text; one
// `put` per row) to a reader that counts them, beside a plain loop that packs
// the same values into the same row layout and hands each full buffer to a
// function pointer. Both run in the same process, each timed in CPU time and
// the best of the iterations kept; the counter `ratio` is the data object's
// time over the loop's (goal: at most 3).
#include <benchmark/benchmark.h>

#include <ctime>
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/narrowing.h"
#include "host/core/selectors.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"
#include "yol/include/control_blocks.h"
#include "yol/data/data_object.h"
#include "yol/core/setups.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {
constexpr int32_t kRows = 1000000;
int64_t g_rows = 0;

Status count_rows(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  g_rows += items[1].v.i32;
  return 0;
}

void count_buffer(const uint8_t*, int32_t rows) { g_rows += rows; }

struct Values {
  int32_t number = 0;
  double d[4] = {1.5, 2.5, 3.5, 4.5};
  char text[17] = "sixteen bytes ok";
};

struct Layout {
  int32_t offsets[6];
  int32_t row_length;
  int32_t rows_per_buffer;
};

AttributeItem handle_item(int16_t id, Object* manager, const char* text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolstxt(manager, text, -1);
  return it;
}

Object* make_table(Object* manager, Values* v, Layout* layout) {
  Object* o = nullptr;
  host_new_inst("yol", "data", &o, nullptr);
  const char* names[6] = {"n", "a", "b", "c", "d", "t"};
  for (int i = 0; i < 6; ++i) {
    std::vector<AttributeItem> items = {handle_item(attr::name, manager, names[i])};
    if (i == 0) items.push_back(item_i32(attr::value_type, coltype::i32));
    if (i == 0) items.push_back(item_ptr(attr::source, &v->number));
    if (i >= 1 && i <= 4) items.push_back(item_ptr(attr::source, &v->d[i - 1]));
    if (i == 5) {
      items.push_back(item_i32(attr::value_type, coltype::zero_text));
      items.push_back(item_i32(attr::length, 16));
      items.push_back(item_ptr(attr::source, v->text));
    }
    wobmth(o, nullptr, sel::new_col, size32(items.size()), items.data());
    AttributeItem info[2] = {item_i32(attr::column_number, i + 1), item_of(attr::row_offset, ty::i32)};
    send(o, sel::col_info, info);
    layout->offsets[i] = info[1].v.i32;
  }
  send(o, sel::dsup_init);
  AttributeItem sizes[2] = {item_of(attr::row_length, ty::i32), item_of(attr::rows_per_buffer, ty::i32)};
  send(o, sel::get_attrs, sizes);
  layout->row_length = sizes[0].v.i32;
  layout->rows_per_buffer = sizes[1].v.i32;
  return o;
}

// The thread's CPU time: other work on a shared machine does not count.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double run_data_object(Object* manager) {
  Values v;
  Layout layout{};
  Object* o = make_table(manager, &v, &layout);
  Object* reader = nullptr;
  host_new_inst("bench", "reader", &reader, nullptr);
  AttributeItem reg[3] = {item_of(attr::transfer, ty::pointer), item_obj(attr::reader, reader), item_i32(attr::callback, sel::process_data)};
  send(o, sel::init_transfer, reg);
  const double start = cpu_seconds();
  for (int32_t i = 0; i < kRows; ++i) {
    v.number = i;
    send(o, sel::put);
  }
  AttributeItem keep = item_i32(attr::delete_on_term, 0);
  send(o, sel::term, keep);
  const double elapsed = cpu_seconds() - start;
  host_delete(o);
  host_delete(reader);
  return elapsed;
}

double run_plain_loop(Object* manager, void (*deliver)(const uint8_t*, int32_t)) {
  Values v;
  Layout layout{};
  Object* o = make_table(manager, &v, &layout);  // the same layout, read from a data object
  host_delete(o);
  std::vector<uint8_t> buffer(static_cast<size_t>(layout.row_length) * layout.rows_per_buffer);
  const double start = cpu_seconds();
  int32_t in_buffer = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    v.number = i;
    uint8_t* row = buffer.data() + static_cast<size_t>(in_buffer) * layout.row_length;
    std::memcpy(row + layout.offsets[0], &v.number, 4);
    for (int k = 0; k < 4; ++k) std::memcpy(row + layout.offsets[k + 1], &v.d[k], 8);
    const int32_t n = static_cast<int32_t>(strnlen(v.text, 16));
    std::memcpy(row + layout.offsets[5], v.text, static_cast<size_t>(n));
    std::memset(row + layout.offsets[5] + n, ' ', static_cast<size_t>(16 - n));
    std::memcpy(row + layout.offsets[5] - 4, &n, 4);
    if (++in_buffer == layout.rows_per_buffer) {
      deliver(buffer.data(), in_buffer);
      in_buffer = 0;
    }
  }
  if (in_buffer) deliver(buffer.data(), in_buffer);
  return cpu_seconds() - start;
}

void BM_data_rows_against_plain_loop(benchmark::State& state) {
  host_register_module("quvyol", quvyol);
  add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
  add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
  add_test_class({"BENCH", "READER", "BASE.OBJECT", 8, {{sel::process_data, count_rows}}, {}});
  Session* session = host_session_begin("BENCH");
  TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
  Object* manager = block ? block->string_manager : nullptr;
  // Best of the iterations for each side: other work on a shared machine
  // only ever adds time.
  double data_seconds = 1e9, loop_seconds = 1e9;
  for (auto _ : state) {
    g_rows = 0;
    data_seconds = std::min(data_seconds, run_data_object(manager));
    benchmark::DoNotOptimize(g_rows);
    loop_seconds = std::min(loop_seconds, run_plain_loop(manager, count_buffer));
    benchmark::DoNotOptimize(g_rows);
  }
  state.counters["data_ns_per_row"] = data_seconds / kRows * 1e9;
  state.counters["loop_ns_per_row"] = loop_seconds / kRows * 1e9;
  state.counters["ratio"] = loop_seconds > 0 ? data_seconds / loop_seconds : 0;
  host_session_end(session);
  host_classes_reset();
  clear_test_classes();
}
BENCHMARK(BM_data_rows_against_plain_loop)->Iterations(7)->Unit(benchmark::kMillisecond);
}  // namespace
