// MARKUP.REPORT_VIEW on a markup document written by the trace tagset: in
// cube mode each page of a report table is one cube (dimensions from the
// headings, one axis per crossing, one block of values per pair of axes),
// checked against a golden and by the python reading of the trace; without
// cube mode the view writes the generic report view's table.
#include <cstdlib>
#include <fstream>

#include "host/core/log.h"
#include "tests/destinations/markup/cube_trace.h"
#include "tests/destinations/markup/report_fixture.h"
#include "tests/destinations/markup/table_fixture.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

using namespace testing_support;

namespace {

// Each event becomes one line: the event name, its state and a colon, then every variable as a
// bar, its name, '=' and its value. The tests match on pieces of such lines, for example "cube
// start:|name=". A piece that ends in a bar also fixes where the value ends, but it needs another
// variable after it on the line. HIERARCHICAL_DATA=yes is what puts the view into cube mode.
const std::string g_cube_tagset =
    "HIERARCHICAL_DATA=yes OUTPUT_TYPE='xml' DEFAULT_EVENT='trace' MAP='<&' MAPSUB='/&lt;/&amp;/';"
    "DEFINE EVENT trace; START: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT '|' _name_ '=' _value_; PUT NL;"
    " FINISH: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT '|' _name_ '=' _value_; PUT NL; END;";

// The cases share one path: a ReportTable holds the terms and values, make() creates the adapter
// and the view on doc_ and sets the view up, page() sends the cells, and closing the document
// gives the trace to search. The adapter's answers and the events it records live in one static
// state, so a case has to set them after SetUp.
class ReportCube : public MarkupFileTest {
 protected:
  // Adding the adapter class also resets report_adapter(), so events and the new-file mode do not
  // carry over from one case to the next.
  void SetUp() override {
    MarkupFileTest::SetUp();
    add_report_adapter_class();
  }

  // The pages of the table written into a document of `tagset`; the file.
  std::string write(ReportTable& t, bool rows, bool page, int32_t pages = 1, std::string_view tagset = g_cube_tagset,
                    const char* view_class = "markup") {
    // These checks are EXPECT and not ASSERT because gtest's ASSERT macros need a function
    // returning void. After a failure the function therefore runs on.
    EXPECT_NE(open(tagset), nullptr);
    EXPECT_EQ(t.make(doc_, rows, page, view_class), 0) << log_;
    for (int32_t i = 0; i < pages; ++i) EXPECT_EQ(t.page(), 0) << log_;
    // The view is deleted while its document is still open. The pointer is cleared because
    // ~ReportTable calls host_delete on it too, and the view would otherwise be deleted twice.
    host_delete(t.view);
    t.view = nullptr;
    const std::string trace = without_document_values(close());
    // Only a cube trace goes through the cube check; a table-mode trace has no cube to read.
    if (tagset == g_cube_tagset) check(trace);
    return trace;
  }
  void check(const std::string& trace) { expect_cube_trace_sound(dir_, trace); }
  // Counts lines, not occurrences, and folds equal neighbours as lines_with does.
  static int32_t count_of(const std::string& text, const std::string& what) { return lines_with(text, {what}); }
  // How many lines hold every one of `parts` (the trace writes variables in
  // their own order, so a line is matched by its parts).
  static int32_t lines_with(const std::string& text, const std::vector<std::string>& parts) {
    // A line equal to the one just before it is skipped, so a run of equal lines counts once: A,
    // A, B, A holds A twice. The loop's step sets `previous` even after `continue`, which keeps
    // longer runs folded as well. Code that needs every occurrence must search the text itself, as
    // the break count in the last test does.
    int32_t n = 0;
    std::stringstream in(text);
    std::string previous;
    for (std::string line; std::getline(in, line); previous = line) {
      if (line == previous) continue;
      // All parts must be on the same line, in any order. An empty list of parts would match every
      // line that is not skipped.
      bool all = true;
      for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
      n += all ? 1 : 0;
    }
    return n;
  }
};

TEST_F(ReportCube, APageOfRowsAndColumnsIsOneCube) {
  ReportTable t;
  const std::string trace = write(t, true, false);
  expect_golden(trace, "report_cube.txt");
  // The name is built from four numbers: 3 is the adapter number that report_adapter_get answers,
  // 0 the report number, 1 the page and 7 the adapter's reference number.
  EXPECT_EQ(count_of(trace, "cube start:|name=model#3_0_1_7"), 1);
  EXPECT_EQ(count_of(trace, "Dimension start:|name=sex"), 1);
  EXPECT_EQ(count_of(trace, "Dimension start:|name=age"), 1);
  EXPECT_EQ(count_of(trace, "DummyDimension"), 0);
  EXPECT_EQ(lines_with(trace, {"Axis start:", "|name=RowAxis1|"}), 1);
  EXPECT_EQ(lines_with(trace, {"Axis start:", "|name=ColumnAxis1|"}), 1);
  // Valuescount is 2 although four data lines are expected below, so it is not the number of
  // cells. In the case without a row list it is 1.
  EXPECT_EQ(lines_with(trace, {"cube_values start:", "|valuescount=2", "|columnaxis=ColumnAxis1", "|rowaxis=RowAxis1"}), 1);
  EXPECT_EQ(count_of(trace, "data start:"), 4);
}

// Each case changes the sample's terms before the view is made, then states which lines must be
// there, which must not and which have an exact count.
TEST_F(ReportCube, EachShapeWritesItsDimensionsAndAxes) {
  using Parts = std::vector<std::string>;
  // In `present`, each Parts is one line to find at least once, and its pieces must stand together
  // on that line. `absent` holds single pieces that no line may contain. `counted` pairs the
  // pieces of a line with the exact number of such lines.
  const struct Case {
    const char* why;
    std::function<void(ReportTable&)> change;
    bool rows, page;
    std::vector<Parts> present;
    std::vector<std::string> absent;
    std::vector<std::pair<Parts, int32_t>> counted;
  } cases[] = {
      {"no row list: the dummy dimension and one dummy row axis",
       nullptr, false, false,
       {{"Dimension start:|name=DummyDimension|"},
        {"Member start:|name=[DummyDimension].[DummyMember]|", "|level=DummyDimension"},
        {"Axis start:", "|name=RowAxis1|"},
        {"Member start:|name=[DummyDimension].[DummyMember]|", "|dimension=DummyDimension"},
        {"cube_values start:", "|valuescount=1", "|rowaxis=RowAxis1", "|columnaxis=ColumnAxis1"}},
       {"Dimension start:|name=age"},
       {}},
      {"two statistics of one label are one member",
       [](ReportTable& t) {
         // The same statistic term stands before and after the class variable, so the headings
         // meet Mean twice. The Measures dimension must still open once, with a single labelled
         // Mean member.
         t.columns = {report_term(term_type::statistic, 3, nullptr, &t.header),
                      report_term(term_type::class_variable, 1, &t.sex, &t.header),
                      report_term(term_type::statistic, 3, nullptr, &t.header)};
         t.column_levels = 4;
       },
       true, false, {}, {},
       {{{"Member start:", "|name=[Measures].[Mean]|label=Mean|"}, 1}, {{"Dimension start:|name=Measures|"}, 1}}},
      {"class variables without levels: All1, All2 in first-seen order",
       [](ReportTable& t) {
         // `group` and `total` are class variables with no levels. They share one ColumnAll
         // dimension, where the first met gets level All1 and the second All2, labelled Total. The
         // rows keep Age, which has levels, so no RowAll may appear.
         t.columns = {report_term(term_type::class_variable, 8, &t.group, &t.header),
                      report_term(term_type::class_variable, 9, &t.total, &t.header),
                      report_term(term_type::statistic, 3, nullptr, &t.header)};
       },
       true, false,
       {{"Level start:|name=All1|"}, {"Level start:|name=All2|"},
        {"Member start:|name=[ColumnAll].[All2]|label=Total|", "|level=All2"},
        {"Member start:|name=[ColumnAll].[All1]|", "|dimension=ColumnAll"}},
       {"RowAll"},
       {{{"Dimension start:|name=ColumnAll|"}, 1}}},
      {"an analysis variable",
       [](ReportTable& t) {
         // The analysis variable becomes a member of its own AnalysisVars level and is not put
         // among the statistics.
         t.columns = {report_term(term_type::analysis_variable, 7, nullptr, &t.header),
                      report_term(term_type::statistic, 3, nullptr, &t.header)};
         t.column_levels = 2;
       },
       true, false, {{"Member start:|name=[AnalysisVars].[Height]|label=Height|", "|level=AnalysisVars"}}, {}, {}},
      {"the page's statistic and the crossings' statistics share one Measures dimension",
       [](ReportTable& t) { t.page_term_count = 2; }, true, true,
       {{"Member start:|type=double|name=[Measures].[N]|", "|level=Measures"},
        {"Axis start:", "|name=SliceAxis|"},
        {"Member start:|name=[Measures].[N]|", "|dimension=Measures"},
        {"cube_label start:", "|value=N  for Region East|position=top"}},
       {"label=N|"},
       {{{"Dimension start:|name=Measures|"}, 1}, {{"Dimension start:"}, 3}, {{"Dimension finish:"}, 3}}},
      {"a statistic labelled one blank in the rows is labelled two blanks",
       [](ReportTable& t) { t.row_term = report_term(term_type::statistic, 6, nullptr, &t.header); }, true, false,
       {{"Member start:", "|name=[Measures].[ ]|label=  |", "|level=Measures"}}, {}, {}},
      {"the box text is a label at the left",
       [](ReportTable& t) { t.before_setup = [](ReportCellViewState& c) { c.options.box_text = "Boxed"; }; }, true,
       false, {{"cube_label start:", "|value=Boxed|position=left"}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // gtest calls SetUp and TearDown once per test, not per case, so the loop ends the running
    // fixture and starts a new one. The table is declared after this and is destroyed at the end
    // of the turn, before the next TearDown. The last SetUp is matched by gtest's own TearDown.
    TearDown();
    SetUp();
    ReportTable t;
    // The change has to come before write(), because make() reads page_term_count and lays out the
    // terms. The first case has no change; it differs only in asking for no rows.
    if (c.change) c.change(t);
    const std::string trace = write(t, c.rows, c.page);
    for (const Parts& p : c.present) EXPECT_GE(lines_with(trace, p), 1) << p.front() << "\n" << trace;
    for (const std::string& a : c.absent) EXPECT_EQ(count_of(trace, a), 0) << a;
    for (const auto& [what, n] : c.counted) EXPECT_EQ(lines_with(trace, what), n) << what.front() << "\n" << trace;
  }
}

// The decimals code picks both the format and the precision: 99 gives BEST with precision 99, 85
// gives D with 5, -3 gives E with 3, and 2 gives width and decimals as 8.2.
TEST_F(ReportCube, ValuesCarryTheirFormatRawValueAndMissingText) {
  const struct Case {
    int16_t decimals;
    std::string format;
    std::string precision;
    int16_t width;
  } cases[] = {{99, "|quvformat=BEST|", "|precision=99|", 8}, {85, "|quvformat=D|", "|precision=5|", 8},
               {-3, "|quvformat=E|", "|precision=3|", 10}, {2, "|quvformat=8.2|", "|precision=2|", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    TearDown();
    SetUp();
    ReportTable t;
    t.cell.format.decimals = c.decimals;
    t.cell.format.width = c.width;
    // Only the entry is removed; the place stays on the page, and the view has to fill it with the
    // missing text. After the erase, back() is the entry that ReportTable's constructor set to
    // 12345.5.
    t.values.erase(t.values.begin() + 1);  // the second place of the first row holds no value
    t.values.back().value = 4.5;           // a value every format of width 8 shows
    const std::string trace = write(t, true, false);
    // All four places carry the format and precision, the missing one included.
    EXPECT_EQ(lines_with(trace, {"data start:", c.format, c.precision}), 4) << trace;
    // The missing value shows its text and has no raw value.
    EXPECT_EQ(lines_with(trace, {"data start:", "|missing=-|", "|value=-|"}), 1) << trace;
    // Three raw values and one missing text account for the four places.
    EXPECT_EQ(lines_with(trace, {"data start:", "|rawvalue="}), 3) << trace;
  }
}

// The second page asks the adapter for a new body only in the case with page_break_as_body set and
// new-file mode 0. With the option off, or with mode 2, it asks for a new page. The expected text
// is the line report_adapter_event records: the selector's name, then id=value for each item.
TEST_F(ReportCube, LaterPagesBreakAndStartFromEmptyHeadings) {
  const struct {
    uint8_t as_body;
    int32_t new_file_mode;
    std::string second_page;
  } cases[] = {{0, 0, "new_page 949=1"}, {1, 0, "new_body 0=2"}, {1, 2, "new_page 949=1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second_page);
    TearDown();
    SetUp();
    // This must follow SetUp, which resets the adapter's state. The same mode is given to the
    // view's state in before_setup, so the adapter's answer and the view agree.
    report_adapter().new_file_mode = c.new_file_mode;
    ReportTable t;
    t.before_setup = [&](ReportCellViewState& s) {
      s.options.page_break_as_body = c.as_body;
      s.new_file_mode = c.new_file_mode;
    };
    const std::string trace = write(t, true, false, 2);
    // One event for two pages: the first page asks the adapter for nothing.
    EXPECT_EQ(report_adapter().events, std::vector<std::string>{c.second_page});
    // Each cube is expected to have four tuples. Headings left over from the first page would
    // raise the second page's share.
    EXPECT_EQ(count_of(trace, "cube start:"), 2);
    // Each page's headings are its own: the same tuples, the trees' roots kept.
    EXPECT_EQ(count_of(trace, "Tuple start:"), 2 * 4);
    // The third number of the cube's name is the page, here 2.
    EXPECT_EQ(count_of(trace, "cube start:|name=model#3_0_2_7"), 1);
  }
}

// write() is not used here because it expects each page to succeed. The value's position is
// checked before anything of the cube is written, so a refused page leaves no half-written cube in
// the document.
TEST_F(ReportCube, AValueOutsideThePageIsRefusedBeforeTheCube) {
  ReportTable t;
  // The index 3 is an ordinary entry of the sample; it is the position stored in it that lies
  // outside the four places.
  t.values[3].position = 9;  // the page has 2 x 2 places
  ASSERT_NE(open(g_cube_tagset), nullptr);
  ASSERT_EQ(t.make(doc_, true, false), 0);
  EXPECT_TRUE(failed(t.page()));
  EXPECT_NE(log_.find("outside the page"), std::string::npos) << log_;
  host_delete(t.view);
  t.view = nullptr;
  EXPECT_EQ(close().find("cube start"), std::string::npos);
}

// The view's own event_out: handles become texts, one blank is no label.
TEST_F(ReportCube, EventsTurnHandlesIntoTextsAndOneBlankIntoNoLabel) {
  // event_out is sent straight to the view. The first item holds the event number and the items
  // after it are the event's attributes.
  ReportTable t;
  ASSERT_NE(open(g_cube_tagset), nullptr);
  ASSERT_EQ(t.make(doc_, true, false), 0);
  Object* strings = yolv::yolgsm();
  AttributeItem handle = item_of(attr::name, ty::handle);
  // The length passed is that of the text, 13 characters.
  handle.v.ptr = yolv::yolstxt(strings, "from a handle", 13);
  EXPECT_EQ(send(t.view, sel::event_out, item_i32(0, tev::Member), handle, item_text(attr::label, " ")), 0);
  // Two blanks stay a label. That is why a row statistic labelled with one blank is written with
  // two: a single blank would be dropped on the way out.
  EXPECT_EQ(send(t.view, sel::event_out, item_i32(0, tev::Member), item_text(attr::label, "  ")), 0);
  // The 17 items include the event number in the first place. The event must fail and the log must
  // give the count.
  std::vector<AttributeItem> many(17, item_i32(attr::control, 0));
  many[0] = item_i32(0, tev::Member);
  EXPECT_TRUE(failed(send(t.view, sel::event_out, std::span(many))));
  EXPECT_NE(log_.find("carries 17 items"), std::string::npos) << log_;
  host_delete(t.view);
  t.view = nullptr;
  const std::string trace = close();
  // Event_name following the name directly shows that no label was written between them.
  EXPECT_EQ(count_of(trace, "Member start:|name=from a handle|event_name"), 1) << trace;
  EXPECT_EQ(count_of(trace, "Member start:|label=  |"), 1) << trace;
}

// The cube is named by the report's number, and its heading members carry
// their justification: row headings 'L' and 'T', column headings only the
// column mark 'C' (seen on a document that keeps each Member's items).
struct HeadingMarks {
  // One string per Member event, in the order they arrive; it is empty for a member without marks.
  std::vector<std::string> members;
};
// The handler has a fixed signature and no pointer to the test, so it records into this static. It
// outlives a test, so it must be cleared before use.
HeadingMarks& marks() {
  static HeadingMarks m;
  return m;
}
// Only Member events are kept, and only marks that arrive as bytes. Marks are joined in item
// order, so 'L' and then 'T' give "align=L valign=T"; the same two in the other order would give a
// different string and fail the comparison in the test.
Status mark_member(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || items[0].v.i32 != tev::Member) return 0;
  std::string line;
  for (int32_t i = 1; i < count; ++i) {
    const AttributeItem& it = items[i];
    const char* what = it.id == attr::text_align ? "align" : it.id == attr::vertical_align ? "valign"
                       : it.id == attr::transparency                                       ? "column"
                                                                                           : nullptr;
    if (what && it.type == ty::byte) line += std::string(line.empty() ? "" : " ") + what + "=" + static_cast<char>(it.v.b);
  }
  marks().members.push_back(line);
  return 0;
}
// Answers the view's questions as a document in cube mode. An attribute it does not know is marked
// on its own item and the call still succeeds, unlike report_adapter_get, which fails the whole
// call.
Status cube_mode_on(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::hierarchical_data_field) items[i] = item_i32(items[i].id, 1);
    else items[i].status = st::attr_not_set;
  return 0;
}

TEST_F(ReportCube, TheCubeIsNamedByTheReportAndItsHeadingsCarryTheirMarks) {
  ReportTable t;
  t.before_setup = [](ReportCellViewState& s) { s.options.report_number = 12; };
  ASSERT_NE(open(g_cube_tagset), nullptr);
  ASSERT_EQ(t.make(doc_, true, false), 0);
  ASSERT_EQ(t.page(), 0) << log_;
  host_delete(t.view);
  t.view = nullptr;
  const std::string trace = close();
  // The report number 12 takes the second place in the name, where the other cases have 0.
  EXPECT_EQ(count_of(trace, "cube start:|name=model#3_12_1_7"), 1) << trace;

  // The second half uses this small document class in place of a markup document, so the items can
  // be seen as the view sends them and before a tagset turns them into text.
  add_test_class({"TMRK", "DOC", "BASE.OBJECT", 0,
                  {{sel::event_out, mark_member}, {sel::get_attrs, cube_mode_on}}, {}});
  Object* document = nullptr;
  ASSERT_EQ(host_new_inst("tmrk", "doc", &document, nullptr), 0);
  marks().members.clear();
  ReportTable u;
  ASSERT_EQ(u.make(document, true, false), 0) << log_;
  ASSERT_EQ(u.page(), 0) << log_;
  // The view is deleted before the document it writes to.
  host_delete(u.view);
  u.view = nullptr;
  host_delete(document);
  // Both kinds must occur at least once. Without these counts the last loop would also pass on an
  // empty list.
  int32_t rows = 0, columns = 0;
  for (const std::string& m : marks().members) {
    if (m == "align=L valign=T") ++rows;
    else if (m == "column=C") ++columns;
  }
  EXPECT_GT(rows, 0);
  EXPECT_GT(columns, 0);
  // Every heading member is one of the two; level members carry no mark.
  for (const std::string& m : marks().members)
    EXPECT_TRUE(m.empty() || m == "align=L valign=T" || m == "column=C") << m;
}

// Without cube mode the table is the generic view's; a later page of a table
// whose pages would be new bodies in one file is set apart by four breaks.
TEST_F(ReportCube, TableModeWritesTheGenericTable) {
  // Runs a whole document per call and returns its trace. Both view classes get the same table and
  // the same tagset, so the two traces can be compared as text.
  const auto table = [&](const char* view_class, int32_t pages) {
    TearDown();
    SetUp();
    ReportTable t;
    t.before_setup = [](ReportCellViewState& s) { s.options.page_break_as_body = 1; };
    return write(t, true, false, pages, kTraceTagset, view_class);
  };
  const std::string generic = table("gendoc", 1);
  EXPECT_NE(generic.find("table start"), std::string::npos) << generic;
  EXPECT_EQ(table("markup", 1), generic) << "the first page has no break";
  // The generic view's own two-page trace is the base, so breaks it writes itself are not taken
  // for the markup view's. Four breaks written twice make the difference 8.
  const std::string two = table("markup", 2), generic_two = table("gendoc", 2);
  // Every occurrence counts here: four breaks, each an empty element the
  // trace tagset writes twice.
  const auto breaks = [](const std::string& text) {
    // lines_with would fold equal neighbouring lines, so the text is searched directly.
    int32_t n = 0;
    for (size_t at = text.find("breakline start"); at != std::string::npos; at = text.find("breakline start", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(breaks(two), breaks(generic_two) + 2 * 4) << two;
}

}  // namespace
