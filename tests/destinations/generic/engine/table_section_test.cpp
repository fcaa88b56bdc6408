// set_panel and measure_table_section over stub rows that answer a line box:
// rows stacked with their leading within a height limit, forced breaks, the
// extra space of rows, and tables measured panel by panel.
#include <map>

#include "destinations/generic/include/engine/table_section.h"
#include "engine_fixture.h"

#include "host/core/narrowing.h"

namespace testing_support {
namespace {

// One row's script and record: the first fields are what it answers, while layout_y and edges
// collect what it is told. A layout_y of -1 means that no position was ever set. The answered box
// is stored here because its address is handed to the caller and must stay valid after the method
// returns.
struct StubRow {
  LineBox box{};
  char space = 0;
  double lines = 0;
  int32_t positioned = 0;
  int32_t panel_bits = 0;
  int32_t edges_asked = 0;
  int32_t layout_y = -1;
  std::vector<std::pair<int32_t, int32_t>> edges;  // (positional, value of 857)
  LineBox answered{};
};

std::map<Object*, StubRow>& stubs() {
  // A std::map keeps its elements in place when others are added, which the addresses of the
  // answered boxes depend on.
  static std::map<Object*, StubRow> s;
  return s;
}
PageGlobals*& stub_globals() {
  // The row methods receive no fixture, so they reach the page globals through this pointer, which
  // SetUp fills in for each test.
  static PageGlobals* g = nullptr;
  return g;
}

Status row_get(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  StubRow& r = stubs()[self];
  // Answers are written into the caller's items in place; an item with an id not listed here is
  // left as it came.
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::space_code) {
      it.type = ty::byte;
      it.v.b = r.space;
    } else if (it.id == attr::font) {
      answer_ptr(it, stub_globals()->default_font);
    } else if (it.id == attr::extra_lines) {
      it.type = ty::dbl;
      it.v.d = r.lines;
    } else if (it.id == attr::row_positioned) {
      answer_i32(it, r.positioned);
    } else if (it.id == attr::panel_edges) {
      answer_i32(it, r.panel_bits);
    } else if (it.id == attr::row_edges) {
      answer_i32(it, r.edges_asked);
    }
  }
  return 0;
}

Status row_set(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::layout_y) stubs()[self].layout_y = item_int(items[i]);
  return 0;
}

// A row is wider in later panels, so that the widest panel shows.
Status row_measure(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  StubRow& r = stubs()[self];
  // Copied afresh for every measurement so that the widening does not add up: a row of 100 is 150
  // wide in panel 1 and 200 in panel 2.
  r.answered = r.box;
  const int32_t panel = stub_globals()->current_panel;
  if (panel > 0) r.answered.w[lbox::width] += 50 * panel;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::line_box_out) answer_ptr(items[i], &r.answered);
  return 0;
}

Status row_edges(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The second number counts only if it came under the row_edges id and is otherwise noted as 0. A
  // call with fewer than two items is not recorded.
  if (count >= 2) stubs()[self].edges.emplace_back(item_int(items[0]), items[1].id == attr::row_edges ? item_int(items[1]) : 0);
  return 0;
}

class TableSection : public EngineTest {
 protected:
  void SetUp() override {
    // The base has to run first, because it provides the globals that are stored on the next line.
    EngineTest::SetUp();
    stub_globals() = g_;
    add_test_class({"TTAB", "ROW", "BASE.OBJECT", 8,
                    {{sel::get_attrs, row_get}, {sel::set_attrs, row_set}, {sel::measure, row_measure},
                     {sel::set_edges, row_edges}},
                    {}});
    for (int32_t k = 0; k < 3; ++k) {
      // Links the three columns in order and puts column k in panel k; the last one ends the list
      // with null.
      columns_[k] = ColumnSpec{k, 0, 0, nullptr, k < 2 ? &columns_[k + 1] : nullptr};
    }
    t_.columns = &columns_[0];
    t_.current_panel = -1;
    t_.panel_count = 1;
    t_.highest_mode = 99;
  }
  void TearDown() override {
    // The rows are deleted while the host is still set up. The stubs outlive the fixture, so they
    // are cleared too, or a later row at the same address would find old data.
    for (Object* r : rows_) host_delete(r);
    stubs().clear();
    EngineTest::TearDown();
  }
  // A body of rows of 8 up, 2 down and 100 wide, with the given space codes.
  void body(const std::string& codes) {
    for (char code : codes) {
      Object* row = nullptr;
      ASSERT_EQ(host_new_inst("ttab", "row", &row, nullptr, 0, nullptr), 0);
      StubRow& r = stubs()[row];
      r.box.w[lbox::width] = r.box.w[lbox::min_width] = 100;
      r.box.w[lbox::ascent] = r.box.w[lbox::first_baseline] = r.box.w[lbox::last_baseline] = 8;
      r.box.w[lbox::depth] = 2;
      r.space = code == '.' ? 0 : code;
      rows_.push_back(row);
    }
    // The section borrows the vector's storage, so no row may be added to rows_ afterwards without
    // setting it again.
    t_.sections[section::body] = TableRows{rows_.data(), size32(rows_.size())};
  }
  Status measure(int32_t which, int32_t limit, int32_t* fit) {
    // A limit of 0 means none, and fit may be null when the number of rows does not matter.
    return measure_table_section(g_, &t_, &box_, which, nullptr, 0, limit, fit, 0, 0);
  }

  ColumnSpec columns_[3];
  TableMeasureData t_{};
  std::vector<Object*> rows_;
  LineBox box_{};
};

TEST_F(TableSection, RowsWithinALimit) {
  struct Case {
    const char* name;
    std::string codes;
    int32_t limit;
    int32_t fit;
    int32_t depth;
    bool forced;
  };
  // A row is 10 high and leading adds 2, so three rows take 34, or 26 below the first baseline at
  // 8. Two take 22, which fits into 25 and leaves a depth of 14. The digit 2 adds two sixths of a
  // line of 12, which is 4, so that depth is 18.
  const Case cases[] = {
      {"no limit: every row, leading 2 between them", "...", 0, 3, 26, false},
      {"a limit that admits two of three", "...", 25, 2, 14, false},
      {"a B row forces a break before it", ".B.", 1000, 1, 2, true},
      {"a B row without a limit is an ordinary row", ".B.", 0, 3, 26, false},
      {"space before a row: a sixth of a line per digit", ".2", 0, 2, 18, false},
  };
  for (const Case& c : cases) {
    // Each case builds its own body, and the break marks are cleared because they stay in the
    // globals after a measurement.
    for (Object* r : rows_) host_delete(r);
    rows_.clear();
    stubs().clear();
    g_->forced_break[0] = g_->forced_break[1] = 0;
    body(c.codes);
    int32_t fit = 0;
    ASSERT_EQ(measure(section::body, c.limit, &fit), 0) << c.name;
    EXPECT_EQ(fit, c.fit) << c.name;
    EXPECT_EQ(box_.w[lbox::ascent], 8) << c.name;
    EXPECT_EQ(box_.w[lbox::depth], c.depth) << c.name;
    EXPECT_EQ(box_.w[lbox::width], 100) << c.name;
    EXPECT_EQ(g_->forced_break[0] == 1, c.forced) << c.name;
  }
}

TEST_F(TableSection, BaselinesAndExtraSpace) {
  body("...");
  // One and a half lines of 12 give the 18 units expected below.
  stubs()[rows_[1]].lines = 1.5;
  stubs()[rows_[2]].positioned = 1;
  ASSERT_EQ(measure(section::body, 0, nullptr), 0);
  EXPECT_EQ(stubs()[rows_[0]].layout_y, 8);
  EXPECT_EQ(stubs()[rows_[1]].layout_y, 18);
  EXPECT_EQ(stubs()[rows_[2]].layout_y, -1) << "a row placed already keeps its place";
  EXPECT_EQ(box_.w[lbox::depth], 26 + 18) << "the extra lines' space goes below";
  // The last baseline is the full height of 34 less the last row's depth of 2. The 18 extra units
  // do not move it.
  EXPECT_EQ(box_.w[lbox::last_baseline], 8 + 26 - 2 - 0);
  EXPECT_EQ(box_.w[lbox::tallest], 10);
}

TEST_F(TableSection, PanelByPanel) {
  body(".");
  t_.panel_count = 3;
  ASSERT_EQ(measure(section::all, 0, nullptr), 0);
  // The panels measure 100, 150 and 200 wide, and the box keeps the largest.
  EXPECT_EQ(box_.w[lbox::width], 200) << "the widest panel";
  // Each further panel adds 6 for half a line, 2 of leading and the row's 10, so two of them bring
  // the depth from 2 to 38.
  EXPECT_EQ(box_.w[lbox::depth], 2 + (6 + 2 + 10) * 2) << "half a line between panels";
  EXPECT_EQ(t_.current_count, 3) << "every column is current again";
  EXPECT_EQ(t_.current_panel, -1);
}

TEST_F(TableSection, PanelColumnsAndRowEdges) {
  // A column with panel -1 belongs to no single panel and is current along with the columns of the
  // chosen one.
  columns_[0].panel = -1;
  body("..");
  stubs()[rows_[0]].panel_bits = 0x1;
  stubs()[rows_[0]].edges_asked = 0x400000;
  t_.panel_count = 3;
  ColumnSpec* first = nullptr;
  set_panel(g_, &t_, 1, panelflag::mark_edges, &first);
  // The returned column is the first that belongs to panel 1 itself, whereas first_current is the
  // head of the whole list, including the column of no panel.
  EXPECT_EQ(first, &columns_[1]);
  EXPECT_EQ(t_.current_count, 2);
  EXPECT_EQ(t_.first_current, &columns_[0]);
  EXPECT_EQ(columns_[0].next_in_panel, &columns_[1]);
  EXPECT_EQ(columns_[2].hidden, 1);
  EXPECT_EQ(columns_[1].flags & colflag::last_of_panel, colflag::last_of_panel);
  EXPECT_EQ(columns_[0].flags & colflag::first_of_panel, 0) << "the list starts with a column of no panel";
  EXPECT_EQ(g_->current_panel, 1);
  // Each row gets one call. The row that answered panel bit 1 receives 0x400004 as its first item;
  // the other receives 0 there and the same value under the row_edges id.
  EXPECT_EQ(stubs()[rows_[0]].edges, (std::vector<std::pair<int32_t, int32_t>>{{0x400004, 0}}));
  EXPECT_EQ(stubs()[rows_[1]].edges, (std::vector<std::pair<int32_t, int32_t>>{{0, 0x400004}}));
}

}  // namespace
}  // namespace testing_support
