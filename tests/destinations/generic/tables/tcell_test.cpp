// GENDOC.TCELL measured on the fixed-metrics test font (every character 10
// wide, ascent 8, descent 2, 300 units to the inch): fixed heights by
// vertical justification, an empty cell under a top rule, the size
// percentage, trimming, and fixed widths reported into a column.
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "../engine/engine_fixture.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/layout/layout_level.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/tables/cell_measure_memo.h"
#include "destinations/generic/tables/table_class.h"
#include "host/core/faults.h"
#include "host/core/narrowing.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

namespace testing_support {
namespace {

class GenCell : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    with_string_store();
    host_message_define(580, 567, "M567");
    host_message_define(580, 568, "M568");
  }
  void TearDown() override {
    for (Object* c : made_) host_delete(c);
    EngineTest::TearDown();
  }
  // A cell with a text and style values (slot, value in device units or a letter).
  Object* cell(const std::string& text, std::vector<AttributeItem> slots, int32_t section = section::body,
               ColumnSpec* column = nullptr) {
    records_.emplace_back();
    TestRecord& r = records_.back();
    for (const AttributeItem& it : slots) r.slots[it.id] = it;
    Object* c = nullptr;
    AttributeItem page = item_ptr(attr::page_globals, g_);
    EXPECT_EQ(host_new_inst("gendoc", "tcell", &c, nullptr, 1, &page), 0);
    made_.push_back(c);
    std::vector<AttributeItem> items{item_list(attr::resolved, r.slots, kEnvSlots),
                                     item_i32(attr::table_section, section),
                                     item_ptr(attr::cell_first_column, column)};
    if (!text.empty()) items.push_back(item_text(attr::cell_text, text));
    EXPECT_EQ(wobmth(c, nullptr, sel::cell_start, int32_t(items.size()), items.data()), 0);
    EXPECT_EQ(send(c, sel::cell_end), 0);
    return c;
  }
  LineBox measure(Object* c, bool widths_only = false) {
    AttributeItem items[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::widths_only, widths_only)};
    EXPECT_EQ(send(c, sel::measure, std::span(items, 2)), 0);
    return items[0].v.ptr ? *static_cast<LineBox*>(items[0].v.ptr) : LineBox{};
  }
  static AttributeItem slot(int32_t k, int32_t v) { return AttributeItem{item_i32(int16_t(k), v)}; }
  static AttributeItem letter(int32_t k, const char* l) { return item_text(int16_t(k), l); }

  std::vector<Object*> made_;
  std::deque<TestRecord> records_;
};

// The style's height against the text's 8 up and 2 down.
TEST_F(GenCell, FixedHeights) {
  struct Case {
    const char* name;
    int32_t height;
    const char* justify;
    int32_t ascent, depth;
  };
  const Case cases[] = {
      {"larger, centred: the odd unit below", 15, "C", 10, 5},
      {"larger, top: all below", 15, "T", 8, 7},
      {"larger, bottom: all above", 15, "B", 13, 2},
      {"smaller by less than the depth", 9, "T", 8, 1},
      {"smaller by more than the depth", 5, "T", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = cell("x", {slot(envslot::height, c.height), letter(envslot::vertical, c.justify)});
    const LineBox b = measure(o);
    EXPECT_EQ(b.w[lbox::ascent], c.ascent);
    EXPECT_EQ(b.w[lbox::depth], c.depth);
    EXPECT_EQ(b.w[lbox::justify], c.justify[0]);
  }
}

TEST_F(GenCell, MeasuredSizes) {
  struct Case {
    const char* name;
    std::string text;
    int32_t percentage;
    bool top_rule;
    int32_t width, ascent, depth;
  };
  const Case cases[] = {
      {"plain text", "abc", 0, false, 30, 8, 2},
      {"blanks trimmed", "  ab  ", 0, false, 20, 8, 2},
      {"size percentage 20", "abc", 20, false, 36, 10, 2},
      {"an empty cell under a top rule", "", 0, true, 0, 3, 300 / 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_->size_percentage = c.percentage;
    Object* o = cell(c.text, {slot(envslot::border_width, 3)});
    if (c.top_rule) {
      ASSERT_EQ(send(o, sel::set_edges, item_i32(0, edge::top)), 0);
    }
    const LineBox b = measure(o);
    EXPECT_EQ(b.w[lbox::width], c.width);
    EXPECT_EQ(b.w[lbox::ascent], c.ascent);
    EXPECT_EQ(b.w[lbox::depth], c.depth);
  }
  g_->size_percentage = 0;
}

TEST_F(GenCell, PrefixAndSuffixGoAroundTheTrimmedText) {
  const LineBox b = measure(cell("  12 ", {letter(1, "$"), letter(2, " %")}));
  EXPECT_EQ(b.w[lbox::width], 50);  // "$12 %"
}

// A table may reuse one cell object for all its cells: the style a text names
// at its start is that text's only, and the next text takes the cell's own.
TEST_F(GenCell, AReusedCellForgetsTheLastTextsOwnStyle) {
  alignas(16) char environment[sizeof(Object) + sizeof(EnvironmentData)] = {};
  TestRecord named;
  named.slots[envslot::self] = item_obj(0, reinterpret_cast<Object*>(environment));
  named.slots[1] = item_text(1, "<<");
  const uint64_t handle = gen_ref_of_record(named.slots);
  ASSERT_NE(handle, 0u);
  // The text as the engine would hold it after binding (the environment here
  // is only memory, so nothing is bound): written in place between start and end.
  const std::string held = reference('S', handle) + "7";
  Object* o = cell("", {});
  GenCellData* c = gencell_data(o);
  auto text = [&] { return std::string(c->text.text, size_t(c->text.length)); };
  ASSERT_EQ(send(o, sel::cell_start), 0);
  ASSERT_EQ(append_gen_string(nullptr, o->pool, &c->text, nullptr, int32_t(held.size()), kNoSplit, genflag::verbatim), 0);
  std::memcpy(c->text.text, held.data(), held.size());
  ASSERT_EQ(send(o, sel::cell_end), 0);
  EXPECT_EQ(text(), reference('S', handle) + "<<7") << "the named style's prefix goes in front";
  ASSERT_EQ(send(o, sel::cell_start, item_text(attr::cell_text, "8")), 0);
  ASSERT_EQ(send(o, sel::cell_end), 0);
  EXPECT_EQ(text(), "8") << "the next text has no prefix of its own";
  EXPECT_EQ(measure(o).w[lbox::width], measure(cell("8", {})).w[lbox::width]);
  gen_ref_forget(handle);
}

// A placed cell answers its place until a mode or a change of edges discards it.
TEST_F(GenCell, MeasuredRecordStandsUntilDiscarded) {
  Object* o = cell("x", {});
  EXPECT_EQ(measure(o).w[lbox::depth], 2);
  ASSERT_EQ(send(o, attr::position, item_i32(attr::height, 20), item_i32(attr::below, 9)), 0);
  EXPECT_EQ(measure(o).w[lbox::depth], 9);
  AttributeItem items[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::layout_mode, 2)};
  ASSERT_EQ(send(o, sel::measure, std::span(items, 2)), 0);
  EXPECT_EQ(static_cast<LineBox*>(items[0].v.ptr)->w[lbox::depth], 2) << "mode 2 measures again";
  ASSERT_EQ(send(o, attr::position, item_i32(attr::height, 20), item_i32(attr::below, 9)), 0);
  ASSERT_EQ(send(o, sel::set_edges, item_i32(0, edge::left)), 0);
  EXPECT_EQ(measure(o).w[lbox::depth], 2) << "new edges measure again";
}

TEST_F(GenCell, HeadCellsDefaultToBottom) {
  EXPECT_EQ(measure(cell("x", {}, section::head)).w[lbox::justify], 'B');
  EXPECT_EQ(measure(cell("x", {}, section::foot)).w[lbox::justify], 'T');
}

// Two style widths in one column: one message, the larger width.
TEST_F(GenCell, FixedWidthsMeetInAColumn) {
  ColumnSpec column{};
  for (int32_t w : {100, 150, 120}) measure(cell("x", {slot(envslot::width, w)}, section::body, &column), true);
  EXPECT_EQ(column.fixed, 150);
  size_t n = 0;
  for (size_t at = log_.find("M567"); at != std::string::npos; at = log_.find("M567", at + 1)) ++n;
  EXPECT_EQ(n, 1u) << log_;
  ColumnSpec wide{};
  measure(cell("abcd", {}, section::body, &wide), true);
  EXPECT_EQ(wide.natural, 40);
}

// Where a cell stands, as a destination's cell reads it: its first column,
// the spans and the section, and the colspec widths of the columns it spans.
TEST_F(GenCell, TellsWhereItStands) {
  ColumnSpec columns[3]{};
  for (int32_t k = 0; k < 3; ++k) {
    columns[k].number = k + 1;
    columns[k].width_given = 10 * (k + 1);
    columns[k].next_in_list = k < 2 ? &columns[k + 1] : nullptr;
  }
  Object* c = nullptr;
  AttributeItem page = item_ptr(attr::page_globals, g_);
  ASSERT_EQ(host_new_inst("gendoc", "tcell", &c, nullptr, 1, &page), 0);
  made_.push_back(c);
  AttributeItem where[] = {item_ptr(attr::cell_first_column, &columns[1]), item_i32(attr::span_columns, 5),
                           item_i32(attr::span_rows, 2), item_i32(attr::table_section, section::head)};
  ASSERT_EQ(wobmth(c, nullptr, sel::cell_start, 1, where), 0);
  AttributeItem read[] = {item_of(attr::cell_first_column, ty::pointer), item_of(attr::span_columns, ty::i32),
                          item_of(attr::span_rows, ty::i32), item_of(attr::table_section, ty::i32)};
  ASSERT_EQ(send(c, sel::get_attrs, std::span(read)), 0);
  EXPECT_EQ(read[0].v.ptr, &columns[1]);
  EXPECT_EQ(item_int(read[1]), 1);  // only the items given: the first column alone
  EXPECT_EQ(item_int(read[2]), 1);
  EXPECT_EQ(item_int(read[3]), section::body);
  ASSERT_EQ(wobmth(c, nullptr, sel::cell_start, 4, where), 0);
  ASSERT_EQ(send(c, sel::get_attrs, std::span(read)), 0);
  EXPECT_EQ(item_int(read[1]), 5);
  EXPECT_EQ(item_int(read[2]), 2);
  EXPECT_EQ(item_int(read[3]), section::head);
  // Past the last column the sum stops: columns 2 and 3.
  EXPECT_EQ(gencell_given_width(gencell_data(c)), 50);
  AttributeItem set = item_ptr(attr::cell_first_column, nullptr);
  EXPECT_NE(send(c, sel::set_attrs, set), 0);
  EXPECT_EQ(gencell_data(c)->first_column, &columns[1]);
}

// Numbers with two, one and no digits after the point line up on it: the
// widest part before it, and the widest and narrowest parts from it on.
TEST_F(GenCell, DecimalAlignment) {
  ColumnSpec column{};
  for (const char* number : {"12.25", "1.5", "7"}) measure(cell(number, {letter(envslot::horizontal, "D")}, section::body, &column), true);
  EXPECT_EQ(column.decimal_before, 20);
  EXPECT_EQ(column.decimal_after, 30);
  EXPECT_EQ(column.decimal_after_min, 0);
  ColumnSpec head{};
  measure(cell("12.25", {letter(envslot::horizontal, "D")}, section::head, &head), true);
  EXPECT_EQ(head.decimal_after, 0) << "head cells are not aligned";
}

// The widths pass remembers what a column's short plain texts measured, and a
// text of the same shape (its digits alike in the font) finds it. Every answer
// is the one measuring gives: the lines' block and the column's widths and
// decimal extents, over awkward texts, in the fixed test font and in a real
// one (whose digits differ in ink), at two scales, with margins and without.
TEST_F(GenCell, RememberedMeasuresAreTheMeasuredOnes) {
  const std::string texts[] = {"1234.56", "9876.54", "1111.11", "-0.5",  "12 345.6", "7",       "Oslo<&>", "Rome",
                               "Oslo<&>", "Rome",    "a\tb",    "a\tb",  ".5",       "5.",      "x.y.z",   "WWW iii",
                               "iii WWW", "caf\xC3\xA9 1", "caf\xC3\xA9 2", "lone \xE9 3", std::string(39, 'W') + "1",
                               std::string(39, 'W') + "2", std::string(300, '8'), std::string(300, '9')};
  struct Style {
    const char* name;
    std::vector<AttributeItem> slots;
  };
  const Style styles[] = {{"decimal", {letter(envslot::horizontal, "D")}},
                          {"margins", {slot(envslot::margin_left, 7), slot(envslot::indent, 3)}}};
  // The words of each measure: the block, then the column's widths and decimal extents.
  auto measure_all = [&](const Style& style, bool remembered) {
    cell_measure_memo().enable(remembered);
    ColumnSpec column{};
    column.number = 3;
    std::vector<std::vector<int32_t>> seen;
    for (const std::string& text : texts) {
      const LineBox b = measure(cell(text, style.slots, section::body, &column), true);
      seen.emplace_back(std::begin(b.w), std::end(b.w));
      for (int32_t v : {column.natural, column.minimum, column.decimal_before, column.decimal_after,
                        column.decimal_after_min})
        seen.back().push_back(v);
    }
    cell_measure_memo().enable(true);
    return seen;
  };
  const int64_t found = cell_measure_memo().found();
  for (bool fixed : {true, false}) {
    for (double scale : {1.0, 4.8}) {
      e_.reset();
      e_ = std::make_unique<EngineGlobals>(fixed);
      g_ = e_->g;
      g_->scale_x = g_->scale_y = scale;
      for (const Style& style : styles) {
        SCOPED_TRACE(std::string(style.name) + (fixed ? " fixed" : " real") + " scale " + std::to_string(scale));
        const auto measured = measure_all(style, false);
        EXPECT_EQ(measure_all(style, true), measured);
      }
    }
  }
  EXPECT_GT(cell_measure_memo().found(), found + 40) << "same texts and same shapes were found";
}

// A table inside a cell: laid out and ended when the cell ends, measured in
// place of text, and let go with the cell.
TEST_F(GenCell, NestedTableFinishedAtCellEnd) {
  Object* inner = nullptr;
  AttributeItem made[3] = {item_ptr(attr::page_globals, g_), item_i32(attr::nested, 1),
                           item_i64(attr::section_flags, secflag::collect_body)};
  ASSERT_EQ(host_new_inst("gendoc", "table", &inner, nullptr, 3, made), 0);
  ASSERT_EQ(send(inner, sel::body_start), 0);
  ASSERT_EQ(send(inner, sel::row_start), 0);
  for (const char* text : {"abc", "de"}) {
    ASSERT_EQ(send(inner, sel::cell_start, item_text(attr::cell_text, text)), 0);
    ASSERT_EQ(send(inner, sel::cell_end), 0);
  }
  ASSERT_EQ(send(inner, sel::row_end), 0);
  ASSERT_EQ(send(inner, sel::body_end), 0);

  Object* c = nullptr;
  AttributeItem page = item_ptr(attr::page_globals, g_);
  ASSERT_EQ(host_new_inst("gendoc", "tcell", &c, nullptr, 1, &page), 0);
  ASSERT_EQ(send(c, sel::cell_start, item_obj(attr::table, inner)), 0);
  EXPECT_EQ(gentable_data(inner)->references, 2) << "the cell holds the table";
  EXPECT_EQ(gentable_data(inner)->widths.table_width, 0) << "not laid out before the cell ends";
  ASSERT_EQ(send(c, sel::cell_end), 0);
  EXPECT_EQ(gentable_data(inner)->widths.table_width, 50);
  AttributeItem read = item_of(attr::table, ty::object);
  ASSERT_EQ(send(c, sel::get_attrs, read), 0);
  EXPECT_EQ(read.v.obj, inner);

  const LineBox b = measure(c);
  EXPECT_EQ(b.w[lbox::width], gentable_data(inner)->measured[0]);
  EXPECT_EQ(b.w[lbox::width], 50);
  EXPECT_EQ(b.w[lbox::ascent], 8);
  EXPECT_EQ(b.w[lbox::depth], 2);
  host_delete(c);
  EXPECT_EQ(gentable_data(inner)->references, 1) << "let go with the cell";
  EXPECT_EQ(gentable_data(inner)->lists[section::body].count, 0) << "its rows ended with it";
  host_delete(inner);
}

// The row keeps the largest row span of its cells as they start: the table
// reads the row's span from the row's answer to each cell start.
TEST_F(GenCell, TheRowKeepsItsLargestRowSpan) {
  Object* table = nullptr;
  AttributeItem made[2] = {item_ptr(attr::page_globals, g_), item_i64(attr::section_flags, secflag::collect_body)};
  ASSERT_EQ(host_new_inst("gendoc", "table", &table, nullptr, 2, made), 0);
  ASSERT_EQ(send(table, sel::body_start), 0);
  ASSERT_EQ(send(table, sel::row_start), 0);
  Object* row = gentable_data(table)->row;
  ASSERT_NE(row, nullptr);
  const std::pair<int32_t, int32_t> spans[] = {{1, 1}, {3, 3}, {2, 3}};  // a cell's rows, then the row's largest
  for (const auto& [rows, largest] : spans) {
    SCOPED_TRACE(rows);
    ASSERT_EQ(send(table, sel::cell_start, item_i32(attr::cell_row_span, rows)), 0);
    ASSERT_EQ(send(table, sel::cell_end), 0);
    AttributeItem read = item_i32(attr::largest_row_span, -1);
    ASSERT_EQ(send(row, sel::get_attrs, read), 0);
    EXPECT_EQ(item_int(read), largest);
  }
  ASSERT_EQ(send(table, sel::row_end), 0);
  ASSERT_EQ(send(table, sel::body_end), 0);
  host_delete(table);
}

// Writing the table attribute without a table makes the cell a nested table of
// its own package: one column specified, the first row open for the caller's
// cells; laid out at cell end and let go with the cell.
TEST_F(GenCell, WritingNoTableMakesOne) {
  Object* c = nullptr;
  AttributeItem page = item_ptr(attr::page_globals, g_);
  ASSERT_EQ(host_new_inst("gendoc", "tcell", &c, nullptr, 1, &page), 0);
  ASSERT_EQ(send(c, sel::cell_start), 0);
  ASSERT_EQ(send(c, sel::set_attrs, item_of(attr::table, ty::object)), 0);
  AttributeItem read = item_of(attr::table, ty::object);
  ASSERT_EQ(send(c, sel::get_attrs, read), 0);
  Object* inner = read.v.obj;
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->cls->layout->name, "GENDOC.TABLE");
  GenTableData* t = gentable_data(inner);
  EXPECT_EQ(t->references, 1) << "the cell's reference only";
  EXPECT_EQ(t->widths.column_count, 1);
  EXPECT_EQ(t->widths.m.ignores_flanks, 1) << "nested";
  ASSERT_NE(t->row, nullptr) << "the first row is open";
  ASSERT_EQ(send(inner, sel::cell_start, item_text(attr::cell_text, "abc")), 0);
  ASSERT_EQ(send(inner, sel::cell_end), 0);
  ASSERT_EQ(send(inner, sel::row_end), 0);
  ASSERT_EQ(send(c, sel::cell_end), 0);
  EXPECT_EQ(t->widths.table_width, 30);
  ASSERT_EQ(send(c, sel::set_attrs, item_of(attr::table, ty::object)), 0);
  ASSERT_EQ(send(c, sel::get_attrs, read), 0);
  EXPECT_NE(read.v.obj, nullptr) << "a second write makes a fresh table; the first is let go";
  host_delete(c);
}

// A style width on a cell spanning columns of the head: one message per cell.
TEST_F(GenCell, SpanningHeadCellWithAWidthIsReported) {
  ColumnSpec columns[2]{};
  columns[0].next_in_list = &columns[1];
  TestRecord& r = records_.emplace_back();
  r.slots[envslot::width] = slot(envslot::width, 100);
  Object* c = nullptr;
  AttributeItem page = item_ptr(attr::page_globals, g_);
  ASSERT_EQ(host_new_inst("gendoc", "tcell", &c, nullptr, 1, &page), 0);
  made_.push_back(c);
  for (int32_t section : {section::body, section::head}) {
    AttributeItem start[] = {item_list(attr::resolved, r.slots, kEnvSlots), item_ptr(attr::cell_first_column, columns),
                             item_i32(attr::span_columns, 2), item_i32(attr::table_section, section),
                             item_text(attr::cell_text, "x")};
    ASSERT_EQ(wobmth(c, nullptr, sel::cell_start, 5, start), 0);
    measure(c, true);
    measure(c);
  }
  size_t n = 0;
  for (size_t at = log_.find("M568"); at != std::string::npos; at = log_.find("M568", at + 1)) ++n;
  EXPECT_EQ(n, 1u) << log_;
}

// Lines within the room the column leaves (50 here), less the style's
// margins, the first line shortened by the indent; the top and bottom margins
// around them. Two lines: 8 up, then 2 + leading 2 + 8 + 2 down.
TEST_F(GenCell, LinesWithinMarginsAndIndent) {
  struct Case {
    const char* name;
    std::vector<AttributeItem> slots;
    int32_t width, ascent, depth;
  };
  const Case cases[] = {
      {"no margins", {}, 30, 8, 14},
      {"left and right margins take room", {slot(envslot::margin_left, 10), slot(envslot::margin_right, 10)}, 50, 8,
       14},
      {"a margin that leaves room for both words", {slot(envslot::margin_left, 10)}, 40, 8, 14},
      {"the indent shortens the first line only", {slot(envslot::indent, 20)}, 50, 8, 14},
      {"top and bottom margins", {slot(envslot::margin_top, 5), slot(envslot::margin_bottom, 3)}, 30, 13, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnSpec column{};
    column.content_width = 50;
    const LineBox b = measure(cell("aaa bbb", c.slots, section::body, &column));
    EXPECT_EQ(b.w[lbox::width], c.width);
    EXPECT_EQ(b.w[lbox::ascent], c.ascent);
    EXPECT_EQ(b.w[lbox::depth], c.depth);
  }
}

// The widths pass's unbroken lines stand where the room holds them; a
// narrower room breaks the text again, and new text is measured anew.
TEST_F(GenCell, WidthsPassLinesStandOnlyWhereTheyFit) {
  struct Case {
    int32_t room, width, depth;
  };
  for (const Case c : {Case{100, 70, 2}, Case{70, 70, 2}, Case{50, 30, 14}}) {
    SCOPED_TRACE(c.room);
    ColumnSpec column{};
    column.content_width = c.room;
    Object* o = cell("aaa bbb", {}, section::body, &column);
    EXPECT_EQ(measure(o, true).w[lbox::width], 70);
    const LineBox b = measure(o);
    EXPECT_EQ(b.w[lbox::width], c.width);
    EXPECT_EQ(b.w[lbox::depth], c.depth);
  }
  ColumnSpec column{};
  column.content_width = 100;
  Object* o = cell("aaa bbb", {}, section::body, &column);
  measure(o, true);
  ASSERT_EQ(send(o, sel::put_string, item_text(0, " ccc ddd")), 0);
  const LineBox b = measure(o);
  EXPECT_EQ(b.w[lbox::width], 70) << "aaa bbb ccc ddd within 100";
  EXPECT_EQ(b.w[lbox::depth], 14) << "two lines";
}

// Where the widths pass's lines stand, the measured record is word for word
// the one a cell measured afresh gets: explicit breaks, the last baseline of
// a head cell and the margins included.
TEST_F(GenCell, KeptLinesGiveTheFreshRecord) {
  const std::string two_lines = "aaa\3nbbbb";
  struct Case {
    const char* name;
    std::string text;
    int32_t section;
    std::vector<AttributeItem> slots;
  };
  const Case cases[] = {
      {"one line", "aaa bbb", section::body, {}},
      {"two lines", two_lines, section::body, {}},
      {"two lines, bottom", two_lines, section::head, {}},
      {"margins", two_lines, section::body, {slot(envslot::margin_top, 3), slot(envslot::margin_left, 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnSpec column{};
    column.content_width = 200;
    Object* fresh = cell(c.text, c.slots, c.section, &column);
    Object* kept = cell(c.text, c.slots, c.section, &column);
    measure(kept, true);
    const LineBox want = measure(fresh), got = measure(kept);
    for (int32_t k = 0; k < lbox::words; ++k) EXPECT_EQ(got.w[k], want.w[k]) << "word " << k;
  }
}

// At mode 2 a text is broken again halfway between its natural and minimum
// widths, beyond mode 2 at its minimum.
TEST_F(GenCell, HigherModesBreakAgain) {
  struct Case {
    int32_t mode, width, lines;
  };
  const Case cases[] = {{0, 110, 1}, {2, 70, 2}, {3, 30, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ColumnSpec column{};
    column.content_width = 200;
    Object* o = cell("aaa bbb ccc", {}, section::body, &column);
    AttributeItem items[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::layout_mode, c.mode)};
    ASSERT_EQ(send(o, sel::measure, std::span(items, 2)), 0);
    const LineBox& b = *static_cast<LineBox*>(items[0].v.ptr);
    EXPECT_EQ(b.w[lbox::width], c.width);
    EXPECT_EQ(b.w[lbox::depth], 2 + (c.lines - 1) * 12);
  }
}

// A measure request that continues in another list is read as a walk of
// the chain reads it: the first mode found counts, and past the continuation
// item the rest of the first list is not read.
TEST_F(GenCell, MeasureFollowsAContinuedRequest) {
  AttributeItem mode_three[] = {item_i32(attr::layout_mode, 3)};
  struct Case {
    const char* name;
    std::vector<AttributeItem> items;
    int32_t width;
  };
  const Case cases[] = {
      {"mode in the continuation", {item_ptr(attr::line_box_out, nullptr), gen_continue(1, mode_three)}, 30},
      {"a mode after the continuation item is not read",
       {item_ptr(attr::line_box_out, nullptr), gen_continue(1, mode_three), item_i32(attr::layout_mode, 0)}, 30},
      {"the first mode counts",
       {item_ptr(attr::line_box_out, nullptr), item_i32(attr::layout_mode, 0), gen_continue(1, mode_three)}, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnSpec column{};
    column.content_width = 200;
    Object* o = cell("aaa bbb ccc", {}, section::body, &column);
    std::vector<AttributeItem> items = c.items;
    ASSERT_EQ(wobmth(o, nullptr, sel::measure, size32(items.size()), items.data()), 0);
    ASSERT_NE(items[0].v.ptr, nullptr);
    EXPECT_EQ(static_cast<LineBox*>(items[0].v.ptr)->w[lbox::width], c.width);
  }
}

// Asked by a row's first pass, a cell that keeps its own mode measures at -1
// (or at the row's mode when that is negative) and says so; unasked, it
// measures at the mode it is given.
TEST_F(GenCell, OwnModeWhenTheRowAsks) {
  struct Case {
    const char* name;
    int32_t own, mode;
    bool asked;
    int32_t width, answer;
  };
  const Case cases[] = {
      {"no own mode: the row's mode", 0, 3, true, 30, 0},
      {"own mode: -1, not broken again", 1, 3, true, 110, 1},
      {"own mode, not asked: the mode given", 1, 3, false, 30, -1},
      {"own mode under a negative row mode", 1, -2, true, 110, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnSpec column{};
    column.content_width = 200;
    Object* o = cell("aaa bbb ccc", {}, section::body, &column);
    ASSERT_EQ(send(o, sel::set_attrs, item_i32(attr::own_mode, c.own)), 0);
    AttributeItem items[3] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::layout_mode, c.mode),
                              item_i32(attr::own_mode, -1)};
    ASSERT_EQ(send(o, sel::measure, std::span(items, c.asked ? 3 : 2)), 0);
    EXPECT_EQ(static_cast<LineBox*>(items[0].v.ptr)->w[lbox::width], c.width);
    EXPECT_EQ(item_int(items[2]), c.answer);
  }
}

// A line whose measuring reports 0x10 (the "P" command 4) flags the cell:
// its measure answers item 3116 and its attribute 3116 says so, in both
// kinds of measuring; a new text starts unflagged.
TEST_F(GenCell, ReportedLinesFlagTheCell) {
  const std::string p(1, '\3');
  struct Case {
    const char* name;
    std::string text;
    bool widths_only;
    int32_t flagged;
  };
  const Case cases[] = {
      {"plain text", "ab", false, 0},
      {"P 4, widths only", "a" + p + "4Pb", true, 1},
      {"P 4, full measure", "a" + p + "4Pb", false, 1},
      {"P 5 is not it", "a" + p + "5Pb", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = cell(c.text, {});
    AttributeItem items[3] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::widths_only, c.widths_only),
                              item_i32(attr::overfull, -1)};
    ASSERT_EQ(send(o, sel::measure, std::span(items, 3)), 0);
    EXPECT_EQ(item_int(items[2]), c.flagged);
    AttributeItem attribute = item_i32(attr::overfull, -1);
    ASSERT_EQ(send(o, sel::get_attrs, attribute), 0);
    EXPECT_EQ(item_int(attribute), c.flagged);
    const std::vector<AttributeItem> again{item_text(attr::cell_text, "ab")};
    ASSERT_EQ(wobmth(o, nullptr, sel::cell_start, 1, const_cast<AttributeItem*>(again.data())), 0);
    ASSERT_EQ(send(o, sel::get_attrs, attribute), 0);
    EXPECT_EQ(item_int(attribute), 0) << "a new text";
  }
}

// A record that stands is answered with the flag its lines set, and a
// measure that fails to start (no page globals) answers nothing.
TEST_F(GenCell, StandingRecordAnswersItsFlag) {
  Object* o = cell("a" + std::string(1, '\3') + "4Pb", {});
  for (const char* pass : {"measured", "standing"}) {
    SCOPED_TRACE(pass);
    AttributeItem items[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::overfull, -1)};
    ASSERT_EQ(send(o, sel::measure, std::span(items, 2)), 0);
    EXPECT_NE(items[0].v.ptr, nullptr);
    EXPECT_EQ(item_int(items[1]), 1);
  }
  Object* unmeasured = nullptr;
  ASSERT_EQ(host_new_inst("gendoc", "tcell", &unmeasured, nullptr), 0);
  made_.push_back(unmeasured);
  AttributeItem items[2] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::overfull, -1)};
  ASSERT_EQ(send(unmeasured, sel::measure, std::span(items, 2)), 0);
  EXPECT_EQ(items[0].v.ptr, nullptr);
  EXPECT_EQ(item_int(items[1]), -1);
}

// A cell of a layout table takes its room from the grid's column widths.
TEST_F(GenCell, LayoutCellsTakeTheGridsWidths) {
  int32_t widths[2] = {40, 60};
  LayoutLevel grid{};
  grid.columns = 2;
  grid.column_widths = widths;
  ColumnSpec columns[2]{};
  columns[0].number = 1;
  columns[1].number = 2;
  columns[0].next_in_list = &columns[1];
  Object* c = nullptr;
  AttributeItem made[3] = {item_ptr(attr::page_globals, g_), item_i32(attr::layout_table, 1),
                           item_ptr(attr::layout_grid, &grid)};
  ASSERT_EQ(host_new_inst("gendoc", "tcell", &c, nullptr, 3, made), 0);
  made_.push_back(c);
  AttributeItem start[3] = {item_ptr(attr::cell_first_column, columns), item_i32(attr::span_columns, 2),
                            item_text(attr::cell_text, "aaaa bbbb cccc")};
  ASSERT_EQ(wobmth(c, nullptr, sel::cell_start, 3, start), 0);
  ASSERT_EQ(send(c, sel::cell_end), 0);
  EXPECT_EQ(measure(c).w[lbox::width], 90);
}

// GENDOC.TCELL through the allocation-failure loop.
struct CellEnv : SessionEnv {
  CellEnv() {
    host_register_module("quvmrk", quvmrk);
    yolilcb(session->context, tcbkind::procedure);
    engine = std::make_unique<EngineGlobals>();
  }
  ~CellEnv() { engine.reset(); }
  std::unique_ptr<EngineGlobals> engine;
};
const FailureCase<CellEnv> kCellCases[] = {
    {"GENDOC.TCELL",
     [](CellEnv& e) {
       return object_life("gendoc", "tcell", {item_ptr(attr::page_globals, e.engine->g)}, [](Object* c) {
         AttributeItem text = item_text(attr::cell_text, "a longer text than sixteen bytes");
         Status s = wobmth(c, nullptr, sel::cell_start, 1, &text);
         if (!failed(s)) s = send(c, sel::cell_end);
         AttributeItem out = item_ptr(attr::line_box_out, nullptr);
         if (!failed(s)) s = wobmth(c, nullptr, sel::measure, 1, &out);
         return s;
       });
     }},
};
YOL_FAILURE_LOOP(CellLoop, CellEnv, kCellCases);

}  // namespace
}  // namespace testing_support
