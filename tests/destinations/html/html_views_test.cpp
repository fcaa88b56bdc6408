// The HTML graphics-segment and report views through an open HTML adapter,
// and the quiet report views the host supplies: the graph's replay with the
// adapter's title and footnote choices, the body's table counter, the line
// breaks between report pages written into one body file, the page heading
// as a caption in an association, and outputs of the quiet kinds that write
// nothing.
#include "destinations/generic/adapter/table_view_internal.h"
#include "host/services/title_store.h"
#include "html_views_fixture.h"
#include "report/table_adapter_fixture.h"
#include "shipped/shipped_store.h"
#include "yol/include/control_blocks.h"

namespace {
using namespace html_test;

using HtmlViews = HtmlViewsTest;

// Titles drawn in the graph (the adapter's flags 554 and 1792 set, as at
// creation) are not drawn again as HTML; cleared flags ask the replay to
// leave them out.
TEST_F(HtmlViews, TheGraphTakesTitlesAndFootnotesAsTheAdapterChooses) {
  const struct {
    const char* name;
    int32_t titles, footnotes;
    int32_t no_titles, no_footnotes;
  } cases[] = {
      {"both in the graph", 1, 1, 0, 0},
      {"titles in HTML", 0, 1, 1, 0},
      {"footnotes in HTML", 1, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    ASSERT_EQ(send(adapter_, sel::set_attrs, {item_i32(attr::gtitle, c.titles), item_i32(attr::gfootnote, c.footnotes)}),
              0);
    replay_->calls.clear();
    ASSERT_EQ(add("GRSEG_VIEW", graph_data(1)), 0) << log_;
    ASSERT_EQ(replay_->calls.size(), 1u) << log_;
    const ReplayCall& call = replay_->calls[0];
    EXPECT_EQ(call.library + "." + call.catalog + "." + call.entry, "GLIB.GSEG.PIE");
    EXPECT_EQ(call.no_titles, c.no_titles);
    EXPECT_EQ(call.no_footnotes, c.no_footnotes);
    EXPECT_EQ(genoda_data(adapter_)->view_kind, 1);
    // The adapter writes the titles the graph does not draw.
    host_title_store_reset();
    ASSERT_EQ(TitleLineBuilder().text("Sales by region").store(titlestore::titles, 1), 0);
    ASSERT_EQ(send(adapter_, sel::system_titles, {item_i32(0, 0)}), 0) << log_;
    ASSERT_EQ(end_last_output(), 0) << log_;
    const std::string file = finish_and_read("b.html");
    EXPECT_EQ(file.find("Sales by region") != std::string::npos, c.titles == 0) << file;
    EXPECT_NE(file.find("<img src="), std::string::npos) << file;
    host_title_store_reset();
  }
}

// Two tables and a tree in one body leave its counter at three; a graph
// segment counts as a table too.
TEST_F(HtmlViews, TheBodyCountsItsTablesTreesAndGraphs) {
  open();
  const int32_t start = table_counter();
  for (const char* kind : {"table_view", "table_view", "tree_view"}) {
    Object* view = nullptr;
    const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
    ASSERT_EQ(host_new_inst("html", kind, &view, &own_pool), 0) << kind;
    data_of<ViewData>(view, view->cls)->adapter = adapter_;
    if (std::string_view(kind) == "table_view") data_of<GenTableViewData>(view, view->cls)->document = body();
    ASSERT_EQ(send(view, sel::pre_table, {}), 0) << kind;
    host_delete(view);
  }
  EXPECT_EQ(table_counter() - start, 3);
  ASSERT_EQ(add("GRSEG_VIEW", graph_data()), 0) << log_;
  EXPECT_EQ(table_counter() - start, 4);
}

// Later pages written into one body are kept apart by four line breaks;
// a body file of their own (new-file mode 2) needs none, nor does a table
// that does not break its pages as bodies.
TEST_F(HtmlViews, ReportPagesInOneBodyAreSeparatedByFourLineBreaks) {
  const struct {
    const char* name;
    uint8_t as_body;
    int32_t mode;
    int breaks_per_later_page;
  } cases[] = {
      {"page breaks as bodies, one body file", 1, 0, 4},
      {"a body file per output", 1, 2, 0},
      {"plain page breaks", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open({item_i32(attr::newfile, c.mode)});
    {
      ReportTable t;
      ASSERT_EQ(t.make(adapter_, body(), false), 0) << log_;
      t.state().options.page_break_as_body = c.as_body;
      t.state().new_file_mode = c.mode;
      for (int page = 0; page < 3; ++page) ASSERT_EQ(t.page(), 0) << log_;
    }
    std::string all;
    for (const auto& f : std::filesystem::directory_iterator(dir_))
      if (f.path().extension() == ".html") all += finish_and_read(f.path().filename().string());
    adapter_ = nullptr;
    EXPECT_EQ(count_of(all, "<TABLE"), 3) << all;
    EXPECT_EQ(count_of(all, "<br>"), 2 * c.breaks_per_later_page) << all;
    if (c.breaks_per_later_page) {
      // All of them between one table's end and the next one's start.
      const size_t first_end = all.find("</TABLE>"), second = all.find("<TABLE", first_end);
      EXPECT_EQ(count_of(all.substr(first_end, second - first_end), "<br>"), 4) << all;
      EXPECT_EQ(count_of(all.substr(0, first_end), "<br>"), 0) << all;
    }
    for (const auto& f : std::filesystem::directory_iterator(dir_))
      if (f.path().extension() == ".html") expect_html_reader_accepts(f.path().filename().string());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
}

// The page heading goes above the table as a caption, the two held together
// by an association; a page without a heading, or with the heading in the
// box, opens no association and has no caption.
TEST_F(HtmlViews, TheReportPageHeadingIsACaptionInAnAssociation) {
  const struct {
    const char* name;
    bool page;
    uint8_t in_box;
    bool association;
  } cases[] = {
      {"a page heading", true, 0, true},
      {"the heading in the box", true, 1, false},
      {"no page dimension", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    element("Table", {size_item(attr::style_width, 80, styunit::percent)});
    {
      ReportTable t;
      ASSERT_EQ(t.make(adapter_, body(), c.page), 0) << log_;
      t.state().options.heading_in_box = c.in_box;
      ASSERT_EQ(t.page(), 0) << log_;
      EXPECT_EQ(data_of<ReportViewData>(t.view, t.view->cls)->association_open != 0, c.association);
    }
    const std::string file = finish_and_read("b.html");
    adapter_ = nullptr;
    const size_t caption = file.find("Region East"), table = file.find("<TABLE");
    if (c.association) {
      ASSERT_NE(caption, std::string::npos) << file;
      // The association's table, as wide as the report's (its style's element
      // "Table"), holds the caption, then the report's table.
      EXPECT_EQ(count_of(file, "<TABLE"), 2) << file;
      EXPECT_NE(file.find("<TABLE  rules=none frame=void width=80%>"), std::string::npos) << file;
      EXPECT_LT(table, caption) << file;
      EXPECT_LT(caption, file.find("<TABLE", table + 1)) << file;
    } else {
      EXPECT_EQ(count_of(file, "<TABLE"), 1) << file;
    }
    expect_html_reader_accepts("b.html");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
}

// The quiet kind takes its output's rows and writes nothing. (A frequency
// view draws the crosstab its template exports: program crosstab_drawn.)
TEST_F(HtmlViews, RepOutputsWriteNothing) {
  open();
  for (const char* kind : {"REP_VIEW"}) {
    SCOPED_TRACE(kind);
    Object* data = nullptr;
    ASSERT_EQ(host_new_inst("yol", "data", &data, nullptr), 0);
    data_.push_back(data);
    int32_t cell = 0;
    ASSERT_EQ(send(data, sel::new_col, {handle_item(attr::name, "n"), item_i32(attr::value_type, 3),
                                        item_ptr(attr::source, &cell)}),
              0);
    ASSERT_EQ(send(data, sel::odo_init, {}), 0);
    const std::string before = read_file(dir_ / "b.html");
    ASSERT_EQ(add(kind, data), 0) << log_;
    for (cell = 1; cell <= 3; ++cell) ASSERT_EQ(send(data, sel::put, {}), 0);
    ASSERT_EQ(send(data, sel::term, {}), 0) << log_;
    data_.pop_back();  // the data object ends with its last reader
    ASSERT_EQ(end_last_output(), 0) << log_;
    EXPECT_EQ(read_file(dir_ / "b.html"), before);
  }
  EXPECT_EQ(count_of(finish_and_read("b.html"), "<TABLE"), 0);
}

}  // namespace

namespace {
using namespace html_test;
using testing_support::FixtureModel;
using testing_support::ModelNode;
using testing_support::relational_table;
using testing_support::Stage;
using testing_support::stage;

// A row of the batch listing: the counted text a text column reads, then
// the carriage control.
struct ListingLine {
  uint16_t capacity;
  uint16_t length;
  uint32_t unused;
  const char* text;
  uint8_t control;
};

class OneBody : public HtmlViewsTest {
 protected:
  // A function tree of two lines ("P:" over "Q R", "A:" over "0.5").
  Status tree() {
    Object* t = nullptr;
    if (Status s = host_new_inst("yol", "datatree", &t, nullptr); failed(s)) return s;
    Status s = send(t, sel::init, {});
    if (!failed(s)) s = add("TREE_VIEW", t);
    if (failed(s)) {
      host_delete(t);
      return s;
    }
    for (const auto& [text, level] : {std::pair{"root", 1}, {"P", 2}, {"Q", 3}, {"R", 3}, {"A", 2}, {"0.5", 3}}) {
      AttributeItem v = handle_item(attr::node_value, text);
      if (failed(s = send(t, sel::put, {v, item_i32(attr::node_level, level)}))) return s;
    }
    if (failed(s = send(t, sel::term, {}))) return s;  // the tree ends with its reader
    return end_last_output();
  }
  // A listing of three lines, the first starting a page.
  Status listing() {
    Object* o = nullptr;
    if (Status s = host_new_inst("yol", "data", &o, nullptr); failed(s)) return s;
    Status s = 0;
    for (const auto& [name, type, offset, length] :
         {std::tuple{"c1", coltype::byte, static_cast<int32_t>(offsetof(ListingLine, control)), 0},
          {"c2", coltype::counted, 0, 21}}) {
      std::vector<AttributeItem> col = {handle_item(attr::name, name), item_i32(attr::value_type, type),
                                        item_i32(attr::offset, offset)};
      if (length) col.push_back(item_i32(attr::length, length));
      if (!failed(s)) s = send(o, sel::new_col, col);
    }
    if (!failed(s)) s = send(o, sel::odo_init, {});
    if (!failed(s)) s = add("BATCH_VIEW", o);
    if (failed(s)) {
      host_delete(o);
      return s;
    }
    const std::pair<char, std::string> lines[] = {{'1', "Obs  Name   Age"}, {' ', "  1  Ann     31"}, {' ', "  2  Bob <7>"}};
    for (const auto& [control, text] : lines) {
      ListingLine line{0, static_cast<uint16_t>(text.size()), 0, text.data(), static_cast<uint8_t>(control)};
      if (failed(s = send(o, sel::put, {item_ptr(attr::source, &line)}))) return s;
    }
    if (failed(s = send(o, sel::term, {}))) return s;
    return end_last_output();
  }
  // Two pages of the report table, each with its page heading.
  Status report() {
    ReportTable t;
    Status s = t.make(adapter_, body(), true);
    t.state().options.page_break_as_body = 1;
    for (int page = 0; page < 2 && !failed(s); ++page) s = t.page();
    return s;
  }
  Status graph() {
    Status s = add("GRSEG_VIEW", graph_data());
    return failed(s) ? s : end_last_output();
  }
  // The shipped tables' template store in QUVHELP before the session starts:
  // the report-model table stages through the document destination, which
  // restores its staging template from there.
  // The session is started with the real server: its class is found before
  // the fixture registers the server double a plain HTML session starts with,
  // so the session's server (kept aside while the HTML doubles serve the
  // adapter) is the one the staging road opens its destination through.
  void SetUp() override {
    libraries_.emplace("htmlreport", testing_support::TempLibraries::Help::present);
    const std::filesystem::path source = std::filesystem::path(YOL_SOURCE_DIR) / "shipped/templates/tables.tpl";
    ASSERT_EQ(shipped::write_store({source}, libraries_->root() / "help"), "");
    host_register_module("quvyol", quvyol);
    ClassRecord* server = nullptr;
    ASSERT_EQ(host_find_class("YOL", "SERVER", &server), 0);
    HtmlViewsTest::SetUp();
    ASSERT_NE(real_server_, nullptr);
    ASSERT_EQ(real_server_->cls, server) << "the session's server is the real one";
  }
  // A relational table of the report model through the table adapter on the
  // session's real server, output manager, document destination and table
  // helper; its final output comes here and is drawn by the destination's
  // bitable view.
  Status report_model_table() {
    testing_support::register_report_modules();
    testing_support::add_table_adapter_observers();
    testing_support::observers().clear();
    stage() = Stage{};
    stage().strings = manager_;
    SessionControlBlock* block = yolggcb(session_->context);
    if (!block || !real_server_) return st::attr_not_set;
    stage().options = &block->options;
    // The task's manager connects to the session's real server (the HTML
    // doubles' server takes no connections); it goes at the test's end.
    Object* html_server = block->server.object;
    block->server.object = real_server_;
    Object* task_manager = nullptr;
    const Status made = host_new_inst("yol", "manager", &task_manager, nullptr);
    block->server.object = html_server;
    if (failed(made)) return made;
    task_manager_ = task_manager;
    stage().real_manager = task_manager;
    Object* output_manager = testing_support::observer("RPTMGR", task_manager, output_pool_);
    Object* client = make("BI", "GIXClient",
                          {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())), item_obj(attr::string_manager, manager_)});
    Object* adapter = make("BI", "Table_Adapter",
                           {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                            item_obj(attr::report_client, client), item_obj(attr::output_manager_of, output_manager),
                            item_obj(attr::string_manager, manager_)});
    if (!client || !adapter || !output_manager) return st::attr_not_set;
    Status added = -1;
    stage().at_final = [&](Object* data) { added = add("bitable_view", data, stage().report_table); };
    stage().at_final_end = [&] {
      if (!failed(added)) added = end_last_output();
    };
    ModelNode* element = relational_table(model_, {{"Region", "String", "", ""}, {"Count", "Numeric", "Text", ""}},
                                          {{{"", "North"}, {"", "3"}}, {{"", "South <S>"}, {"", "12"}}});
    obj_ref_link(&block->report_client, client);
    // The session's own server for the render, watched.
    ClassRecord* watched = nullptr;
    if (Status s = host_find_class("TEST", "RPTSERVER", &watched); failed(s)) return s;
    Object* saved = block->server.object;
    ClassRecord* real_class = real_server_->cls;
    block->server.object = real_server_;
    real_server_->cls = watched;
    Status s = send(adapter, sel::render, {item_ptr(0, model_.ref(element))});
    real_server_->cls = real_class;
    block->server.object = saved;
    obj_ref_unlink(&block->report_client);
    testing_support::drop_observers();
    stage() = Stage{};
    return failed(s) ? s : added;
  }
  void TearDown() override {
    if (task_manager_) {
      SessionControlBlock* block = yolggcb(session_->context);
      Object* html_server = block->server.object;
      block->server.object = real_server_;
      host_delete(task_manager_);
      block->server.object = html_server;
    }
    HtmlViewsTest::TearDown();
  }
  FixtureModel model_;
  Object* task_manager_ = nullptr;
};

// A report table, a report-model table from the table adapter, a tree, a
// batch listing and a graph through one open HTML destination: each lands in
// the body, in order, each table closed before the next output, and the body
// is HTML that a reader takes without a word.
TEST_F(OneBody, ReportTreeListingAndGraphShareOneBody) {
  open();
  const int32_t start = table_counter();
  ASSERT_EQ(report(), 0) << log_;
  ASSERT_EQ(report_model_table(), 0) << log_;
  ASSERT_EQ(tree(), 0) << log_;
  ASSERT_EQ(listing(), 0) << log_;
  ASSERT_EQ(graph(), 0) << log_;
  // The tree's table, the listing's and the graph's are counted; the report's pages are not.
  EXPECT_EQ(table_counter() - start, 3);
  const std::string file = finish_and_read("b.html");
  const size_t report_at = file.find("Region East"), tree_at = file.find("Q R"), listing_at = file.find("Ann     31"),
               graph_at = file.find("<img src=");
  const size_t model_at = file.find("Region label"), north_at = file.find("North"), south_at = file.find("South &lt;S&gt;");
  ASSERT_NE(report_at, std::string::npos) << file;
  ASSERT_NE(model_at, std::string::npos) << file;
  EXPECT_LT(report_at, model_at);
  EXPECT_LT(model_at, north_at);
  EXPECT_LT(north_at, south_at);
  EXPECT_LT(south_at, tree_at);
  EXPECT_LT(file.find("</TABLE>", south_at), tree_at) << "the report-model table is closed first" << file;
  ASSERT_NE(tree_at, std::string::npos) << file;
  ASSERT_NE(listing_at, std::string::npos) << file;
  ASSERT_NE(graph_at, std::string::npos) << file;
  EXPECT_LT(report_at, tree_at);
  EXPECT_LT(tree_at, listing_at);
  EXPECT_LT(file.find("</TABLE>", listing_at), graph_at) << "the listing's table is closed first" << file;
  EXPECT_NE(file.find("Bob &lt;7&gt;"), std::string::npos) << file;
  EXPECT_EQ(count_of(file, "<br>"), 4) << "the report's second page" << file;
  expect_html_reader_accepts("b.html");
}

}  // namespace
