// The manager's add_graph against small doubles of the graph document: the
// gate, the first-use note, how terms bind to stored tables and scalars, the
// rows of sources of different lengths, and what a request gets back when no
// graph can be drawn. The rows are read by a destination open in the session.
#include "tests/yol/output/graph_document_double.h"
#include "tests/yol/output/graph_store_double.h"
#include "tests/yol/output/manager_fixture.h"

#include <regex>

#include "host/datasets.h"
#include "host/libraries.h"
#include "support/temp_libraries.h"

using namespace testing_support;
using namespace testing_support::routing;
using namespace testing_support::graphs;

namespace {

constexpr char kGraphNote[] = "Graphs of this step are drawn from tables of the graph document.";
constexpr char kNoData[] = "No data was found for the graph template Graph.Scatter";

class ManagerGraph : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    store() = Store{};
    store().strings = strings();
    add_graph_doubles();
    ASSERT_EQ(host_new_inst("TEST", "GRAPHADAPTER", &adapter_, nullptr), 0);
    ASSERT_EQ(host_new_inst("TEST", "GRAPHSTORE", &g_graph_manager, nullptr), 0);
    ASSERT_EQ(host_new_inst("TEST", "GRAPHTEMPLATE", &store().templ, nullptr), 0);
    ASSERT_EQ(host_new_inst("TEST", "GRAPHPATHS", &paths_, nullptr), 0);
    saved_paths_ = block_->path_manager;
    block_->path_manager = paths_;
    graph_document(true);
    open("GREAD");
  }
  void TearDown() override {
    for (Object* m : managers_) host_delete(m, 1, std::vector{item_flag(attr::delete_principal, 1)}.data());
    managers_.clear();
    graph_document(false);
    block_->path_manager = saved_paths_;
    for (auto& [path, t] : store().tables) {
      host_delete(t.data);
      if (t.entry_scalars) host_delete(t.entry_scalars);
    }
    for (Object* o : {store().templ, paths_, g_graph_manager, adapter_}) host_delete(o);
    g_graph_manager = nullptr;
    store() = Store{};
    ManagerSession::TearDown();
  }
  void graph_document(bool open) {
    block_->static_graph->destination = open ? adapter_ : nullptr;
    if (open) block_->options |= sessopt::static_graph;
    else block_->options &= ~sessopt::static_graph;
  }
  // A stored table: columns named, numeric unless their name starts with "t"
  // (a text) or "L" (a string handle).
  void stored(const std::string& path, std::vector<std::string> columns, std::vector<std::vector<Cell>> rows) {
    StoredTable& t = store().tables[path];
    t.rows = std::move(rows);
    t.slots.assign(columns.size() * 16, 0);
    const AttributeItem placement = item_ptr(attr::pool, pool_);
    ASSERT_EQ(host_new_inst("yol", "data", &t.data, &placement), 0);
    for (size_t k = 0; k < columns.size(); ++k) {
      const bool text = columns[k][0] == 't', label = columns[k][0] == 'L';
      t.offsets.push_back(static_cast<int32_t>(k * 16));
      ASSERT_EQ(send(t.data, sel::new_col, handle_item(attr::name, columns[k]),
                     item_i32(attr::value_type, text ? coltype::text : label ? coltype::handle : coltype::number),
                     item_i32(attr::length, text ? 16 : 8), item_ptr(attr::source, t.slots.data() + k * 16)),
                0);
    }
  }
  // A scalar of the stored table's entry (a number, or a text as a handle).
  void entry_scalar(const std::string& path, const std::string& name, const Cell& value) {
    StoredTable& t = store().tables[path];
    if (!t.entry_scalars) {
      ASSERT_EQ(host_new_inst("Collection", "AssociativeArray", &t.entry_scalars, nullptr), 0);
    }
    AttributeItem pair[] = {handle_item(0, name), item_of(0, 0)};
    if (const double* d = std::get_if<double>(&value)) pair[1] = item_double(0, *d);
    else pair[1] = handle_item(0, std::get<std::string>(value));
    ASSERT_EQ(send(t.entry_scalars, sel::add, std::span<AttributeItem>(pair)), 0);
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
  using Rows = std::vector<std::vector<std::string>>;

  Object* adapter_ = nullptr;
  Object* paths_ = nullptr;
  Object* saved_paths_ = nullptr;
  std::vector<StringHandle> handles_;
};

// Without the graph document, or with its option bit off, the request does
// nothing at all; with it, the first request of a manager writes the note.
TEST_F(ManagerGraph, TheGateAndTheNoteOnce) {
  stored("\\A", {"x"}, {{1.5}});
  store().terms = {{"x", 5}};
  Object* m = manager();
  const struct {
    bool destination, bit;
    size_t rows, notes;
  } cases[] = {{false, true, 0, 0}, {true, false, 0, 0}, {true, true, 1, 1}, {true, true, 2, 1}};
  for (const auto& c : cases) {
    block_->static_graph->destination = c.destination ? adapter_ : nullptr;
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
TEST_F(ManagerGraph, ColumnTermsTakeTheFirstSourceAndRunToTheLongest) {
  stored("\\A", {"x", "tname"}, {{1.5, "a"}, {2.25, "b"}, {-3.0, "c"}});
  stored("\\B", {"x", "y"}, {{10.0, 0.5}, {20.0, 1e6}, {30.0, 1e-05}, {40.0, 123456789.0}, {50.0, 0.1}});
  store().terms = {{"x", 5}, {"y", 5}, {"tname", 5}, {"nowhere", 5}};
  ASSERT_EQ(graph(manager(), {"\\A", "\\B"}), 0);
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
  EXPECT_EQ(store().closed, 2);          // both directories closed
  EXPECT_TRUE(store().helpers.empty());  // every helper deleted
  EXPECT_TRUE(store().entries.empty());  // every entry deleted
  EXPECT_TRUE(conditions().empty());
}

// Dynamic variables: a request scalar resolves to a scalar; a text naming a
// column binds that column, and a second name for the same column adds no
// second column; a name found nowhere stays out.
TEST_F(ManagerGraph, DynamicVariablesBindScalarsAndAliasColumns) {
  stored("\\A", {"x", "y"}, {{1.0, 4.0}, {2.0, 5.0}});
  entry_scalar("\\A", "XVAR", std::string("x"));
  entry_scalar("\\A", "XAGAIN", std::string("x"));
  store().terms = {{"XVAR", 2}, {"XAGAIN", 2}, {"WIDTH", 2}, {"GONE", 2}};
  ASSERT_EQ(graph(manager(), {"\\A"}, {handle_item(attr::scalar_name, "WIDTH"), item_double(attr::scalar_value, 3)}),
            0);
  EXPECT_EQ(store().read, (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(store().scalars, (std::map<std::string, std::string>{{"WIDTH", "3"}, {"___NOBS___", "2"}}));
}

// No graph can be drawn: every term a scalar, or no rows in any source.
// The note names the template; no output reaches the destination.
TEST_F(ManagerGraph, NoColumnOrNoRowsGivesTheNoteAndNoOutput) {
  stored("\\A", {"x"}, {{1.0}});
  stored("\\EMPTY", {"x"}, {});
  const struct {
    const char* path;
    std::vector<std::pair<std::string, int32_t>> terms;
  } cases[] = {{"\\A", {{"WIDTH", 2}}}, {"\\EMPTY", {{"x", 5}}}};
  Object* m = manager();
  size_t notes = 0;
  for (const auto& c : cases) {
    store().terms = c.terms;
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
TEST_F(ManagerGraph, BadRequests) {
  stored("\\A", {"x"}, {{1.0}});
  store().terms = {{"x", 5}};
  Object* m = manager();
  EXPECT_EQ(graph(m, {"\\A"}, {handle_item(attr::scalar_name, "WIDTH")}), st::make(0x80008021u));
  EXPECT_TRUE(conditions().empty());
  EXPECT_EQ(graph(m, {"\\A", "\\MISSING"}), 0);
  EXPECT_EQ(conditions(), std::vector<int32_t>{stepcond::failure});
  EXPECT_TRUE(store().read.empty());
  EXPECT_TRUE(store().entries.empty());
  EXPECT_EQ(send(m, sel::add_graph), st::make(0x80008021u));
}

// A graph output the manager cannot end (its document path cannot be had)
// fails the step and is not left behind in the request's pool.
TEST_F(ManagerGraph, AnOutputThatCannotEndIsNotLeftBehind) {
  stored("\\A", {"x"}, {{1.0}});
  store().terms = {{"x", 5}};
  g_graph_answer = st::make(0x80000000u);
  Object* m = manager();
  EXPECT_EQ(graph(m, {"\\A"}, {item_i32(attr::document_path_out, 0)}), 0);
  g_graph_answer = 0;
  EXPECT_EQ(conditions(), std::vector<int32_t>{stepcond::failure});
  // The manager's end notifies what is still registered with it.
  host_delete(m, 1, std::vector{item_flag(attr::delete_principal, 1)}.data());
  forget(m);
}

// A label/value table: a name labelling one row gives a scalar, labelling
// three rows a column of three values; the graph's longer column runs on
// and the shorter one is empty after its end.
TEST_F(ManagerGraph, LabelValueTablesGiveScalarsAndColumns) {
  stored("\\A", {"x"}, {{1.0}, {2.0}, {3.0}, {4.0}, {5.0}});
  const StringHandle width = h("WIDTH"), size = h("SIZE");
  stored("\\F", {"Label1", "tValue1", "nValue1"},
         {{width, "", 3.0}, {size, "", 10.0}, {size, "", 20.0}, {h("OTHER"), "", 0.0}, {size, "", 40.0}});
  ASSERT_EQ(send(store().tables["\\F"].data, sel::scalar_set, handle_item(attr::scalar_name, "___FACTOID___"),
                 item_i32(attr::scalar_value, 1)),
            0);
  store().terms = {{"x", 5}, {"WIDTH", 2}, {"SIZE", 2}};
  ASSERT_EQ(graph(manager(), {"\\A", "\\F"}), 0);
  Rows got = store().read;
  for (auto& row : got) std::sort(row.begin(), row.end());
  EXPECT_EQ(got, (Rows{{"1", "10"}, {"2", "20"}, {"3", "40"}, {".", "4"}, {".", "5"}}));
  EXPECT_EQ(store().scalars["WIDTH"], "3");
  EXPECT_TRUE(store().helpers.empty());
  EXPECT_TRUE(conditions().empty());
}

// With timestamps asked for, a graph is framed by two STG_TIMESTAMP lines.
TEST_F(ManagerGraph, TimestampsFrameTheGraph) {
  stored("\\A", {"x"}, {{1.0}});
  store().terms = {{"x", 5}};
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
// second source has the column too. "DATA." before a name is dropped.
TEST_F(ManagerGraph, TheDataSetIsAskedRightAfterASourceThatLacksTheColumn) {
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

  stored("\\A", {"x"}, {{1.0}, {2.0}});
  stored("\\B", {"weight", "data.weight"}, {{100.0, 200.0}});
  // Named by library and member, or by a data set the procedure holds open.
  DsHandle open_one = 0;
  ASSERT_EQ(xoopen(&open_one, &member, ds_open::input), 0);
  AttributeItem handle = item_i64(attr::dataset_handle, static_cast<int64_t>(open_one));
  const std::vector<std::vector<AttributeItem>> namings = {
      {item_text(attr::library, "GLIB"), item_text(attr::member, "CARS")}, {handle}};
  for (const auto& naming : namings) {
    store().terms = {{"x", 5}, {"data.weight", 5}};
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

// Three stored tables joined into one table output for the internal
// document: the first table's columns, every table's rows in order, a column
// a table lacks empty in its rows; the graph then reads the stored result.
TEST_F(ManagerGraph, JoinedTablesGiveOneTableOutputFirst) {
  add_reading_destination("DOCUMENT");
  open("DOCUMENT", {item_flag(attr::route, 1)});
  stored("\\T1", {"x", "tname"}, {{1.0, "a"}, {2.0, "b"}});
  stored("\\T2", {"x"}, {{3.0}});
  stored("\\T3", {"tname", "x"}, {{"c", 4.0}});
  store().terms = {{"x", 5}};
  std::vector<StringHandle> tables = {h("\\T1"), h("\\T2"), h("\\T3")};
  AttributeItem join = item_of(attr::join_tables, ty::pointer);
  join.v.counted.len = 3;
  join.p.ptr = tables.data();
  AttributeItem path = item_i32(attr::table_path_out, 0);
  std::vector<AttributeItem> items = {handle_item(attr::name, "Scatter"), handle_item(attr::template_name, "Graph.Scatter"),
                                      join, handle_item(attr::join_name, "Joined"), path};
  ASSERT_EQ(send(manager(), sel::add_graph, std::span<AttributeItem>(items)), 0);
  ASSERT_GE(store().document_read.size(), 4u);
  store().document_read.resize(4);  // the graph output reaches the document too
  EXPECT_EQ(store().document_read, (Rows{{"1", "a"}, {"2", "b"}, {"3", ""}, {"4", "c"}}));
  EXPECT_EQ(store().asked, std::vector<std::string>{"\\Xproc\\Joined"});
  EXPECT_EQ(store().read, (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
  EXPECT_EQ(items[4].type, ty::handle);
  EXPECT_TRUE(conditions().empty());
}

// The caller's 3754 comes back as a string handle: the graph output's
// document path, as the graph document's manager answers it.
TEST_F(ManagerGraph, TheDocumentPathComesBackAsAHandle) {
  stored("\\A", {"x"}, {{1.0}});
  store().terms = {{"x", 5}};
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
  EXPECT_EQ(yolgstr_copy(strings(), static_cast<StringHandle>(items[3].v.ptr)).substr(0, 7), "stored:");
  EXPECT_EQ(store().read.size(), 1u);
}

}  // namespace
