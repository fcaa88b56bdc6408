// MARKUP.FREQ_VIEW on a markup document written by the trace tagset: a
// crosstab in cube mode is one cube of events (its dimensions, axes, values
// and labels), checked against goldens and by a python reading of the trace;
// without cube mode the view announces the output and leaves the table to
// its parent.
#include <bit>
#include <cstdlib>
#include <fstream>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/oda/include/freq_view.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "tests/destinations/markup/crosstab_fixture.h"
#include "tests/destinations/markup/cube_trace.h"
#include "tests/destinations/markup/table_fixture.h"

using namespace testing_support;

namespace {

// The trace tagset with cube mode, its variables apart by "|" (labels hold blanks).
const std::string g_cube_tagset =
    "HIERARCHICAL_DATA=yes OUTPUT_TYPE='xml' DEFAULT_EVENT='trace' MAP='<&' MAPSUB='/&lt;/&amp;/';"
    "DEFINE EVENT trace; START: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT '|' _name_ '=' _value_; PUT NL;"
    " FINISH: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT '|' _name_ '=' _value_; PUT NL; END;";

// Shared by the adapter double's methods, which are plain functions and cannot reach the fixture;
// SetUp puts it back to empty before each test.
struct AdapterState {
  Object* document = nullptr;
  int32_t output_events = 0;
  void* interface = nullptr;
};
AdapterState g_adapter;

// Answers three attributes and leaves any other item untouched, still returning 0; the document is
// whichever one show() stored last.
Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::document_object) items[i].v.obj = g_adapter.document;
    else if (items[i].id == attr::adapter_number) items[i].v.i32 = 3;
    else if (items[i].id == attr::reference_number) items[i].v.i64 = 0;
  }
  return 0;
}
// Counts the announcements and keeps the pointer of the first item, or null when the message comes
// without items, so that a test can tell which interface was announced.
Status adapter_output_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ++g_adapter.output_events;
  g_adapter.interface = count > 0 ? items[0].v.ptr : nullptr;
  return 0;
}

class FreqView : public MarkupFileTest {
 protected:
  void SetUp() override {
    MarkupFileTest::SetUp();
    add_crosstab_template_class();
    // Sized as a destination's adapter, with no style: the generic view that
    // draws the table outside cube mode reads the adapter's style from there.
    add_test_class({"TXTAB", "ADAPTER", "BASE.OBJECT", static_cast<int32_t>(sizeof(GenOdaData)),
                    {{sel::get_attrs, adapter_get}, {sel::add_output_event, adapter_output_event}}, {}});
    ASSERT_EQ(host_new_inst("txtab", "template", &templ_, nullptr), 0);
    ASSERT_EQ(host_new_inst("txtab", "adapter", &adapter_, nullptr), 0);
    // The global points into the fixture itself, so TearDown must clear it before x_ goes away.
    current_crosstab() = &x_;
    g_adapter = AdapterState{};
  }
  void TearDown() override {
    current_crosstab() = nullptr;
    host_delete(adapter_);
    host_delete(templ_);
    MarkupFileTest::TearDown();
  }

  // The view's setup on an open document; its status.
  Status show() {
    // Set here and not in SetUp because a test may open several documents, and the view must be
    // given the one now open.
    g_adapter.document = doc_;
    Object* view = nullptr;
    const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
    Status s = host_new_inst("markup", "freq_view", &view, &own_pool);
    if (failed(s)) return s;
    EXPECT_EQ(view->cls->layout->name, "MARKUP.FREQ_VIEW");
    FreqViewData* d = data_of<FreqViewData>(view, view->cls);
    // The view's data is filled in directly between creation and setup: adapter, template and
    // string manager must be in place before the setup message is sent.
    d->view.adapter = adapter_;
    d->view.interface_copy.templ = templ_;
    d->view.interface_copy.string_manager = manager_;
    // Copied only after the template and string manager are set, so the interface passed to setup
    // carries both. It is a member because its address is compared after the view is gone.
    out_ = d->view.interface_copy;
    s = send(view, sel::setup, item_i32(0, 0), item_ptr(attr::output_interface, &out_));
    // The adapter belongs to the fixture, which deletes it in TearDown, so the view lets go of it
    // first. This also runs when setup has failed, since the status is returned only afterwards.
    d->view.adapter = nullptr;
    host_delete(view);
    return s;
  }
  // The cube of the fixture as the trace tagset writes it.
  std::string cube(std::string_view tagset = g_cube_tagset) {
    // An EXPECT, because the ASSERT macros need a function that returns void; a failure is
    // recorded and the run goes on.
    EXPECT_NE(open(tagset), nullptr);
    EXPECT_EQ(show(), 0) << log_;
    const std::string trace = without_document_values(close());
    // The reading of the trace is made only for the default tagset; another tagset's text is
    // returned unchecked.
    if (tagset == g_cube_tagset) check(trace);
    return trace;
  }
  void check(const std::string& trace) { expect_cube_trace_sound(dir_, trace); }
  static int32_t count_of(const std::string& text, const std::string& what) { return cube_count_of(text, what); }
  // Returns the whole lines that begin with the given text, in order. Searching backwards from
  // position 0 can match only at the line's start, so the same text further along does not count.
  static std::vector<std::string> lines_of(const std::string& text, const std::string& start) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(start, 0) == 0) out.push_back(line);
    return out;
  }

  CrosstabFixture x_;
  Object* templ_ = nullptr;
  Object* adapter_ = nullptr;
  OutputInterface out_{};
};

// Option bytes all zero: count, percent, row and column percent; two rows of
// four statistics, two totals' tuples spanning two rows.
TEST_F(FreqView, ATwoByThreeTableIsOneCube) {
  const std::string trace = cube();
  expect_golden(trace, "freq_cube.txt");
  // Three columns and their total, two row levels times four statistics, and two tuples for the
  // totals row: 14.
  EXPECT_EQ(count_of(trace, "Tuple start:"), 3 + 1 + 8 + 2);
  EXPECT_EQ(count_of(trace, "|rowspan=4"), 8);
  EXPECT_EQ(count_of(trace, "|rowspan=2"), 1 + 2) << "the column total, and the row total by count and percent";
  // One block each for the cells, the row totals, the column totals and the grand totals. The
  // first two hold 2 * 4 = 8 values a tuple, the others only count and percent.
  EXPECT_EQ(lines_of(trace, "cube_values start:").size(), 4u);
  EXPECT_EQ(count_of(trace, "|valuescount=8"), 2) << "the cells and the row totals";
  EXPECT_EQ(count_of(trace, "|valuescount=2"), 2) << "the column and the grand totals";
  EXPECT_EQ(g_adapter.output_events, 0) << "a cube is not announced as an output";
}
}  // namespace

namespace {
// Looks a format up by name and returns its handle. The name goes with its length, so it needs no
// terminator; a failed lookup is recorded as a test failure and the handle is returned all the
// same.
int64_t host_format(std::string_view name) {
  int64_t handle = -1;
  EXPECT_EQ(xfrname(host_current_context(), name.data(), size32(name.size()), kFormatLookup, nullptr,
                    &handle),
            0);
  return handle;
}

// One variation of the fixture and what its trace must hold. The change is a plain function
// pointer, so the lambdas in the table can capture nothing and work only on the crosstab they are
// given.
struct CubeCase {
  const char* why;
  void (*change)(CrosstabFixture&);
  std::vector<std::string> present;  // each at least once
  std::vector<std::string> absent;
  std::vector<std::pair<std::string, int32_t>> counted;  // exactly so many times
};

// The table is built before any test runs, but the changes are called inside the test. That is why
// a change may look up a host format, which needs the host to be running.
const CubeCase kCubeCases[] = {
    {"count suppressed: listed among the measures, in the totals, never in the cells",
     [](CrosstabFixture& x) { x.options.bytes[1] = cubeopt::no_count; },
     {"Member start:|name=[Measures].[Frequency]|label=Frequency|"},
     {},
     {{"|rowspan=3", 6}, {"name=[Measures].[Frequency]|event_name=Member|empty=1|state=start|dimension=Measures", 1},
      {"|valuescount=6", 2}}},
    {"counts only: one measure, no expected counts",
     [](CrosstabFixture& x) {
       x.record.counts_only = 1;
       // Expected counts are asked for as well, to show that counts only wins: neither they nor
       // the percents may appear. With one statistic the two rows give 2 values a tuple and the
       // totals 1.
       x.options.bytes[0] = cubeopt::expected;
     },
     {"|valuescount=2|columnaxis=ColumnAxis"},
     {"[Measures].[Percent]", "[Measures].[Expected]"},
     {{"|rowspan=1", 2 + 1}, {"|valuescount=1|", 2}}},
    {"a level text of 17 characters: a key for its name, the whole text as its label",
     [](CrosstabFixture& x) {
       // The second text is exactly 17 characters long, while its neighbours are short and keep
       // their own text in their names.
       x.set_levels(1, {"10", "seventeen chars!!", "30"});
       x.point();
     },
     {"|name=[Columns].[All Values].[key1]|label=seventeen chars!!|", "|level=Age|parentmember=[Columns].[Total]",
      "Member start:|name=[Columns].[All Values].[key1]|event_name=Member|empty=1|state=start|dimension=Columns"},
     {"[Columns].[All Values].[seventeen"},
     {}},
    {"missing levels shown: the missing row's percents and total are missing, its counts are not",
     [](CrosstabFixture& x) {
       // The eleven missing values are three percents in each of three columns, 3 * 3 = 9, and two
       // for the row's total.
       x.record.missing_levels = 1;
       x.record.missing_rows = 1;
       x.set_levels(0, {" ", "M"});
     },
     {"|name=[Rows].[All Values].[ ]|label= |"},
     {},
     {{"|missing=.|", 3 * 3 + 2}}},
    {"expected 0: the chi-square is missing",
     [](CrosstabFixture& x) {
       // The first cell holds 1 where 1.4286 is expected, so its chi-square is (1 - 1.4286)
       // squared / 1.4286 = 0.1286.
       x.options.bytes[0] = cubeopt::expected | cubeopt::cell_chi_square;
       // Only the third column's total becomes 0, not its counts. Both the expected count and the
       // column percent depend on it, so each of the two rows loses its chi-square and its column
       // percent: 2 + 2.
       x.column_totals[2] = 0;
       x.point();
     },
     {"|value=1.4286|", "|value=0.1286|", "|value=0.0514|", "name=[Measures].[Cell Chi-Square]|label=Cell Chi-Square"},
     {"-7"},
     {{"|missing=.|", 2 + 2}}},  // the chi-square and the column percent of the empty column
    {"best 7 from a million, best 6 below",
     [](CrosstabFixture& x) {
       // The two counts stand on either side of the limit: 1234567 needs seven digits, and 999999
       // is the largest whole number that still gets six.
       x.counts[0] = 1234567;
       x.counts[1] = 999999;
     },
     {"|scale=7|precision=0|event_name=data|state=start|value=1234567|quvformat=BEST",
      "|scale=6|precision=0|event_name=data|state=start|value=999999|quvformat=BEST"},
     {},
     {}},
    {"the user format for the counts, never for the chi-square; a host format writes no definition",
     [](CrosstabFixture& x) {
       x.counts[0] = 1234567;
       x.options.bytes[0] = cubeopt::expected | cubeopt::cell_chi_square;
       x.options.user_format = 1;
       // Width 9 with no decimals is just enough for 1,234,567 with its commas. The chi-square
       // beside it must keep BEST with a width of 6.
       x.options.format = {9, 0, host_format("COMMA")};
     },
     {"|scale=9|precision=0|event_name=data|state=start|value=1,234,567", "|scale=6|precision=0|event_name=data|state=start|value=0.0514|quvformat=BEST"},
     {"mapping"},
     {}},
    {"a missing value of kind -1",
     [](CrosstabFixture& x) { x.counts[0] = host_missing_value('_'); },
     {"data start:|type=double|missing=_|scale=0|precision=0|event_name=data|state=start|value=._"},
     {},
     {}},
    {"a zero total: dimensions, axes and the labels of an empty table",
     [](CrosstabFixture& x) { x.total = 0; },
     {"cube_label|state=start|value=Table of Sex by Age|position=top", "cube_label|state=start|value=Frequency = 0|position=bottom",
      "Axes finish"},
     {"cube_values"},
     {}},
    {"a zero total with missing observations and the missing-totals bit: values",
     [](CrosstabFixture& x) {
       x.total = 0;
       x.record.frequency_missing = 3;
       // Expected counts divide by the grand total, which is 0 here, so this asks for them in the
       // one case where an empty table still writes its values.
       x.options.bytes[0] = cubeopt::expected;
       x.options.bytes[2] = cubeopt::missing_totals;
     },
     {"cube_label|state=start|value=Frequency Missing = 3|position=bottom"},
     {"-7", "Frequency = 0"},
     {{"cube_values start:", 4}}},
    {"three variables: the numbered title and the controlling variables",
     [](CrosstabFixture& x) {
       // Three variables with one stratum leave two for the table itself, and the third is named
       // in a label of its own. The title now carries the table number, which the two-variable
       // title does not.
       x.record.variable_count = 3;
       x.record.strata_count = 1;
       x.record.table_number = 12;
     },
     {"cube_label|state=start|value=Table 12 of Sex by Age|position=top",
      "cube_label|state=start|value=Controlling for Region=South|position=top"},
     {},
     {}},
};

TEST_F(FreqView, EachStatisticAndLevelIsWrittenAsTheRecordSays) {
  for (const CubeCase& c : kCubeCases) {
    // Each change starts from the plain 2 by 3 table; without the reset the cases would add up.
    x_.reset();
    c.change(x_);
    const std::string trace = cube();
    for (const std::string& p : c.present) EXPECT_GE(count_of(trace, p), 1) << c.why << ": " << p << "\n" << trace;
    for (const std::string& a : c.absent) EXPECT_EQ(count_of(trace, a), 0) << c.why << ": " << a;
    for (const auto& [what, n] : c.counted) EXPECT_EQ(count_of(trace, what), n) << c.why << ": " << what;
    // A failure holds for the rest of the test, so the loop ends after the first failing case and
    // its long trace is not followed by others.
    if (HasFailure()) break;
  }
}

// The same crosstab twice: the same bytes (no address or clock in a cube).
TEST_F(FreqView, ACubeIsTheSameOnEveryRun) {
  // Two of the three levels have 17 characters, so names made from keys are part of what must
  // repeat.
  x_.set_levels(1, {"10", "seventeen chars!!", "a second long one"});
  x_.point();
  const std::string first = cube();
  x_.point();
  EXPECT_EQ(cube(), first);
}

// A record whose indexes leave its arrays is refused before anything is written.
TEST_F(FreqView, ARecordThatDoesNotFitItsArraysIsRefused) {
  // Each change spoils one index and leaves the rest sound. With a stride of 4, for instance, the
  // second row's third cell would be number 1 * 4 + 2 = 6, past six counts numbered from 0.
  const std::pair<const char*, void (*)(CrosstabFixture&)> bad[] = {
      {"more rows than levels", [](CrosstabFixture& x) { x.record.rows = 3; }},
      {"a cell past the counts", [](CrosstabFixture& x) { x.record.row_stride = 4; }},
      {"a variable out of range", [](CrosstabFixture& x) { x.record.column_variable = 7; }},
      {"a controlling level out of range",
       [](CrosstabFixture& x) {
         // A controlling variable has to exist before its current level matters, so the counts of
         // variables and strata are raised first.
         x.record.variable_count = 3;
         x.record.strata_count = 1;
         x.current_levels[1] = 3;
       }},
  };
  for (const auto& [why, change] : bad) {
    x_.reset();
    change(x_);
    ASSERT_NE(open(g_cube_tagset), nullptr);
    EXPECT_TRUE(failed(show())) << why;
    // Even the start of the cube must be absent, so the whole record has to be checked before the
    // first event is run.
    EXPECT_EQ(close(), "") << why;
    EXPECT_GE(logged("cannot be written as a cube"), 1) << why;
  }
}

// Without cube mode the view announces the output with its interface and
// hands the table to its parent, which writes nothing here.
TEST_F(FreqView, WithoutCubeModeTheOutputIsAnnouncedAndDrawnAsATable) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(show(), 0) << log_;
  EXPECT_EQ(g_adapter.output_events, 1);
  // The adapter must receive the very interface passed to setup, not the copy inside the view.
  EXPECT_EQ(g_adapter.interface, &out_);
  // In the rows looked for below, 4.76 is 100 * 1 / 21, the first count over the grand total. Two
  // levels of four statistics fill rows 1 to 8, which puts the grand total in row 9.
  const std::string events = close();
  EXPECT_EQ(events.find("cube start"), std::string::npos);
  // The first level's count, its percent a row below, and the grand total.
  for (const char* value : {"table start:", "value=1 data_row=1", "value=4.76 data_row=2", "value=21 data_row=9"})
    EXPECT_NE(events.find(value), std::string::npos) << value << "\n" << events;
}
}  // namespace
