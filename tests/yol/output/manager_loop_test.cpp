// The allocation-failure loop over YOL.MANAGER and YOL.OUTPUT: a manager's
// whole life with one output object (a table made through it, added, filled,
// ended), and an output object on its own with notes (see
// support/failure_loop.h). add_output and end_output answer a failure with 0
// after logging it, so the manager's row absorbs failures; its end releases
// whatever an interrupted output left.
#include <string_view>

#include "host/print.h"
#include "support/failure_loop.h"
#include "tests/yol/output/graph_store_double.h"
#include "tests/yol/output/manager_fixture.h"
#include "yol/core/graphics_switch.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

struct ManagerEnv {
  ManagerEnv() {
    host_register_module("quvyol", quvyol);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_recording_adapter("HTML");
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    host_set_procedure_name(session->context, "LOOP");
    AttributeItem id = item_i64(attr::dest_id, 0);
    EXPECT_EQ(send(block->server.object, sel::presentation, item_text(attr::keyword, "HTML"), id), 0);
    EXPECT_NE(yolilcb(session->context, tcbkind::procedure), nullptr);  // the task's block and string store
  }
  ~ManagerEnv() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  ManagerEnv(const ManagerEnv&) = delete;
  ManagerEnv& operator=(const ManagerEnv&) = delete;

  Session* session = nullptr;
  SessionControlBlock* block = nullptr;
};

AttributeItem name_item(Object* strings, std::string_view text) {
  AttributeItem it = item_of(attr::name, ty::handle);
  it.v.ptr = yolstxt(strings, text.data(), static_cast<int32_t>(text.size()));
  return it;
}

Status output_through_manager(Object* m, Object* strings) {
  AttributeItem make[] = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0), item_i32(attr::separator, 0),
                          name_item(strings, "Loop")};
  Status s = send(m, sel::new_inst, std::span<AttributeItem>(make));
  if (failed(s)) return s;
  Object* table = make[2].v.obj;
  ObjectRef alive{};
  obj_ref_link(&alive, table);
  s = send(table, sel::new_col, name_item(strings, "x"), item_i32(attr::value_type, 1));
  if (!failed(s)) s = send(table, sel::odo_init);
  AttributeItem add[] = {item_obj_out(0), item_obj(0, table), item_text(attr::first_notes, "A note")};
  if (!failed(s)) s = send(m, sel::add_output, std::span<AttributeItem>(add));
  if (!failed(s)) s = send(table, sel::put);
  if (!failed(s)) s = send(table, sel::term);
  if (!failed(s) && add[0].v.obj) s = send(m, sel::end_output, item_obj(0, add[0].v.obj));
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete(left);
  }
  return s;
}

Status manager_life(ManagerEnv& e) {
  Object* m = nullptr;
  Status s = host_new_inst("yol", "manager", &m, nullptr);
  if (failed(s)) return s;
  s = send(m, sel::set_title, item_obj_out(0), item_i32(attr::separator, 0), item_text(attr::text, "A title"));
  // The manager's end takes the task's string store with it: the next one is new.
  TaskControlBlock* task = yolilcb(e.session->context, tcbkind::procedure);
  if (!failed(s) && !task) s = st::out_of_memory;
  if (!failed(s)) s = output_through_manager(m, task->string_manager);
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
  return s;
}

Status output_alone(ManagerEnv& e) {
  Object* strings = yolilcb(e.session->context, tcbkind::procedure)->string_manager;
  return object_life("yol", "output", {item_obj(attr::string_manager, strings)}, [strings](Object* output) {
    Status s = send(output, sel::set_attrs, name_item(strings, "Alone"));
    if (!failed(s)) s = send(output, sel::add_note, item_text(attr::first_notes, "one"), item_text(attr::second_notes, "two"));
    OutputInterface out{};
    if (!failed(s)) s = send(output, sel::add_output, item_ptr(0, &out));
    return s;
  });
}

// The group level under the manager's current parent, by name; empty when
// there is none.
std::string_view current_level(Object* m) {
  const OutputPathNode* n = manager_data(m)->current_parent;
  return n ? std::string_view(output_path_name(n), static_cast<size_t>(n->name_length)) : std::string_view();
}

// Two by-groups (a by-group output object, levels ByGroup1 then ByGroup2),
// their end, two run groups and a cast. The requests log a failure and answer
// 0, so each step checks what it made unless a failure was raised.
Status by_groups(Object* m) {
  const auto start = [m](std::string_view line) {
    return send(m, sel::bygroup, item_text(attr::label, line), item_i32(0, 1));
  };
  const auto whole = [](bool made) { return made || !host_step_conditions().empty() ? Status{0} : st::out_of_memory; };
  Status s = start("A=x B=3");
  if (!failed(s)) s = whole(current_level(m) == "ByGroup1" && manager_data(m)->by_state.by_output);
  if (!failed(s)) s = start("A=y B=4");
  if (!failed(s)) s = whole(current_level(m) == "ByGroup2");
  if (!failed(s)) s = send(m, sel::bygroup, item_text(attr::label, ""), item_i32(0, 0));
  if (!failed(s)) s = whole(manager_data(m)->by_state.by_output == nullptr);
  if (!failed(s)) s = send(m, sel::group);
  if (!failed(s)) s = send(m, sel::group);
  if (!failed(s)) s = whole(current_level(m) == "RUN");
  if (!failed(s)) s = send(m, sel::bycast, item_i32(0, 1));
  return s;
}

Status by_groups_life(ManagerEnv&) {
  host_step_conditions_clear();
  Object* m = nullptr;
  Status s = host_new_inst("yol", "manager", &m, nullptr);
  if (failed(s)) return s;
  s = by_groups(m);
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
  return s;
}

// A listing captured between batch start and end, and a graphics segment.
// Printed lines that fail to be captured are logged by the printer; after the
// manager's end no capture is left attached to a freed manager.
Status batch_life(ManagerEnv&) {
  Object* m = nullptr;
  Status s = host_new_inst("yol", "manager", &m, nullptr);
  if (failed(s)) return s;
  s = send(m, sel::batch_start);
  for (const char* line : {"one", "two"})
    if (!failed(s)) s = xpline(line, 3);
  if (!failed(s)) s = send(m, sel::end_batch);
  if (!failed(s)) s = send(m, sel::batch_start);
  if (!failed(s)) s = xpline("left open", 9);
  if (!failed(s)) s = send(m, sel::add_grseg);
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
  xpline("after", 5);  // reaches no capture
  return s;
}

// A graph from one stored table of two rows through the graph document's
// doubles; the doubles' own objects are made before and go after.
Status graph_life(ManagerEnv& e) {
  using namespace testing_support::graphs;
  store() = Store{};
  add_graph_doubles();
  host_step_conditions_clear();
  Object* m = nullptr;
  Status s = host_new_inst("yol", "manager", &m, nullptr);
  if (failed(s)) return s;
  Object* strings = yolilcb(e.session->context, tcbkind::procedure)->string_manager;
  store().strings = strings;
  Object *adapter = nullptr, *paths = nullptr;
  StoredTable& t = store().tables["\\A"];
  t.rows = {{1.0}, {2.0}};
  t.slots.assign(16, 0);
  t.offsets = {0};
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  const AttributeItem placement = item_ptr(attr::pool, pool);
  s = pool ? host_new_inst("yol", "data", &t.data, &placement) : st::out_of_memory;
  if (!failed(s)) s = send(t.data, sel::new_col, name_item(strings, "x"), item_i32(attr::value_type, coltype::number),
                           item_ptr(attr::source, t.slots.data()));
  if (!failed(s)) s = host_new_inst("TEST", "GRAPHADAPTER", &adapter, nullptr);
  if (!failed(s)) s = host_new_inst("TEST", "GRAPHSTORE", &g_graph_manager, nullptr);
  if (!failed(s)) s = host_new_inst("TEST", "GRAPHTEMPLATE", &store().templ, nullptr);
  if (!failed(s)) s = host_new_inst("TEST", "GRAPHPATHS", &paths, nullptr);
  Object* saved = e.block->path_manager;
  if (!failed(s)) {
    store().terms = {{"x", 5}};
    e.block->path_manager = paths;
    e.block->static_graph->destination = adapter;
    e.block->options |= sessopt::static_graph;
    StringHandle sources[] = {yolstxt(strings, "\\A", 2)};
    AttributeItem list = item_of(attr::graph_sources, ty::pointer);
    list.v.counted.len = 1;
    list.p.ptr = sources;
    AttributeItem items[] = {name_item(strings, "Scatter"), name_item(strings, "Graph.Scatter"), list};
    items[1].id = attr::template_name;
    s = send(m, sel::add_graph, std::span<AttributeItem>(items));
    if (!failed(s) && host_step_conditions().empty() && store().entries.size() + store().helpers.size() != 0)
      s = st::out_of_memory;  // a request that went through leaves no entry or helper open
    e.block->options &= ~sessopt::static_graph;
    e.block->static_graph->destination = nullptr;
    e.block->path_manager = saved;
  }
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
  for (Object* o : {t.data, store().templ, paths, g_graph_manager, adapter})
    if (o) host_delete(o);
  g_graph_manager = nullptr;
  if (pool) xmpoold(pool);
  store() = Store{};
  return s;
}

// A statistical graph output through add_output and end_output: the graph
// document opened for it (a document destination of the doubles), its table
// stored and read back, one variable and one expression computed and the
// graph added; whatever an interrupted road made goes with the doubles or the
// manager's end.
Status graph_road_life(ManagerEnv& e) {
  using namespace testing_support::graphs;
  store() = Store{};
  add_graph_doubles();
  add_reading_destination("DOCUMENT");
  host_step_conditions_clear();
  Object* strings = yolilcb(e.session->context, tcbkind::procedure)->string_manager;
  store().strings = strings;
  store().terms = {{"x", 5}};
  store().variables = {{"TWICE", 0, "x * 2", ""}};
  store().expressions = {{"SEVEN", 0, "7", ""}};
  Object *m = nullptr, *paths = nullptr, *table = nullptr;
  Status s = host_new_inst("TEST", "GRAPHSTORE", &g_graph_manager, nullptr);
  if (!failed(s)) s = host_new_inst("TEST", "STATGRAPH", &store().templ, nullptr);
  if (!failed(s)) s = host_new_inst("TEST", "GRAPHPATHS", &paths, nullptr);
  if (!failed(s)) s = host_new_inst("yol", "manager", &m, nullptr);
  Object* saved = e.block->path_manager;
  e.block->path_manager = paths;
  AttributeItem make[] = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0), item_i32(attr::separator, 0),
                          name_item(strings, "Scatter")};
  if (!failed(s)) s = send(m, sel::new_inst, std::span<AttributeItem>(make));
  if (!failed(s)) table = make[2].v.obj;
  ObjectRef alive{};
  if (table) obj_ref_link(&alive, table);
  double x = 0;
  if (table) s = send(table, sel::new_col, name_item(strings, "x"), item_i32(attr::value_type, coltype::number),
                      item_ptr(attr::source, &x));
  if (!failed(s) && table) s = send(table, sel::odo_init);
  AttributeItem add[] = {item_obj_out(0), item_obj(0, table), name_item(strings, "Graph.Scatter")};
  add[2].id = attr::template_name;
  if (!failed(s) && table) s = send(m, sel::add_output, std::span<AttributeItem>(add));
  for (double v : {1.0, 2.0}) {
    x = v;
    if (!failed(s) && alive.object) s = send(table, sel::put);
  }
  if (!failed(s) && alive.object) s = send(table, sel::term);
  if (!failed(s) && add[0].v.obj) s = send(m, sel::end_output, item_obj(0, add[0].v.obj));
  // A road that went through stored the graph's columns and the variable's
  // level, and had the expression computed.
  if (!failed(s) && host_step_conditions().empty() &&
      (store().made_dirs.size() != 2 || store().expression_levels.size() != 1))
    s = st::out_of_memory;
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete(left);
  }
  e.block->path_manager = saved;
  if (m) {
    AttributeItem forced = item_flag(attr::delete_principal, 1);
    host_delete(m, 1, &forced);
  }
  yolgrph(e.block, grswitch::off, sessopt::static_graph);
  for (auto& [path, t] : store().tables)
    if (t.data) host_delete(t.data);
  for (Object* o : {store().templ, paths, g_graph_manager})
    if (o) host_delete(o);
  g_graph_manager = nullptr;
  if (store().path_pool) xmpoold(store().path_pool);
  store() = Store{};
  return s;
}

const FailureCase<ManagerEnv> kCases[] = {
    // name            operation       previous release keeps  absorbs
    {"YOL.MANAGER", manager_life, nullptr, nullptr, true, true},
    {"YOL.MANAGER by-groups", by_groups_life, nullptr, nullptr, true, true},
    {"YOL.MANAGER batch listing", batch_life, nullptr, nullptr, true, true},
    {"YOL.MANAGER graph", graph_life, nullptr, nullptr, true, true},
    {"YOL.MANAGER graph road", graph_road_life, nullptr, nullptr, true, true},
    // The texts it stored stay in the task's string store.
    {"YOL.OUTPUT", output_alone, nullptr, nullptr, true},
};

YOL_FAILURE_LOOP(ManagerLoop, ManagerEnv, kCases);
}  // namespace
