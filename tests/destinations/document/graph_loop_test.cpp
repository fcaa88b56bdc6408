// The allocation- and write-failure loop over the output manager's graphs on
// the real graph document (see support/failure_loop.h): add_graph from a
// table stored in the graph document first, and a statistical graph output
// through add_output and end_output with one sub-expression and two
// function terms of the expression operator, its template compiled from
// source in each attempt.
// Both requests answer a failure with 0 after logging it and raising the
// step's condition, so the rows absorb failures; a request that went through
// without a condition must have drawn the whole graph and left nothing of the
// store open.
#include <string_view>

#include "destinations/document/quvdoc.h"
#include "host/core/conditions.h"
#include "host/stores/itemstore.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "support/failure_loop.h"
#include "yol/core/setups.h"
#include "tests/destinations/document/graph_doubles.h"
#include "tests/yol/output/routing_fixture.h"
#include "yol/core/graphics_switch.h"

using namespace testing_support;
using namespace testing_support::routing;
using namespace testing_support::graphs;

namespace {

struct GraphEnv {
  GraphEnv() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvdoc", quvdoc);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_graph_doubles();
    for (const char* cls : {"oda", "table_view"}) host_catalog_route("document", cls, "quvdoc");
    host_catalog_route("yol", "table_helper", "quvdoc");
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    host_set_procedure_name(session->context, "LOOP");
    AttributeItem id = item_i64(attr::dest_id, 0);
    EXPECT_EQ(send(block->server.object, sel::presentation, item_text(attr::keyword, "GREAD"), id), 0);
    strings = yolilcb(session->context, tcbkind::procedure)->string_manager;
    EXPECT_NE(strings, nullptr);
  }
  ~GraphEnv() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
    store() = Store{};
  }
  GraphEnv(const GraphEnv&) = delete;
  GraphEnv& operator=(const GraphEnv&) = delete;

  Session* session = nullptr;
  SessionControlBlock* block = nullptr;
  Object* strings = nullptr;
};

AttributeItem name_item(Object* strings, int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolstxt(strings, text.data(), size32(text.size()));
  return it;
}

// The graph template compiled from `source` (as the template path restores
// one for each request, in the task's string store), the table template and
// the template path, made before and deleted after each attempt.
struct Templates {
  explicit Templates(GraphEnv& e, std::string_view source) : env(e) {
    // The task's string manager goes with a manager deleted as the principal:
    // the one the task has now.
    e.strings = yolilcb(e.session->context, tcbkind::procedure)->string_manager;
    store() = Store{};
    store().strings = e.strings;
    status = compiled_graph(e.strings, source, &store().templ);
    if (!failed(status)) status = host_new_inst("TEST", "GRAPHTEMPLATE", &store().table_template, nullptr);
    if (!failed(status)) status = host_new_inst("TEST", "GRAPHPATHS", &paths, nullptr);
    saved = e.block->path_manager;
    e.block->path_manager = paths;
  }
  ~Templates() {
    env.block->path_manager = saved;
    for (Object* o : {store().templ, store().table_template, paths})
      if (o) host_delete(o);
    store() = Store{};
  }
  GraphEnv& env;
  Object* paths = nullptr;
  Object* saved = nullptr;
  Status status = 0;
};

void end_manager(Object* m) {
  if (!m) return;
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
}

// A graph drawn by add_graph from a table of two rows stored in the graph
// document first.
Status graph_life(GraphEnv& e) {
  Templates t(e, scatter("x=x"));
  host_step_conditions_clear();
  Status s = t.status;
  if (!failed(s)) s = yolgrph(e.block, grswitch::on, sessopt::static_graph);
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  std::string path;
  if (!failed(s)) {
    path = stored_table(graph_document(e.block), e.strings, pool, "A", {"x"}, {{1.0}, {2.0}});
    if (path.empty()) s = st::out_of_memory;  // its own failure answered: the loop wants a status
  }
  Object* m = nullptr;
  if (!failed(s)) s = host_new_inst("yol", "manager", &m, nullptr);
  if (!failed(s)) {
    const int32_t open_before = itemstore_open_handles();
    StringHandle sources[] = {yolstxt(e.strings, path.data(), size32(path.size()))};
    AttributeItem list = item_of(attr::graph_sources, ty::pointer);
    list.v.counted.len = 1;
    list.p.ptr = sources;
    AttributeItem items[] = {name_item(e.strings, attr::name, "Scatter"),
                             name_item(e.strings, attr::template_name, "Graph.Scatter"), list};
    s = sources[0] ? send(m, sel::add_graph, std::span<AttributeItem>(items)) : st::out_of_memory;
    // A request that went through drew both rows and left no entry or helper open.
    if (!failed(s) && host_step_conditions().empty() &&
        (store().read.size() != 2 || itemstore_open_handles() != open_before))
      s = st::out_of_memory;
  }
  end_manager(m);
  yolgrph(e.block, grswitch::off, sessopt::static_graph);
  if (pool) xmpoold(pool);
  return s;
}

// A statistical graph output through add_output and end_output: the graph
// document opened for it, its table stored and read back, one variable and
// one expression computed (the expression operator stores its table in the
// graph document) and the graph added; whatever an interrupted road made goes
// with the manager's end or the graph document's.
Status graph_road_life(GraphEnv& e) {
  // A sub-expression, and the expression operator's sort and row operators.
  // (A summary is left out: an injected failure inside the document data
  // engine's library assignment frees the shared graph document.)
  Templates t(e, scatter("x=x y=(x*2) group=(DSORT(x)) datalabel=(NUMERATE(x))"));
  host_step_conditions_clear();
  Object *m = nullptr, *table = nullptr;
  Status s = t.status;
  if (!failed(s)) s = host_new_inst("yol", "manager", &m, nullptr);
  AttributeItem make[] = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0), item_i32(attr::separator, 0),
                          name_item(e.strings, attr::name, "Scatter")};
  if (!failed(s)) s = send(m, sel::new_inst, std::span<AttributeItem>(make));
  if (!failed(s)) table = make[2].v.obj;
  ObjectRef alive{};
  if (table) obj_ref_link(&alive, table);
  double x = 0;
  if (table) s = send(table, sel::new_col, name_item(e.strings, attr::name, "x"), item_i32(attr::value_type, coltype::number),
                      item_ptr(attr::source, &x));
  if (!failed(s) && table) s = send(table, sel::odo_init);
  AttributeItem add[] = {item_obj_out(0), item_obj(0, table), name_item(e.strings, attr::template_name, "Graph.Scatter")};
  if (!failed(s) && table) s = send(m, sel::add_output, std::span<AttributeItem>(add));
  for (double v : {1.0, 2.0}) {
    x = v;
    if (!failed(s) && alive.object) s = send(table, sel::put);
  }
  if (!failed(s) && alive.object) s = send(table, sel::term);
  if (!failed(s) && add[0].v.obj) s = send(m, sel::end_output, item_obj(0, add[0].v.obj));
  // A road that went through had the expression computed and drew both rows.
  if (!failed(s) && host_step_conditions().empty() &&
      store().read.size() != 2)
    s = st::out_of_memory;
  // The manager's end first: an output still registered with it ends its
  // views, which read the table; the table goes after them.
  end_manager(m);
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete(left);
  }
  yolgrph(e.block, grswitch::off, sessopt::static_graph);
  return s;
}

const FailureCase<GraphEnv> kCases[] = {
    // name                  operation        previous release keeps  absorbs
    {"YOL.MANAGER graph", graph_life, nullptr, nullptr, true, true},
    {"YOL.MANAGER graph road", graph_road_life, nullptr, nullptr, true, true},
};

YOL_FAILURE_LOOP(DocstoreGraphLoop, GraphEnv, kCases);
}  // namespace
