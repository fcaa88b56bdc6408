// The allocation-failure loop over the graph template classes: each class
// made, given children or records, persisted into a template store, restored
// into a new object and written out, then both deleted, with the Nth pool
// allocation, then the Nth item-store write, failing (support/failure_loop.h).
#include <gtest/gtest.h>

#include <string>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/quvstgr.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "yol/include/parser_driver.h"
#include "host/parsing/expressions.h"
#include "host/stores/itemstore.h"
#include "host/core/pools.h"
#include "statgraph_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

// Runs whole lives of graph template objects in a session that has the modules, a new store and a
// variable dictionary ready. A fill function gives an object its content, life takes it through
// round_trip and deletes it, and the kLives table names one such life per class. Environments
// derived from GraphEnv run some of these lives once in their constructors, before the failing
// one. The case tables at the end pair each environment with the lives to be repeated under
// failure. Status values carry the first error outwards, and each step that owns an object still
// deletes it on the way.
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
    // The variable dictionary: X is a data column.
    EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &dictionary, nullptr), 0);
    // The dictionary is given the address of this member, so the term has to live as long as the
    // dictionary does. The destructor deletes the dictionary in its body, before the members go.
    column = DataTerm{5, 1, 0, 0, 1, {}};
    AttributeItem key = item_of(attr::positional, ty::handle);
    key.v.ptr = handle("X");
    EXPECT_EQ(send(dictionary, sel::add, key, item_ptr(attr::positional, &column)), 0);
  }
  ~GraphEnv() {
    host_delete(dictionary);
    host_delete(document);
    if (store) xysclos(store, 1);
    // Checked after the store itself is closed, so a directory handle that a failing life left
    // open shows up here.
    EXPECT_EQ(itemstore_open_handles(), 0);
  }

  // A null handle means the text could not be stored; set_text and add_name turn it into
  // out_of_memory.
  StringHandle handle(std::string_view t) const { return yolstxt(strings, t.data(), size32(t.size())); }
  Object* make(std::string_view package, std::string_view cls, int32_t kind = -1) {
    Object* o = nullptr;
    AttributeItem items[2] = {item_obj(attr::string_manager, strings), item_i32(attr::layout_kind, kind)};
    // With a negative kind only the first item is passed, so the class sees no kind at all rather
    // than a kind of -1. The status is dropped, and callers report a null result as out_of_memory.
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
    // Accepting null lets a caller pass the result of make straight in; a failed make then comes
    // back as out_of_memory.
    if (!child) return st::out_of_memory;
    Status s = send(parent, sel::add_child, item_obj(attr::positional, child));
    if (failed(s)) host_delete(child);
    return s;
  }

  // Persists into a new directory, restores into a new object of the class,
  // writes it out and deletes the copy.
  Status round_trip(Object* o, std::string_view cls) {
    // The counter gives each trip its own directory, T1, then T2 and so on, so one left by an
    // earlier life, complete or not, does not clash with write_new.
    const std::string name = "T" + std::to_string(++runs);
    IsHandle dir = 0;
    Status s = xysopen(store, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                       is_access::write_new, nullptr);
    if (failed(s)) return s;
    AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, strings)};
    s = send(o, sel::persist, items);
    // Closed before the statuses are looked at, so a failed persist does not leave the directory
    // open. A failed close also ends the trip, but the persist error is reported first when both
    // fail.
    Status closed = xysclos(dir, 1);
    if (failed(s) || failed(closed)) return failed(s) ? s : closed;
    // Made without a kind, so the kind of a layout, entry, axis or legend has to come back from
    // the store.
    Object* back = make("TEMPLATE", cls);
    if (!back) return st::out_of_memory;
    s = xysopen(store, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                is_access::read, nullptr);
    // From here on no path returns early, because the copy exists and must reach the host_delete
    // below.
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
    // The arguments are positional, so their order counts: the document, an array item left
    // without a value, the string manager, the dictionary and a null object.
    AttributeItem array = item_of(attr::positional, 26);
    AttributeItem items[5] = {item_obj(attr::positional, document), array, item_obj(attr::positional, strings),
                              item_obj(attr::positional, dictionary), item_obj(attr::positional, nullptr)};
    return send(o, sel::script_out, items);
  }
  Status add_name(Object* list, std::string_view name) {
    AttributeItem it = item_of(attr::positional, ty::handle);
    it.v.ptr = handle(name);
    return it.v.ptr ? send(list, sel::add, it) : st::out_of_memory;
  }

  // As a member it is made before the constructor's body opens the store and destroyed after the
  // destructor's body has closed it.
  TempLibraries libraries{"stgloop"};
  // Borrowed from the procedure's control block and therefore not deleted here, unlike the
  // document and the dictionary.
  Object* strings = nullptr;
  Object* document = nullptr;
  Object* dictionary = nullptr;
  DataTerm column{};
  IsHandle store = 0;
  int32_t runs = 0;
};

// The kind each class is made with (-1: none given).
int32_t kind_of(std::string_view cls) {
  // Classes not named here, the graph and the plots among them, get -1, and make then leaves the
  // kind out.
  if (cls == "StgLayout") return 3;
  if (cls == "StgEntry") return 8;
  if (cls == "StgAxis" || cls == "StgLegend") return 0;
  return -1;
}

// One object's life: made, filled, stored, restored, written, deleted.
Status life(GraphEnv& e, std::string_view cls, Status (*fill)(GraphEnv&, Object*)) {
  Object* o = e.make("TEMPLATE", cls, kind_of(cls));
  if (!o) return st::out_of_memory;
  Status s = fill ? fill(e, o) : 0;
  if (!failed(s)) s = e.round_trip(o, cls);
  // Reached whether filling and the round trip worked or not. A failed delete is reported only
  // when nothing failed earlier, so the first error is the one seen.
  Status deleted = host_delete(o);
  return failed(s) ? s : deleted;
}

// Gives the layout one mark and one nested layout without children, so storing and restoring go
// through more than one level.
Status fill_layout(GraphEnv& e, Object* layout) {
  Status s = e.set_text(layout, attr::layout_rows, "2");
  if (!failed(s)) s = e.add(layout, e.make("TEST", "STGMARK"));
  if (!failed(s)) s = e.add(layout, e.make("TEMPLATE", "StgLayout", 1));
  return s;
}

// The condition 1 chooses the first list when the block is written, but the second gets a mark
// too, so both lists have to survive the store.
Status fill_block(GraphEnv& e, Object* block) {
  Status s = e.set_text(block, attr::condition, "1");
  if (!failed(s)) s = e.add(block, e.make("TEST", "STGMARK"));
  if (!failed(s)) s = send(block, sel::use_else_block);
  if (!failed(s)) s = e.add(block, e.make("TEST", "STGMARK"));
  return s;
}

// Puts one record into each of the graph's lists by hand, without parsing a graph source, and then
// gives the graph a filled layout as its root. The record named HEIGHT is not in the environment's
// dictionary, which knows only X.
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
  // All four are checked together before any is written to. They come from the graph's pool and no
  // root exists yet, so returning here leaves nothing to delete by hand.
  if (!term || !args || !f || !x) return st::out_of_memory;
  *term = DataTerm{5, 1, 0, 0, 1, {}};
  args[0] = TermArgument{e.handle("Alpha"), termkind::number, {}, nullptr};
  args[0].value.number = 0.05;
  *f = FuncInfo{15, e.handle("MEAN_HEIGHT_"), 0, 1, args, e.handle("MEAN(HEIGHT)"), nullptr};
  *x = ExprInfo{e.handle("_E"), 1, nullptr, nullptr};
  if (!failed(s)) s = send(d->data_terms, sel::add, name, item_ptr(attr::positional, term));
  if (!failed(s)) s = send(d->func_infos, sel::add, item_ptr(attr::positional, f));
  // The 8 is the length of HEIGHT*2. The tree is parsed before the record is added, so a failed
  // parse keeps an incomplete expression out of the list.
  if (!failed(s)) s = xowrpars(graph->pool, "HEIGHT*2", 8, &x->tree);
  if (!failed(s)) s = send(d->expr_infos, sel::add, item_ptr(attr::positional, x));
  Object* root = e.make("TEMPLATE", "StgLayout", 3);
  if (!failed(s) && !root) s = st::out_of_memory;
  if (!failed(s)) s = fill_layout(e, root);
  // Until this call the root belongs to this function. If an earlier step failed the graph is
  // never given it, and the branch below deletes it instead.
  if (!failed(s)) s = stg_set_root(graph, root);
  else if (root) host_delete(root);
  return s;
}

// A plot with a column, a label, a data tip that is a column and a child.
Status fill_plot(GraphEnv& e, Object* plot) {
  // X is the column that GraphEnv put into the dictionary, so the plot variable and the data tip
  // both have an entry to be found when the plot is written.
  Status s = e.set_text(plot, attr::xvar, "X");
  if (!failed(s)) s = e.set_text(plot, attr::legendlabel, "'L'");
  if (!failed(s)) s = e.add_name(graph2d_data(plot)->tips, "X");
  if (!failed(s)) s = e.add(plot, e.make("TEST", "STGMARK"));
  return s;
}

// Only X is in the dictionary, so the matrix is written with one variable that has an entry there
// and one that has none.
Status fill_matrix(GraphEnv& e, Object* matrix) {
  Status s = e.add_name(matrix_data(matrix)->variables, "X");
  if (!failed(s)) s = e.add_name(matrix_data(matrix)->variables, "Y");
  if (!failed(s)) s = send(matrix, sel::set_attrs, item_i32(attr::histogram_switch, 1));
  return s;
}

// A title with a string, or a legend with one.
Status fill_entries(GraphEnv& e, Object* parent) {
  Status s = e.set_text(parent, attr::textvalue, "'T'");
  Object* child = e.make("TEMPLATE", "StgEntry", 5);
  if (!failed(s) && child) s = e.set_text(child, attr::textvalue, "X");
  // From here add is responsible for the child: it deletes one the parent refuses and turns a null
  // one into out_of_memory. Only the failure path below has to delete it directly.
  if (!failed(s)) return e.add(parent, child);
  if (child) host_delete(child);
  return failed(s) ? s : st::out_of_memory;
}

Status fill_axis(GraphEnv& e, Object* axis) { return e.set_text(axis, attr::label, "'Weight'"); }

// Class name and fill function are template arguments, so each combination is a function of its
// own that needs nothing but the environment.
template <const char* Cls, Status (*Fill)(GraphEnv&, Object*)>
Status run(GraphEnv& e) {
  return life(e, Cls, Fill);
}

// A string literal cannot be a template argument, so each class name given to run is a named
// array.
constexpr char kGraph[] = "StatGraph";
constexpr char kLayout[] = "StgLayout";
constexpr char kBlock[] = "StgCondBlock";
constexpr char kComponent[] = "StgComponent";

constexpr char kAxis[] = "StgAxis";
constexpr char kLegend[] = "StgLegend";
constexpr char kEntry[] = "StgEntry";
constexpr char kMatrix[] = "StgScatterMatrix";
constexpr char kBand[] = "StgBandPlot";
constexpr char kBar[] = "StgBarChart";
constexpr char kBivariate[] = "StgBVHistogram";
constexpr char kBox[] = "StgBoxPlot";
constexpr char kContour[] = "StgContourPlot";
constexpr char kEllipse[] = "StgEllipsePlot";
constexpr char kHistogram[] = "StgHistogram";
constexpr char kLine[] = "StgLinePlot";
constexpr char kNeedle[] = "StgNeedlePlot";
constexpr char kFringe[] = "StgFringePlot";
constexpr char kSeries[] = "StgSeriesPlot";
constexpr char kScatter[] = "StgScatterPlot";
constexpr char kStep[] = "StgStepPlot";
constexpr char kSurface[] = "StgSurfacePlot";
constexpr char kVector[] = "StgVectorPlot";

// The operation is a plain function pointer, so the lambdas in the table must not capture
// anything.
struct Life {
  const char* name;
  Status (*operation)(GraphEnv&);
};
// The position of a row is its identity: 0 is the graph, 1 to 3 the layout, block and component, 4
// to 7 the other elements, 8 to 22 the plots. The constants kFirstElement and kFirstPlot and the
// indexes in the case tables rely on this, so a row inserted in the middle means changing them
// too.
const Life kLives[] = {
    {"TEMPLATE.STATGRAPH", [](GraphEnv& e) { return run<kGraph, fill_graph>(e); }},
    {"TEMPLATE.STGLAYOUT", [](GraphEnv& e) { return run<kLayout, fill_layout>(e); }},
    {"TEMPLATE.STGCONDBLOCK", [](GraphEnv& e) { return run<kBlock, fill_block>(e); }},
    {"TEMPLATE.STGCOMPONENT", [](GraphEnv& e) { return run<kComponent, nullptr>(e); }},
    {"TEMPLATE.STGAXIS", [](GraphEnv& e) { return run<kAxis, fill_axis>(e); }},
    {"TEMPLATE.STGLEGEND", [](GraphEnv& e) { return run<kLegend, fill_entries>(e); }},
    {"TEMPLATE.STGENTRY", [](GraphEnv& e) { return run<kEntry, fill_entries>(e); }},
    {"TEMPLATE.STGSCATTERMATRIX", [](GraphEnv& e) { return run<kMatrix, fill_matrix>(e); }},
    {"TEMPLATE.STGBANDPLOT", [](GraphEnv& e) { return run<kBand, fill_plot>(e); }},
    {"TEMPLATE.STGBARCHART", [](GraphEnv& e) { return run<kBar, fill_plot>(e); }},
    {"TEMPLATE.STGBVHISTOGRAM", [](GraphEnv& e) { return run<kBivariate, fill_plot>(e); }},
    {"TEMPLATE.STGBOXPLOT", [](GraphEnv& e) { return run<kBox, fill_plot>(e); }},
    {"TEMPLATE.STGCONTOURPLOT", [](GraphEnv& e) { return run<kContour, fill_plot>(e); }},
    {"TEMPLATE.STGELLIPSEPLOT", [](GraphEnv& e) { return run<kEllipse, fill_plot>(e); }},
    {"TEMPLATE.STGHISTOGRAM", [](GraphEnv& e) { return run<kHistogram, fill_plot>(e); }},
    {"TEMPLATE.STGLINEPLOT", [](GraphEnv& e) { return run<kLine, fill_plot>(e); }},
    {"TEMPLATE.STGNEEDLEPLOT", [](GraphEnv& e) { return run<kNeedle, fill_plot>(e); }},
    {"TEMPLATE.STGFRINGEPLOT", [](GraphEnv& e) { return run<kFringe, fill_plot>(e); }},
    {"TEMPLATE.STGSERIESPLOT", [](GraphEnv& e) { return run<kSeries, fill_plot>(e); }},
    {"TEMPLATE.STGSCATTERPLOT", [](GraphEnv& e) { return run<kScatter, fill_plot>(e); }},
    {"TEMPLATE.STGSTEPPLOT", [](GraphEnv& e) { return run<kStep, fill_plot>(e); }},
    {"TEMPLATE.STGSURFACEPLOT", [](GraphEnv& e) { return run<kSurface, fill_plot>(e); }},
    {"TEMPLATE.STGVECTORPLOT", [](GraphEnv& e) { return run<kVector, fill_plot>(e); }},
};

// A first life of each class in every attempt's session makes the classes
// and the texts, so that what a failure leaves behind is only what the
// failing life made.
constexpr size_t kFirstElement = 4, kFirstPlot = 8;

// A first life in every attempt's session makes the classes and the texts, so
// that what a failure leaves behind is only what the failing life made.
template <size_t From, size_t To>
struct LivesWarmEnv : GraphEnv {
  // The range excludes To: WarmEnv runs lives 0 to 3, and ElementWarmEnv runs life 0 and then 4 to
  // 7.
  LivesWarmEnv() {
    EXPECT_EQ(kLives[0].operation(*this), 0);  // the graph, its layouts and records
    for (size_t i = From; i < To; ++i) EXPECT_EQ(kLives[i].operation(*this), 0) << kLives[i].name;
  }
};
using WarmEnv = LivesWarmEnv<1, kFirstElement>;
using ElementWarmEnv = LivesWarmEnv<kFirstElement, kFirstPlot>;
// The plots differ only in their class: one plot's life makes the texts, and
// one object of each other plot class makes that class.
struct PlotWarmEnv : GraphEnv {
  PlotWarmEnv() {
    for (size_t i = kFirstPlot; i < std::size(kLives); ++i) {
      const std::string_view name = kLives[i].name;
      if (name == "TEMPLATE.STGSCATTERPLOT") {
        EXPECT_EQ(kLives[i].operation(*this), 0) << name;
      } else {
        // Cutting the prefix turns TEMPLATE.STGBANDPLOT into STGBANDPLOT, while the life itself
        // asks for StgBandPlot; the warming counts only because both spellings reach the same
        // class.
        EXPECT_EQ(host_delete(make("TEMPLATE", name.substr(std::string_view("TEMPLATE.").size()))), 0) << name;
      }
    }
  }
};

// The index is fixed at compile time, so each case gets its own plain function. Any environment
// derived from GraphEnv will do, since the operation takes the base.
template <class Env, size_t I>
Status life_of(Env& e) {
  return kLives[I].operation(e);
}

// Each index must point at the row of kLives with the same name, since the names are repeated here
// by hand.
const FailureCase<WarmEnv> kCases[] = {
    {"TEMPLATE.STATGRAPH", life_of<WarmEnv, 0>},    {"TEMPLATE.STGLAYOUT", life_of<WarmEnv, 1>},
    {"TEMPLATE.STGCONDBLOCK", life_of<WarmEnv, 2>}, {"TEMPLATE.STGCOMPONENT", life_of<WarmEnv, 3>},
};
using E = ElementWarmEnv;
const FailureCase<ElementWarmEnv> kElementCases[] = {
    {"TEMPLATE.STGAXIS", life_of<E, 4>},  {"TEMPLATE.STGLEGEND", life_of<E, 5>},
    {"TEMPLATE.STGENTRY", life_of<E, 6>}, {"TEMPLATE.STGSCATTERMATRIX", life_of<E, 7>},
};
using P = PlotWarmEnv;
const FailureCase<PlotWarmEnv> kPlotCases[] = {
    {"TEMPLATE.STGBANDPLOT", life_of<P, 8>},      {"TEMPLATE.STGBARCHART", life_of<P, 9>},
    {"TEMPLATE.STGBVHISTOGRAM", life_of<P, 10>},  {"TEMPLATE.STGBOXPLOT", life_of<P, 11>},
    {"TEMPLATE.STGCONTOURPLOT", life_of<P, 12>},  {"TEMPLATE.STGELLIPSEPLOT", life_of<P, 13>},
    {"TEMPLATE.STGHISTOGRAM", life_of<P, 14>},    {"TEMPLATE.STGLINEPLOT", life_of<P, 15>},
    {"TEMPLATE.STGNEEDLEPLOT", life_of<P, 16>},   {"TEMPLATE.STGFRINGEPLOT", life_of<P, 17>},
    {"TEMPLATE.STGSERIESPLOT", life_of<P, 18>},   {"TEMPLATE.STGSCATTERPLOT", life_of<P, 19>},
    {"TEMPLATE.STGSTEPPLOT", life_of<P, 20>},     {"TEMPLATE.STGSURFACEPLOT", life_of<P, 21>},
    {"TEMPLATE.STGVECTORPLOT", life_of<P, 22>},
};
// Compares counts only, 4 + 4 + 15 = 23, so a class added to kLives does not build until a case
// table has it as well.
static_assert(std::size(kCases) + std::size(kElementCases) + std::size(kPlotCases) == std::size(kLives));
// A graph compiled from source: its elements, records and generated
// computations, then stored, restored and written out.
constexpr std::string_view kCompiled =
    "layout overlay / xaxisopts=(label='Height'); entrytitle 'Heights' X; histogram X / scale=percent; "
    "densityplot X; scatterplot x=X y=(MEAN(X) + X / 2) / markercolor=red; endlayout;";
// Fills the graph by parsing kCompiled instead of calling a fill function, then takes the same
// round trip as the other lives.
Status compile_life(GraphEnv& e) {
  Object* g = e.make("TEMPLATE", "StatGraph");
  if (!g) return st::out_of_memory;
  Tokenizer tokens(kCompiled);
  ParseControl control{};
  AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
  Status s = send(g, sel::parse, std::span(items));
  // The parse can return success and still leave the control block in a failed state. The warm-up
  // expects this same source to compile, so a failure here is counted as a lack of memory.
  if (!failed(s) && control.state >= parse_state::failed) s = st::out_of_memory;
  if (!failed(s)) s = e.round_trip(g, "StatGraph");
  Status deleted = host_delete(g);
  return failed(s) ? s : deleted;
}
struct CompileWarmEnv : GraphEnv {
  // Also shows that kCompiled compiles and makes the round trip when nothing is made to fail.
  CompileWarmEnv() { EXPECT_EQ(compile_life(*this), 0); }
};
const FailureCase<CompileWarmEnv> kCompileCases[] = {
    {"compiled TEMPLATE.STATGRAPH", [](CompileWarmEnv& e) { return compile_life(e); }}};

// The environment named here must be the one in the table's FailureCase type, because the
// operations take it by reference.
YOL_FAILURE_LOOP(StatGraphLoop, WarmEnv, kCases);
YOL_FAILURE_LOOP(StatGraphCompileLoop, CompileWarmEnv, kCompileCases);
YOL_FAILURE_LOOP(StatGraphElementLoop, ElementWarmEnv, kElementCases);
YOL_FAILURE_LOOP(StatGraphPlotLoop, PlotWarmEnv, kPlotCases);

}  // namespace
