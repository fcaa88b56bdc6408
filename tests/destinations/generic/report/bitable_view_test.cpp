// GENDOC.BITABLE_VIEW over the report-model cell view: the document events of
// a table (golden traces), the notes the model places, the box cell, cells
// with report-model content, the missing style, counts that do not fit, the
// client's local frames, and the failure loop.
#include <gtest/gtest.h>

#include <algorithm>

#include "bitable_view_fixture.h"
#include "destinations/generic/report/bitable_view_internal.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

std::vector<std::string> lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

// Two statistic columns and two data rows, no row dimension: no box cell,
// each data row row_start, its cells, row_end.
TEST_F(BitableTest, ColumnsOnlyWriteNoBoxCell) {
  columns_only({"N", "Mean"});
  bitable();
  ASSERT_EQ(put({"a", 1.5, ""}), 0);
  ASSERT_EQ(put({"b", 2.5, ""}), 0);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(events(), lines({"doc table_start 273=0 274=0 799=3 380=\"Table\" 1612=0 371=7",
                             "doc head_start",
                             "doc row_start",
                             "doc cell_start 153=\"N\" 380=\"Header\" 843=1 842=1 2343='C' 3120=0 =null",
                             "doc cell_end",
                             "doc cell_start 153=\"Mean\" 380=\"Header\" 843=1 842=1 2343='C' 3120=0 =null",
                             "doc cell_end",
                             "doc row_end",
                             "doc head_end",
                             "doc body_start",
                             "doc row_start",
                             "doc cell_start 153=\"   1.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc cell_start 153=\"   1.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc row_end",
                             "doc row_start",
                             "doc cell_start 153=\"   2.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc cell_start 153=\"   2.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc row_end",
                             "doc body_end",
                             "doc table_end"}));
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

// Sex in the rows, two statistic columns; notes at the top, the bottom and
// the left (the first left note goes into the box cell, the second is
// written like a top note); a note placed elsewhere is left out with a note.
TEST_F(BitableTest, NotesTopBottomAndLeft) {
  sex_by({"N", "Mean"});
  note("top note", "top");
  note("left one", "left");
  note("bottom note", "bottom");
  note("left two", "left");
  note("aside", "middle");
  std::string log;
  host_log_capture(&log);
  bitable();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(put({"b", 2, ""}), 0);
  ASSERT_EQ(end(), 0);
  host_log_capture(nullptr);
  EXPECT_EQ(events(),
            lines({"doc table_start 273=0 274=0 799=3 380=\"Table\" 1612=1 371=7",
                   "doc head_start",
                   "doc row_start",
                   "doc cell_start 153=\"\" 380=\"\" 843=1 842=3 2343='C' 3120=top note",
                   "doc cell_end",
                   "doc row_end",
                   "doc row_start",
                   "doc cell_start 153=\"\" 380=\"\" 843=1 842=3 2343='C' 3120=left two",
                   "doc cell_end",
                   "doc row_end",
                   "doc row_start",
                   "doc cell_start 153=\"Box\" 380=\"Box\" 2343='C' 2634='C' 842=1 843=1 3120=left one",
                   "doc cell_end",
                   "doc cell_start 153=\"N\" 380=\"Header\" 843=1 842=1 2343='C' 3120=0 =null",
                   "doc cell_end",
                   "doc cell_start 153=\"Mean\" 380=\"Header\" 843=1 842=1 2343='C' 3120=0 =null",
                   "doc cell_end",
                   "doc row_end",
                   "doc head_end",
                   "doc body_start",
                   "doc row_start",
                   "doc cell_start 153=\"F\" 380=\"RowHeader\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null",
                   "doc cell_end",
                   "doc cell_start 153=\"   1.0\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                   "doc cell_end",
                   "doc cell_start 153=\"   1.0\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                   "doc cell_end",
                   "doc row_end",
                   "doc row_start",
                   "doc cell_start 153=\"M\" 380=\"RowHeader\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null",
                   "doc cell_end",
                   "doc cell_start 153=\"   2.0\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                   "doc cell_end",
                   "doc cell_start 153=\"   2.0\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                   "doc cell_end",
                   "doc row_end",
                   "doc row_start",
                   "doc cell_start 153=\"\" 380=\"\" 843=1 842=3 2343='C' 3120=bottom note",
                   "doc cell_end",
                   "doc row_end",
                   "doc body_end",
                   "doc table_end"}));
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
  EXPECT_EQ(model_.unreleased_texts(), 0);
  EXPECT_NE(log.find("middle"), std::string::npos) << log;
}

// Data cells show their values by type: a double and a whole number
// through the cell's format, a one-byte character as itself.
struct TypedCase {
  int32_t type;
  Row row;
  const char* text;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << "type " << c.type; }

class TypedValueTest : public BitableTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedValueTest, ShowsByItsType) {
  const TypedCase& c = GetParam();
  value_type_ = c.type;
  columns_only({"N"});
  bitable();
  ASSERT_EQ(put(c.row), 0);
  ASSERT_EQ(end(), 0);
  const std::vector<std::string> e = events();
  const std::string want = std::string("doc cell_start 153=\"") + c.text + "\" 380=\"Data\" 843=1 2343='R' 2634='B'";
  EXPECT_NE(std::find_if(e.begin(), e.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; }), e.end())
      << testing::PrintToString(e);
}

INSTANTIATE_TEST_SUITE_P(Types, TypedValueTest,
                         testing::Values(TypedCase{coltype::number, {"a", 2.75, ""}, "   2.8"},
                                         TypedCase{coltype::i32, {"a", 7, ""}, "   7.0"},
                                         TypedCase{coltype::byte, {"a", 0, "x"}, "x"}));

// A table without a box cell (no row headings) writes its first left note
// like a top note rather than dropping it.
TEST_F(BitableTest, ALeftNoteWithoutABoxCellIsNotLost) {
  columns_only({"N"});
  note("left one", "left");
  bitable();
  ASSERT_EQ(put({"a", 1.5, ""}), 0);
  ASSERT_EQ(end(), 0);
  const std::vector<std::string> e = events();
  ASSERT_GE(e.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(e.begin() + 1, e.begin() + 4),
            lines({"doc head_start", "doc row_start",
                   "doc cell_start 153=\"\" 380=\"\" 843=1 842=1 2343='C' 3120=left one"}));
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

// A transposed table takes its row headings from the column tree and
// writes no column headings: each statistic is a row, each data row a column.
TEST_F(BitableTest, ATransposedTableTurnsColumnsIntoRows) {
  columns_only({"N", "Mean"});
  transpose();
  bitable();
  ASSERT_EQ(put({"a", 1.5, ""}), 0);
  ASSERT_EQ(put({"b", 2.5, ""}), 0);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(events(), lines({"doc table_start 273=0 274=0 799=3 380=\"Table\" 1612=0 371=7",
                             "doc head_start",
                             "doc head_end",
                             "doc body_start",
                             "doc row_start",
                             "doc cell_start 153=\"N\" 380=\"Header\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null",
                             "doc cell_end",
                             "doc cell_start 153=\"   1.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc cell_start 153=\"   2.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc row_end",
                             "doc row_start",
                             "doc cell_start 153=\"Mean\" 380=\"Header\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null",
                             "doc cell_end",
                             "doc cell_start 153=\"   1.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc cell_start 153=\"   2.5\" 380=\"Data\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc row_end",
                             "doc body_end",
                             "doc table_end"}));
}

// Under a negative layout code the row pass gives Sex a row of its own, whose
// data cells span the row of its first level; that row then gets only its row
// end. Where the crossing has heading columns past the label, a filler in the
// label's own style completes its row.
struct LayoutCase {
  const char* name;
  bool statistic_after;  // the row crossing goes on with a statistic: Sex's row needs a filler
  std::vector<std::string> body;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class NegativeLayoutTest : public BitableTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(NegativeLayoutTest, GivesAClassVariableARowOfItsOwn) {
  const LayoutCase& c = GetParam();
  sex_by({"Mean"});
  OneTerm statistic;
  const CrossingTerm* elements[] = {&row_term_.lead, &row_term_.term, &statistic.term};
  Crossing two{2, {}, elements};
  if (c.statistic_after) {
    row_term_.lead.level_count = 2;
    row_term_.term.level_count = 2;
    statistic.term.element_kind = crossing_element::term;
    statistic.term.type = term_type::statistic;
    statistic.term.label = reinterpret_cast<int64_t>(text("N"));
    statistic.term.label_style = &header_;
    row_crossings_[0] = &two;
  }
  row_layout_ = -1;
  bitable();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(put({"b", 2, ""}), 0);
  ASSERT_EQ(end(), 0);
  const std::vector<std::string> e = events();
  const auto from = std::find(e.begin(), e.end(), "doc body_start"), to = std::find(e.begin(), e.end(), "doc body_end");
  ASSERT_LT(from, to) << testing::PrintToString(e);
  EXPECT_EQ(std::vector<std::string>(from + 1, to), c.body);
}

const std::string kSexRow = "doc cell_start 153=\"Sex\" 380=\"Header\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null";
const std::string kSpanningData = "doc cell_start 153=\"   1.0\" 380=\"Data\" 843=2 2343='R' 2634='B' =null";
const std::string kData = "doc cell_start 153=\"   2.0\" 380=\"Data\" 843=1 2343='R' 2634='B' =null";
const std::string kN = "doc cell_start 153=\"N\" 380=\"Header\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null";
std::string level_cell(const char* text) {
  return std::string("doc cell_start 153=\"") + text + "\" 380=\"RowHeader\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NegativeLayoutTest,
    testing::Values(
        LayoutCase{"SexAlone",
                   false,
                   {"doc row_start", kSexRow, "doc cell_end", kSpanningData, "doc cell_end", "doc row_end",
                    "doc row_start", level_cell("F"), "doc cell_end", "doc row_end",
                    "doc row_start", level_cell("M"), "doc cell_end", kData, "doc cell_end", "doc row_end"}},
        LayoutCase{"SexThenAStatistic",
                   true,
                   {"doc row_start", kSexRow, "doc cell_end",
                    "doc cell_start 153=\"\" 380=\"Header\" 843=1 842=1 2634='T' 2343='L' 3120=0 =null",
                    "doc cell_end", kSpanningData, "doc cell_end", "doc row_end",
                    "doc row_start", level_cell("F"), "doc cell_end", kN, "doc cell_end", "doc row_end",
                    "doc row_start", level_cell("M"), "doc cell_end", kN, "doc cell_end", kData, "doc cell_end",
                    "doc row_end"}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// table_start carries 371 = 4 when pages break as bodies, else the adapter's value.
TEST_F(BitableTest, TableStartTakesTheBodyBreakSetting) {
  struct Case {
    int32_t page_break_as_body;
    int32_t adapter_setting;
    const char* start;
  };
  const Case cases[] = {{1, 7, "doc table_start 273=0 274=0 799=3 380=\"Table\" 1612=0 371=4"},
                        {0, 7, "doc table_start 273=0 274=0 799=3 380=\"Table\" 1612=0 371=7"},
                        {0, 0, "doc table_start 273=0 274=0 799=3 380=\"Table\" 1612=0 371=0"}};
  columns_only({"N"});
  for (const Case& c : cases) {
    bitable_events().clear();
    page_break_as_body_ = c.page_break_as_body;
    Object* view = bitable("gendoc", c.adapter_setting);
    ASSERT_EQ(send(view, sel::output_page), 0);
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().front(), c.start) << c.page_break_as_body << "/" << c.adapter_setting;
  }
}

// A continued table asks its template for the style "AfterCaption" and hands
// it to pre_table; a table that is not continued asks nothing.
TEST_F(BitableTest, AContinuedTableTakesTheTemplatesAfterCaptionStyle) {
  columns_only({"N"});
  for (int32_t continued : {1, 0}) {
    bitable_events().clear();
    continuation_ = continued;
    Object* view = bitable("tbit");
    ASSERT_EQ(send(view, sel::output_page), 0);
    const std::vector<std::string> e = events();
    ASSERT_GE(e.size(), 2u);
    if (continued)
      EXPECT_EQ(std::vector<std::string>(e.begin(), e.begin() + 2),
                lines({"template make_style 138=\"AfterCaption\"", "view pre_table after=AfterCaption"}));
    else
      EXPECT_EQ(e.front(), "view pre_table after=none");
  }
}

// A template that counts fewer heading entries than a crossing makes still
// gets its table: the entries are sized for the crossings at least.
TEST_F(BitableTest, HeadingEntriesHoldEveryCrossingWhateverTheTemplateCounts) {
  sex_by({"Mean"});
  OneTerm statistic;
  statistic.term.element_kind = crossing_element::term;
  statistic.term.type = term_type::statistic;
  statistic.term.label = reinterpret_cast<int64_t>(text("N"));
  statistic.term.label_style = &header_;
  row_term_.lead.level_count = 2;
  row_term_.term.level_count = 2;
  const CrossingTerm* elements[] = {&row_term_.lead, &row_term_.term, &statistic.term};
  Crossing two{2, {}, elements};
  row_crossings_[0] = &two;
  entry_units_ = 1;  // room for two entries: Sex's label and level, and N, are three
  bitable();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(put({"b", 2, ""}), 0);
  ASSERT_EQ(end(), 0);
  const std::vector<std::string> e = events();
  EXPECT_EQ(std::count_if(e.begin(), e.end(), [](const std::string& l) { return l.rfind("doc cell_start 153=\"N\"", 0) == 0; }),
            2)
      << testing::PrintToString(e);
}

// A note (in the box) whose element has elements inside it is sent with an
// empty text and rendered between cell_start and cell_end; a heading whose
// element has nothing inside keeps its label.
TEST_F(BitableTest, ModelContentIsRenderedInsideTheCell) {
  sex_by({"N"});
  ModelNode* content = model_.node("content");
  note("left one", "left", {content});
  ModelNode* bare = model_.node("bare");
  column_terms_[0].term.model_element = model_.ref(bare);
  bitable();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(end(), 0);
  const std::vector<std::string> e = events();
  auto at = std::find(e.begin(), e.end(),
                      "doc cell_start 153=\"\" 380=\"Box\" 2343='C' 2634='C' 842=1 843=1 3120=left one");
  ASSERT_NE(at, e.end()) << testing::PrintToString(e);
  ASSERT_LT(at + 2, e.end());
  EXPECT_EQ(at[1], "oda GIX_subelementlist =left one =model");
  EXPECT_EQ(at[2], "doc cell_end");
  EXPECT_NE(std::find(e.begin(), e.end(),
                      "doc cell_start 153=\"N\" 380=\"Header\" 843=1 842=1 2343='C' 3120=bare =null"),
            e.end())
      << testing::PrintToString(e);
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

// A cell without a value takes the missing style when its style is the data
// style, and shows the missing-value text; another style stays.
// The data style comes from the template's interface, or, when that leaves
// it out, from the report table.
class MissingStyleTest : public BitableTest, public testing::WithParamInterface<bool> {};

TEST_P(MissingStyleTest, ACellWithoutAValueTakesTheMissingStyle) {
  data_style_in_table_ = GetParam();
  columns_only({"N", "Mean"});
  records_[1].style = bitable_style("Other");
  Object* view = bitable();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(end(), 0);
  // The page is written: every value was taken, so its data row asked again has none.
  bitable_events().clear();
  bitable_view_data(view)->heads.data_row_counter = 0;
  ASSERT_EQ(send(view, sel::format_data_row, item_i32(attr::cell_row_span, 1)), 0);
  EXPECT_EQ(events(), lines({"doc cell_start 153=\"n/a\" 380=\"Missing\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end",
                             "doc cell_start 153=\"n/a\" 380=\"Other\" 843=1 2343='R' 2634='B' =null",
                             "doc cell_end"}));
}
INSTANTIATE_TEST_SUITE_P(DataStyle, MissingStyleTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "FromTheTable" : "FromTheTemplate");
                         });

// A cell of the walk outside the crossing records, and a dimension whose
// crossings are not the table's positions, fail with a status and one log line.
TEST_F(BitableTest, CountsThatDoNotFitFail) {
  columns_only({"N", "Mean"});
  Object* view = bitable();
  std::string log;
  host_log_capture(&log);
  CrossingCell stranger{};
  const auto* records = reinterpret_cast<uint8_t*>(records_.data());
  for (const void* cell : {static_cast<const void*>(&stranger), static_cast<const void*>(records + 1),
                           static_cast<const void*>(records + 2 * sizeof(CrossingCell))}) {
    log.clear();
    EXPECT_EQ(send(view, sel::process_level, item_ptr(attr::positional, const_cast<void*>(cell))), st::bad_item);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
  host_log_capture(nullptr);
  // Three crossings for two column positions.
  OneTerm extra;
  column_crossings_.push_back(&extra.crossing);
  column_list_.crossings = column_crossings_.data();
  column_list_.count = 3;
  Object* refused = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, wmrpc(0, 1024, 0, session_->context));
  ASSERT_EQ(host_new_inst("gendoc", "bitable_view", &refused, &placement, 0, nullptr), 0);
  OutputInterface out{};
  out.output = make("base", "object");
  out.data = data_;
  out.templ = bit_table_;
  out.string_manager = strings_;
  host_log_capture(&log);
  log.clear();
  EXPECT_EQ(send(refused, sel::model, item_obj(attr::adapter_object, oda_), item_ptr(attr::output_interface, &out)),
            st::bad_item);
  host_log_capture(nullptr);
  EXPECT_NE(log.find("crossing count"), std::string::npos) << log;
  host_delete(refused);
}

// A local frame the client cannot open fails the table; every frame opened
// is closed again.
TEST_F(BitableTest, AFrameThatCannotOpenFailsTheTable) {
  sex_by({"N"});
  note("top note", "top", {model_.node("inside")});
  note("left one", "left");
  bitable();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  for (int32_t nth = 1; nth <= 4; ++nth) {
    bitable_events().clear();
    model_.fail_frame(nth);
    EXPECT_NE(send(view_, sel::output_page), 0) << nth;
    model_.fail_frame(0);
    EXPECT_EQ(model_.frame_depth(), 0) << nth;
    EXPECT_EQ(model_.misuses(), 0) << nth;
  }
}

}  // namespace
