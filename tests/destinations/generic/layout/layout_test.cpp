// Layout grids of a generic document: a document of the recording test
// package over page globals of 300 units to the inch, sent layout_start,
// region and layout_end as a view sends them. The recording table shows what
// the layout table receives; the environment manager's depth shows the
// brackets open.
#include <deque>
#include <string>
#include <vector>

#include "destinations/generic/layout/layout.h"
#include "yol/include/layout_records.h"
#include "../engine/engine_fixture.h"
#include "../gendoc/gendoc_fixture.h"

#include "host/core/narrowing.h"

namespace testing_support {
namespace {

constexpr int32_t kDpi = 300;

class Layouts : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    for (int32_t n : {563, 573, 579, 583, 709}) host_message_define(580, n, "M" + std::to_string(n));
    host_message_define(580, 584, "M584 %1 %2");
    host_message_define(580, 710, "M710 %1 %2");
    element("LayoutContainer", {});
    element("LayoutRegion", {});
    globals_ = std::make_unique<EngineGlobals>(true, kDpi);
    globals_->g->minipages[0].width = 7 * kDpi;
    doc_ = document();
    ASSERT_NE(doc_, nullptr);
    gendoc_data(doc_)->globals = globals_->g;
    globals_->g->document = doc_;
    // The body the layouts open their environments in.
    ASSERT_EQ(send(doc_, sel::env_start, {item_i32(attr::element_kind, sel::doc_start), item_text(attr::style, "Body")}),
              0);
  }
  void TearDown() override {
    if (doc_) {
      gendoc_data(doc_)->globals = nullptr;
      host_delete(doc_);
    }
    globals_.reset();
    GendocTest::TearDown();
  }

  // A length as layout requests send it.
  AttributeItem length(int16_t id, double value, int32_t unit) {
    numbers_.push_back(LayoutNumber{value, unit, 0, nullptr});
    AttributeItem it = item_of(id, ty::v64);
    it.v.ptr = &numbers_.back();
    return it;
  }
  Status start(std::vector<AttributeItem> items) { return send(doc_, sel::layout_start, std::move(items)); }
  Status region(std::vector<AttributeItem> items = {}) { return send(doc_, sel::region, std::move(items)); }
  Status end(std::vector<AttributeItem> items = {}) { return send(doc_, sel::layout_end, std::move(items)); }
  const LayoutLevel& level(int32_t n) { return gendoc_layouts(gendoc_data(doc_))->levels[n]; }
  int32_t levels() { return gendoc_layouts(gendoc_data(doc_))->level; }
  int32_t columns() {
    AttributeItem out = item_i32(0, -1);
    EXPECT_EQ(wobmth(doc_, nullptr, sel::get_layout_cols, 1, &out), 0);
    return out.v.i32;
  }
  // The cells the layout table was asked for: (first column, span, row span).
  std::vector<std::array<int32_t, 3>> cells() const {
    std::vector<std::array<int32_t, 3>> out;
    for (const Call& c : recorder().calls) {
      if (c.who != "table" || c.selector != sel::cell_start) continue;
      auto* flat = const_cast<AttributeItem*>(c.flat.data());
      const auto n = size32(c.flat.size());
      out.push_back({gen_int_of(n, flat, attr::first_span_column), gen_int_of(n, flat, attr::cell_col_span),
                     gen_int_of(n, flat, attr::cell_row_span)});
    }
    return out;
  }
  int32_t table_calls(int32_t selector) const { return recorder().count("table", selector); }

  std::unique_ptr<EngineGlobals> globals_;
  Object* doc_ = nullptr;
  std::deque<LayoutNumber> numbers_;
};

// Fixed widths first; weights share what is left in proportion, a zero entry
// keeping room as the heaviest weight would for the table to fill; without
// room weights get nothing.
TEST(LayoutShares, FixedAndWeightedColumns) {
  struct Case {
    const char* name;
    std::vector<int32_t> entries;
    int32_t available;
    std::vector<int32_t> widths;
  };
  const Case cases[] = {
      {"1in, 1wt, 2wt on 7in", {300, -1, -2}, 2100, {300, 600, 1200}},
      {"a zero entry keeps room as the heaviest weight and stays 0", {0, -2, 500}, 1300, {0, 400, 500}},
      {"zeros alone stay 0", {0, 0}, 1001, {0, 0}},
      {"fixed widths stay, even past the room", {900, 900}, 1000, {900, 900}},
      {"no room: weights get nothing", {-1, 200}, -1, {0, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> w = c.entries;
    layout_share_widths(w.data(), size32(w.size()), c.available);
    EXPECT_EQ(w, c.widths);
  }
}

TEST_F(Layouts, WeightedColumnsThroughLayoutStart) {
  const int32_t depth_before = depth(doc_);
  ASSERT_EQ(start({item_i32(attr::layout_columns, 3), length(attr::column_widths, 1, layout_unit::in),
                   length(attr::column_widths, 1, layout_unit::weight),
                   length(attr::column_widths, 2, layout_unit::weight)}),
            0);
  const LayoutLevel& l = level(1);
  EXPECT_EQ(std::vector<int32_t>(l.column_widths, l.column_widths + 3), (std::vector<int32_t>{300, 600, 1200}));
  EXPECT_EQ(columns(), 3);
  EXPECT_EQ(depth(doc_), depth_before + 1);  // the container
  EXPECT_EQ(recorder().count("table-new", sel::new_), 1);
  EXPECT_EQ(table_calls(sel::colspec), 3);
  EXPECT_TRUE(globals_->g->layout_open);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(depth(doc_), depth_before);
  EXPECT_EQ(columns(), 0);
  EXPECT_FALSE(globals_->g->layout_open);
}

TEST_F(Layouts, GetLayoutColsOutsideAnyLayoutIsZero) {
  EXPECT_EQ(columns(), 0);
  ASSERT_EQ(region(), 0);  // outside a layout: a message and nothing else
  EXPECT_NE(log_.find("M573"), std::string::npos);
  EXPECT_EQ(columns(), 0);
}

// Regions in reading order: a span past the grid is cut (584), a column a
// region above still takes is skipped, a region before the previous one goes
// to the next free place (583).
TEST_F(Layouts, RegionPlacement) {
  ASSERT_EQ(start({item_i32(attr::layout_columns, 3), item_i32(attr::layout_rows, 3)}), 0);
  ASSERT_EQ(region({item_i32(attr::column_span, 4)}), 0);
  EXPECT_NE(log_.find("M584 COLUMN_SPAN REGION"), std::string::npos);
  ASSERT_EQ(region({item_i32(attr::row_span, 2)}), 0);   // row 2, column 1, down to row 3
  ASSERT_EQ(region({item_i32(attr::column_span, 2)}), 0);  // row 2, columns 2 and 3
  ASSERT_EQ(region({item_i32(attr::column_span, 2)}), 0);  // row 3: column 1 is taken, so 2 and 3
  ASSERT_EQ(region({item_i32(attr::layout_row, 1), item_i32(attr::column, 1)}), 0);  // before: moved on
  EXPECT_NE(log_.find("M583"), std::string::npos);
  ASSERT_EQ(region({item_i32(attr::row_span, 2)}), 0);  // past the last row
  EXPECT_NE(log_.find("M584 ROW_SPAN REGION"), std::string::npos);
  const std::vector<std::array<int32_t, 3>> want{{1, 3, 1}, {1, 1, 2}, {2, 2, 1}, {2, 2, 1}, {1, 1, 1}, {2, 1, 1}};
  EXPECT_EQ(cells(), want);
  // Each region after the first closes the cell of the one before.
  EXPECT_EQ(table_calls(sel::cell_end), 5);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(table_calls(sel::cell_end), 6);
  EXPECT_EQ(table_calls(sel::set_inhibit_bottom), 1);
  EXPECT_EQ(table_calls(sel::table_end), 1);
  // Rows 1 to 4 were opened: the layout's three rows, and the one the last region moved on to.
  EXPECT_EQ(table_calls(sel::row_start), 4);
  EXPECT_EQ(table_calls(sel::row_end), 4);
}

// The region's minipage takes the region's size and gives it back.
TEST_F(Layouts, RegionSizesTheMinipage) {
  ASSERT_EQ(start({item_i32(attr::layout_columns, 2), length(attr::column_widths, 2, layout_unit::in),
                   length(attr::column_widths, 1, layout_unit::weight)}),
            0);
  ASSERT_EQ(region(), 0);
  EXPECT_EQ(current_minipage(globals_->g)->width, 600);
  EXPECT_EQ(globals_->g->region_width, 600);
  ASSERT_EQ(region(), 0);
  EXPECT_EQ(current_minipage(globals_->g)->width, 1500);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(current_minipage(globals_->g)->width, 2100);
}

TEST_F(Layouts, NoGridPlacesRegionsWithoutATable) {
  const int32_t depth_before = depth(doc_);
  ASSERT_EQ(start({}), 0);
  EXPECT_NE(log_.find("M579"), std::string::npos);
  ASSERT_EQ(region(), 0);
  EXPECT_EQ(depth(doc_), depth_before + 2);  // the container and the region
  ASSERT_EQ(region(), 0);
  EXPECT_EQ(depth(doc_), depth_before + 2);  // the first region closed
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(depth(doc_), depth_before);
  EXPECT_EQ(recorder().count("table-new", sel::new_), 0);
}

// Requests the grid cannot serve are reported and the layout goes on.
TEST_F(Layouts, ConflictsAreReported) {
  struct Case {
    const char* name;
    std::vector<AttributeItem> start, region;
    const char* message;
  };
  const Case cases[] = {
      {"whole page with a grid", {item_i32(attr::layout_columns, 2), item_i32(attr::entire_page, 1)}, {}, "M709"},
      {"chained regions", {item_i32(attr::layout_columns, 2)}, {item_i32(attr::chain, 1)}, "M710 CHAIN REGION"},
      {"continued regions",
       {item_i32(attr::layout_columns, 2)},
       {item_i32(attr::continue_region, 1)},
       "M710 CONTINUE REGION"},
      {"a column count no array can hold",
       {item_i32(attr::layout_columns, 1 << 30)},
       {},
       "M584 COLUMNS LAYOUT"},
      {"a negative row count", {item_i32(attr::layout_rows, -3)}, {}, "M584 ROWS LAYOUT"},
      {"a single region past the last row",
       {item_i32(attr::layout_columns, 1), item_i32(attr::layout_rows, 1)},
       {item_i32(attr::layout_row, 2)},
       "M584 ROW REGION"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    ASSERT_EQ(start(c.start), 0);
    ASSERT_EQ(region(c.region), 0);
    ASSERT_EQ(end(), 0);
    EXPECT_NE(log_.find(c.message), std::string::npos) << log_;
    EXPECT_EQ(levels(), 0);
  }
}

TEST_F(Layouts, TenLevelsNestAndAnEleventhIsRefused) {
  for (int32_t k = 1; k <= kLayoutLevels; ++k) {
    ASSERT_EQ(start({item_i32(attr::layout_columns, 1), item_i32(attr::layout_origin, 1)}), 0) << k;
    ASSERT_EQ(region(), 0);
  }
  EXPECT_EQ(levels(), kLayoutLevels);
  EXPECT_EQ(start({item_i32(attr::layout_columns, 1)}), st::reported);
  EXPECT_NE(log_.find("M563"), std::string::npos);
  EXPECT_EQ(levels(), kLayoutLevels);
}

// The end of the document closes the layouts still open, then the page
// regions still pushed.
TEST_F(Layouts, DocumentEndClosesLayoutsThenMinipages) {
  const int32_t depth_before = depth(doc_);
  ASSERT_EQ(start({item_i32(attr::layout_columns, 2)}), 0);
  ASSERT_EQ(region(), 0);
  ASSERT_EQ(start({item_i32(attr::layout_columns, 1), item_i32(attr::layout_origin, 1)}), 0);
  ASSERT_EQ(region(), 0);
  ASSERT_EQ(push_minipage(globals_->g, doc_, 0, 0, 0, 100, 100, nullptr), 0);
  ASSERT_EQ(push_minipage(globals_->g, doc_, 0, 0, 0, 50, 50, nullptr), 0);
  ASSERT_EQ(send(doc_, sel::doc_end), 0);
  EXPECT_EQ(levels(), 0);
  EXPECT_EQ(globals_->g->minipage_depth, 0);
  EXPECT_EQ(table_calls(sel::table_end), 2);
  EXPECT_LE(depth(doc_), depth_before);
}

// A layout suspended at a page break keeps its grid and goes on where it was.
TEST_F(Layouts, SuspendAndResume) {
  ASSERT_EQ(start({item_i32(attr::layout_columns, 2)}), 0);
  ASSERT_EQ(region(), 0);
  ASSERT_EQ(region(), 0);
  ASSERT_EQ(end({item_i32(attr::suspend_layout, 1)}), 0);
  EXPECT_EQ(levels(), 0);
  EXPECT_NE(level(1).column_widths, nullptr);
  ASSERT_EQ(start({item_i32(attr::resume_layout, 1)}), 0);
  EXPECT_EQ(recorder().count("table-new", sel::new_), 2);
  // The resumed table opens the suspended region's row and cell at once.
  EXPECT_EQ(cells().back(), (std::array<int32_t, 3>{2, 1, 1}));
  ASSERT_EQ(region(), 0);
  EXPECT_EQ(cells().back(), (std::array<int32_t, 3>{1, 1, 1}));
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(level(1).column_widths, nullptr);
}

}  // namespace
}  // namespace testing_support
