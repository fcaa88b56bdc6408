// The allocation-failure loop over the graph template classes: each class
// made, given children or records, persisted into a template store, restored
// into a new object and written out, then both deleted, with the Nth pool
// allocation, then the Nth item-store write, failing (support/failure_loop.h).
#include <gtest/gtest.h>

#include <string>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/quvstgr.h"
#include "host/expressions.h"
#include "host/itemstore.h"
#include "host/pools.h"
#include "statgraph_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

struct GraphEnv : SessionEnv {
  GraphEnv() {
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvstgr", quvstgr);
    statgraph::add_graph_doubles();
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    strings = b ? b->string_manager : nullptr;
    EXPECT_NE(strings, nullptr);
    EXPECT_EQ(xysopen(0, &store, "QUVUSER.STGLOOP", 15, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    EXPECT_EQ(host_new_inst("TEST", "STGDOC", &document, nullptr), 0);
  }
  ~GraphEnv() {
    host_delete(document);
    if (store) xysclos(store, 1);
    EXPECT_EQ(itemstore_open_handles(), 0);
  }

  StringHandle handle(std::string_view t) const { return yolstxt(strings, t.data(), static_cast<int32_t>(t.size())); }
  Object* make(std::string_view package, std::string_view cls, int32_t kind = -1) {
    Object* o = nullptr;
    AttributeItem items[2] = {item_obj(attr::string_manager, strings), item_i32(attr::layout_kind, kind)};
    Status s = host_new_inst(package, cls, &o, nullptr, kind < 0 ? 1 : 2, items);
    return failed(s) ? nullptr : o;
  }
  Status set_text(Object* o, int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle(text);
    return it.v.ptr ? send(o, sel::set_attrs, it) : st::out_of_memory;
  }
  // A child added to a layout or block; the child goes when the add fails.
  Status add(Object* parent, Object* child) {
    if (!child) return st::out_of_memory;
    Status s = send(parent, sel::add_child, item_obj(attr::positional, child));
    if (failed(s)) host_delete(child);
    return s;
  }

  // Persists into a new directory, restores into a new object of the class,
  // writes it out and deletes the copy.
  Status round_trip(Object* o, std::string_view cls) {
    const std::string name = "T" + std::to_string(++runs);
    IsHandle dir = 0;
    Status s = xysopen(store, &dir, name.data(), static_cast<int32_t>(name.size()), nullptr, is_kind::directory,
                       is_access::write_new, nullptr);
    if (failed(s)) return s;
    AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, strings)};
    s = send(o, sel::persist, items);
    Status closed = xysclos(dir, 1);
    if (failed(s) || failed(closed)) return failed(s) ? s : closed;
    Object* back = make("TEMPLATE", cls);
    if (!back) return st::out_of_memory;
    s = xysopen(store, &dir, name.data(), static_cast<int32_t>(name.size()), nullptr, is_kind::directory,
                is_access::read, nullptr);
    if (!failed(s)) {
      AttributeItem read[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, strings)};
      s = send(back, sel::restore, read);
      xysclos(dir, 1);
    }
    if (!failed(s) && cls != "StgComponent") s = script(back);
    Status deleted = host_delete(back);
    return failed(s) ? s : deleted;
  }
  Status script(Object* o) {
    AttributeItem array = item_of(attr::positional, 26);
    AttributeItem items[5] = {item_obj(attr::positional, document), array, item_obj(attr::positional, strings),
                              item_obj(attr::positional, nullptr), item_obj(attr::positional, nullptr)};
    return send(o, sel::script_out, items);
  }

  TempLibraries libraries{"stgloop"};
  Object* strings = nullptr;
  Object* document = nullptr;
  IsHandle store = 0;
  int32_t runs = 0;
};

// One object's life: made, filled, stored, restored, written, deleted.
Status life(GraphEnv& e, std::string_view cls, Status (*fill)(GraphEnv&, Object*)) {
  Object* o = e.make("TEMPLATE", cls, cls == "StgLayout" ? 3 : -1);
  if (!o) return st::out_of_memory;
  Status s = fill ? fill(e, o) : 0;
  if (!failed(s)) s = e.round_trip(o, cls);
  Status deleted = host_delete(o);
  return failed(s) ? s : deleted;
}

Status fill_layout(GraphEnv& e, Object* layout) {
  Status s = e.set_text(layout, attr::layout_rows, "2");
  if (!failed(s)) s = e.add(layout, e.make("TEST", "STGMARK"));
  if (!failed(s)) s = e.add(layout, e.make("TEMPLATE", "StgLayout", 1));
  return s;
}

Status fill_block(GraphEnv& e, Object* block) {
  Status s = e.set_text(block, attr::condition, "1");
  if (!failed(s)) s = e.add(block, e.make("TEST", "STGMARK"));
  if (!failed(s)) s = send(block, sel::use_else_block);
  if (!failed(s)) s = e.add(block, e.make("TEST", "STGMARK"));
  return s;
}

Status fill_graph(GraphEnv& e, Object* graph) {
  StatGraphData* d = statgraph_data(graph);
  AttributeItem name = item_of(attr::positional, ty::handle);
  name.v.ptr = e.handle("HEIGHT");
  Status s = send(d->unresolved_terms, sel::add, name, item_i32(attr::positional, 5));
  if (!failed(s)) s = send(d->source_tokens, sel::add, name);
  auto* term = static_cast<DataTerm*>(pool_alloc(graph->pool, sizeof(DataTerm)));
  auto* args = static_cast<TermArgument*>(pool_alloc(graph->pool, sizeof(TermArgument)));
  auto* f = static_cast<FuncInfo*>(pool_alloc(graph->pool, sizeof(FuncInfo)));
  auto* x = static_cast<ExprInfo*>(pool_alloc(graph->pool, sizeof(ExprInfo)));
  if (!term || !args || !f || !x) return st::out_of_memory;
  *term = DataTerm{5, 1, 0, 0, 1, {}};
  args[0] = TermArgument{e.handle("Alpha"), termkind::number, {}, nullptr};
  args[0].value.number = 0.05;
  *f = FuncInfo{15, e.handle("MEAN_HEIGHT_"), 0, 1, args, e.handle("MEAN(HEIGHT)"), nullptr};
  *x = ExprInfo{e.handle("_E"), 1, nullptr, nullptr};
  if (!failed(s)) s = send(d->data_terms, sel::add, name, item_ptr(attr::positional, term));
  if (!failed(s)) s = send(d->func_infos, sel::add, item_ptr(attr::positional, f));
  if (!failed(s)) s = xowrpars(graph->pool, "HEIGHT*2", 8, &x->tree);
  if (!failed(s)) s = send(d->expr_infos, sel::add, item_ptr(attr::positional, x));
  Object* root = e.make("TEMPLATE", "StgLayout", 3);
  if (!failed(s) && !root) s = st::out_of_memory;
  if (!failed(s)) s = fill_layout(e, root);
  if (!failed(s)) s = stg_set_root(graph, root);
  else if (root) host_delete(root);
  return s;
}

template <const char* Cls, Status (*Fill)(GraphEnv&, Object*)>
Status run(GraphEnv& e) {
  return life(e, Cls, Fill);
}

constexpr char kGraph[] = "StatGraph";
constexpr char kLayout[] = "StgLayout";
constexpr char kBlock[] = "StgCondBlock";
constexpr char kComponent[] = "StgComponent";

// A first life in every attempt's session makes the classes and the texts, so
// that what a failure leaves behind is only what the failing life made.
struct WarmEnv : GraphEnv {
  WarmEnv() {
    EXPECT_EQ((run<kGraph, fill_graph>(*this)), 0);
    EXPECT_EQ((run<kBlock, fill_block>(*this)), 0);
    EXPECT_EQ((run<kComponent, nullptr>(*this)), 0);
  }
};

const FailureCase<WarmEnv> kCases[] = {
    {"TEMPLATE.STATGRAPH", [](WarmEnv& e) { return run<kGraph, fill_graph>(e); }},
    {"TEMPLATE.STGLAYOUT", [](WarmEnv& e) { return run<kLayout, fill_layout>(e); }},
    {"TEMPLATE.STGCONDBLOCK", [](WarmEnv& e) { return run<kBlock, fill_block>(e); }},
    {"TEMPLATE.STGCOMPONENT", [](WarmEnv& e) { return run<kComponent, nullptr>(e); }},
};
YOL_FAILURE_LOOP(StatGraphLoop, WarmEnv, kCases);

}  // namespace
