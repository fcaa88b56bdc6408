// The manager's add_graph on the real graph document: the gate, the
// first-use note, how terms bind to stored tables and scalars, the rows of
// sources of different lengths, and what a request gets back when no graph
// can be drawn. The sources are tables stored in the session's graph document
// first; the rows are read by a destination open in the session.
#include <regex>

#include "host/stores/datasets.h"
#include "host/stores/libraries.h"
#include "support/temp_libraries.h"
#include "tests/destinations/document/graph_session.h"

using namespace testing_support;
using namespace testing_support::routing;
using namespace testing_support::graphs;

namespace {

constexpr char kGraphNote[] = "Graphs of this step are drawn from tables of the graph document.";
constexpr char kNoData[] = "No data was found for the graph template Graph.Scatter";

class DocstoreManagerGraph : public GraphSession {
 protected:
  void SetUp() override {
    GraphSession::SetUp();
    graph_document_on();
    open_ = block_->static_graph->destination;
  }
  // The graph document as the session's (open), or taken away.
  void graph_document(bool open) {
    block_->static_graph->destination = open ? open_ : nullptr;
    if (open) block_->options |= sessopt::static_graph;
    else block_->options &= ~sessopt::static_graph;
  }
  // add_graph for "Scatter" with the template "Graph.Scatter" fed by the paths.
  Status graph(Object* m, std::vector<std::string> paths, std::vector<AttributeItem> more = {}) {
    handles_.clear();
    for (const auto& p : paths) handles_.push_back(h(p));
    AttributeItem sources = item_of(attr::graph_sources, ty::pointer);
    sources.v.counted.len = static_cast<uint16_t>(handles_.size());
    sources.p.ptr = handles_.data();
    std::vector<AttributeItem> items = {handle_item(attr::name, "Scatter"), handle_item(attr::template_name, "Graph.Scatter"),
                                        sources};
    items.insert(items.end(), more.begin(), more.end());
    return send(m, sel::add_graph, std::span<AttributeItem>(items));
  }
  // A scalar of a stored table's output (a number, or a text as a handle).
  std::vector<AttributeItem> entry_scalar(const std::string& name, const Cell& value) {
    if (const double* d = std::get_if<double>(&value))
      return {handle_item(attr::owned, name), item_double(attr::scalar_value, *d)};
    return {handle_item(attr::owned, name), handle_item(attr::scalar_value, std::get<std::string>(value))};
  }

  Object* open_ = nullptr;
  std::vector<StringHandle> handles_;
};

// Without the graph document, or with its option bit off, the request does
// nothing at all; with it, the first request of a manager writes the note.
TEST_F(DocstoreManagerGraph, TheGateAndTheNoteOnce) {
  stored("A", {"x"}, {{1.5}});
  graph_source(scatter("x=x"));
  Object* m = manager();
  const struct {
    bool destination, bit;
    size_t rows, notes;
  } cases[] = {{false, true, 0, 0}, {true, false, 0, 0}, {true, true, 1, 1}, {true, true, 2, 1}};
  for (const auto& c : cases) {
    block_->static_graph->destination = c.destination ? open_ : nullptr;
    if (c.bit) block_->options |= sessopt::static_graph;
    else block_->options &= ~sessopt::static_graph;
    EXPECT_EQ(graph(m, {"\\A"}), 0);
    EXPECT_EQ(store().read.size(), c.rows);
    EXPECT_EQ(count_in_log(kGraphNote), c.notes);
  }
  EXPECT_TRUE(conditions().empty());
}

// A column term binds to the first source that has it; sources of 3 and 5
// rows give 5 rows, the shorter source's columns empty after its end.
TEST_F(DocstoreManagerGraph, ColumnTermsTakeTheFirstSourceAndRunToTheLongest) {
  stored("A", {"x", "tname"}, {{1.5, "a"}, {2.25, "b"}, {-3.0, "c"}});
  stored("B", {"x", "y"}, {{10.0, 0.5}, {20.0, 1e6}, {30.0, 1e-05}, {40.0, 123456789.0}, {50.0, 0.1}});
  graph_source(scatter("x=x y=y datalabel=tname group=nowhere"));
  Object* m = manager();
  const int32_t open_before = itemstore_open_handles();
  ASSERT_EQ(graph(m, {"\\A", "\\B"}), 0);
  // printf '%g' gives 1.5 2.25 -3 0.5 1e+06 1e-05 1.23457e+08 0.1
  const Rows want = {{"1.5", "a", "0.5"},  {"2.25", "b", "1e+06"},   {"-3", "c", "1e-05"},
                     {".", "", "1.23457e+08"}, {".", "", "0.1"}};
  // Graph columns follow the terms' order in the collection (x, y, tname sorted by the array).
  ASSERT_EQ(store().read.size(), 5u);
  for (size_t r = 0; r < want.size(); ++r) {
    std::vector<std::string> got = store().read[r];
    std::sort(got.begin(), got.end());
    std::vector<std::string> expect = want[r];
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(got, expect) << "row " << r + 1;
  }
  // Both stored tables' paths closed, every helper and entry let go.
  EXPECT_EQ(itemstore_open_handles(), open_before);
  EXPECT_TRUE(conditions().empty());
}

// Dynamic variables: a request scalar resolves to a scalar; a text naming a
// column binds that column, and a second name for the same column adds no
// second column; a name found nowhere stays out.
TEST_F(DocstoreManagerGraph, DynamicVariablesBindScalarsAndAliasColumns) {
  std::vector<AttributeItem> scalars = entry_scalar("XVAR", std::string("x"));
  for (const AttributeItem& it : entry_scalar("XAGAIN", std::string("x"))) scalars.push_back(it);
  stored("A", {"x", "y"}, {{1.0, 4.0}, {2.0, 5.0}}, scalars);
  graph_source(scatter("x=XVAR y=XAGAIN datalabel=WIDTH group=GONE", "dynamic XVAR XAGAIN WIDTH GONE;"));
  ASSERT_EQ(graph(manager(), {"\\A"}, {handle_item(attr::scalar_name, "WIDTH"), item_double(attr::scalar_value, 3)}),
            0);
  EXPECT_EQ(store().read, (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(store().scalars, (std::map<std::string, std::string>{{"WIDTH", "3"}, {"___NOBS___", "2"}}));
}

// No graph can be drawn: every term a scalar, or no rows in any source.
// The note names the template; no output reaches the destination.
TEST_F(DocstoreManagerGraph, NoColumnOrNoRowsGivesTheNoteAndNoOutput) {
  stored("A", {"x"}, {{1.0}});
  stored("EMPTY", {"x"}, {});
  const struct {
    const char* path;
    std::string source;
  } cases[] = {{"\\A", scatter("x=WIDTH", "dynamic WIDTH;")}, {"\\EMPTY", scatter("x=x")}};
  Object* m = manager();
  size_t notes = 0;
  for (const auto& c : cases) {
    graph_source(c.source);
    EXPECT_EQ(graph(m, {c.path}, {handle_item(attr::scalar_name, "WIDTH"), item_double(attr::scalar_value, 3)}), 0);
    EXPECT_EQ(count_in_log(kNoData), ++notes) << c.path;
    EXPECT_TRUE(store().read.empty());
  }
  EXPECT_EQ(calls(sel::add_output).size(), 0u);
  EXPECT_TRUE(conditions().empty());
}

// Bad requests: a scalar name without its value is refused unlogged; a
// stored table that does not exist fails the step, logged once, and the
// request answers 0 with nothing drawn.
TEST_F(DocstoreManagerGraph, BadRequests) {
  stored("A", {"x"}, {{1.0}});
  graph_source(scatter("x=x"));
  Object* m = manager();
  EXPECT_EQ(graph(m, {"\\A"}, {handle_item(attr::scalar_name, "WIDTH")}), st::make(0x80008021u));
  EXPECT_TRUE(conditions().empty());
  const int32_t open_before = itemstore_open_handles();
  EXPECT_EQ(graph(m, {"\\A", "\\MISSING"}), 0);
  EXPECT_EQ(conditions(), std::vector<int32_t>{stepcond::failure});
  EXPECT_TRUE(store().read.empty());
  EXPECT_EQ(itemstore_open_handles(), open_before);
  EXPECT_EQ(send(m, sel::add_graph), st::make(0x80008021u));
}

// A label/value table: a name labelling one row gives a scalar, labelling
// three rows a column of three values; the graph's longer column runs on
// and the shorter one is empty after its end.
TEST_F(DocstoreManagerGraph, LabelValueTablesGiveScalarsAndColumns) {
  stored("A", {"x"}, {{1.0}, {2.0}, {3.0}, {4.0}, {5.0}});
  const StringHandle width = h("WIDTH"), size = h("SIZE");
  stored("F", {"Label1", "tValue1", "nValue1"},
         {{width, "", 3.0}, {size, "", 10.0}, {size, "", 20.0}, {h("OTHER"), "", 0.0}, {size, "", 40.0}}, {},
         {{handle_item(attr::scalar_name, "___FACTOID___"), item_i32(attr::scalar_value, 1)}});
  graph_source(scatter("x=x y=SIZE datalabel=WIDTH", "dynamic WIDTH SIZE;"));
  Object* m = manager();
  const int32_t open_before = itemstore_open_handles();
  ASSERT_EQ(graph(m, {"\\A", "\\F"}), 0);
  Rows got = store().read;
  for (auto& row : got) std::sort(row.begin(), row.end());
  EXPECT_EQ(got, (Rows{{"1", "10"}, {"2", "20"}, {"3", "40"}, {".", "4"}, {".", "5"}}));
  EXPECT_EQ(store().scalars["WIDTH"], "3");
  EXPECT_EQ(itemstore_open_handles(), open_before);
  EXPECT_TRUE(conditions().empty());
}

// With timestamps asked for, a graph is framed by two STG_TIMESTAMP lines.
TEST_F(DocstoreManagerGraph, TimestampsFrameTheGraph) {
  stored("A", {"x"}, {{1.0}});
  graph_source(scatter("x=x"));
  block_->static_graph->timestamps = 1;
  ASSERT_EQ(graph(manager(), {"\\A"}), 0);
  block_->static_graph->timestamps = 0;
  const std::regex line("STG_TIMESTAMP: [0-9]{2}[A-Z]{3}[0-9]{4}:[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)? (Start|End) YOL\\.");
  std::vector<std::string> stamps;
  for (auto it = std::sregex_iterator(log_.begin(), log_.end(), line); it != std::sregex_iterator(); ++it)
    stamps.push_back((*it)[2]);
  EXPECT_EQ(stamps, (std::vector<std::string>{"Start", "End"})) << log_;
  EXPECT_EQ(store().read.size(), 1u);
}

// A column term the first source lacks is looked for in the named data set
// before the next source: the data set's variable binds it even though the
// second source has the column too.
TEST_F(DocstoreManagerGraph, TheDataSetIsAskedRightAfterASourceThatLacksTheColumn) {
  TempLibraries libraries("graph");
  const auto dir = libraries.root() / "glib";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(host_library_assign("GLIB", dir.string(), false), 0);
  MemberDescriptor member{};
  ASSERT_EQ(host_member_descriptor("GLIB", "CARS", "DATA", &member), 0);
  DsHandle ds = 0, transfer = 0;
  ASSERT_EQ(xoopen(&ds, &member, ds_open::output), 0);
  ASSERT_EQ(xvputi(ds, 1, 0, &transfer), 0);
  double weight = 0;
  VariableDescriptor v{};
  xvnamei(&v);
  v.type = ds_type::numeric, v.length = 8, v.name = "WEIGHT", v.name_length = 6;
  ASSERT_EQ(xvputd(transfer, &v, 0, &weight, 8), 0);
  ASSERT_EQ(xvpute(transfer), 0);
  for (double w : {7.0, 8.5, 9.0}) {
    weight = w;
    ASSERT_EQ(xyvput(transfer, 0), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xoclose(ds, 0), 0);

  stored("A", {"x"}, {{1.0}, {2.0}});
  stored("B", {"weight", "data.weight"}, {{100.0, 200.0}});
  // Named by library and member, or by a data set the procedure holds open.
  DsHandle open_one = 0;
  ASSERT_EQ(xoopen(&open_one, &member, ds_open::input), 0);
  AttributeItem handle = item_i64(attr::dataset_handle, static_cast<int64_t>(open_one));
  const std::vector<std::vector<AttributeItem>> namings = {
      {item_text(attr::library, "GLIB"), item_text(attr::member, "CARS")}, {handle}};
  for (const auto& naming : namings) {
    graph_source(scatter("x=x y=weight"));
    store().read.clear();
    ASSERT_EQ(graph(manager(), {"\\A", "\\B"}, naming), 0);
    Rows got = store().read;
    for (auto& row : got) std::sort(row.begin(), row.end());
    // printf '%g' gives 1 2 7 8.5 9
    EXPECT_EQ(got, (Rows{{"1", "7"}, {"2", "8.5"}, {".", "9"}}));
  }
  EXPECT_EQ(host_datasets_open_handles(), 1);  // only the procedure's own
  ASSERT_EQ(xoclose(open_one, 0), 0);
  EXPECT_TRUE(conditions().empty());
}

// Three stored tables joined into one table output for the graph document,
// stored as "\Xproc\Joined": the first table's columns, every table's rows
// in order, a column a table lacks empty in its rows; the graph then reads
// the stored result.
TEST_F(DocstoreManagerGraph, JoinedTablesGiveOneTableOutputFirst) {
  stored("T1", {"x", "tname"}, {{1.0, "a"}, {2.0, "b"}});
  stored("T2", {"x"}, {{3.0}});
  stored("T3", {"tname", "x"}, {{"c", 4.0}});
  graph_source(scatter("x=x"));
  std::vector<StringHandle> tables = {h("\\T1"), h("\\T2"), h("\\T3")};
  AttributeItem join = item_of(attr::join_tables, ty::pointer);
  join.v.counted.len = 3;
  join.p.ptr = tables.data();
  AttributeItem path = item_i32(attr::table_path_out, 0);
  std::vector<AttributeItem> items = {handle_item(attr::name, "Scatter"), handle_item(attr::template_name, "Graph.Scatter"),
                                      join, handle_item(attr::join_name, "Joined"), path};
  ASSERT_EQ(send(manager(), sel::add_graph, std::span<AttributeItem>(items)), 0);
  EXPECT_EQ(stored_rows("\\Xproc\\Joined", {"x", "tname"}), (Rows{{"1", "a"}, {"2", "b"}, {"3", ""}, {"4", "c"}}));
  EXPECT_EQ(store().read, (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
  EXPECT_EQ(items[4].type, ty::handle);
  EXPECT_TRUE(conditions().empty());
}

// The caller's 3754 comes back as a string handle: the graph output's
// document path, as the graph document names its entry.
TEST_F(DocstoreManagerGraph, TheDocumentPathComesBackAsAHandle) {
  stored("A", {"x"}, {{1.0}});
  graph_source(scatter("x=x"));
  AttributeItem path = item_i32(attr::document_path_out, 7);
  std::vector<AttributeItem> more = {path};
  handles_ = {h("\\A")};
  AttributeItem sources = item_of(attr::graph_sources, ty::pointer);
  sources.v.counted.len = 1;
  sources.p.ptr = handles_.data();
  std::vector<AttributeItem> items = {handle_item(attr::name, "Scatter"), handle_item(attr::template_name, "Graph.Scatter"),
                                      sources, path};
  ASSERT_EQ(send(manager(), sel::add_graph, std::span<AttributeItem>(items)), 0);
  EXPECT_EQ(items[3].id, attr::document_path_out);
  ASSERT_EQ(items[3].type, ty::handle);
  ASSERT_NE(items[3].v.ptr, nullptr);
  EXPECT_EQ(yolgstr_copy(strings(), static_cast<StringHandle>(items[3].v.ptr)), property_path("\\Xproc\\Scatter"));
  EXPECT_EQ(store().read.size(), 1u);
}

}  // namespace
