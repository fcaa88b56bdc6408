// Cost of a method call through the class system, beside a C++ virtual call.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"

using namespace testing_support;

namespace {
int64_t g_counter = 0;

Status bump(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ++g_counter;
  return 0;
}

struct Base {
  virtual ~Base() = default;
  virtual int call() = 0;
};
struct Mid : Base {
  __attribute__((noinline)) int call() override {
    ++g_counter;
    return 0;
  }
};
struct Leaf : Mid {};

void BM_wobmth_two_levels_up(benchmark::State& state) {
  Session* s = host_session_begin("BENCH");
  add_test_class({"BEN", "A", "BASE.OBJECT", 8, {{900, bump}}, {}});
  add_test_class({"BEN", "B", "BEN.A", 8, {{901, bump}}, {}});
  add_test_class({"BEN", "C", "BEN.B", 8, {{902, bump}}, {}});
  Object* c = nullptr;
  host_new_inst("ben", "c", &c, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(send(c, 900));
  host_delete(c);
  host_session_end(s);
  host_classes_reset();
  clear_test_classes();
}
BENCHMARK(BM_wobmth_two_levels_up);

// 100,000 references to one object (as the cells of a large collected table
// hold its parts), unlinked oldest first: the order in which such a table's
// cells go when it is deleted.
void BM_unlink_100000_references_oldest_first(benchmark::State& state) {
  Session* s = host_session_begin("BENCH");
  add_test_class({"BEN", "A", "BASE.OBJECT", 8, {}, {}});
  Object* target = nullptr;
  host_new_inst("ben", "a", &target, nullptr);
  std::vector<ObjectRef> refs(100000);
  for (auto _ : state) {
    state.PauseTiming();
    for (ObjectRef& r : refs) obj_ref_link(&r, target);
    state.ResumeTiming();
    for (ObjectRef& r : refs) obj_ref_unlink(&r);
  }
  host_delete(target);
  host_session_end(s);
  host_classes_reset();
  clear_test_classes();
}
BENCHMARK(BM_unlink_100000_references_oldest_first)->Unit(benchmark::kMillisecond);

void BM_virtual_call(benchmark::State& state) {
  Leaf leaf;
  Base* p = &leaf;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);  // the compiler cannot know the dynamic type
    benchmark::DoNotOptimize(p->call());
  }
}
BENCHMARK(BM_virtual_call);
}  // namespace
