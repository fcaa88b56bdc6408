// The document destination's views through the failure loop: a table
// output of two rows (a report's, a REP and a PRINT output, a crosstab's
// statistics, a graphics segment's description, an equation's tree) stored by the adapter, with each pool allocation, then
// each item-store write, failing; a failure is reported and the output's data
// object and view go all the same.
#include <cstring>

#include "destinations/document/quvdoc.h"
#include "destinations/markup/crosstab_fixture.h"
#include "host/graphics/graph_library.h"
#include "host/core/pools.h"
#include "output_double.h"
#include "support/class_builder.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/include/yol_services.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;

Status server_connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.i64 = 3;
  return 0;
}
Status server_event(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// A report's data: each row one integer and one double, and a header value.
Status report_count(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  items[0] = item_i32(items[0].id, 1);
  items[0].status = 0;
  return 0;
}

// The real string store, the document module and a server double the adapter
// connects to.
struct Env : testing_support::SessionEnv {
  Env() {
    host_register_module("quvdoc", quvdoc);
    document_test::add_output_class();
    // The session block first: it installs the yol services docgdm is
    // reached through, which a test running alone has not met yet.
    SessionControlBlock* block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    Object* manager = nullptr;
    EXPECT_EQ(yolv::docgdm(&manager), 0);  // the session's, made once: not the operation's
    AttributeItem held[] = {item_ptr(attr::positional, nullptr), item_text(attr::positional, "\\held")};
    EXPECT_EQ(send(manager, sel::parse_path, std::span<AttributeItem>(held)), 0);
    testing_support::add_test_class({"TDOC", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                                     {{sel::connect_oda, server_connect},
                                      {sel::disconnect_oda, nullptr},
                                      {sel::event, server_event}},
                                     {}});
    EXPECT_EQ(host_new_inst("tdoc", "server", &server, nullptr), 0);
    ClassRecord* data = nullptr;
    EXPECT_EQ(host_find_class("yol", "data", &data), 0);
    testing_support::add_test_class(
        {"TDOC", "REPORT_DATA", "YOL.DATA", data ? data->layout->instance_size : 0,
         {{attr::report_integer_count, report_count, 3}, {attr::report_double_count, report_count, 3},
          {attr::report_header, report_count, 3}},
         {{attr::report_integer_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
          {attr::report_double_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
          {attr::report_header, -1, attraccess::read_only, ty::i32, 0, 0, 0}}});
    testing_support::add_crosstab_template_class();
    testing_support::current_crosstab() = &crosstab;
    EXPECT_EQ(host_new_inst("txtab", "template", &crosstab_template, nullptr), 0);
    GraphSegment plot;
    plot.name = "PLOT";
    plot.width = 10;
    plot.height = 5;
    EXPECT_EQ(host_grseg_write("WORK", "GSEG", plot), 0);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    view = yolstxt(strings, "TABLE_VIEW", 10);
    n_name = yolstxt(strings, "n", 1);
    if (!block) return;
    real = block->server.object;
    block->server.object = server;
  }
  ~Env() {
    if (SessionControlBlock* block = yoltini(nullptr)) block->server.object = real;
    if (server) host_delete(server);
    if (crosstab_template) host_delete(crosstab_template);
    testing_support::current_crosstab() = nullptr;
  }
  Object* server = nullptr;
  Object* real = nullptr;
  Object* strings = nullptr;
  StringHandle view = nullptr;
  StringHandle n_name = nullptr;
  int32_t n = 0;
  bool rows = true;  // the output's data delivers rows (a segment's description has none)
  bool tree = false;  // the output's data is a tree, delivered whole at its term
  const char* data_class = "data";  // of the output's data, in package "yol" or "tdoc"
  testing_support::CrosstabFixture crosstab;  // what a crosstab's template exports
  Object* crosstab_template = nullptr;
};

// A graphics segment's description: the segment PLOT of WORK.GSEG.
Status segment(Env& e, Object** out) {
  AttributeItem name = item_of(attr::name, ty::handle);
  name.v.ptr = yolstxt(e.strings, "GRSEG", 5);
  AttributeItem made[] = {item_i32(attr::separator, 0), name};
  Status s = host_new_inst("yol", "dsuper", out, nullptr, 2, made);
  const std::pair<const char*, const char*> scalars[] = {{"libname", "WORK"}, {"memname", "GSEG"}, {"entry", "PLOT"}};
  for (const auto& [key, value] : scalars) {
    AttributeItem k = item_of(attr::scalar_name, ty::handle);
    k.v.ptr = yolstxt(e.strings, key, int32_t(std::strlen(key)));
    if (!failed(s)) s = send(*out, sel::scalar_set, k, item_text(attr::scalar_value, value));
  }
  if (failed(s) && *out) host_delete(*out);
  if (failed(s)) *out = nullptr;
  return s;
}

Status table(Env& e, Object** out) {
  const bool report = std::strcmp(e.data_class, "data") != 0;
  Status s = host_new_inst(report ? "tdoc" : "yol", e.data_class, out, nullptr);
  if (failed(s)) return s;
  AttributeItem name = item_of(attr::name, ty::handle);
  name.v.ptr = e.n_name;
  s = send(*out, sel::new_col, name, item_i32(attr::value_type, coltype::i32), item_ptr(attr::source, &e.n));
  if (!failed(s)) s = send(*out, sel::odo_init);
  if (failed(s)) host_delete(*out);
  return s;
}

// An equation's tree: a heading and one term.
Status tree(Env& e, Object** out) {
  Status s = host_new_inst("yol", "datatree", out, nullptr);
  if (failed(s)) return s;
  AttributeItem heading = item_of(attr::node_value, ty::handle);
  heading.v.ptr = e.n_name;
  s = send(*out, sel::init);
  if (!failed(s)) s = send(*out, sel::put, heading, item_i32(attr::node_level, 1));
  if (!failed(s)) s = send(*out, sel::put, item_i32(attr::node_value, 7), item_i32(attr::node_level, 2));
  if (failed(s)) host_delete(*out);
  return s;
}

// "P\T": the procedure's level and the output's own.
Status path(Pool* pool, OutputPathNode** node) {
  OutputPathNode* procedure = nullptr;
  Status s = yoladdp(&procedure, pool, 0, "P", 1, 0, nullptr, 0, 0, 0);
  if (failed(s)) return s;
  procedure->level_id = 1;
  *node = procedure;
  s = yoladdp(node, pool, 0, "T", 1, 0, nullptr, 0, 0, pathflag::leaf);
  if (!failed(s)) (*node)->level_id = 2;
  return s;
}

// Two rows put and the data ended; the output's end ends its view. The data
// object ends itself at a term its readers took; one that could not deliver
// its rows is deleted here.
Status deliver(Env& e, Object* adapter, OutputInterface& out) {
  Status s = send(adapter, sel::add_output, item_ptr(0, &out));
  ObjectRef data{};
  obj_ref_link(&data, out.data);
  // A report's data delivers its own rows (its view is sent none here, and
  // the table data standing in for it is deleted, not ended).
  const bool rows = std::strcmp(e.data_class, "data") == 0 && e.rows;
  for (int32_t v : {7, -1}) {
    if (!rows) break;
    e.n = v;
    if (!failed(s)) s = send(out.data, sel::put);
  }
  if (!failed(s) && (rows || e.tree)) s = send(out.data, sel::term);
  const Status ended = send(out.output, sel::deleting, item_i32(0, -1), item_ptr(attr::output_interface, &out));
  if (Object* left = data.object) {
    obj_ref_unlink(&data);
    host_delete(left);
  }
  return failed(s) ? s : ended;
}

Status store_table(Env& e, Object* adapter, const char* view = "TABLE_VIEW") {
  AttributeItem options[] = {item_ptr(attr::positional, nullptr), item_text(attr::library, "WORK"),
                             item_text(attr::member, "LoopViews"), item_i32(attr::access, 2)};
  Status s = send(adapter, sel::set_attrs, item_text(attr::adapter_family, "DOCUMENT"));
  if (!failed(s)) s = send(adapter, sel::presentation, std::span<AttributeItem>(options));
  if (failed(s)) return s;
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  if (!pool) return st::out_of_memory;
  OutputInterface out{};
  out.string_manager = e.strings;
  out.view_name = yolstxt(e.strings, view, int32_t(std::strlen(view)));
  out.scope_count = -1;
  const AttributeItem in_pool = item_ptr(attr::pool, pool);
  OutputPathNode* node = nullptr;
  s = path(pool, &node);
  out.path_node = node;
  if (!failed(s)) s = host_new_inst("tdoc", "output", &out.output, &in_pool);
  const bool grseg = std::strcmp(view, "GRSEG_VIEW") == 0;
  if (std::strcmp(view, "FREQ_VIEW") == 0) out.templ = e.crosstab_template;
  e.tree = std::strcmp(view, "TREE_VIEW") == 0;
  e.rows = !grseg && !e.tree;
  if (!failed(s)) s = grseg ? segment(e, &out.data) : e.tree ? tree(e, &out.data) : table(e, &out.data);
  if (!failed(s)) s = deliver(e, adapter, out);
  if (out.output) host_delete(out.output);
  xmpoold(pool);
  return s;
}

const FailureCase<Env> kCases[] = {
    {"DOCUMENT.TABLE_VIEW",
     [](Env& e) { return object_life("document", "oda", {}, [&e](Object* a) { return store_table(e, a); }); },
     nullptr, nullptr, true, true},
    {"DOCUMENT.REP_VIEW and DOCUMENT.PRINT_VIEW",
     [](Env& e) {
       return object_life("document", "oda", {}, [&e](Object* a) {
         Status s = store_table(e, a, "REP_VIEW");
         return failed(s) ? s : store_table(e, a, "PRINT_VIEW");
       });
     },
     nullptr, nullptr, true, true},
    {"DOCUMENT.REPORT_VIEW and DOCUMENT.REPORT_HELPER",
     [](Env& e) {
       e.data_class = "report_data";
       const Status s = object_life("document", "oda", {}, [&e](Object* a) { return store_table(e, a, "REPORT_VIEW"); });
       e.data_class = "data";
       return s;
     },
     nullptr, nullptr, true, true},
    {"DOCUMENT.FREQ_VIEW",
     [](Env& e) { return object_life("document", "oda", {}, [&e](Object* a) { return store_table(e, a, "FREQ_VIEW"); }); },
     nullptr, nullptr, true, true},
    {"DOCUMENT.TREE_VIEW",
     [](Env& e) { return object_life("document", "oda", {}, [&e](Object* a) { return store_table(e, a, "TREE_VIEW"); }); },
     nullptr, nullptr, true, true},
    {"DOCUMENT.GRSEG_VIEW",
     [](Env& e) { return object_life("document", "oda", {}, [&e](Object* a) { return store_table(e, a, "GRSEG_VIEW"); }); },
     nullptr, nullptr, true, true},
};
YOL_FAILURE_LOOP(DocumentViewsLoop, Env, kCases);
}  // namespace
