// One million cells with scrambled keys filed into a BI.CELLCLTN (one
// get_or_add each, the value and text filled in) and walked with its
// iterator, beside the same cells inserted into a std::map keyed by the three
// integers and walked. Both run in the same process, each timed in CPU time
// and the best of the iterations kept; the counter `ratio` is the
// collection's time over the map's (goal: at most 1.5). The second benchmark
// forces a roll-out into the spill store after every 100,000 cells, so its
// walk reads them back from the store.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "report/include/cell_records.h"
#include "report/quvyolbi.h"
#include "tests/support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {
constexpr int32_t kCells = 1000000;
int64_t g_cell_sum = 0;

// Distinct scrambled keys: an odd multiplier permutes the 32-bit numbers.
std::array<int32_t, 3> scrambled_key(int32_t i) {
  const uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
  return {static_cast<int32_t>(x >> 20), static_cast<int32_t>((x >> 10) & 1023u), static_cast<int32_t>(x & 1023u)};
}

double cell_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double run_collection(Object* manager, Pool* pool, StringHandle text, int32_t rollout_every) {
  const double start = cell_cpu_seconds();
  Object* cells = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, pool);
  const AttributeItem strings = item_obj(attr::string_manager, manager);
  host_new_inst("bi", "cellcltn", &cells, &placement, 1, &strings);
  AttributeItem items[5];
  for (int32_t i = 0; i < kCells; ++i) {
    const auto k = scrambled_key(i);
    items[0] = item_i32(0, k[0]);
    items[1] = item_i32(0, k[1]);
    items[2] = item_i32(0, k[2]);
    items[3] = item_of(0, ty::v64);
    items[4] = item_of(attr::key_present, ty::flag);
    wobmth(cells, nullptr, sel::get_or_add, 5, items);
    auto* cell = static_cast<CellRecord*>(items[3].v.ptr);
    cell->value = item_i32(0, i);
    cell->text = text;
    if (rollout_every && (i + 1) % rollout_every == 0) send(cells, sel::make_room);
  }
  Object* it = nullptr;
  const AttributeItem collection = item_obj(attr::positional, cells);
  host_new_inst("bi", "cellcltniterator", &it, &placement, 1, &collection);
  send(it, sel::reset);
  for (;;) {
    AttributeItem next = item_of(0, ty::v64);
    send(it, sel::next, next);
    if (!next.v.ptr) break;
    g_cell_sum += static_cast<CellRecord*>(next.v.ptr)->value.v.i32;
  }
  host_delete(it);
  host_delete(cells);
  return cell_cpu_seconds() - start;
}

struct MapCellValue {
  AttributeItem value;
  StringHandle text;
};

double run_map(StringHandle text) {
  const double start = cell_cpu_seconds();
  {
    std::map<std::array<int32_t, 3>, MapCellValue> cells;
    for (int32_t i = 0; i < kCells; ++i) {
      auto [at, fresh] = cells.try_emplace(scrambled_key(i));
      if (fresh) at->second = {item_i32(0, i), text};
    }
    for (const auto& [k, c] : cells) g_cell_sum += c.value.v.i32;
  }
  return cell_cpu_seconds() - start;
}

void compare_cells(benchmark::State& state, int32_t rollout_every) {
  host_register_module("quvyol", quvyol);
  host_register_module("quvyolbi", quvyolbi);
  add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
  add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
  Session* session = host_session_begin("BENCH");
  TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
  Object* manager = block ? block->string_manager : nullptr;
  Pool* pool = wmrpc(0, 1024, 0, session->context);
  StringHandle text = yolstxt(manager, "cell text", 9);
  double cells_seconds = 1e9, map_seconds = 1e9;
  for (auto _ : state) {
    g_cell_sum = 0;
    cells_seconds = std::min(cells_seconds, run_collection(manager, pool, text, rollout_every));
    benchmark::DoNotOptimize(g_cell_sum);
    map_seconds = std::min(map_seconds, run_map(text));
    benchmark::DoNotOptimize(g_cell_sum);
  }
  state.counters["cells_ns_per_cell"] = cells_seconds / kCells * 1e9;
  state.counters["map_ns_per_cell"] = map_seconds / kCells * 1e9;
  state.counters["ratio"] = map_seconds > 0 ? cells_seconds / map_seconds : 0;
  xmpoold(pool);
  host_session_end(session);
  host_classes_reset();
  clear_test_classes();
}

void BM_cell_collection_against_map(benchmark::State& state) { compare_cells(state, 0); }
void BM_cell_collection_with_rollouts_against_map(benchmark::State& state) { compare_cells(state, 100000); }
BENCHMARK(BM_cell_collection_against_map)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cell_collection_with_rollouts_against_map)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
