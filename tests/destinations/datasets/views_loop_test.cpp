// The destination's views through the allocation-failure loop: each made
// and deleted with its Nth pool allocation failing, nothing left behind.
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"
#include "support/failure_loop.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;

// A session as a program has one: the modules load through the catalog, and
// the classes are built before the loop (the loop is about the objects).
struct Env {
  Env() {
    session = host_session_begin("T");
    ClassRecord* built = nullptr;
    EXPECT_EQ(host_find_class("yol", "yol", &built), 0);  // the main module's services
    EXPECT_NE(yolv::yoltini(nullptr), nullptr);
    for (const char* name : {"oda", "table_view", "tree_view", "by_view", "batch_view", "grseg_view", "graph_view",
                             "bitable_view"})
      EXPECT_EQ(host_find_class("ds", name, &built), 0) << name;
  }
  ~Env() {
    if (session) host_session_end(session);
    host_classes_reset();
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  Session* session = nullptr;
};

// A view lives in a pool of its own, which its delete drops, as the adapter
// makes it.
template <const char* Name>
Status life(Env&) {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  if (!pool) return st::out_of_memory;
  const AttributeItem own_pool = item_ptr(attr::pool, pool);
  const Status s = object_life("ds", Name, {}, nullptr, &own_pool);
  if (failed(s)) xmpoold(pool);  // a view never made leaves its pool to its maker
  return s;
}

// The adapter is made as the server makes a destination: in its own pool.
template <class E>
Status oda_life(E&) {
  return object_life("ds", "oda");
}

// A task that made a destination before: its control block and the server's
// destination records are made by the first one, and kept for the next.
struct WarmEnv : Env {
  WarmEnv() { EXPECT_EQ(object_life("ds", "oda"), 0); }
};

constexpr char kTable[] = "table_view", kTree[] = "tree_view", kBy[] = "by_view",
               kBatch[] = "batch_view", kGrseg[] = "grseg_view", kGraph[] = "graph_view",
               kStatGraph[] = "StatGraphView", kBitable[] = "bitable_view";

const FailureCase<Env> kCases[] = {
    // The task's first destination: what the task keeps for the next ones
    // stays when a later step fails, but the failure is always answered.
    {"DS.ODA as the task's first destination", oda_life<Env>, nullptr, nullptr, true},
    {"DS.TABLE_VIEW", life<kTable>}, {"DS.TREE_VIEW", life<kTree>},
    {"DS.BY_VIEW", life<kBy>},       {"DS.BATCH_VIEW", life<kBatch>}, {"DS.GRSEG_VIEW", life<kGrseg>},
    {"DS.GRAPH_VIEW", life<kGraph>}, {"DS.GRAPH_VIEW as StatGraphView", life<kStatGraph>},
    {"DS.BITABLE_VIEW", life<kBitable>},
};
YOL_FAILURE_LOOP(DataSetClassesLoop, Env, kCases);

const FailureCase<WarmEnv> kAdapterCases[] = {{"DS.ODA", oda_life<WarmEnv>}};
YOL_FAILURE_LOOP(DataSetAdapterLoop, WarmEnv, kAdapterCases);
}  // namespace
