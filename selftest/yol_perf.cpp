// perf1 and perf2: what a method call through the class system, a walk of a
// pointer chain and a plain call cost. They print the times they measure and
// never judge them: a slow or busy machine is no failure.
#include <cstdlib>

#include "host/classes/classes.h"
#include "host/parsing/macros.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/services/print_file.h"
#include "host/parsing/tokens.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"

namespace {
constexpr int32_t kLoops = 2000000;

int64_t now() {
  int64_t block[4] = {};
  wttinfo(block);
  return block[0];
}

void report(int64_t start, int64_t end) { say("End loop: %ld milliseconds", static_cast<long>(std::labs(end - start))); }

void method_loop(Object* object, int32_t selector) {
  const int64_t start = now();
  for (int32_t i = 0; i < kLoops; ++i) (void)send(object, selector);
  report(start, now());
}

// An empty routine, called through a pointer the compiler cannot see through.
Status empty_routine() { return 0; }
Status (*volatile g_routine)() = empty_routine;

struct Node {
  Node* next;
  Node* successor;
  int64_t unused[2];
};
}  // namespace

Status yol_perf1(const CaseCall&) {
  YolFrame f;
  if (Status s = f.open(); failed(s)) return s;
  Object* array = nullptr;
  if (failed(f.make(nullptr, "collection", "associativeArray", &array))) return 0;
  say("Beginning inheritance loop (levels=1): %d methods", kLoops);
  method_loop(array, sel::persist_yourself);
  say("\nBeginning inheritance loop (levels=3): %d methods", kLoops);
  method_loop(array, sel::update);
  say("\nBeginning inheritance loop (method not found): %d methods", kLoops);
  method_loop(array, sel::new_col);
  return 0;
}

Status yol_perf2(const CaseCall& call) {
  double wanted = 0;
  if (xjsymgn(xtanch(), "NUMITEMS", 8, &wanted, 'N') < -1) return st::make(0x80000000u);
  // A chain walked two million times: ten million elements and more (or none
  // asked for) give an empty chain rather than a run of hours.
  const int32_t elements = wanted > 0 && wanted < 1e7 ? static_cast<int32_t>(wanted) : 0;
  // The nodes live as long as the test object's pool.
  Pool* pool = call.test->pool;
  Node* chain = nullptr;
  int32_t linked = 0;
  for (; linked < elements; ++linked) {
    auto* node = static_cast<Node*>(pool_alloc(pool, sizeof(Node)));
    if (!node) break;
    node->next = chain;
    chain = node;
  }
  say("Beginning chain loop: %d executions, %d elements", kLoops, linked);
  int64_t start = now();
  for (int32_t i = 0; i < kLoops; ++i)
    for (Node* n = chain; n; n = n->next) n->successor = n->next;
  report(start, now());
  say("Beginning function loop: %d executions", kLoops);
  start = now();
  for (int32_t i = 0; i < kLoops; ++i) g_routine();
  report(start, now());
  return 0;
}
