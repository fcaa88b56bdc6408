// GENDOC.TABLE through the class system, with recording rows and cells of a
// test package: columns grown by cells, row and column spans, the edges and
// keeps of section rows, the single-cell mark, widths and placement.
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/tables/table_class.h"
#include "host/core/faults.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "../engine/engine_fixture.h"

namespace testing_support {
namespace {

// What the table sent with one cell start, taken down by row_method so that a test can compare it
// afterwards. column and first_skipped are column numbers, 0 where the item held no column; frame
// holds the row_edges item.
struct CellStart {
  int32_t column, span, skipped, first_skipped, rows, frame;
};

// What one stub row was told and what it shall answer. references starts at 1 for the reference
// that comes with creation, and single at -1, so that "never told" differs from the marks 0 and 1.
// A test may write keep, level or fail_edges to steer later answers.
struct StubRow {
  int32_t references = 1;
  int32_t edges = 0;
  int32_t keep = 0;
  int32_t single = -1;
  int32_t largest_span = 0;
  int32_t cells = 0;
  bool fail_edges = false;
  int32_t level = -1;  // attribute 435; -1: not served
  std::vector<CellStart> starts;
};
// The same for a stub cell: its reference count, the row span it serves as an attribute, and the
// edges sent to it.
struct StubCell {
  int32_t references = 1;
  int32_t rows = 0;
  int32_t edges = 0;
};

// Records are keyed by object address and stay when the object is deleted, so a test can still
// read a row the table has let go. Indexing with an unknown address makes a default record. The
// map outlives a test, hence the clearing in TearDown.
std::map<Object*, StubRow>& rows() {
  static std::map<Object*, StubRow> r;
  return r;
}
std::map<Object*, StubCell>& cells() {
  static std::map<Object*, StubCell> c;
  return c;
}
// Rows in the order they were created, which the map cannot give because it sorts by address.
std::vector<Object*>& row_order() {
  static std::vector<Object*> v;
  return v;
}

// The item carries a ColumnSpec pointer. Null gives 0, which is how a cell start with no skipped
// column shows up in first_skipped.
int32_t number_of(const AttributeItem& it) {
  const auto* c = static_cast<const ColumnSpec*>(it.v.ptr);
  return c ? c->number : 0;
}

// The parent's new runs first, because the object is read from items[0] after it. A failed
// creation returns before any record is made.
Status row_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  // Assigned rather than inserted, so that a row made at the address of a deleted one starts with
  // a fresh record.
  rows()[items[0].v.obj] = StubRow{};
  row_order().push_back(items[0].v.obj);
  return s;
}

Status row_method(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  StubRow& r = rows()[self];
  Items in(count, items);
  switch (selector) {
    case sel::bind: ++r.references; return 0;
    // The row deletes itself when the last reference goes. The record r stays valid through that,
    // since row_delete erases nothing from the map.
    case sel::release:
      if (--r.references == 0) host_delete(self);
      return 0;
    case sel::set_edges:
      // The refusal comes before any change, so a failed send leaves the recorded edges as they
      // were.
      if (r.fail_edges) return st::bad_item;
      // A non-zero edge_value takes the edges in the first item away; zero or no such item adds
      // them. Edges therefore add up over several sends.
      if (in.i32(attr::edge_value, 0)) r.edges &= ~in[0].v.i32;
      else r.edges |= in[0].v.i32;
      return 0;
    // Makes the cell, notes the request, and hands the cell back in result_object. The items
    // reached through find are dereferenced directly, so the table has to send cell_first_column,
    // first_skipped and result_object with a cell start.
    case sel::cell_start: {
      Object* cell = nullptr;
      Status s = host_new_inst("ttab", "tcell", &cell, nullptr, 0, nullptr);
      if (failed(s)) return s;
      // The cell class has no new of its own, so its record is set here, again replacing one left
      // by a deleted cell at the same address.
      cells()[cell] = StubCell{};
      cells()[cell].rows = in.i32(attr::span_rows);
      r.starts.push_back({number_of(*in.find(attr::cell_first_column)), in.i32(attr::span_columns),
                          in.i32(attr::skipped_count), number_of(*in.find(attr::first_skipped)),
                          in.i32(attr::span_rows), in.i32(attr::row_edges)});
      answer_obj(*in.find(attr::result_object), cell);
      return 0;
    }
    // Counted at the end of a cell, not its start, so row_cells tells of finished cells.
    case sel::cell_end: ++r.cells; return 0;
    case sel::get_attrs:
      for (AttributeItem& it : in) {
        if (it.id == attr::keep_with) answer_i32(it, r.keep);
        if (it.id == attr::largest_row_span) answer_i32(it, r.largest_span);
        // With level -1 the item is left untouched, which is how a row that does not serve the
        // attribute looks to find_row.
        if (it.id == attr::row_level && r.level >= 0) answer_i32(it, r.level);
        if (it.id == attr::row_cells) {
          // Only the type and length of the list are filled in; the count is what this answer
          // carries.
          it.type = ty::list;
          it.v.counted.len = static_cast<uint16_t>(r.cells);
        }
      }
      return 0;
    case sel::set_attrs:
      for (AttributeItem& it : in) {
        if (it.id == attr::keep_with) r.keep = item_int(it);
        if (it.id == attr::single_cell) r.single = item_int(it);
        if (it.id == attr::largest_row_span) r.largest_span = item_int(it);
      }
      return 0;
    default: return 0;
  }
}

Status row_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  // Cells a collected row holds go with it.
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// Cells keep what they are told in the same way as rows, but their edges are only added to, never
// taken away.
Status cell_method(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  StubCell& c = cells()[self];
  Items in(count, items);
  switch (selector) {
    case sel::bind: ++c.references; return 0;
    case sel::release:
      if (--c.references == 0) host_delete(self);
      return 0;
    case sel::set_edges: c.edges |= in[0].v.i32; return 0;
    case sel::get_attrs:
      for (AttributeItem& it : in)
        if (it.id == attr::span_rows) answer_i32(it, c.rows);
      return 0;
    case sel::set_attrs:
      for (AttributeItem& it : in)
        if (it.id == attr::span_rows) c.rows = item_int(it);
      return 0;
    default: return 0;
  }
}

void add_stub_classes() {
  // row_new and row_delete wrap the parent's creation and deletion; the other selectors share
  // row_method. row_start, row_end and measure have no case there and get 0 from its default.
  std::vector<TestMethod> row_methods{{sel::new_, row_new, 0}, {sel::delete_, row_delete}};
  for (int32_t s : {sel::bind, sel::release, sel::set_edges, sel::cell_start, sel::cell_end, sel::get_attrs,
                    sel::set_attrs, sel::row_start, sel::row_end, sel::measure})
    row_methods.push_back({s, row_method});
  // The table class adds no methods, so what runs is GENDOC.TABLE's own code. Its instance size
  // has to hold GenTableData, which data() reads from the object.
  add_test_class({"TTAB", "TABLE", "GENDOC.TABLE", int32_t(sizeof(GenTableData)), {}, {}});
  add_test_class({"TTAB", "TROW", "BASE.OBJECT", 8, row_methods, {}});
  std::vector<TestMethod> cell_methods;
  for (int32_t s : {sel::bind, sel::release, sel::set_edges, sel::get_attrs, sel::set_attrs})
    cell_methods.push_back({s, cell_method});
  add_test_class({"TTAB", "TCELL", "BASE.OBJECT", 8, cell_methods, {}});
}

class GenTable : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    with_string_store();  // objects of the session's classes need its task block
    add_stub_classes();
  }
  void TearDown() override {
    // The table goes first, while the records its releases count down in are still there. Rows and
    // cells that still have a reference afterwards are then deleted here.
    if (table_) host_delete(table_);
    for (auto& [r, stub] : rows())
      if (stub.references > 0) {
        // Zeroed before the delete: a release arriving meanwhile takes the count to -1, not 0, and
        // so cannot delete the object a second time.
        stub.references = 0;
        host_delete(r);
      }
    for (auto& [c, stub] : cells())
      if (stub.references > 0) {
        stub.references = 0;
        host_delete(c);
      }
    // These containers are static, so entries left here would hand the next test pointers to
    // deleted objects.
    rows().clear();
    cells().clear();
    row_order().clear();
    EngineTest::TearDown();
  }
  // Makes the table with the page globals in front of the caller's items. table_ is overwritten,
  // so a test that makes several tables deletes each one before the next call.
  Object* make(std::vector<AttributeItem> extra = {}) {
    std::vector<AttributeItem> items{item_ptr(attr::page_globals, g_)};
    items.insert(items.end(), extra.begin(), extra.end());
    EXPECT_EQ(host_new_inst("ttab", "table", &table_, nullptr, int32_t(items.size()), items.data()), 0);
    return table_;
  }
  // The items are taken by value, so answers written into them are lost to the caller. A test that
  // needs an answer calls wobmth with its own array.
  Status event(int32_t selector, std::vector<AttributeItem> items = {}) {
    return wobmth(table_, nullptr, selector, int32_t(items.size()), items.data());
  }
  // One row of cells: each cell's items.
  void row(const std::vector<std::vector<AttributeItem>>& cells_items, std::vector<AttributeItem> row_items = {}) {
    // A failing ASSERT here leaves only this helper; the calling test goes on and its own checks
    // follow.
    ASSERT_EQ(event(sel::row_start, row_items), 0);
    for (const auto& c : cells_items) {
      ASSERT_EQ(event(sel::cell_start, c), 0);
      ASSERT_EQ(event(sel::cell_end), 0);
    }
    ASSERT_EQ(event(sel::row_end), 0);
  }
  GenTableData* data() { return gentable_data(table_); }
  std::vector<int32_t> levels() {
    // Break levels in column order, following the table's list of columns.
    std::vector<int32_t> v;
    for (ColumnSpec* c = data()->widths.m.columns; c; c = c->next_in_list) v.push_back(c->break_level);
    return v;
  }
  // Counts from 0 over the rows made since row_order was last cleared; an index past the end
  // throws.
  StubRow& nth_row(size_t k) { return rows()[row_order().at(k)]; }

  // Owned by the fixture: TearDown deletes it unless a test has done so and set it to null.
  Object* table_ = nullptr;
};

using V = std::vector<int32_t>;
// A cell that brings no items of its own.
const std::vector<AttributeItem> kCell{};

TEST_F(GenTable, CellsGrowColumnsAndSpansCoverThem) {
  make({item_i64(attr::section_flags, secflag::collect_body)});
  ASSERT_EQ(event(sel::body_start), 0);
  // Row 1: a cell spanning three rows, then two more cells (the table grows to 3 columns).
  row({{item_i32(attr::cell_row_span, 3)}, kCell, kCell});
  row({kCell, kCell});  // column 1 is covered: the cells land in 2 and 3
  row({kCell});         // still covered
  row({kCell});         // free again
  // Row 2 has only two cells, but the covered column counts in its placement, so the second one
  // lands in column 3 and no fourth is added.
  EXPECT_EQ(data()->widths.column_count, 3);
  struct Expect {
    size_t row;
    std::vector<CellStart> starts;
  };
  // Read {2, 1, 1, 1, 1, 0} as: starts in column 2, spans one column, skipped one, the first
  // skipped being column 1, spans one row, no row edges. Only the cells that start in column 1
  // carry 0x1; a cell pushed to column 2 by the covered column does not.
  const Expect expected[] = {
      {0, {{1, 1, 0, 0, 3, 0x1}, {2, 1, 0, 0, 1, 0}, {3, 1, 0, 0, 1, 0}}},
      {1, {{2, 1, 1, 1, 1, 0}, {3, 1, 0, 0, 1, 0}}},
      {2, {{2, 1, 1, 1, 1, 0}}},
      {3, {{1, 1, 0, 0, 1, 0x1}}},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.row);
    const auto& got = nth_row(e.row).starts;
    ASSERT_EQ(got.size(), e.starts.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].column, e.starts[k].column) << k;
      EXPECT_EQ(got[k].span, e.starts[k].span) << k;
      EXPECT_EQ(got[k].skipped, e.starts[k].skipped) << k;
      EXPECT_EQ(got[k].first_skipped, e.starts[k].first_skipped) << k;
      EXPECT_EQ(got[k].rows, e.starts[k].rows) << k;
      EXPECT_EQ(got[k].frame, e.starts[k].frame) << k;
    }
  }
  // The spanning row keeps with the rows it covers.
  EXPECT_EQ(nth_row(0).largest_span, 3);
  EXPECT_EQ(event(sel::body_end), 0);
  EXPECT_EQ(event(sel::table_end), 0);
}

// A document asks for the cell with its own items first and the caller's
// behind a continuation: the spans there count, and the cell made comes back.
TEST_F(GenTable, CellItemsBehindAContinuationCountAndTheCellIsAnswered) {
  make();
  ASSERT_EQ(event(sel::colspec, {item_i32(attr::positional, 0)}), 0);
  ASSERT_EQ(event(sel::row_start), 0);
  // Two columns by three rows, although one colspec was given: the span reaches past the single
  // known column.
  AttributeItem caller[] = {item_i32(attr::cell_col_span, 2), item_i32(attr::cell_row_span, 3)};
  ASSERT_EQ(event(sel::cell_start, {item_obj_out(attr::result_object), gen_continue(2, caller)}), 0);
  const CellStart& start = rows()[row_order().back()].starts.back();
  EXPECT_EQ(start.span, 2);
  EXPECT_EQ(start.rows, 3);
  // The same request in an array of the test's own, since event() would write the answer into its
  // copy.
  AttributeItem asked[] = {item_obj_out(attr::result_object), gen_continue(2, caller)};
  ASSERT_EQ(event(sel::cell_end), 0);
  ASSERT_EQ(event(sel::row_end), 0);
  ASSERT_EQ(event(sel::row_start), 0);
  ASSERT_EQ(wobmth(table_, nullptr, sel::cell_start, 2, asked), 0);
  ASSERT_EQ(asked[0].type, ty::object);
  // The object answered must be one the stub row made, which shows that the row's answer is passed
  // on to the caller.
  EXPECT_EQ(cells().count(asked[0].v.obj), 1u);
  ASSERT_EQ(event(sel::cell_end), 0);
  ASSERT_EQ(event(sel::row_end), 0);
  ASSERT_EQ(event(sel::table_end), 0);
}

// Each column holds the environment of its last cell: one reference per
// column, whether the next cell comes in the same one, another, or none; the
// table's end lets every one go.
TEST_F(GenTable, ColumnsHoldTheirLastCellsEnvironment) {
  Object* env[2] = {};
  // Stub cells stand in as environments because they count bind and release. Each starts with the
  // test's own reference, so an environment held by no column reads 1.
  for (Object*& e : env) {
    ASSERT_EQ(host_new_inst("ttab", "tcell", &e, nullptr, 0, nullptr), 0);
    cells()[e] = StubCell{};
  }
  auto in = [&](int k) { return std::vector<AttributeItem>{item_obj(attr::environment, env[k])}; };
  struct Case {
    const char* name;
    std::vector<std::vector<AttributeItem>> cells;
    int32_t references[2];
  };
  // The cases run in order on one table, each starting from what the last one left. After the
  // first, both columns hold env[0]: 1 + 2 = 3. Repeating it stays at 3, so the old reference is
  // given up as the new one is taken. The span moves both columns to env[1]; the cell without an
  // environment then empties column 1 only.
  const Case cases[] = {
      {"both columns in the first", {in(0), in(0)}, {3, 1}},
      {"the same again", {in(0), in(0)}, {3, 1}},
      {"the second column changes", {in(0), in(1)}, {2, 2}},
      {"a span over both", {{item_obj(attr::environment, env[1]), item_i32(attr::cell_col_span, 2)}}, {1, 3}},
      {"a cell without one", {kCell, in(1)}, {1, 2}},
  };
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row(c.cells);
    EXPECT_EQ(cells()[env[0]].references, c.references[0]);
    EXPECT_EQ(cells()[env[1]].references, c.references[1]);
  }
  // Checked after table_end but before the table is deleted, so it is the event that has to let
  // the environments go.
  ASSERT_EQ(event(sel::table_end), 0);
  EXPECT_EQ(cells()[env[0]].references, 1);
  EXPECT_EQ(cells()[env[1]].references, 1);
}

TEST_F(GenTable, ColumnSpansRaiseBreakLevels) {
  struct Case {
    const char* name;
    std::vector<AttributeItem> cell;
    V levels;
    int32_t span;
  };
  // A span raises the level of each column it covers except its last, where the table can still
  // break. Columns 2 to 4 give {0, 1, 1, 0}. Three columns from column 3 reach column 5, so a
  // fifth is added and the levels are {0, 0, 1, 1, 0}.
  const Case cases[] = {
      {"columns 2 to 4", {item_i32(attr::first_span_column, 2), item_i32(attr::last_span_column, 4)}, {0, 1, 1, 0}, 3},
      {"span -1 is every column from the cell on", {item_i32(attr::cell_col_span, -1)}, {1, 1, 1, 0}, 4},
      {"a span past the last column adds columns",
       {item_i32(attr::first_span_column, 3), item_i32(attr::cell_col_span, 3)}, {0, 0, 1, 1, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make();
    for (int k = 0; k < 4; ++k) ASSERT_EQ(event(sel::colspec, {item_i32(attr::positional, 0)}), 0);
    ASSERT_EQ(event(sel::colspec_end), 0);
    row({c.cell});
    EXPECT_EQ(levels(), c.levels);
    EXPECT_EQ(rows()[row_order().back()].starts.back().span, c.span);
    ASSERT_EQ(event(sel::table_end), 0);
    // A fresh table for each case, since added columns and raised levels stay with a table. The
    // null keeps TearDown from deleting it again.
    host_delete(table_);
    table_ = nullptr;
  }
}

TEST_F(GenTable, SectionRowsGetTheirEdgesAndKeeps) {
  make({item_i64(attr::section_flags, secflag::collect_head | secflag::collect_body)});
  ASSERT_EQ(event(sel::head_start), 0);
  row({kCell});
  row({kCell});
  ASSERT_EQ(event(sel::head_end), 0);
  ASSERT_EQ(event(sel::body_start), 0);
  row({kCell});
  row({kCell});
  ASSERT_EQ(event(sel::body_end), 0);
  struct Expect {
    int32_t edges, keep_at_least;
  };
  // Head rows, then body rows. The head's last row has no bottom edge because the body follows,
  // and the body's first has no top because the head stands above it; with no foot, the last body
  // row closes the table. Keeps are lower bounds only.
  const Expect expected[] = {
      {edge::first_row | edge::top, 1001},
      {edge::last_row, 2001},
      {edge::first_row, 1},
      {edge::last_row | edge::bottom, 1},
  };
  for (size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    // Masked to the four edges under test; others the row may have been sent do not count.
    EXPECT_EQ(nth_row(k).edges & (edge::first_row | edge::last_row | edge::top | edge::bottom), expected[k].edges);
    EXPECT_GE(nth_row(k).keep, expected[k].keep_at_least);
  }
  EXPECT_EQ(event(sel::table_end), 0);
}

TEST_F(GenTable, OneCellBodyIsMarkedUntilASecondRow) {
  make({item_i64(attr::section_flags, secflag::collect_body)});
  ASSERT_EQ(event(sel::body_start), 0);
  row({kCell});
  EXPECT_EQ(nth_row(0).single, 1);
  row({kCell});
  // The first row was already finished when the second came, so the table has to go back and take
  // its mark away.
  EXPECT_EQ(nth_row(0).single, 0);
  EXPECT_EQ(event(sel::table_end), 0);
}

// A failing send inside a section event is logged; the event answers 0.
TEST_F(GenTable, SectionEventFailuresAreLoggedOnce) {
  make({item_i64(attr::section_flags, secflag::collect_head)});
  ASSERT_EQ(event(sel::head_start), 0);
  row({kCell});
  // Set after the row has ended, so that the sends which fail are those head_end makes.
  nth_row(0).fail_edges = true;
  log_.clear();
  EXPECT_EQ(event(sel::head_end), 0);
  EXPECT_NE(log_.find("ERROR"), std::string::npos) << log_;
  // First and last match are the same place, so the word stands in the log once.
  EXPECT_EQ(log_.find("ERROR"), log_.rfind("ERROR")) << log_;
  nth_row(0).fail_edges = false;
  EXPECT_EQ(event(sel::table_end), 0);
}

// A page break gives a row the page's edges only where no head or foot row stands.
TEST_F(GenTable, PageEdgesWhereNoHeadOrFootStands) {
  make({item_i64(attr::section_flags, secflag::collect_head | secflag::collect_body)});
  ASSERT_EQ(event(sel::head_start), 0);
  row({kCell});
  ASSERT_EQ(event(sel::head_end), 0);
  ASSERT_EQ(event(sel::body_start), 0);
  row({kCell});
  Object* body_row = row_order().back();
  // Drops the edges the row got while the section was built, leaving those the page_edge event
  // adds.
  nth_row(1).edges = 0;
  EXPECT_EQ(event(sel::page_edge, {item_obj(1, body_row), item_i32(2, edge::top | edge::bottom)}), 0);
  // Both edges were asked for. The top one is dropped because of the head row; with no foot row
  // the bottom one stays and page_bottom comes with it.
  EXPECT_EQ(nth_row(1).edges, edge::page_bottom | edge::bottom) << "the head stands at the page's top";
  EXPECT_TRUE(failed(event(sel::page_edge, {item_i32(2, edge::top)}))) << "no row";
  EXPECT_EQ(event(sel::table_end), 0);
}

TEST_F(GenTable, CellOutsideARowIsRefused) {
  make();
  EXPECT_TRUE(failed(event(sel::cell_start)));
  // The refusal comes before the table grows: no column was added for the cell.
  EXPECT_EQ(data()->widths.column_count, 0);
}

// Widths from the colspecs, then the table's place in the region.
TEST_F(GenTable, WidthsAndPlacement) {
  struct Case {
    char justify;
    int32_t x;
  };
  // The two colspecs make the table 300 + 600 = 900 wide. Flush right puts it at 100, so 100 units
  // are free beside it, and centring takes half of them, 50.
  for (const Case& c : {Case{'L', 0}, Case{'C', 50}, Case{'R', 100}}) {
    SCOPED_TRACE(c.justify);
    static TestRecord record;
    record.slots[envslot::horizontal] = item_text(gen_slot_id(envslot::horizontal), std::string_view(&c.justify, 1));
    make({item_list(attr::resolved, record.slots, kEnvSlots)});
    ASSERT_EQ(event(sel::colspec, {item_text(attr::positional, "1in")}), 0);
    ASSERT_EQ(event(sel::colspec, {item_text(attr::positional, "2in")}), 0);
    ASSERT_EQ(event(sel::colspec_end), 0);
    ASSERT_EQ(event(sel::calculate_colwidths), 0);
    EXPECT_EQ(data()->widths.table_width, 900);
    EXPECT_EQ(data()->widths.m.columns->width, 300);
    // Placement uses the table's width, so it comes after calculate_colwidths.
    ASSERT_EQ(event(sel::set_x), 0);
    // Starts at -1, so an attribute left unanswered cannot pass for the 0 of the left-justified
    // case.
    AttributeItem x = item_i32(attr::layout_x, -1);
    ASSERT_EQ(wobmth(table_, nullptr, sel::get_attrs, 1, &x), 0);
    EXPECT_EQ(item_int(x), c.x);
    host_delete(table_);
    table_ = nullptr;
  }
}

// GENDOC.TABLE through the allocation-failure loop.
struct TableEnv : SessionEnv {
  TableEnv() {
    host_register_module("quvmrk", quvmrk);
    yolilcb(session->context, tcbkind::procedure);
    host_log_capture(&log);
    engine = std::make_unique<EngineGlobals>();
  }
  ~TableEnv() {
    // The engine goes while the log can still take its messages, and the capture ends before the
    // string it points to is destroyed. Left to member order, log would be destroyed before
    // engine.
    engine.reset();
    host_log_capture(nullptr);
  }
  std::unique_ptr<EngineGlobals> engine;
  std::string log;
};

// Runs on the real package, without the stub rows and cells. The three colspecs cover an absolute,
// a relative and a metric width.
const FailureCase<TableEnv> kTableCases[] = {
    {"GENDOC.TABLE",
     [](TableEnv& e) {
       return object_life("gendoc", "table", {item_ptr(attr::page_globals, e.engine->g)}, [](Object* t) {
         for (const char* w : {"1in", "25%", "2cm"}) {
           AttributeItem width = item_text(attr::positional, w);
           const Status s = wobmth(t, nullptr, sel::colspec, 1, &width);
           // The first failure is returned as it is, so the loop sees the status of the step that
           // failed.
           if (failed(s)) return s;
         }
         return wobmth(t, nullptr, sel::calculate_colwidths, 0, nullptr);
       });
     }},
};
YOL_FAILURE_LOOP(TableLoop, TableEnv, kTableCases);

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// find_row over collected rows of these levels (attribute 435; -1 a row that
// does not serve it, taken as level 1).
TEST_F(GenTable, FindRowTakesTheStartingRowsLevel) {
  struct Case {
    const char* name;
    std::vector<int32_t> levels;
    size_t start;
    int32_t wanted;
    int32_t taken;
    int32_t last_taken, last_visited;  // row indexes, -1 none
  };
  // In the first case rows 0 and 2 have the starting level 2 and are taken, rows 1 and 3 are lower
  // and passed over, and row 4 at level 3 ends the search: 2 taken, last taken 2, last visited 4.
  // Level 0 ends it as well instead of being passed over. With nothing wanted no row is visited
  // and both rows come back null.
  const Case cases[] = {
      {"lower levels skipped, a higher one stops", {2, 1, 2, 1, 3, 2}, 0, 10, 2, 2, 4},
      {"from a later row", {2, 1, 2, 1, 3, 2}, 2, 10, 1, 2, 4},
      {"no more than wanted", {1, 1, 1}, 0, 2, 2, 1, 1},
      {"level 0 under a non-zero level stops", {1, 0, 1}, 0, 10, 1, 0, 1},
      {"rows that do not serve the level count as 1", {-1, 1, -1}, 0, 10, 3, 2, 2},
      {"nothing wanted", {1, 1}, 0, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make({item_i64(attr::section_flags, secflag::collect_body)});
    // Indexes in the case table count from this case's first row, so rows of earlier cases must
    // not stand in front.
    row_order().clear();
    ASSERT_EQ(event(sel::body_start), 0);
    for (size_t k = 0; k < c.levels.size(); ++k) {
      row({kCell});
      nth_row(k).level = c.levels[k];
    }
    auto at = [&](int32_t k) { return k < 0 ? nullptr : row_order().at(static_cast<size_t>(k)); };
    // rows_taken starts at -1, so that an answer of 0 can be told from none.
    AttributeItem items[5] = {item_i32(attr::rows_wanted, c.wanted),
                              item_obj(attr::start_row, row_order().at(c.start)), item_obj_out(attr::result_object),
                              item_obj_out(attr::last_visited_row), item_i32(attr::rows_taken, -1)};
    ASSERT_EQ(wobmth(table_, nullptr, sel::find_row, 5, items), 0);
    EXPECT_EQ(items[2].v.obj, at(c.last_taken));
    EXPECT_EQ(items[3].v.obj, at(c.last_visited));
    EXPECT_EQ(item_int(items[4]), c.taken);
    ASSERT_EQ(event(sel::body_end), 0);
    ASSERT_EQ(event(sel::table_end), 0);
    host_delete(table_);
    table_ = nullptr;
  }
}

// Stands for an object that modifies rows. It proves what reached it by storing the rows_wanted
// value from the continued list in the row's keep, or -1 if no list was continued, and answers an
// error so that the test can see the status come back.
Status modify_target(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  const AttributeItem* rest = in.find(kContinueList);
  rows()[in.obj(attr::modified_row)].keep = rest ? gen_int_of(rest->v.counted.len, rest->p.items, attr::rows_wanted) : -1;
  return st::bad_item;
}

// modify_row hands the current row and the caller's items to the object named,
// and answers what it answers.
TEST_F(GenTable, ModifyRowGoesToTheObjectNamed) {
  add_test_class({"TTAB", "MODIFIER", "BASE.OBJECT", 8, {{sel::modify_row, modify_target}}, {}});
  Object* target = nullptr;
  ASSERT_EQ(host_new_inst("ttab", "modifier", &target, nullptr, 0, nullptr), 0);
  make();
  ASSERT_EQ(event(sel::row_start), 0);
  EXPECT_EQ(event(sel::modify_row, {item_obj(attr::modify_target, target), item_i32(attr::rows_wanted, 7)}), st::bad_item);
  EXPECT_EQ(rows()[row_order().back()].keep, 7);
  // The row counts as modified although the object answered with a failure.
  EXPECT_EQ(data()->row_modified, 1);
  EXPECT_EQ(event(sel::modify_row), st::bad_item) << "no object named";
  // The target is in neither rows() nor cells(), so TearDown would not delete it.
  host_delete(target);
}

Status answer_columns(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::page_column_count) answer_i32(it, 3);
  return 0;
}

// The page-column count comes from the object that answers it, over item
// 2280; the page globals' row keep adds to every row's keep.
TEST_F(GenTable, PageColumnsAndRowKeep) {
  add_test_class({"TTAB", "COLS", "BASE.OBJECT", 8, {{sel::export_interface, answer_columns}}, {}});
  Object* source = nullptr;
  ASSERT_EQ(host_new_inst("ttab", "cols", &source, nullptr, 0, nullptr), 0);
  make({item_obj(attr::page_column_source, source), item_i32(attr::printer_columns, 2)});
  // No event has been sent yet: the count is fetched while the table is being created.
  EXPECT_EQ(data()->widths.page_columns, 3);
  g_->row_keep = 2;
  row({kCell});
  // A lone row has a keep of 1, and the globals' 2 is added to it. The value was set after the
  // table was made, so it is read when the row is handled.
  EXPECT_EQ(nth_row(0).keep, 1 + 2);
  g_->row_keep = 0;
  host_delete(source);
}

}  // namespace
}  // namespace testing_support

