// The graph road on the real document store: the session's graph document is
// the document destination (a temporary document), the table helper and the
// document the real ones. The statistical graph template, the template path
// and the reading destination the graph is drawn for stay small doubles (the
// graph templates are a later subsystem's).
#include <array>
#include <cstring>

#include "destinations/document/quvdoc.h"
#include "tests/yol/output/graph_store_double.h"
#include "tests/yol/output/manager_fixture.h"
#include "yol/core/graphics_switch.h"

using namespace testing_support;
using namespace testing_support::routing;
using namespace testing_support::graphs;

namespace {

class DocstoreGraphRoad : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    store() = Store{};
    store().strings = strings();
    add_graph_doubles();
    // The real document destination and table helper, not the doubles the
    // fixtures above route their names to.
    host_register_module("quvdoc", quvdoc);
    for (const char* cls : {"oda", "table_view"}) host_catalog_route("document", cls, "quvdoc");
    host_catalog_route("yol", "table_helper", "quvdoc");
    ASSERT_EQ(host_new_inst("TEST", "STATGRAPH", &store().templ, nullptr), 0);
    // "Base.Document.Table": a template whose view is the table view.
    ASSERT_EQ(host_new_inst("TEST", "GRAPHTEMPLATE", &store().table_template, nullptr), 0);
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
    for (Object* o : {store().templ, store().table_template, paths_})
      if (o) host_delete(o);
    if (store().path_pool) xmpoold(store().path_pool);
    store() = Store{};
    ManagerSession::TearDown();
  }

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
    if (open_while_added) *open_while_added = yol_graph_document_open(block_);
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
  using Rows = std::vector<std::vector<std::string>>;

  Object* paths_ = nullptr;
  Object* saved_paths_ = nullptr;
};

// The table goes to the graph document, which stores it with its rows beside
// the stored output; the road reads the stored table back through the entry
// the document restores (its data object, scalars and the item its rows lie
// under), stores the graph's columns as a table of its own under the graph
// document's directory (a path text), and the graph reaches the open
// destination with every row.
TEST_F(DocstoreGraphRoad, AGraphIsDrawnFromItsStoredTable) {
  store().terms = {{"x", 5}, {"y", 5}};
  ASSERT_EQ(procedure({{1, 10}, {2, 20}, {3.5, -4}}), 0) << log_;
  // printf '%g' gives 1 10 2 20 3.5 -4
  EXPECT_EQ(store().read, (Rows{{"1", "10"}, {"2", "20"}, {"3.5", "-4"}})) << log_;
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"STATGRAPH"});
  EXPECT_EQ(store().scalars["___NOBS___"], "3");
  EXPECT_FALSE(yol_graph_document_open(block_));
  EXPECT_TRUE(conditions().empty()) << log_;
}

// The graph document opens for the statistical graph template only while
// the output is made, and end_output's 3754 gets the document path of the
// graph's stored table.
TEST_F(DocstoreGraphRoad, TheGraphDocumentIsOpenWhileTheOutputIsMade) {
  store().terms = {{"x", 5}, {"y", 5}};
  std::vector<AttributeItem> more = {item_i32(attr::document_path_out, 0)};
  bool open_while_added = false;
  ASSERT_FALSE(yol_graph_document_open(block_));
  ASSERT_EQ(procedure({{1, 10}, {2, 20}}, &more, &open_while_added), 0) << log_;
  EXPECT_TRUE(open_while_added);
  EXPECT_FALSE(yol_graph_document_open(block_));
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
  store().terms = {{"x", 5}};
  ASSERT_EQ(yolgrph(block_, grswitch::on, sessopt::static_graph), 0);
  ASSERT_TRUE(yol_graph_document_open(block_));
  ASSERT_EQ(procedure({{1, 10}}), 0) << log_;
  EXPECT_TRUE(yol_graph_document_open(block_)) << "opened by the session, not by the output";
  EXPECT_EQ(store().read, (Rows{{"1"}}));
  ASSERT_EQ(yolgrph(block_, grswitch::off, sessopt::static_graph), 0);

  host_delete(store().templ);
  ASSERT_EQ(host_new_inst("TEST", "GRAPHTEMPLATE", &store().templ, nullptr), 0);
  store().read.clear();
  store().drawn_with.clear();
  ASSERT_EQ(procedure({{1, 10}}), 0) << log_;
  EXPECT_FALSE(yol_graph_document_open(block_));
  EXPECT_EQ(store().read, (Rows{{"1", "10"}}));
  EXPECT_EQ(store().drawn_with, std::vector<std::string>{"GRAPHTEMPLATE"});
}

// Dynamic variables: each level's table is stored as a new copy beside the
// ones before it, and the road reads back the copy it stored last.
TEST_F(DocstoreGraphRoad, EachLevelReadsTheCopyItStored) {
  store().terms = {{"x", 5}};
  store().top_level = 1;
  store().variables = {{"SUM", 1, "x + 100", ""}, {"HALF", 0, "SUM / 2", "Half the sum"}, {"WIDTH", 0, "3 * 4", ""}};
  ASSERT_EQ(procedure({{1, 10}, {2, 20}}), 0) << log_;
  // printf '%g' gives 1 101 50.5 and 2 102 51
  EXPECT_EQ(store().read, (Rows{{"1", "101", "50.5"}, {"2", "102", "51"}})) << log_;
  EXPECT_EQ(store().scalars["WIDTH"], "12");
  EXPECT_TRUE(conditions().empty()) << log_;
}

}  // namespace
