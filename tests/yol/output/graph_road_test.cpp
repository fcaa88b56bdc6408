// A statistical graph through the manager, from add_output to a destination,
// where what the manager hands the graph document is to be seen: the route and
// template of the stored table, the graph's own table stored first, the
// expression operator's levels (it works on these doubles' tables), add_graph
// outputs, and a road that fails. The graph document, its store and the
// template are small doubles; the manager, server, output objects and data
// objects are the real ones. The road on the real document store:
// tests/destinations/document/graph_road_store_test.cpp.
#include "tests/yol/output/graph_document_double.h"
#include "tests/yol/output/graph_store_double.h"
#include "tests/yol/output/manager_fixture.h"
#include "yol/core/graphics_switch.h"

using namespace testing_support;
using namespace testing_support::routing;
using namespace testing_support::graphs;

namespace {

class GraphRoad : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    store() = Store{};
    store().strings = strings();
    g_graph_answer = 0;
    add_graph_doubles();
    add_reading_destination("DOCUMENT");
    ASSERT_EQ(host_new_inst("TEST", "GRAPHSTORE", &g_graph_manager, nullptr), 0);
    ASSERT_EQ(host_new_inst("TEST", "STATGRAPH", &store().templ, nullptr), 0);
    ASSERT_EQ(host_new_inst("TEST", "GRAPHPATHS", &paths_, nullptr), 0);
    saved_paths_ = block_->path_manager;
    block_->path_manager = paths_;
    open("GREAD");
  }
  void TearDown() override {
    for (Object* m : managers_) host_delete(m, 1, std::vector{item_flag(attr::delete_principal, 1)}.data());
    managers_.clear();
    yolgrph(block_, grswitch::off, sessopt::static_graph);
    block_->path_manager = saved_paths_;
    for (auto& [path, t] : store().tables) {
      if (t.data) host_delete(t.data);
      if (t.entry_scalars) host_delete(t.entry_scalars);
    }
    for (Object* o : {store().templ, store().table_template, paths_, g_graph_manager})
      if (o) host_delete(o);
    g_graph_manager = nullptr;
    if (store().path_pool) xmpoold(store().path_pool);
    store() = Store{};
    ManagerSession::TearDown();
  }
  bool graph_document_open() { return yol_graph_document_open(block_); }

  // The procedure's side: a table of numeric columns x and y and a text
  // column "tname", its rows put and ended, bound to the graph template.
  // Answers end_output's status; `more_end` goes with end_output.
  Status procedure(Object* m, const std::vector<std::array<double, 2>>& rows, std::vector<AttributeItem>* more_end,
                   bool* open_while_added = nullptr, ObjectRef* output_alive = nullptr) {
    std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0),
                                       item_i32(attr::separator, 0), handle_item(attr::name, "Scatter")};
    EXPECT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(make)), 0);
    Object* table = make[2].v.obj;
    if (!table) return st::bad_item;
    struct {
      double x, y;
      char tname[8];
    } row{};
    EXPECT_EQ(send(table, sel::new_col, handle_item(attr::name, "x"), item_i32(attr::value_type, coltype::number),
                   item_ptr(attr::source, &row.x)),
              0);
    EXPECT_EQ(send(table, sel::new_col, handle_item(attr::name, "y"), item_i32(attr::value_type, coltype::number),
                   item_ptr(attr::source, &row.y)),
              0);
    EXPECT_EQ(send(table, sel::new_col, handle_item(attr::name, "tname"), item_i32(attr::value_type, coltype::text),
                   item_i32(attr::length, 8), item_ptr(attr::source, row.tname)),
              0);
    EXPECT_EQ(send(table, sel::odo_init), 0);
    Object* output = add(m, table, {handle_item(attr::template_name, "Graph.Scatter")});
    if (open_while_added) *open_while_added = graph_document_open();
    if (output_alive && output) obj_ref_link(output_alive, output);
    for (const auto& r : rows) {
      row.x = r[0], row.y = r[1];
      std::memcpy(row.tname, "label   ", 8);
      EXPECT_EQ(send(table, sel::put), 0);
    }
    EXPECT_EQ(send(table, sel::term), 0);
    std::vector<AttributeItem> items = {item_obj(0, output)};
    if (more_end) items.insert(items.end(), more_end->begin(), more_end->end());
    const Status s = send(m, sel::end_output, std::span<AttributeItem>(items));
    if (more_end) std::copy(items.begin() + 1, items.end(), more_end->begin());
    return s;
  }
  using Rows = std::vector<std::vector<std::string>>;

  Object* paths_ = nullptr;
  Object* saved_paths_ = nullptr;
};

// The whole road: the graph document opens for the statistical graph
// template and is closed again at the end; the table went to the internal
// document only, as "Base.Document.Table" with the graph template aside and
// route 1; the graph reaches the open destination with the columns its terms
// name, its row count and the graph template, and end_output's 3754 gets the
// graph output's document path.
TEST_F(GraphRoad, AGraphOutputReachesTheOpenDestination) {
  store().terms = {{"x", 5}, {"y", 5}};
  std::vector<AttributeItem> more = {item_i32(attr::document_path_out, 0)};
  bool open_while_added = false;
  ASSERT_FALSE(graph_document_open());
  ASSERT_EQ(procedure(manager(), {{1, 10}, {2, 20}, {3.5, -4}}, &more, &open_while_added), 0);
  EXPECT_TRUE(open_while_added);
  EXPECT_FALSE(graph_document_open());
  EXPECT_FALSE(store().closed_in_use) << "the stored tables close before the graph document";
  ASSERT_GE(store().document_seen.size(), 1u);
  EXPECT_EQ(store().document_seen[0].template_name, kGraphTableTemplate);
  EXPECT_TRUE(store().document_seen[0].graph_template);
  EXPECT_TRUE(store().document_seen[0].graph_template_attribute);
  EXPECT_EQ(store().document_seen[0].route, 1);
  // printf '%g' gives 1 10 2 20 3.5 -4
  EXPECT_EQ(store().read, (Rows{{"1", "10"}, {"2", "20"}, {"3.5", "-4"}}));
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"STATGRAPH"});
  EXPECT_EQ(store().scalars["___NOBS___"], "3");
  // The graph's columns were stored as a table of their own first.
  EXPECT_EQ(store().made_outputs, std::vector<std::string>{kGraphTableTemplate});
  EXPECT_EQ(store().made_dirs, std::vector<std::string>{"\\Scatter"});
  EXPECT_EQ(store().removed, 1);
  EXPECT_TRUE(store().helpers.empty());
  EXPECT_TRUE(store().entries.empty());
  EXPECT_EQ(more[0].id, attr::document_path_out);
  ASSERT_EQ(more[0].type, ty::handle);
  ASSERT_NE(more[0].v.ptr, nullptr);
  EXPECT_EQ(yolgstr_copy(strings(), static_cast<StringHandle>(more[0].v.ptr)), "stored:\\Xproc\\Scatter");
  EXPECT_TRUE(conditions().empty()) << log_;
}

// Expressions are the expression operator's, level by level, after the
// level's variables: a variable of a lower level reads the column an
// expression above it made.
TEST_F(GraphRoad, ExpressionsComeFromTheExpressionOperatorLevelByLevel) {
  store().terms = {{"x", 5}};
  store().top_level = 2;
  store().expressions = {{"SEVEN", 1, "7", ""}};
  store().variables = {{"TWICE", 0, "SEVEN * 2", ""}};
  ASSERT_EQ(procedure(manager(), {{1, 10}, {2, 20}}, nullptr), 0);
  EXPECT_EQ(store().expression_levels, std::vector<int32_t>{1});
  EXPECT_EQ(store().read, (Rows{{"1", "7", "14"}, {"2", "7", "14"}}));
  EXPECT_TRUE(store().entries.empty());
  EXPECT_TRUE(store().helpers.empty());
  EXPECT_TRUE(conditions().empty()) << log_;
}

// add_graph with a statistical graph template: its graph output is stored
// as a table too, and drawn through the road, which computes the template's
// variables that add_graph leaves alone.
TEST_F(GraphRoad, AddGraphOutputsTakeTheRoadToo) {
  ASSERT_EQ(yolgrph(block_, grswitch::on, sessopt::static_graph), 0);
  ASSERT_NE(make_stored("\\A", {{h("x"), false}}, {{1.0}, {2.0}}), nullptr);
  store().terms = {{"x", 5}};
  store().variables = {{"NEXT", 0, "x + 1", ""}};
  StringHandle sources[] = {h("\\A")};
  AttributeItem list = item_of(attr::graph_sources, ty::pointer);
  list.v.counted.len = 1;
  list.p.ptr = sources;
  std::vector<AttributeItem> items = {handle_item(attr::name, "Scatter"), handle_item(attr::template_name, "Graph.Scatter"),
                                      list};
  ASSERT_EQ(send(manager(), sel::add_graph, std::span<AttributeItem>(items)), 0);
  ASSERT_GE(store().document_seen.size(), 1u);
  EXPECT_EQ(store().document_seen[0].route, 1);
  EXPECT_EQ(store().read, (Rows{{"1", "2"}, {"2", "3"}}));
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"STATGRAPH"});
  EXPECT_TRUE(graph_document_open());
  EXPECT_TRUE(conditions().empty()) << log_;
}

// A stored table the graph document cannot find, or a graph document
// without its store, fails the step: logged once, the step's condition
// raised, the request answers 0, nothing is drawn, the graph document is
// closed all the same and the output object, which had left the manager
// already, is deleted rather than left in the manager's pool.
TEST_F(GraphRoad, AFailingRoadFailsTheStepAndLeavesNothingBehind) {
  store().terms = {{"x", 5}};
  Object* kept_store = g_graph_manager;
  for (const bool without_store : {false, true}) {
    SCOPED_TRACE(without_store ? "no store" : "no stored table");
    if (without_store) g_graph_manager = nullptr;
    else store().tables["\\Xproc\\Scatter"];  // taken: the document keeps its first table only
    host_step_conditions_clear();
    ObjectRef output{};
    ASSERT_EQ(procedure(manager(), {{1, 10}}, nullptr, nullptr, &output), 0);
    EXPECT_EQ(output.object, nullptr);
    obj_ref_unlink(&output);
    EXPECT_EQ(conditions(), std::vector<int32_t>{stepcond::failure});
    EXPECT_TRUE(store().read.empty());
    EXPECT_FALSE(graph_document_open());
    EXPECT_TRUE(store().entries.empty());
  }
  g_graph_manager = kept_store;
}

}  // namespace
