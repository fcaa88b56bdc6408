// The graph road on the real document store: the session's graph document is
// the document destination (a temporary document), the table helper and the
// document the real ones. The statistical graph templates are compiled from
// their source; the template path and the reading destination the graph is
// drawn for stay small doubles. The document manager, standing in
// for the output manager at replay, takes the same road for an output whose
// graph is pending, and counts counted selections down as live output does.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "subs/include/zbox.h"
#include "subs/include/zeigen2.h"
#include "tests/destinations/document/graph_session.h"
#include "yol/include/yol_services.h"

using namespace testing_support;
using namespace testing_support::routing;
using namespace testing_support::graphs;

namespace {

class DocstoreGraphRoad : public GraphSession {
 protected:
  // The procedure's side: a table of the numbers x and y, its rows put and
  // ended, bound to the graph template. Answers end_output's status; `more_end`
  // goes with end_output and gets what it answered.
  Status procedure(const std::vector<std::array<double, 2>>& rows, std::vector<AttributeItem>* more_end = nullptr,
                   bool* open_while_added = nullptr) {
    Object* m = manager();
    std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0),
                                       item_i32(attr::separator, 0), handle_item(attr::name, "Scatter")};
    EXPECT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(make)), 0);
    Object* table = make[2].v.obj;
    if (!table) return st::bad_item;
    struct {
      double x, y;
    } row{};
    EXPECT_EQ(send(table, sel::new_col, handle_item(attr::name, "x"), item_i32(attr::value_type, coltype::number),
                   item_ptr(attr::source, &row.x)),
              0);
    EXPECT_EQ(send(table, sel::new_col, handle_item(attr::name, "y"), item_i32(attr::value_type, coltype::number),
                   item_ptr(attr::source, &row.y)),
              0);
    EXPECT_EQ(send(table, sel::odo_init), 0);
    Object* output = add(m, table, {handle_item(attr::template_name, "Graph.Scatter")});
    if (open_while_added) *open_while_added = graph_document_open(block_);
    for (const auto& r : rows) {
      row.x = r[0], row.y = r[1];
      EXPECT_EQ(send(table, sel::put), 0);
    }
    EXPECT_EQ(send(table, sel::term), 0);
    if (!more_end) return end(m, output);
    std::vector<AttributeItem> items = {item_obj(0, output)};
    items.insert(items.end(), more_end->begin(), more_end->end());
    const Status s = send(m, sel::end_output, std::span<AttributeItem>(items));
    std::copy(items.begin() + 1, items.end(), more_end->begin());
    return s;
  }
  // The session's document manager, started for a replay step.
  Object* replaying_manager() {
    Object* dm = nullptr;
    EXPECT_EQ(yolv::docgdm(&dm), 0);
    if (!dm) return nullptr;
    AttributeItem init[] = {item_ptr(attr::positional, session_->context),
                            item_list(attr::replay_destinations, nullptr, 0)};
    EXPECT_EQ(send(dm, sel::init, std::span<AttributeItem>(init)), 0) << log_;
    // The procedure's directory, as a replay opens it before its outputs.
    EXPECT_EQ(send(dm, sel::group_nested, item_text(attr::name, "Xproc"), item_text(attr::label, "Xproc")), 0);
    return dm;
  }
  // An output object as a replay restores one: made by no manager, bound to
  // `data` and named by the template `templ`.
  Object* loose_output(Object* data, std::string_view name, std::string_view templ) {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("yol", "output", &cls), 0);
    if (!cls) return nullptr;
    AttributeItem described[] = {item_obj(0, nullptr), item_obj(attr::data_object, data),
                                 handle_item(attr::name, name), handle_item(attr::template_name, templ)};
    AttributeItem make[] = {item_obj_out(attr::result_object), item_ptr(attr::pool, nullptr),
                            item_obj(attr::string_manager, strings()), item_obj(attr::attribute_set_object, nullptr),
                            item_list(attr::continuation, described, 4)};
    make[1] = item_ptr(attr::pool, session_->context->pool);
    EXPECT_EQ(call_fixed(cls->class_object, cls, sel::new_, 5, make), 0);
    return make[0].type == ty::object ? make[0].v.obj : nullptr;
  }
  // A table of the numbers x and y made through the task's manager, its
  // columns read from `row`.
  Object* xy_table(Object* m, double* row) {
    std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0),
                                       item_i32(attr::separator, 0), handle_item(attr::name, "Scatter")};
    EXPECT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(make)), 0);
    Object* table = make[2].v.obj;
    if (!table) return nullptr;
    EXPECT_EQ(send(table, sel::new_col, handle_item(attr::name, "x"), item_i32(attr::value_type, coltype::number),
                   item_ptr(attr::source, &row[0])),
              0);
    EXPECT_EQ(send(table, sel::new_col, handle_item(attr::name, "y"), item_i32(attr::value_type, coltype::number),
                   item_ptr(attr::source, &row[1])),
              0);
    EXPECT_EQ(send(table, sel::odo_init), 0);
    return table;
  }
};

// The table goes to the graph document, which stores it with its rows beside
// the stored output; the road reads the stored table back through the entry
// the document restores (its data object, scalars and the item its rows lie
// under), stores the graph's columns as a table of its own under the graph
// document's directory (a path text), and the graph reaches the open
// destination with every row.
TEST_F(DocstoreGraphRoad, AGraphIsDrawnFromItsStoredTable) {
  graph_source(scatter("x=x y=y"));
  ASSERT_EQ(procedure({{1, 10}, {2, 20}, {3.5, -4}}), 0) << log_;
  // printf '%g' gives 1 10 2 20 3.5 -4
  EXPECT_EQ(store().read, (Rows{{"1", "10"}, {"2", "20"}, {"3.5", "-4"}})) << log_;
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"STATGRAPH"});
  EXPECT_EQ(store().scalars["___NOBS___"], "3");
  EXPECT_FALSE(graph_document_open(block_));
  EXPECT_TRUE(conditions().empty()) << log_;
}

// The graph document opens for the statistical graph template only while
// the output is made, and end_output's 3754 gets the document path of the
// graph's stored table.
TEST_F(DocstoreGraphRoad, TheGraphDocumentIsOpenWhileTheOutputIsMade) {
  graph_source(scatter("x=x y=y"));
  std::vector<AttributeItem> more = {item_i32(attr::document_path_out, 0)};
  bool open_while_added = false;
  ASSERT_FALSE(graph_document_open(block_));
  ASSERT_EQ(procedure({{1, 10}, {2, 20}}, &more, &open_while_added), 0) << log_;
  EXPECT_TRUE(open_while_added);
  EXPECT_FALSE(graph_document_open(block_));
  EXPECT_EQ(store().read, (Rows{{"1", "10"}, {"2", "20"}})) << log_;
  EXPECT_EQ(more[0].id, attr::document_path_out);
  ASSERT_EQ(more[0].type, ty::handle);
  ASSERT_NE(more[0].v.ptr, nullptr);
  EXPECT_NE(yolgstr_copy(strings(), static_cast<StringHandle>(more[0].v.ptr)).find("Scatter"), std::string::npos);
  EXPECT_TRUE(conditions().empty()) << log_;
}

// When the graph document is open already, add_output leaves it open; a
// template that is no statistical graph reaches the destination as a table
// and never opens the graph document.
TEST_F(DocstoreGraphRoad, TheGraphDocumentOpensOnlyForAStatisticalGraph) {
  graph_source(scatter("x=x"));
  ASSERT_EQ(yolgrph(block_, grswitch::on, sessopt::static_graph), 0);
  ASSERT_TRUE(graph_document_open(block_));
  ASSERT_EQ(procedure({{1, 10}}), 0) << log_;
  EXPECT_TRUE(graph_document_open(block_)) << "opened by the session, not by the output";
  EXPECT_EQ(store().read, (Rows{{"1"}}));
  ASSERT_EQ(yolgrph(block_, grswitch::off, sessopt::static_graph), 0);

  host_delete(store().templ);
  ASSERT_EQ(host_new_inst("TEST", "GRAPHTEMPLATE", &store().templ, nullptr), 0);
  store().read.clear();
  store().drawn_with.clear();
  ASSERT_EQ(procedure({{1, 10}}), 0) << log_;
  EXPECT_FALSE(graph_document_open(block_));
  EXPECT_EQ(store().read, (Rows{{"1", "10"}}));
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"GRAPHTEMPLATE"});
}

// Sub-expressions, level by level: each level's table is stored as a new
// copy beside the ones before it, and the road reads back the copy it stored
// last. "(x+100)" (level 2, an argument of NUMERATE) is computed first, the
// expression operator's NUMERATE of it (level 1) next, and the option's own
// expression (level 0) reads both; a sub-expression that reads no column
// ("(3*4)") is a scalar.
TEST_F(DocstoreGraphRoad, EachLevelReadsTheCopyItStored) {
  graph_source(scatter("x=x y=(NUMERATE(x+100) + (x+100) / 2) xmin=(3*4)"));
  graph_document_on();
  ASSERT_EQ(procedure({{1, 10}, {2, 20}}), 0) << log_;
  // x, NUMERATE (its operator's columns first), x+100 and the option's own
  // expression; printf '%g' gives 1 1 101 51.5 and 2 2 102 53
  EXPECT_EQ(store().read, (Rows{{"1", "1", "101", "51.5"}, {"2", "2", "102", "53"}})) << log_;
  EXPECT_EQ(store().scalars["_3_4_"], "12");
  // The procedure's table, the graph's columns, then a copy per level.
  EXPECT_EQ(tree(), (std::vector<std::string>{"Xproc#1 0", "Scatter#1 1", "Scatter#2 1", "Scatter#3 1", "Scatter#4 1",
                                              "Scatter#5 1"}));
  EXPECT_TRUE(conditions().empty()) << log_;
}

// An output that is no graph, ended while the session's graph document is
// open, answers end_output's 3754 with the path the graph document stored it
// under (its levels and name, as the document names the entry); with no graph
// document open the handle stays null.
TEST_F(DocstoreGraphRoad, AnOutputsDocumentPathIsWhereTheGraphDocumentKeepsIt) {
  host_delete(store().templ);
  ASSERT_EQ(host_new_inst("TEST", "GRAPHTEMPLATE", &store().templ, nullptr), 0);
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "graph document open" : "no graph document");
    if (open) {
      ASSERT_EQ(yolgrph(block_, grswitch::on, sessopt::static_graph), 0);
    }
    std::vector<AttributeItem> more = {item_i32(attr::document_path_out, 7)};
    ASSERT_EQ(procedure({{1, 10}}, &more), 0) << log_;
    ASSERT_EQ(more[0].type, ty::handle);
    if (open) {
      ASSERT_NE(more[0].v.ptr, nullptr);
      const std::string path = yolgstr_copy(strings(), static_cast<StringHandle>(more[0].v.ptr));
      EXPECT_EQ(path, property_path("\\Xproc\\Scatter")) << path;
      ASSERT_EQ(yolgrph(block_, grswitch::off, sessopt::static_graph), 0);
    } else {
      EXPECT_EQ(more[0].v.ptr, nullptr);
    }
  }
  EXPECT_TRUE(conditions().empty()) << log_;
}

// At replay the document manager stands in for the output manager: an output
// whose statistical graph template is kept aside while the session's graph
// document is open reaches the internal document only; when it ends, its
// stored table becomes the graph through the same road, and the graph (only
// the graph) reaches the open destination. The output stays its caller's.
TEST_F(DocstoreGraphRoad, AReplayedOutputWhoseGraphIsPendingIsDerivedThroughTheRoad) {
  graph_source(scatter("x=x y=y"));
  ASSERT_EQ(yolgrph(block_, grswitch::on, sessopt::static_graph), 0);
  double row[2] = {};
  Object* table = xy_table(manager(), row);
  ASSERT_NE(table, nullptr);
  Object* dm = replaying_manager();
  ASSERT_NE(dm, nullptr);
  Object* output = loose_output(table, "Scatter", "Graph.Scatter");
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(send(dm, sel::add_output, item_obj(0, output)), 0) << log_;
  for (auto [x, y] : {std::pair{1.0, 10.0}, {2.0, 20.0}}) {
    row[0] = x, row[1] = y;
    ASSERT_EQ(send(table, sel::put), 0);
  }
  ASSERT_EQ(send(table, sel::term), 0);
  ASSERT_EQ(send(dm, sel::end_output, item_obj(0, output)), 0) << log_;
  EXPECT_EQ(store().read, (Rows{{"1", "10"}, {"2", "20"}})) << log_;
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"STATGRAPH"}) << "the table reached the internal document only";
  AttributeItem route = item_of(attr::route, ty::i32);
  EXPECT_EQ(send(output, sel::get_attrs, route), 0) << "the caller's output is still there";
  EXPECT_EQ(send(dm, sel::end_group), 0);
  EXPECT_EQ(send(dm, sel::term, item_obj(attr::positional, dm)), 0);
  host_delete(output);
  ASSERT_EQ(yolgrph(block_, grswitch::off, sessopt::static_graph), 0);
  EXPECT_TRUE(conditions().empty()) << log_;
}

// Without the graph document (the session closed it before the output
// ended) nothing can be derived: the failure is logged and answered, and the
// output is kept for its caller to release.
TEST_F(DocstoreGraphRoad, APendingGraphWithoutItsDocumentIsReportedAndTheOutputKept) {
  graph_source(scatter("x=x"));
  ASSERT_EQ(yolgrph(block_, grswitch::on, sessopt::static_graph), 0);
  double row[2] = {};
  Object* table = xy_table(manager(), row);
  Object* dm = replaying_manager();
  ASSERT_TRUE(table && dm);
  Object* output = loose_output(table, "Scatter", "Graph.Scatter");
  ASSERT_EQ(send(dm, sel::add_output, item_obj(0, output)), 0) << log_;
  ASSERT_EQ(send(table, sel::term), 0);
  ASSERT_EQ(yolgrph(block_, grswitch::off, sessopt::static_graph), 0);
  EXPECT_TRUE(failed(send(dm, sel::end_output, item_obj(0, output))));
  EXPECT_TRUE(store().drawn_with.empty());
  AttributeItem route = item_of(attr::route, ty::i32);
  EXPECT_EQ(send(output, sel::get_attrs, route), 0);
  EXPECT_EQ(route.v.i32, 1);
  EXPECT_EQ(send(dm, sel::end_group), 0);
  EXPECT_EQ(send(dm, sel::term, item_obj(attr::positional, dm)), 0);
  host_delete(output);
}

// Counted selection entries ("the next three outputs named Means", "the
// next three notes named NOTES") count down for each output and note the
// document manager replays, as for live output; other names leave them.
TEST_F(DocstoreGraphRoad, ReplayedOutputsAndNotesCountDownCountedSelections) {
  for (const char* name : {"Means", "NOTES"}) {
    OutputPathNode* counted = entry({name}, 3);
    counted->flags |= pathflag::counted;
    ASSERT_EQ(select({item_i32(attr::sense, 0), item_ptr(attr::name, counted)}), 0);
  }
  data()->overall.any_counted = 1;
  std::map<std::string, OutputPathNode*> bottom;
  for (SelectionEntry* e = data()->overall.first; e; e = e->next)
    bottom[std::string(output_path_name(e->path), size_t(e->path->name_length))] = e->path;
  ASSERT_EQ(bottom.size(), 2u);
  const int32_t start = bottom["Means"]->count;
  ASSERT_GT(start, 1);
  ASSERT_EQ(bottom["NOTES"]->count, start);
  Object* dm = replaying_manager();
  ASSERT_NE(dm, nullptr);
  double row[2] = {};
  for (const char* name : {"Means", "Other"}) {
    Object* table = xy_table(manager(), row);
    Object* output = loose_output(table, name, "Base.Document.Table");
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(send(dm, sel::add_output, item_obj(0, output)), 0) << log_;
    ASSERT_EQ(send(table, sel::term), 0);
    ASSERT_EQ(send(dm, sel::end_output, item_obj(0, output)), 0) << log_;
    host_delete(output);
  }
  EXPECT_EQ(bottom["Means"]->count, start - 1) << "only the output named Means counts";
  EXPECT_EQ(bottom["NOTES"]->count, start);
  // A note without a name goes along the path NOTES.
  Object* note = nullptr;
  ASSERT_EQ(host_new_inst("Collection", "AssociativeArray", &note, nullptr), 0);
  ASSERT_EQ(send(dm, sel::title, item_obj(0, note), item_flag(attr::note_list, 1)), 0) << log_;
  EXPECT_EQ(bottom["NOTES"]->count, start - 1);
  EXPECT_EQ(bottom["Means"]->count, start - 1);
  host_delete(note);
  EXPECT_EQ(send(dm, sel::end_group), 0);
  EXPECT_EQ(send(dm, sel::term, item_obj(attr::positional, dm)), 0);
}

}  // namespace

namespace {

// The whole road with the graph document open for the session: the table
// went to the graph document only, stored as "Base.Document.Table"; the
// graph's own columns were stored as a table of their own; the graph reaches
// the open destination with its rows, its row count and the graph template;
// end_output's 3754 names the graph output's entry; nothing of the store is
// left open.
TEST_F(DocstoreGraphRoad, TheTableAndTheGraphsColumnsAreStoredAndTheGraphDrawn) {
  graph_source(scatter("x=x y=y"));
  graph_document_on();
  const int32_t open_before = itemstore_open_handles();
  std::vector<AttributeItem> more = {item_i32(attr::document_path_out, 0)};
  ASSERT_EQ(procedure({{1, 10}, {2, 20}, {3.5, -4}}, &more), 0) << log_;
  EXPECT_EQ(itemstore_open_handles(), open_before);
  // printf '%g' gives 1 10 2 20 3.5 -4
  EXPECT_EQ(store().read, (Rows{{"1", "10"}, {"2", "20"}, {"3.5", "-4"}})) << log_;
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"STATGRAPH"}) << "the table reached the graph document only";
  EXPECT_EQ(store().scalars["___NOBS___"], "3");
  // The procedure's directory, the output's table (stored with the table
  // template in place of its graph template) and the graph's own columns.
  EXPECT_EQ(tree(), (std::vector<std::string>{"Xproc#1 0", "Scatter#1 1", "Scatter#2 1"}));
  EXPECT_EQ(template_of("\\Xproc\\Scatter#1"), kGraphTableTemplate);
  EXPECT_EQ(template_of("\\Xproc\\Scatter#2"), kGraphTableTemplate);
  ASSERT_EQ(more[0].type, ty::handle);
  ASSERT_NE(more[0].v.ptr, nullptr);
  EXPECT_EQ(yolgstr_copy(strings(), static_cast<StringHandle>(more[0].v.ptr)), property_path("\\Xproc\\Scatter"));
  EXPECT_TRUE(conditions().empty()) << log_;
}

// Expressions are the expression operator's, level by level, after the
// level's variables: a variable of a lower level reads the column an
// expression above it made (the operator stores its table in the graph
// document, and the road reads that one from then on).
TEST_F(DocstoreGraphRoad, ExpressionsComeFromTheExpressionOperatorLevelByLevel) {
  graph_source(scatter("x=x y=(NUMERATE(x) * 2)"));
  ASSERT_EQ(procedure({{1, 10}, {2, 20}}), 0) << log_;
  EXPECT_EQ(store().read, (Rows{{"1", "1", "2"}, {"2", "2", "4"}})) << log_;
  EXPECT_TRUE(conditions().empty()) << log_;
}

// add_graph with a statistical graph template: its graph output is stored
// as a table too, and drawn through the road, which computes the template's
// variables that add_graph leaves alone.
TEST_F(DocstoreGraphRoad, AddGraphOutputsTakeTheRoadToo) {
  graph_document_on();
  const std::string source = stored("A", {"x"}, {{1.0}, {2.0}});
  graph_source(scatter("x=x y=(x+1)"));
  StringHandle sources[] = {h(source)};
  AttributeItem list = item_of(attr::graph_sources, ty::pointer);
  list.v.counted.len = 1;
  list.p.ptr = sources;
  std::vector<AttributeItem> items = {handle_item(attr::name, "Scatter"), handle_item(attr::template_name, "Graph.Scatter"),
                                      list};
  ASSERT_EQ(send(manager(), sel::add_graph, std::span<AttributeItem>(items)), 0) << log_;
  EXPECT_EQ(store().read, (Rows{{"1", "2"}, {"2", "3"}})) << log_;
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"STATGRAPH"});
  EXPECT_TRUE(graph_document_open(block_));
  // The source, then the graph output as the graph document stored it, the
  // graph's columns and the variable's level, each a table.
  EXPECT_EQ(tree(), (std::vector<std::string>{"A#1 0", "Xproc#1 0", "Scatter#1 1", "Scatter#2 1", "Scatter#3 1"}));
  for (const char* path : {"\\Xproc\\Scatter#1", "\\Xproc\\Scatter#2", "\\Xproc\\Scatter#3"})
    EXPECT_EQ(template_of(path), kGraphTableTemplate) << path;
  EXPECT_TRUE(conditions().empty()) << log_;
}

// A road that fails on its way (a sub-expression cannot be computed) fails
// the step: the step's condition raised, the request answers 0, nothing is
// drawn, the graph document is closed all the same and the output object,
// which had left the manager already, is deleted rather than left in the
// manager's pool.
TEST_F(DocstoreGraphRoad, AFailingRoadFailsTheStepAndLeavesNothingBehind) {
  const struct {
    const char* what;
    const char* source;
  } cases[] = {
      {"a sub-expression calling a function nothing computes", "x=x y=(x + NOSUCH(x))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    graph_source(scatter(c.source));
    store().read.clear();
    host_step_conditions_clear();
    const int32_t open_before = itemstore_open_handles();
    Object* m = manager();
    std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0),
                                       item_i32(attr::separator, 0), handle_item(attr::name, "Scatter")};
    ASSERT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(make)), 0);
    double row[2] = {1, 10};
    Object* table = make[2].v.obj;
    ASSERT_EQ(send(table, sel::new_col, handle_item(attr::name, "x"), item_i32(attr::value_type, coltype::number),
                   item_ptr(attr::source, &row[0])),
              0);
    ASSERT_EQ(send(table, sel::odo_init), 0);
    Object* output = add(m, table, {handle_item(attr::template_name, "Graph.Scatter")});
    ObjectRef alive{};
    obj_ref_link(&alive, output);
    ASSERT_EQ(send(table, sel::put), 0);
    ASSERT_EQ(send(table, sel::term), 0);
    EXPECT_EQ(end(m, output), 0) << log_;
    EXPECT_EQ(alive.object, nullptr);
    obj_ref_unlink(&alive);
    EXPECT_EQ(conditions(), std::vector<int32_t>{stepcond::failure}) << log_;
    EXPECT_TRUE(store().read.empty());
    EXPECT_FALSE(graph_document_open(block_));
    EXPECT_EQ(itemstore_open_handles(), open_before);
  }
}

}  // namespace

namespace {

// Box and ellipse through the whole road: the template's BOX(Y) by X and
// ELLIPSE(X, Y) terms are made by its compiler, computed by the expression
// operator's level pass on the stored table, and the graph output's rows and
// scalars carry what zbox and zcnfell make of the same values: each
// statistic row (value, its name, its group) in zbox's order, the outlier of
// group 1 among them, and the prediction ellipse's five numbers at the
// template's alpha. (The compiler writes TYPE= and ALPHA=, which the
// operator once missed, asking for Type= and Confidence=.)
TEST_F(DocstoreGraphRoad, BoxAndEllipseReachTheGraphFromTheLevelPass) {
  graph_source(" layout overlay; scatterplot x=x y=y; ellipse x=x y=y / type=predicted alpha=0.1; boxplot y=y x=x;"
               " endlayout;");
  graph_document_on();
  const std::vector<std::array<double, 2>> rows = {{1, 3}, {1, 1}, {1, 4}, {1, 1}, {1, 5}, {1, 9},  {1, 2},
                                                   {1, 6}, {1, 40}, {2, 5}, {2, 3}, {2, 8}, {2, 9}, {2, 7}};
  ASSERT_EQ(procedure(rows), 0) << log_;
  const auto text = [](double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%g", v);
    return std::string(t);
  };

  struct Feed {
    const std::vector<std::array<double, 2>>* rows;
    size_t next = 0;
  } feed{&rows};
  BoxRequest box{};
  box.reader = [](BoxRequest* r, double* keys, char*, double* values, double*, char*, int64_t* count) -> int32_t {
    auto* f = static_cast<Feed*>(r->context);
    if (f->next == f->rows->size()) return box_end;
    int64_t n = 0;
    for (; n < *count && f->next < f->rows->size(); ++n, ++f->next)
      keys[n] = (*f->rows)[f->next][0], values[n] = (*f->rows)[f->next][1];
    *count = n;
    return 0;
  };
  box.context = &feed, box.key_numeric = 1, box.definition = 5;
  ASSERT_EQ(zbox(&box), 0);
  static const char* const kNames[] = {"LOW", "Q1", "MEDIAN", "Q3", "HIGH", "MEAN", "STD", "N", "OUTLIER", "FAROUTLIER"};
  Rows expected;
  for (int64_t i = 0; i < box.rows; ++i)
    expected.push_back({text(box.values[i]), kNames[box.codes[i]], text(box.keys[i])});
  zboxtrm(&box);
  Rows got;
  for (const auto& r : store().read)
    if (r.size() >= 3 && r[1] != "") got.push_back({r[0], r[1], r[2]});
  EXPECT_EQ(got, expected) << log_;
  EXPECT_NE(std::find(got.begin(), got.end(), std::vector<std::string>{"40", "FAROUTLIER", "1"}), got.end());

  feed.next = 0;
  EllipseRequest ellipse{};
  ellipse.source = [](EllipseRequest* r, double* x, double* y, int32_t* count) -> int32_t {
    auto* f = static_cast<Feed*>(r->context);
    if (f->next == f->rows->size()) return ellipse_end;
    int32_t n = 0;
    for (; n < *count && f->next < f->rows->size(); ++n, ++f->next)
      x[n] = (*f->rows)[f->next][0], y[n] = (*f->rows)[f->next][1];
    *count = n;
    return 0;
  };
  ellipse.context = &feed, ellipse.level = 0.9, ellipse.prediction = 1;
  ASSERT_EQ(zcnfell(&ellipse), 0);
  const std::string kEllipse = "ELLIPSE_x_y_TYPE__predicted__";  // the generated name
  EXPECT_EQ(store().scalars[kEllipse + "_XO"], text(ellipse.mean_x));
  EXPECT_EQ(store().scalars[kEllipse + "_YO"], text(ellipse.mean_y));
  EXPECT_EQ(store().scalars[kEllipse + "_MJ"], text(ellipse.first_axis));
  EXPECT_EQ(store().scalars[kEllipse + "_MN"], text(ellipse.second_axis));
  EXPECT_EQ(store().scalars[kEllipse + "_SL"], text(ellipse.slope));
  EXPECT_TRUE(conditions().empty()) << log_;
}

}  // namespace
