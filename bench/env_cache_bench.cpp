// The environment manager's cache: 200,000 cell brackets (env_start and
// env_end) cycling over five style elements, sent to a GENDOC.ENV_MGR as a
// document sends them, beside the same brackets with item 425 = 1, which
// makes every environment afresh. The counter "ratio" is the cached time over
// the bypassed time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_mgr.h"
#include "host/core/ids.h"
#include "destinations/generic/include/generic_module.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {
// Divides evenly by the five cell elements, so each is bracketed 40,000 times in a run.
constexpr int32_t kBrackets = 200'000;
// The cells cycle over the first five; the document bracket uses the last.
const char* const kElements[] = {"DataCell", "HeaderCell", "RowHeader", "DataEmphasis", "Footer", "Body"};

// Laid over the instance memory that follows the Object header. `name` comes first after the
// YolData base, which is why the ELEMENT class declares its name attribute at offset
// sizeof(YolData); a field put before it would break that match.
struct ElementData : YolData {
  StringHandle name;
};

// Shared by CacheSession, which fills and empties it, and by export_obj, which looks style
// elements up in it by name.
std::map<std::string, Object*>& elements() {
  static std::map<std::string, Object*> e;
  return e;
}

// Every element exports a font weight and a justification.
Status export_style(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  AttributeItem* list = items;
  int32_t n = count;
  // The items may come wrapped in one list item; the loop then works on the list's own items and
  // length instead of the arguments.
  if (count >= 1 && items[0].type == ty::list) list = items[0].p.items, n = items[0].v.counted.len;
  // Item 0 is passed over, and an item with any other id is left as it came.
  for (int32_t i = 1; i < n; ++i) {
    if (list[i].id == attr::font_weight) list[i].type = ty::i32, list[i].v.i32 = 7;
    if (list[i].id == attr::text_align) list[i].type = ty::byte, list[i].v.b = 'R';
  }
  return 0;
}

Status export_obj(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Items go in pairs, the element's name and then the slot for its answer: with four items, 0 and
  // 2 are read, 1 and 3 written. An odd last item is ignored.
  for (int32_t i = 0; i + 1 < count; i += 2) {
    auto it = elements().find(std::string(items[i].text_view()));
    // An unknown name is answered with a null object, and the call still returns 0.
    items[i + 1] = item_obj(attr::positional, it == elements().end() ? nullptr : it->second);
  }
  return 0;
}

// Modules and classes are registered before the session begins, and the style and its elements are
// made inside it. The destructor goes the other way: instances first, then the session, then the
// classes.
struct CacheSession {
  CacheSession() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvmrk", quvmrk);
    add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
    add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
    const auto yol_size = static_cast<int32_t>(sizeof(YolData));
    add_test_class({"BENCH", "STYLE", "YOL.YOL", yol_size + 8, {{sel::export_obj, export_obj}}, {}});
    add_test_class({"BENCH", "ELEMENT", "YOL.YOL", static_cast<int32_t>(sizeof(ElementData)),
                    {{sel::export_style, export_style}},
                    {{attr::name, yol_size, attraccess::read_write, ty::handle, 0, 0, 0}}});
    session = host_session_begin("BENCH");
    TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
    Object* strings = block ? block->string_manager : nullptr;
    host_new_inst("BENCH", "STYLE", &style, nullptr);
    for (const char* name : kElements) {
      Object* e = nullptr;
      host_new_inst("BENCH", "ELEMENT", &e, nullptr);
      auto* d = reinterpret_cast<ElementData*>(reinterpret_cast<char*>(e) + sizeof(Object));
      d->name = yolstxt(strings, name, static_cast<int32_t>(std::char_traits<char>::length(name)));
      elements()[name] = e;
    }
  }
  ~CacheSession() {
    for (auto& [name, e] : elements()) host_delete(e);
    // The map outlives this session, so it must not keep pointers to deleted elements for the next
    // one.
    elements().clear();
    host_delete(style);
    host_session_end(session);
    host_classes_reset();
    clear_test_classes();
  }
  Session* session = nullptr;
  Object* style = nullptr;
};

// One run of the brackets through a fresh manager; the environments it made.
void brackets(const CacheSession& s, bool bypass) {
  Object* manager = nullptr;
  AttributeItem style = item_obj(attr::style, s.style);
  host_new_inst("gendoc", "env_mgr", &manager, nullptr, 1, &style);
  // This outer bracket is opened once and gets no env_end of its own before the manager is
  // deleted.
  AttributeItem body[2] = {item_text(attr::style, "Body"), item_i32(attr::no_cache, 1)};
  send(manager, sel::env_start, body);
  for (int32_t i = 0; i < kBrackets; ++i) {
    AttributeItem cell[4] = {item_i32(attr::element_kind, sel::cell_start),
                             item_text(attr::style, kElements[i % 5]), item_i32(attr::keep_blanks, 0),
                             item_i32(attr::no_cache, bypass ? 1 : 0)};
    send(manager, sel::env_start, cell);
    AttributeItem end = item_i32(attr::element_kind, sel::cell_start);
    send(manager, sel::env_end, end);
  }
  benchmark::DoNotOptimize(envmgr_data(manager)->cache_count);
  host_delete(manager);
}

void BM_env_cache_over_bypass(benchmark::State& state) {
  CacheSession s;
  double cached = 0, bypassed = 0;
  for (auto _ : state) {
    // Each timed span also covers making and deleting the manager, equally on both sides.
    auto t0 = std::chrono::steady_clock::now();
    brackets(s, false);
    auto t1 = std::chrono::steady_clock::now();
    brackets(s, true);
    auto t2 = std::chrono::steady_clock::now();
    cached += std::chrono::duration<double>(t1 - t0).count();
    bypassed += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["cached_ms"] = 1000 * cached / static_cast<double>(state.iterations());
  state.counters["bypassed_ms"] = 1000 * bypassed / static_cast<double>(state.iterations());
  // A quotient of the summed times, so the iteration count cancels out; below 1 the cached run is
  // the faster.
  state.counters["ratio"] = cached / bypassed;
}
BENCHMARK(BM_env_cache_over_bypass)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
