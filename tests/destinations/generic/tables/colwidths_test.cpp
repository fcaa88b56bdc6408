// Column widths and panels over small fixture tables on the 300-dpi test
// device (page region 1000 units wide, font width unit 10): the mode search,
// page columns, percentage and stretched widths, and the panel choice.
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"
#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/tables/colwidths.h"

#include "host/core/narrowing.h"

namespace testing_support {
namespace {

struct Col {
  int32_t natural, minimum;
  int32_t level = 0;
  const char* text = nullptr;
  int32_t fixed = 0;
};

class ColWidths : public EngineTest {
 protected:
  void make(const std::vector<Col>& spec) {
    t_ = TableWidths{};
    columns_.assign(spec.size(), ColumnSpec{});
    for (size_t k = 0; k < spec.size(); ++k) {
      ColumnSpec& c = columns_[k];
      c.number = static_cast<int32_t>(k + 1);
      c.natural = spec[k].natural;
      c.minimum = spec[k].minimum;
      c.break_level = spec[k].level;
      c.fixed = spec[k].fixed;
      if (spec[k].text) {
        c.width_text = spec[k].text;
        c.width_text_length = size32(std::string(spec[k].text).size());
      }
      if (spec[k].level < 0) t_.negative_level = 1;
      c.next_in_list = k + 1 < spec.size() ? &columns_[k + 1] : nullptr;
    }
    t_.m.columns = columns_.empty() ? nullptr : &columns_[0];
    t_.m.record = record_.slots;
    t_.m.panel_count = 1;
    t_.column_count = size32(spec.size());
    t_.page_columns = 1;
    t_.identifier_columns = 1;
    set_panel(g_, &t_.m, -1, panelflag::all, nullptr);
  }
  void style(int32_t slot, int32_t value) { record_.slots[slot] = item_i32(record_.slots[slot].id, value); }

  std::vector<int32_t> xs() const { return field(&ColumnSpec::x); }
  std::vector<int32_t> widths() const { return field(&ColumnSpec::width); }
  std::vector<int32_t> contents() const { return field(&ColumnSpec::content_width); }
  std::vector<int32_t> panels() const { return field(&ColumnSpec::panel); }
  std::vector<int32_t> field(int32_t ColumnSpec::*f) const {
    std::vector<int32_t> v;
    for (const ColumnSpec& c : columns_) v.push_back(c.*f);
    return v;
  }

  std::vector<ColumnSpec> columns_;
  TableWidths t_{};
  TestRecord record_;
};

using V = std::vector<int32_t>;

// The mode search without panels: natural widths, shrinking in mode 2 by just
// more than the excess, stretching to the table's width, percentage columns.
TEST_F(ColWidths, ModeSearchWithoutPanels) {
  struct Case {
    const char* name;
    std::vector<Col> cols;
    int32_t table_width, padding;
    V x, width, content;
    int32_t total, mode;
  };
  const Case cases[] = {
      {"natural widths fit", {{100, 50}, {200, 50}, {150, 50}}, 0, 0, {0, 100, 300}, {100, 200, 150},
       {100, 200, 150}, 450, 1},
      // 1100 on 1000: slack 280 + 280 + 200, fraction 100 * 1.01 / 760.
      {"ten per cent too wide", {{400, 100}, {400, 100}, {300, 100}}, 0, 0, {0, 362, 724}, {362, 362, 273},
       {362, 362, 273}, 997, 2},
      {"stretched to a width 20 % wider", {{100, 100}, {200, 200}, {150, 150}}, 540, 0, {0, 120, 360},
       {120, 240, 180}, {120, 240, 180}, 540, 1},
      {"a width 1 % wider does not stretch", {{100, 100}, {200, 200}, {150, 150}}, 454, 0, {0, 100, 300},
       {100, 200, 150}, {100, 200, 150}, 450, 1},
      // 25 % of 1000 with padding 5 a side inside it; 0.5 % keeps one font unit of content.
      {"percentage columns", {{0, 0, 0, "25%"}, {0, 0, 0, "0.5%"}, {30, 30}}, 0, 5, {0, 250, 270}, {250, 20, 40},
       {240, 10, 30}, 310, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record_ = TestRecord{};
    make(c.cols);
    if (c.table_width) style(envslot::width, c.table_width);
    if (c.padding) *gen_slot_item(record_.slots, attr::cell_padding) = item_i32(attr::cell_padding, c.padding);
    EXPECT_EQ(calculate_colwidths(g_, &t_, false, 0, 0), 0);
    EXPECT_EQ(xs(), c.x);
    EXPECT_EQ(widths(), c.width);
    EXPECT_EQ(contents(), c.content);
    EXPECT_EQ(t_.table_width, c.total);
    EXPECT_EQ(t_.m.highest_mode, c.mode);
    EXPECT_EQ(t_.m.panel_count, 1);
    EXPECT_EQ(g_->panels_laid_out, 0);
  }
}

// Page columns: a third of the width less two gaps of 3 font units, then
// half less one gap, then the whole width.
TEST_F(ColWidths, PageColumnsFallFromThreeToOne) {
  struct Case {
    int32_t natural, page_columns;
  };
  for (const Case& c : {Case{150, 3}, Case{200, 2}, Case{300, 1}}) {
    SCOPED_TRACE(c.natural);
    make({{c.natural, c.natural}, {c.natural, c.natural}});
    t_.page_columns = 3;
    g_->fewer_page_columns = 1;
    EXPECT_EQ(calculate_colwidths(g_, &t_, false, 0, 0), 0);
    EXPECT_EQ(t_.page_columns, c.page_columns);
    EXPECT_EQ(t_.table_width, 2 * c.natural);
    EXPECT_EQ(g_->fewer_page_columns, 0);
  }
}

// Panels: identifier columns, break levels, balancing and the option bits.
TEST_F(ColWidths, Panels) {
  struct Case {
    const char* name;
    std::vector<Col> cols;
    int32_t identifiers, flags, width;
    V panel, x, width_out;
    int32_t count, table_width;
  };
  const Col w200{200, 200};
  const Case cases[] = {
      // Balancing tries 125, 150 and 575 before two panels of 100 and 200.
      {"a level of -1 always splits", {{100, 100, -1}, {100, 100}, {100, 100}}, 0, 0, 0, {0, 1, 1},
       {0, 0, 100}, {100, 100, 100}, 2, 200},
      {"identifier column on every panel", {{100, 100}, w200, w200, w200}, 1, 0, 500, {-1, 0, 0, 1},
       {0, 100, 300, 100}, {100, 200, 200, 200}, 2, 500},
      {"every group a panel (0x40)", {{100, 100}, w200, w200, w200}, 1, 0x40, 500, {-1, 0, 1, 2},
       {0, 100, 100, 100}, {100, 200, 200, 200}, 3, 300},
      {"last columns reach the right edge (0x80)", {{100, 100}, w200, w200, w200}, 1, 0x80, 500, {-1, 0, 0, 1},
       {0, 100, 300, 100}, {100, 200, 200, 400}, 2, 500},
      {"a group wider than the page", {{0, 0, 0, nullptr, 1100}, {100, 100}}, 1, 0, 0, {0, 1}, {0, 0},
       {1100, 100}, 2, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.cols);
    t_.identifier_columns = c.identifiers;
    t_.flags = c.flags;
    EXPECT_EQ(calculate_colwidths(g_, &t_, c.width != 0, c.width, 0), 0);
    EXPECT_EQ(panels(), c.panel);
    EXPECT_EQ(xs(), c.x);
    EXPECT_EQ(widths(), c.width_out);
    EXPECT_EQ(t_.m.panel_count, c.count);
    EXPECT_EQ(t_.table_width, c.table_width);
    EXPECT_EQ(g_->panels_laid_out, 1);
    EXPECT_EQ(t_.m.current_panel, -1);
    EXPECT_EQ(t_.m.current_count, size32(c.cols.size()));
  }
}

// A table that asks for panels without any column has nothing to divide.
TEST_F(ColWidths, PanelsOfNoColumns) {
  make({});
  t_.negative_level = 1;
  EXPECT_EQ(calculate_colwidths(g_, &t_, false, 0, 0), 0);
  EXPECT_EQ(t_.m.panel_count, 0);
  EXPECT_EQ(t_.table_width, 0);
}

}  // namespace
}  // namespace testing_support
