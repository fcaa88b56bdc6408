// GENDOC.REPORT_VIEW over the host's cell walk, fed explicit crossings: the
// document events of a page (golden traces), the box cell's rules, one page
// break per later page, counts that do not fit, and the failure loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "destinations/generic/quvmrk.h"
#include "destinations/generic/report/heading_tree.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/report_view.h"
#include "destinations/generic/report/report_view_internal.h"
#include "host/core/faults.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "standins/report_cell_view.h"
#include "standins/sample/report_sample.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/yol_services.h"

namespace testing_support {
namespace {
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

std::string value_of(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte: return std::string("'") + static_cast<char>(it.v.b) + "'";
    case ty::i32: return std::to_string(it.v.i32);
    case ty::text: return "\"" + std::string(it.text_view()) + "\"";
    case ty::object: return it.v.obj ? "obj" : "null";
    case ty::pointer: return it.v.ptr ? "ptr" : "null";
    case ty::dbl: {
      char text[32];
      std::snprintf(text, sizeof text, "%g", it.v.d);
      return text;
    }
    default: return "type" + std::to_string(it.type);
  }
}

Status record(std::string who, int32_t selector, int32_t count, AttributeItem* items) {
  std::string line = who + " " + std::string(wobsels(selector));
  for (int32_t i = 0; i < count; ++i) {
    // The raw value's address, the heading marker and the value type say
    // little in a trace line; the rest is what the destination sees.
    if (items[i].id == attr::raw_value || items[i].id == attr::override_no_cache || items[i].id == attr::override_style)
      continue;
    line += " " + (items[i].id ? std::to_string(items[i].id) : std::string()) + "=" + value_of(items[i]);
  }
  events().push_back(line);
  return 0;
}
Status doc_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  return record("doc", selector, count, items);
}
Status oda_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  return record("oda", selector, count, items);
}

// A style object that says what is asked of it; a duplicate is another one.
Status style_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  return record("style", selector, count, items);
}
Status style_duplicate(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  AttributeItem placement = item_ptr(attr::pool, in.ptr(attr::copy_pool));
  events().push_back("style " + std::string(wobsels(selector)));
  return host_new_inst("trep", "style", &items[0].v.obj, &placement);
}
// A style that is its own element of every name.
Status style_export(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return st::bad_item;
  items[1].v.obj = self;
  return 0;
}
Status style_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  events().push_back("style delete");
  return call_fixed(self, context->parent, selector, count, items);
}

// The method whose first allocation fails (then the retry after make_room too).
int32_t g_tight_selector = 0;
Status tight_make_room(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  faults::fail_nth(faults::Site::pool_allocation, 1);
  return 0;
}
Status tight_method(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  if (selector == g_tight_selector) faults::fail_nth(faults::Site::pool_allocation, 1);
  return send_to(self, context->parent, selector, std::span<AttributeItem>(items, static_cast<size_t>(count)));
}

// The adapter's contents list, when a test gives it one.
Object* g_contents = nullptr;
Status oda_attrs(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id != attr::contents_flag) return st::attr_not_set;
    items[i].v.obj = g_contents;
  }
  return 0;
}

struct ViewEnv : SessionEnv {
  ~ViewEnv() {
    faults::reset();
    g_tight_selector = 0;
    g_contents = nullptr;
    zyold();
  }
  ViewEnv() {
    zyoli();  // the main module's services, as a loaded module finds them
    yolv::yolgsm();  // the session's string store, which outlives any one view
    host_register_module("quvmrk", quvmrk);
    events().clear();
    std::vector<TestMethod> doc;
    for (int32_t s : {sel::table_start, sel::table_end, sel::colspec_start, sel::colspec, sel::colspec_end,
                      sel::head_start, sel::head_end, sel::body_start, sel::body_end, sel::row_start, sel::row_end,
                      sel::format_cell, sel::format_caption, sel::association_start, sel::association_end,
                      sel::list_start, sel::list_end})
      doc.push_back({s, doc_event});
    add_test_class({"TREP", "DOC", "BASE.OBJECT", 0, doc, {}});
    add_test_class({"TREP", "STYLE", "BASE.OBJECT", 0,
                    {{sel::duplicate, style_duplicate}, {sel::merge, style_event}, {sel::format_val, style_event},
                     {sel::delete_, style_delete}, {sel::export_obj, style_export}},
                    {}});
    // A view whose make_room frees nothing: the retry fails as well.
    add_test_class({"TREP", "TIGHT_VIEW", "GENDOC.REPORT_VIEW", static_cast<int32_t>(sizeof(ReportViewData)),
                    {{sel::make_room, tight_make_room}, {sel::setup, tight_method}, {sel::output_page, tight_method}},
                    {}});
    add_test_class({"TREP", "ODA", "BASE.OBJECT", 0,
                    {{sel::new_page, oda_event}, {sel::new_body, oda_event}, {sel::add_object, oda_event},
                     {sel::end_object, oda_event}, {sel::get_attrs, oda_attrs}},
                    {}});
  }
};

// Labels: 1 "Sex", 2 "Age", 3 "Mean", 4 "Region". Levels: Sex 1 F, 2 M;
// Age its number; Region 1 East, 2 West.
// The stand-ins' sample table: Sex by Mean in the columns; Age in the rows
// (when asked); Region as the page (when asked). One crossing each, so one
// crossing cell. Each heading's style is a record of its own, all "Header".
struct Table : ReportSample {
  StyleRecord label_style = report_style_named("Header"), row_style = report_style_named("Header"),
              column_style = report_style_named("Header");
  CrossingTerm& age_term = row_term;
  bool blank_row_statistic = false;
  int64_t sex_label = 1;
  const StyleRecord* sex_values = nullptr;  // the levels' style (else the label's)
  Pool* page_pool = nullptr;
  Object* view = nullptr;
  Object* doc = nullptr;
  Object* oda = nullptr;

  const char* view_class = "report_view";
  std::function<void(ReportCellViewState&)> before_setup;  // changes the table before the view sets up

  Status make(bool rows, bool page) {
    columns = {report_term(term_type::class_variable, sex_label, &sex, &label_style),
               report_term(term_type::statistic, 3, nullptr, &column_style)};
    if (sex_values) columns[0].value_style = sex_values;
    row_term = blank_row_statistic ? report_term(term_type::statistic, 0, nullptr, &label_style)
                                   : report_term(term_type::class_variable, 2, &age, &row_style);
    page_terms = {report_term(term_type::class_variable, 4, &region, &label_style)};
    page_pool = wmrpc(0, 1024, 0, host_current_context());
    if (!page_pool) return st::out_of_memory;
    Status s = host_new_inst("trep", "doc", &doc, nullptr);
    if (!s) s = host_new_inst("trep", "oda", &oda, nullptr);
    if (!s) s = host_new_inst(view_class == std::string("report_view") ? "gendoc" : "trep", view_class, &view, nullptr);
    if (s) return s;
    ReportCellViewState& c = *report_cell_view_state(view);
    c.adapter = oda;
    c.document = doc;
    lay_out(c, rows, page, page_pool);
    if (before_setup) before_setup(c);
    return send(view, sel::setup);
  }
  ~Table() {
    host_delete(view);
    host_delete(doc);
    host_delete(oda);
    if (page_pool) xmpoold(page_pool);  // the headings of the last page
  }
  ReportCellViewState& state() { return *report_cell_view_state(view); }

  // The cells of one page: each (sex, age) in row order, region 1.
  Status page() {
    static const int64_t levels[4][3] = {{1, 12, 1}, {2, 12, 1}, {1, 13, 1}, {2, 13, 1}};
    std::vector<ReportCellVisit> visits;
    for (int32_t i = 0; i < (state().has_row ? 4 : 2); ++i) visits.push_back({0, levels[i]});
    state().levels = levels[0];
    return report_cell_view_page(view, visits);
  }
};

std::string joined() {
  std::string out;
  for (const auto& e : events()) out += e + "\n";
  return out;
}

const char kColumnHeadings[] =
    "doc colspec_start\n"
    "doc colspec =8 ='R' =5\n"
    "doc colspec =8 ='R' =5\n"
    "doc colspec_end\n"
    "doc head_start\n"
    "doc row_start\n"
    "doc format_cell 153=\"Sex\" 380=\"Header\" 103=20 922=1 843=1 842=2 2343='C'\n"
    "doc row_end\n"
    "doc row_start\n"
    "doc format_cell 153=\"F\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
    "doc format_cell 153=\"M\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
    "doc row_end\n"
    "doc row_start\n"
    "doc format_cell 153=\"Mean\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
    "doc format_cell 153=\"Mean\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
    "doc row_end\n";

std::string data_cell(const char* text) {
  return std::string("doc format_cell 153=\"") + text +
         "\" 380=\"Data\" 2343='R' 2634='B' 103=5 2543=8 1989=8 2713=2 3359=\"8.2\"\n";
}

TEST(ReportView, ColumnsOnlyWriteNoBoxCellAndOneDataRow) {
  ViewEnv env;
  Table t;
  ASSERT_EQ(t.make(false, false), 0);
  ASSERT_EQ(t.page(), 0) << joined();
  EXPECT_EQ(joined(), "doc table_start 380=\"Table\" 1612=0\n" + std::string(kColumnHeadings) +
                          "doc head_end\ndoc body_start\ndoc row_start\n" + data_cell("    1.50") +
                          data_cell("    2.50") + "doc row_end\ndoc body_end\ndoc table_end\n");
}

TEST(ReportView, RowsOpenWithTheBoxCellAndCloseEachLeafWithItsDataCells) {
  ViewEnv env;
  Table t;
  ASSERT_EQ(t.make(true, false), 0);
  t.state().options.box_text = "Box text";
  ASSERT_EQ(t.page(), 0) << joined();
  std::string headings = kColumnHeadings;
  // One row heading column; the box cell opens the first heading row, which the first heading shares.
  headings.replace(0, 18, "doc colspec_start\ndoc colspec =0 ='C' =0\n");
  headings.replace(headings.find("doc row_start\n"), 14,
                   "doc row_start\ndoc format_cell 153=\"Box text\" 380=\"Box\" 2343='C' 2634='C' 103=20 922=1 842=1 843=3\n");
  EXPECT_EQ(joined(), "doc table_start 380=\"Table\" 1612=1\n" + headings +
                          "doc head_end\ndoc body_start\ndoc row_start\n"
                          "doc format_cell 153=\"12\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n" +
                          data_cell("    1.50") + data_cell("    2.50") +
                          "doc row_end\ndoc row_start\n"
                          "doc format_cell 153=\"13\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n" +
                          data_cell("    3.50") + data_cell("    4.50") + "doc row_end\ndoc body_end\ndoc table_end\n");
}

// The lines that start with a prefix.
std::vector<std::string> lines_with(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : events())
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  return out;
}

TEST(ReportView, LaterPagesBreakOnceByPageOrBody) {
  const struct {
    const char* name;
    uint8_t as_body;
    int32_t new_file_mode;
    const char* second_page_break;
  } cases[] = {
      {"new page", 0, 0, "oda new_page 949=1"},
      {"page break as a new body", 1, 0, "oda new_body =2"},
      {"a new body in new-file mode 2 is a new page", 1, 2, "oda new_page 949=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewEnv env;
    Table t;
    ASSERT_EQ(t.make(false, false), 0);
    t.state().options.page_break_as_body = c.as_body;
    t.state().new_file_mode = c.new_file_mode;
    ASSERT_EQ(t.page(), 0);
    EXPECT_EQ(lines_with("oda new_"), std::vector<std::string>{}) << "the first page";
    const size_t first = events().size();
    ASSERT_EQ(t.page(), 0);
    EXPECT_EQ(lines_with("oda new_"), std::vector<std::string>{c.second_page_break});
    EXPECT_EQ(events()[first], c.second_page_break) << "before anything of the page";
    // Each page builds its headings again from its own cells.
    EXPECT_EQ(lines_with("doc format_cell 153=\"Sex\"").size(), 2u);
  }
}

TEST(ReportView, PageHeadingGoesInTheBoxOrAboveTheTable) {
  const struct {
    const char* name;
    uint8_t in_box;
    const char* box_text;
    std::string box_cell;
    std::vector<std::string> captions;
  } cases[] = {
      {"in the box", 1, nullptr, "153=\"Region East\"", {}},
      {"a caption, the box empty", 0, nullptr, "153=\"\"",
       {"doc format_caption 1628='T' 153=\"Region East\" 380=\"Header\" 2343='L' 576=1"}},
      {"box text wins", 1, "Box", "153=\"Box\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewEnv env;
    Table t;
    ASSERT_EQ(t.make(true, true), 0);
    t.state().options.heading_in_box = c.in_box;
    t.state().options.box_text = c.box_text;
    ASSERT_EQ(t.page(), 0) << joined();
    EXPECT_EQ(lines_with("oda add_object"), std::vector<std::string>{"oda add_object 1022=1 153=\"Region East\""});
    const auto box = lines_with("doc format_cell " + c.box_cell + " 380=\"Box\"");
    EXPECT_EQ(box.size(), 1u) << joined();
    EXPECT_EQ(lines_with("doc format_caption"), c.captions);
    EXPECT_EQ(lines_with("doc association_").size(), c.captions.empty() ? 0u : 2u);
    EXPECT_EQ(events().back(), "oda end_object");
  }
}

TEST(ReportView, AContinuedTableGetsTheCaptionBelowInAnAssociation) {
  ViewEnv env;
  Table t;
  ASSERT_EQ(t.make(false, false), 0);
  t.state().options.continuation = 1;
  ASSERT_EQ(t.page(), 0) << joined();
  EXPECT_EQ(lines_with("doc format_caption"),
            std::vector<std::string>{"doc format_caption 1628='B' 153=\"(continued)\" 380=\"AfterCaption\" 2343='L' 576=2"});
  EXPECT_EQ(events().front(), "doc association_start");
  EXPECT_EQ(events().back(), "doc association_end");
}

TEST(ReportView, NoBoxCellWithoutRowHeadingColumns) {
  ViewEnv env;
  Table t;
  t.blank_row_statistic = true;  // the only row term: a statistic without a label
  ASSERT_EQ(t.make(true, false), 0);
  ASSERT_EQ(t.page(), 0) << joined();
  EXPECT_EQ(lines_with("doc format_cell 153=\"\" 380=\"Box\""), std::vector<std::string>{});
  EXPECT_EQ(lines_with("doc table_start"), std::vector<std::string>{"doc table_start 380=\"Table\" 1612=0"});
  EXPECT_EQ(lines_with("doc format_cell 153=\"Sex\"").size(), 1u) << "the column headings still come";
}

TEST(ReportView, ABlankColumnLabelGivesItsPlaceToItsLevels) {
  ViewEnv env;
  Table t;
  t.sex_label = 0;       // Sex without a label: its levels head the columns
  t.column_levels = 2;   // the levels and Mean
  ASSERT_EQ(t.make(false, false), 0);
  ASSERT_EQ(t.page(), 0) << joined();
  const std::string text = joined();
  const size_t from = text.find("doc head_start\n"), to = text.find("doc head_end\n");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(text.substr(from, to - from),
            "doc head_start\n"
            "doc row_start\n"
            "doc format_cell 153=\"F\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
            "doc format_cell 153=\"M\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
            "doc row_end\n"
            "doc row_start\n"
            "doc format_cell 153=\"Mean\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
            "doc format_cell 153=\"Mean\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C'\n"
            "doc row_end\n");
}

// The lines from the first that starts with `from` up to the one that starts with `to`.
std::string between(const std::string& from, const std::string& to) {
  const std::string text = joined();
  const size_t a = text.find(from), b = text.find(to, a == std::string::npos ? 0 : a);
  return a == std::string::npos || b == std::string::npos ? text : text.substr(a, b - a);
}

TEST(ReportView, ANegativeLayoutGivesAClassVariableARowWhoseDataCellsSpanTwo) {
  ViewEnv env;
  Table t;
  ASSERT_EQ(t.make(true, false), 0);
  t.state().options.row_layout = -1;
  ASSERT_EQ(t.page(), 0) << joined();
  std::string spanning = data_cell("    1.50") + data_cell("    2.50");
  for (size_t at = 0; (at = spanning.find("380=\"Data\" ", at)) != std::string::npos; at += 12)
    spanning.insert(at + 11, "843=2 ");
  EXPECT_EQ(between("doc body_start", "doc body_end"),
            "doc body_start\ndoc row_start\n"
            "doc format_cell 153=\"Age\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n" +
                spanning +
                "doc row_end\ndoc row_start\n"
                "doc format_cell 153=\"12\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n"
                "doc row_end\ndoc row_start\n"
                "doc format_cell 153=\"13\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n" +
                data_cell("    3.50") + data_cell("    4.50") + "doc row_end\n");
}

// When Age's crossing goes on with a statistic, Age's own row is completed by
// a filler: the filler closes the row, and the data cells it writes still
// span the row of Age's first level.
TEST(ReportView, ANegativeLayoutRowCompletedByAFillerStillSpansTwo) {
  ViewEnv env;
  Table t;
  CrossingTerm mean = report_term(term_type::statistic, 3, nullptr, &t.row_style);
  const CrossingTerm* rows[] = {&t.row_lead, &t.age_term, &mean};
  const Crossing age_mean{2, {}, rows};
  const Crossing* row_list[] = {&age_mean};
  t.before_setup = [&](ReportCellViewState& c) {
    t.row_lead.level_count = 2;
    t.age_term.level_count = 2;
    t.age_term.has_following_part = 1;
    c.rows = {row_list, 1, 0};
  };
  ASSERT_EQ(t.make(true, false), 0);
  t.state().options.row_layout = -1;
  ASSERT_EQ(t.page(), 0) << joined();
  std::string spanning = data_cell("    1.50") + data_cell("    2.50");
  for (size_t at = 0; (at = spanning.find("380=\"Data\" ", at)) != std::string::npos; at += 12)
    spanning.insert(at + 11, "843=2 ");
  const std::string mean_cell = "doc format_cell 153=\"Mean\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n";
  EXPECT_EQ(between("doc body_start", "doc body_end"),
            "doc body_start\ndoc row_start\n"
            "doc format_cell 153=\"Age\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n"
            "doc format_cell 153=\"\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n" +
                spanning +
                "doc row_end\ndoc row_start\n"
                "doc format_cell 153=\"12\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n" +
                mean_cell +
                "doc row_end\ndoc row_start\n"
                "doc format_cell 153=\"13\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='L' 2634='T'\n" +
                mean_cell + data_cell("    3.50") + data_cell("    4.50") + "doc row_end\n");
}

TEST(ReportView, ADataCellThatMergesTakesItsHeadingsStyleBySource) {
  const struct {
    const char* name;
    uint8_t flags;
    uint8_t source;
    const char* style;
  } cases[] = {
      {"the column's heading", style_flag::from_heading, style_source::column_heading, "ColumnHead"},
      {"the row's heading", style_flag::from_heading, style_source::row_heading, "RowHead"},
      {"the caption's style", style_flag::from_heading, style_source::caption, "BeforeCaption"},
      {"no merge without the bit", 0, style_source::column_heading, "Data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewEnv env;
    Table t;
    t.row_style = report_style_named("RowHead");
    t.column_style = report_style_named("ColumnHead");
    ASSERT_EQ(t.make(true, false), 0);
    t.cell.style.flags = c.flags;
    t.cell.style_source = c.source;
    t.state().styles.data = &t.data;  // the template's data style, not the cell's own record
    ASSERT_EQ(t.page(), 0) << joined();
    const auto cells = lines_with("doc format_cell 153=\"    ");
    ASSERT_EQ(cells.size(), 4u);
    for (const auto& line : cells) EXPECT_NE(line.find(std::string("380=\"") + c.style + "\""), std::string::npos) << line;
  }
}

TEST(ReportView, MergedStylesAreDuplicatesDeletedWhenThePageEnds) {
  ViewEnv env;
  Table t;
  Object* heading_style = nullptr;
  Object* cell_style = nullptr;
  ASSERT_EQ(host_new_inst("trep", "style", &heading_style, nullptr), 0);
  ASSERT_EQ(host_new_inst("trep", "style", &cell_style, nullptr), 0);
  t.column_style.style = heading_style;
  ASSERT_EQ(t.make(false, false), 0);
  t.cell.style.style = cell_style;
  t.cell.style.flags = style_flag::from_heading;
  t.cell.style_source = style_source::column_heading;
  t.state().styles.data = &t.data;
  ASSERT_EQ(t.page(), 0) << joined();
  // Per data cell: the heading's duplicate merged into the cell's.
  EXPECT_EQ(lines_with("style duplicate").size(), 4u);
  EXPECT_EQ(lines_with("style merge").size(), 2u);
  const auto end = std::find(events().begin(), events().end(), "doc table_end");
  EXPECT_EQ(std::count(end, events().end(), "style delete"), 4) << joined();
  host_delete(heading_style);
  host_delete(cell_style);
}

TEST(ReportView, ColumnLevelsTakeTheirLabelsStyleWhenItIsWritten) {
  ViewEnv env;
  Table t;
  Object* label_object = nullptr;
  Object* level_object = nullptr;
  ASSERT_EQ(host_new_inst("trep", "style", &label_object, nullptr), 0);
  ASSERT_EQ(host_new_inst("trep", "style", &level_object, nullptr), 0);
  StyleRecord levels = report_style_named("Levels");
  levels.flags = style_flag::from_heading;
  levels.style = level_object;
  t.sex_values = &levels;
  t.label_style.style = label_object;
  ASSERT_EQ(t.make(false, false), 0);
  ASSERT_EQ(t.page(), 0) << joined();
  EXPECT_EQ(lines_with("doc format_cell 153=\"F\" 380=\"Header\"").size(), 1u) << joined();
  EXPECT_EQ(lines_with("doc format_cell 153=\"M\" 380=\"Header\"").size(), 1u);
  // Each level: its own style's duplicate merged with the label's; all deleted with the page.
  EXPECT_EQ(lines_with("style duplicate").size(), 4u);
  EXPECT_EQ(lines_with("style merge").size(), 2u);
  const auto end = std::find(events().begin(), events().end(), "doc table_end");
  EXPECT_EQ(std::count(end, events().end(), "style delete"), 4) << joined();
  host_delete(label_object);
  host_delete(level_object);
}

// Age as a numeric variable with a format; Sex as character.
bool level_info(const void*, int16_t index, int64_t number, ReportLevelInfo* out) {
  if (index == 2) *out = {5, 6, 85, false, "F6.5", static_cast<double>(number)};
  else if (index == 1) *out = {20, 1, 0, false, "$1.", 0};
  else return false;
  return true;
}

TEST(ReportView, LevelCellsCarryTheirVariablesTypeAndFormat) {
  ViewEnv env;
  Table t;
  ASSERT_EQ(t.make(true, false), 0);
  t.state().texts.level_info = level_info;
  ASSERT_EQ(t.page(), 0) << joined();
  // A numeric level: its type and the coded format name; a character one keeps its own name.
  EXPECT_EQ(lines_with("doc format_cell 153=\"12\""),
            std::vector<std::string>{"doc format_cell 153=\"12\" 380=\"Header\" 103=5 922=1 843=1 842=1 2343='L' "
                                     "2634='T' 1989=6 2713=5 3359=\"D\" 2543=8"});
  EXPECT_EQ(lines_with("doc format_cell 153=\"F\""),
            std::vector<std::string>{"doc format_cell 153=\"F\" 380=\"Header\" 103=20 922=1 843=1 842=1 2343='C' "
                                     "1989=1 2713=0 3359=\"$1.\" 2543=1"});
  HeadingRecord level{};
  level.kind = heading_kind::class_level;
  level.level_index = 2;
  level.label = 13;
  Object* node = nullptr;
  ASSERT_EQ(report_new_node(&level, nullptr, -1, t.page_pool, &node), 0);
  AttributeItem raw = item_of(attr::raw_level_value, ty::text);
  ASSERT_EQ(send(t.view, sel::output_class_level, item_obj(attr::positional, node), raw), 0);
  EXPECT_EQ(raw.type, ty::dbl);
  EXPECT_EQ(raw.v.d, 13.0) << "a numeric level's raw value";
  host_delete(node);
}

TEST(ReportView, AnAllocationThatFailsAgainAfterMakeRoomIsRefused) {
  {
    SCOPED_TRACE("set-up");
    ViewEnv env;
    Table t;
    t.view_class = "tight_view";
    g_tight_selector = sel::setup;  // the heading entries
    EXPECT_EQ(t.make(true, false), st::out_of_memory);
  }
  {
    SCOPED_TRACE("a page's per-column headings");
    ViewEnv env;
    Table t;
    t.view_class = "tight_view";
    ASSERT_EQ(t.make(false, false), 0);
    t.cell.style.flags = style_flag::from_heading;
    t.cell.style_source = style_source::column_heading;
    g_tight_selector = sel::output_page;
    EXPECT_EQ(t.page(), st::make(0x8000801Eu));
    EXPECT_NE(host_status_text(st::make(0x80008021u)).find("REPORT_VIEW.output_page"), std::string::npos)
        << host_status_text(st::make(0x80008021u));
  }
}

TEST(ReportView, APagedTableKeepsItsPagesInAContentsFolder) {
  const struct {
    const char* name;
    bool page, contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"paged, with contents", true, true, {"doc list_start 380=\"ContentFolder\"", "doc list_end"}},
      {"not paged", false, true, {}},
      {"no contents list", true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewEnv env;
    Object* contents = nullptr;
    ASSERT_EQ(host_new_inst("trep", "doc", &contents, nullptr), 0);
    if (c.contents) g_contents = contents;
    {
      Table t;
      ASSERT_EQ(t.make(true, c.page), 0);
      EXPECT_EQ(events().size(), c.lines.empty() ? 0u : 1u) << "opened at set-up";
      ASSERT_EQ(t.page(), 0);
    }
    EXPECT_EQ(lines_with("doc list_"), c.lines);
    if (!c.lines.empty()) {
      EXPECT_EQ(events().back(), "doc list_end") << "closed when the view goes";
    }
    host_delete(contents);
  }
}

TEST(ReportView, CellValuesRunTheValueFormattingOfTheirStyles) {
  const struct {
    const char* name;
    bool own_style;  // the cell's style record asks for its own style's formatting too
    std::vector<std::string> heard;
  } cases[] = {
      // The level headings F and M run their value style's first.
      {"the style element the record names",
       false,
       {"style format_val =\"F\"", "style format_val =\"M\"", "style format_val =1.5", "style format_val =2.5"}},
      {"and the record's own style",
       true,
       {"style format_val =\"F\"", "style format_val =\"M\"", "style format_val =1.5", "style format_val =1.5",
        "style format_val =2.5", "style format_val =2.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewEnv env;
    Object* style = nullptr;
    ASSERT_EQ(host_new_inst("trep", "style", &style, nullptr), 0);
    {
      Table t;
      ASSERT_EQ(t.make(false, false), 0);
      t.state().style = style;
      if (c.own_style) {
        t.cell.style.flags = style_flag::format_value;
        t.cell.style.style = style;
      }
      ASSERT_EQ(t.page(), 0) << joined();
      EXPECT_EQ(lines_with("style format_val"), c.heard);
    }
    host_delete(style);
  }
}

TEST(ReportView, AClassLevelAnswersItsTextAndRunsItsValueStyle) {
  ViewEnv env;
  Table t;
  ASSERT_EQ(t.make(true, false), 0);
  Object* style = nullptr;
  ASSERT_EQ(host_new_inst("trep", "style", &style, nullptr), 0);
  t.state().style = style;
  HeadingRecord level{};
  level.kind = heading_kind::class_level;
  level.level_index = 2;  // Age
  level.label = 13;
  level.style = &t.row_style;
  Object* node = nullptr;
  ASSERT_EQ(report_new_node(&level, nullptr, -1, t.page_pool, &node), 0);
  AttributeItem raw = item_of(attr::raw_level_value, ty::text), text = item_of(attr::text, ty::text);
  ASSERT_EQ(send(t.view, sel::output_class_level, item_obj(attr::positional, node), raw, text), 0);
  EXPECT_EQ(raw.text_view(), "13");
  EXPECT_EQ(text.text_view(), "13");
  EXPECT_EQ(lines_with("style format_val"), std::vector<std::string>{"style format_val =\"13\""});
  // A node that is no level, and a level index past the table's class variables.
  level.kind = heading_kind::label;
  EXPECT_EQ(send(t.view, sel::output_class_level, item_obj(attr::positional, node)), st::bad_item);
  level.kind = heading_kind::class_level;
  level.level_index = 4;
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(send(t.view, sel::output_class_level, item_obj(attr::positional, node)), st::bad_item);
  host_log_capture(nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  host_delete(node);
  host_delete(style);
}

// Draws one page whose columns are Sex * Mean (two data columns) beside a
// second crossing over one more data column; the heading rows come back.
std::string two_crossing_headings(Table& t, const Crossing& second) {
  const Crossing* columns[] = {&t.column_crossing, &second};
  CrossingCell cells[2];
  const uint8_t no_sharing[2] = {0, 0};
  const int32_t column_map[3] = {0, 0, 1};
  const int16_t widths[3] = {8, 8, 8};
  t.before_setup = [&](ReportCellViewState& c) {
    cells[0] = cells[1] = t.cell;
    c.columns = {columns, 2, 0};
    c.cells = cells;
    c.cell_count = 2;
    c.data_columns = 3;
    c.column_map = column_map;
    c.column_widths = widths;
    c.options.column_level_flags = no_sharing;
    c.pending_count = 3;
  };
  if (t.make(false, false) != 0) return "make failed";
  const int64_t levels[2][3] = {{1, 12, 1}, {2, 12, 1}};
  const ReportCellVisit visits[] = {{0, levels[0]}, {0, levels[1]}, {1, levels[0]}};
  t.state().levels = levels[0];
  if (report_cell_view_page(t.view, visits) != 0) return "page failed: " + joined();
  return between("doc head_start", "doc head_end");
}

TEST(ReportView, AShortColumnCrossingsHeadingReachesDownOverTheRowsItLacks) {
  ViewEnv env;
  Table t;
  // A second column crossing "All" of one level beside Sex * Mean's three.
  CrossingTerm all_lead{}, all{};
  all_lead.element_kind = crossing_element::operator_;
  all_lead.level_count = 3;
  all_lead.breadth = 3;
  all = report_term(term_type::other, 4, nullptr, &t.label_style);
  all.level_count = 1;
  const CrossingTerm* all_elements[] = {&all_lead, &all};
  const Crossing all_crossing{1, {}, all_elements};
  const std::string cell = " 380=\"Header\" 103=20 922=1 ";
  EXPECT_EQ(two_crossing_headings(t, all_crossing),
            "doc head_start\ndoc row_start\n"
            "doc format_cell 153=\"Sex\"" + cell + "843=1 842=2 2343='C'\n"
            "doc format_cell 153=\"Region\"" + cell + "843=3 842=1 2343='C'\n"
            "doc row_end\ndoc row_start\n"
            "doc format_cell 153=\"F\"" + cell + "843=1 842=1 2343='C'\n"
            "doc format_cell 153=\"M\"" + cell + "843=1 842=1 2343='C'\n"
            "doc row_end\ndoc row_start\n"
            "doc format_cell 153=\"Mean\"" + cell + "843=1 842=1 2343='C'\n"
            "doc format_cell 153=\"Mean\"" + cell + "843=1 842=1 2343='C'\n"
            "doc row_end\n");
}

// A blank column label whose crossing reaches down over rows writes an empty
// cell over those rows and gives its place to what lies below it: the level
// under it lands in the last heading row, and every heading row is ended once.
TEST(ReportView, ABlankColumnLabelThatReachesDownKeepsItsLevelsInTheLastRow) {
  ViewEnv env;
  Table t;
  // A second column crossing: Region without a label, its levels under it.
  CrossingTerm region_lead{}, region{};
  region_lead.element_kind = crossing_element::operator_;
  region_lead.level_count = 3;
  region_lead.breadth = 3;
  region = report_term(term_type::class_variable, 0, &t.region, &t.label_style);
  const CrossingTerm* region_elements[] = {&region_lead, &region};
  const Crossing region_crossing{1, {}, region_elements};
  const std::string cell = " 380=\"Header\" 103=20 922=1 ";
  EXPECT_EQ(two_crossing_headings(t, region_crossing),
            "doc head_start\ndoc row_start\n"
            "doc format_cell 153=\"Sex\"" + cell + "843=1 842=2 2343='C'\n"
            "doc format_cell 153=\"\"" + cell + "843=2 842=1 2343='C'\n"
            "doc row_end\ndoc row_start\n"
            "doc format_cell 153=\"F\"" + cell + "843=1 842=1 2343='C'\n"
            "doc format_cell 153=\"M\"" + cell + "843=1 842=1 2343='C'\n"
            "doc row_end\ndoc row_start\n"
            "doc format_cell 153=\"Mean\"" + cell + "843=1 842=1 2343='C'\n"
            "doc format_cell 153=\"Mean\"" + cell + "843=1 842=1 2343='C'\n"
            "doc format_cell 153=\"East\"" + cell + "843=1 842=1 2343='C'\n"
            "doc row_end\n");
}

TEST(ReportView, CountsThatDoNotFitTheirArraysAreRefusedWithOneLogLine) {
  ViewEnv env;
  Table t;
  ASSERT_EQ(t.make(true, false), 0);
  const int32_t past[2] = {0, 1};  // one row crossing only
  const int64_t levels[3] = {1, 12, 1};
  struct Case {
    const char* name;
    void (*spoil)(ReportCellViewState&, const int32_t*);
  } cases[] = {
      {"a row map entry past the row crossings", [](ReportCellViewState& c, const int32_t* m) { c.row_map = m; }},
      {"a column map entry past the column crossings", [](ReportCellViewState& c, const int32_t* m) { c.column_map = m; }},
      {"more cells than crossings", [](ReportCellViewState& c, const int32_t*) { c.cell_count = 2; }},
      {"a negative data column count", [](ReportCellViewState& c, const int32_t*) { c.data_columns = -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCellViewState saved = t.state();
    c.spoil(t.state(), past);
    std::string log;
    host_log_capture(&log);
    EXPECT_EQ(send(t.view, sel::setup), st::bad_item);
    host_log_capture(nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    t.state() = saved;
  }
  // A visit of a cell outside the cells, and a cell pointer from elsewhere.
  const ReportCellVisit outside[] = {{1, levels}};
  EXPECT_EQ(report_cell_view_page(t.view, outside), st::bad_item);
  CrossingCell stranger{};
  EXPECT_EQ(send(t.view, sel::process_level, item_ptr(attr::positional, &stranger),
                 item_ptr(attr::positional, const_cast<int64_t*>(levels))),
            st::bad_item);
}

const FailureCase<ViewEnv> kCases[] = {
    {"GENDOC.REPORT_VIEW",
     [](ViewEnv&) {
       Table t;
       Status s = t.make(true, true);
       if (!s) s = t.page();
       if (!s) s = t.page();
       return s;
     },
     nullptr, nullptr, false, /*absorbs: make_room and one retry*/ true},
    {"GENDOC.REPORT_VIEW with spanning rows and merged styles",
     [](ViewEnv&) {
       Object* heading = nullptr;
       Object* own = nullptr;
       Status s = host_new_inst("trep", "style", &heading, nullptr);
       if (!s) s = host_new_inst("trep", "style", &own, nullptr);
       if (!s) {
         Table t;
         StyleRecord levels = report_style_named("Levels");
         levels.flags = style_flag::from_heading;
         levels.style = own;
         t.sex_values = &levels;
         t.label_style.style = heading;
         t.column_style.style = heading;
         s = t.make(true, false);
         if (!s) {
           t.state().options.row_layout = -1;
           t.state().styles.data = &t.data;
           t.cell.style.style = own;
           t.cell.style.flags = style_flag::from_heading;
           t.cell.style_source = style_source::row_heading;
           s = t.page();
         }
       }
       host_delete(heading);
       host_delete(own);
       return s;
     },
     nullptr, nullptr, false, /*absorbs: make_room and one retry*/ true},
};
YOL_FAILURE_LOOP(ReportViewLoop, ViewEnv, kCases);
}  // namespace
}  // namespace testing_support
