// Interning a stream of one million texts (a tenth of them repeats) in the
// string store, through its `add` method as every caller reaches it, beside a
// std::unordered_map<std::string, ...> interning the same stream.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"
#include "yol/include/control_blocks.h"
#include "yol/core/setups.h"
#include "yol/include/string_manager.h"

using namespace testing_support;

namespace {
constexpr size_t kStream = 1'000'000;

// Texts like the labels, headers and cell texts of output objects: 10 to 60
// characters; every tenth text repeats an earlier one.
const std::vector<std::string>& stream() {
  static const std::vector<std::string> texts = [] {
    static const char* const kWords[] = {"Mean",  "Std Dev", "Minimum", "Maximum", "N",      "Label",
                                         "Total", "Percent", "Column",  "Row",     "Region", "Product",
                                         "Sales", "Cost",    "Variable", "Obs",    "Group",  "Frequency"};
    std::mt19937_64 random(20241214);
    std::vector<std::string> out;
    out.reserve(kStream);
    for (size_t i = 0; i < kStream; ++i) {
      if (i % 10 == 9) {
        out.push_back(out[random() % out.size()]);
        continue;
      }
      std::string t;
      const size_t words = 1 + random() % 5;
      for (size_t w = 0; w < words; ++w) {
        if (w) t += ' ';
        t += kWords[random() % std::size(kWords)];
      }
      t += ' ';
      t.append(std::to_string(i));
      out.push_back(std::move(t));
    }
    return out;
  }();
  return texts;
}

struct StoreSession {
  StoreSession() {
    host_register_module("quvyol", quvyol);
    add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
    add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
    session = host_session_begin("BENCH");
    yoltini(nullptr);
  }
  ~StoreSession() {
    host_session_end(session);
    host_classes_reset();
    clear_test_classes();
  }
  Session* session = nullptr;
};

// One pass of the stream through a fresh store; the number of strings kept.
size_t intern_in_store(const StoreSession& s, const std::vector<std::string>& texts) {
  Pool* pool = wmrpc(0, 4096, 0, s.session->context);
  AttributeItem placement = item_ptr(attr::pool, pool);
  Object* store = nullptr;
  host_new_inst("yol", "string_manager", &store, &placement);
  for (const auto& t : texts) {
    AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_text(attr::text, t)};
    send(store, sel::add_string, items);
    benchmark::DoNotOptimize(items[0].v.ptr);
  }
  const auto kept = static_cast<size_t>(string_manager_data(store)->default_set.string_count);
  host_delete(store);
  xmpoold(pool);
  return kept;
}

// The same pass through a fresh map.
size_t intern_in_map(const std::vector<std::string>& texts) {
  std::unordered_map<std::string, uint32_t> map;
  for (const auto& t : texts) {
    auto [it, fresh] = map.try_emplace(t, static_cast<uint32_t>(map.size()));
    benchmark::DoNotOptimize(it->second);
  }
  return map.size();
}

void BM_string_store_intern(benchmark::State& state) {
  const auto& texts = stream();
  StoreSession s;
  size_t distinct = 0;
  for (auto _ : state) distinct = intern_in_store(s, texts);
  state.counters["distinct"] = static_cast<double>(distinct);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStream));
}
BENCHMARK(BM_string_store_intern)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_unordered_map_intern(benchmark::State& state) {
  const auto& texts = stream();
  size_t distinct = 0;
  for (auto _ : state) distinct = intern_in_map(texts);
  state.counters["distinct"] = static_cast<double>(distinct);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStream));
}
BENCHMARK(BM_unordered_map_intern)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both, alternating within each iteration so that a busy machine slows both
// alike; the counter "ratio" is the store's time over the map's.
void BM_intern_store_over_map(benchmark::State& state) {
  const auto& texts = stream();
  StoreSession s;
  double store_seconds = 0, map_seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    intern_in_store(s, texts);
    auto t1 = std::chrono::steady_clock::now();
    intern_in_map(texts);
    auto t2 = std::chrono::steady_clock::now();
    store_seconds += std::chrono::duration<double>(t1 - t0).count();
    map_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["store_ms"] = 1000 * store_seconds / static_cast<double>(state.iterations());
  state.counters["map_ms"] = 1000 * map_seconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = store_seconds / map_seconds;
}
BENCHMARK(BM_intern_store_over_map)->Unit(benchmark::kMillisecond)->Iterations(6);
}  // namespace
