// A printed table's frame and rules on the capture device: the frame around
// the rows a page holds, rules between the sections, between the rows and
// between the columns, as the table style's frame and rules ask, in its
// border width; and the room the rows' spacing codes ask above them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/printer/pages/placement.h"
#include "host/graphics/draw_device.h"
#include "printer_fixture.h"
#include "yol/include/style_element.h"

namespace {
using printer_test::CapturedPrinterTest;

struct Case {
  const char* frame;
  const char* rules;
  int across, down;  // rules across the table (wider than tall) and down it
};

class TablePrinting : public CapturedPrinterTest {
 protected:
  void SetUp() override {
    CapturedPrinterTest::SetUp();
    ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  }

  // The style's table element, which the table names at its start.
  void style_table(const char* frame, const char* rules) {
    SizeRecord& width = sizes_.emplace_back(SizeRecord{2, styunit::pt, 0, nullptr});
    element("Table", {item_text(gen_slot_id(envslot::frame), frame), item_text(gen_slot_id(envslot::rules), rules),
                      item_ptr(gen_slot_id(envslot::border_width), &width)});
  }

  Status row(const std::vector<std::string>& cells, const char* spacing = nullptr) {
    Status s = spacing ? ::send(doc_, sel::row_start, item_text(attr::space_code, spacing)) : ::send(doc_, sel::row_start);
    for (const std::string& text : cells) {
      if (!failed(s)) s = ::send(doc_, sel::cell_start, item_text(attr::cell_text, text));
      if (!failed(s)) s = ::send(doc_, sel::cell_end);
    }
    return failed(s) ? s : ::send(doc_, sel::row_end);
  }

  // A head row over two body rows, two columns.
  void table() {
    ASSERT_EQ(::send(doc_, sel::table_start, item_text(attr::style, "Table")), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_start), 0);
    ASSERT_EQ(row({"Name", "Value"}), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_end), 0);
    ASSERT_EQ(::send(doc_, sel::body_start), 0);
    ASSERT_EQ(row({"first", "1"}), 0) << log_;
    ASSERT_EQ(row({"second", "2"}), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::body_end), 0);
    ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  }

  // The rectangles drawn (the table's cells fill no background here).
  std::vector<DrawOp> rules() const {
    std::vector<DrawOp> out;
    for (const DrawOp& o : ops())
      if (o.op == drawop::rect) out.push_back(o);
    return out;
  }

  std::deque<SizeRecord> sizes_;
};

class TableRules : public TablePrinting, public testing::WithParamInterface<Case> {};

// Two columns, a head row and two body rows: the frame's top above each head
// cell and its bottom once under the table; a rule between the sections above
// each first body cell, one between rows above each cell of the second; the
// frame's sides and the rule between the columns once a row.
INSTANTIATE_TEST_SUITE_P(Styles, TableRules,
                         testing::Values(Case{"box", "all", 2 + 2 + 2 + 1, 3 + 3 + 3},
                                         Case{"box", "groups", 2 + 2 + 1, 3 + 3}, Case{"hsides", "none", 2 + 1, 0},
                                         Case{"void", "cols", 0, 3}, Case{"void", "none", 0, 0}));

TEST_P(TableRules, FrameAndRulesAsTheStyleAsks) {
  const Case& c = GetParam();
  style_table(c.frame, c.rules);
  table();
  int across = 0, down = 0;
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (const DrawOp& o : rules()) {
    const int32_t w = o.a[2] - o.a[0], h = o.a[3] - o.a[1];
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    (w > h ? across : down) += 1;
    left = std::min(left, o.a[0]), right = std::max(right, o.a[2]);
    top = std::min(top, o.a[1]), bottom = std::max(bottom, o.a[3]);
  }
  EXPECT_EQ(across, c.across);
  EXPECT_EQ(down, c.down);
  if (std::string(c.frame) != "box") return;
  // The words stand inside the frame.
  for (const DrawOp& o : ops())
    if (o.op == drawop::text && !o.raw && (o.text == "Name" || o.text == "second")) {
      EXPECT_GT(o.a[0], left) << o.text;
      EXPECT_LT(o.a[0], right) << o.text;
      EXPECT_GT(o.a[1], top) << o.text;
      EXPECT_LT(o.a[1], bottom) << o.text;
    }
}

// Each body row's spacing code puts room above it: a digit that many sixths
// of a line, 'b' a line, '-' a rule across the table; any other code none,
// and the first row on the page none. The rows below move down by as much.
TEST_F(TablePrinting, RowsSpacingCodesPutRoomAboveThem) {
  struct Row {
    const char* text;
    const char* code;
  };
  const Row body[] = {{"r1", "3"}, {"r2", nullptr}, {"r3", "3"}, {"r4", "b"}, {"r5", "-"}, {"r6", "x"}};
  ASSERT_EQ(::send(doc_, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_start), 0);
  for (const Row& r : body) ASSERT_EQ(row({r.text}, r.code), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_end), 0);
  ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  const int32_t line = pso_line_height(doc_);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  std::map<std::string, int32_t> baseline;
  for (const DrawOp& o : ops())
    if (o.op == drawop::text && !o.raw && o.text.size() == 2 && o.text[0] == 'r') baseline[o.text] = o.a[1];
  ASSERT_EQ(baseline.size(), 6u);
  const int32_t pitch = baseline["r2"] - baseline["r1"];
  EXPECT_GT(pitch, 0) << "the first row's code asks nothing";
  EXPECT_EQ(baseline["r3"] - baseline["r2"], pitch + line / 6 * 3);
  EXPECT_EQ(baseline["r4"] - baseline["r3"], pitch + line);
  const int32_t rule = baseline["r5"] - baseline["r4"] - pitch;
  EXPECT_GT(rule, 0) << "'-': the table's rule width";
  EXPECT_LT(rule, line / 6);
  EXPECT_EQ(baseline["r6"] - baseline["r5"], pitch);
  int across = 0;
  for (const DrawOp& o : rules())
    if (o.a[3] - o.a[1] == rule && o.a[1] > baseline["r4"] && o.a[3] < baseline["r5"]) ++across;
  EXPECT_EQ(across, 1) << "the rule of '-' between r4 and r5";
}

// Wrapped rows: each row is a stack of lines, one per panel. The stack reads
// as one row: the rule above it goes above its first line, none between its
// lines, and the frame closes under the last stack.
TEST_F(TablePrinting, AWrappedRowsStackHasNoRulesBetweenItsLines) {
  constexpr int kColumns = 12;
  style_table("box", "all");
  ASSERT_EQ(::send(doc_, sel::table_start, item_text(attr::style, "Table"), item_i32(attr::table_flags, 0x80)), 0)
      << log_;
  auto wide_row = [&](const std::string& stem) {
    std::vector<std::string> cells;
    for (int c = 1; c <= kColumns; ++c) cells.push_back(stem + std::to_string(c) + "_wide_cell_text");
    return row(cells);
  };
  ASSERT_EQ(::send(doc_, sel::head_start), 0);
  ASSERT_EQ(wide_row("H"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::head_end), 0);
  ASSERT_EQ(::send(doc_, sel::body_start), 0);
  ASSERT_EQ(wide_row("a"), 0) << log_;
  ASSERT_EQ(wide_row("b"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_end), 0);
  ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  std::set<int32_t> lines;
  for (const DrawOp& o : ops())
    if (o.op == drawop::text && !o.raw && o.text.find("_wide") != std::string::npos) lines.insert(o.a[1]);
  ASSERT_GE(lines.size(), 6u) << "three stacks of at least two panels";
  ASSERT_EQ(lines.size() % 3, 0u);
  const size_t panels = lines.size() / 3;
  std::set<int32_t> across;
  for (const DrawOp& o : rules())
    if (o.a[2] - o.a[0] > o.a[3] - o.a[1]) across.insert(o.a[1]);
  EXPECT_EQ(across.size(), 3u + 1u) << "above each stack, and the frame's bottom";
  // Every rule lies between two stacks, never between two lines of one.
  std::vector<int32_t> y(lines.begin(), lines.end());
  for (int32_t top : across)
    for (size_t stack = 0; stack < 3; ++stack)
      EXPECT_FALSE(top > y[stack * panels] && top < y[stack * panels + panels - 1]) << "a rule at " << top;
}
}  // namespace
