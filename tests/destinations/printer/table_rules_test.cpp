// A printed table's frame and rules on the capture device: the frame around
// the rows a page holds, rules between the sections, between the rows and
// between the columns, as the table style's frame and rules ask, in its
// border width.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "host/draw_device.h"
#include "printer_fixture.h"
#include "yol/include/style_element.h"

namespace {
using printer_test::CapturedPrinterTest;

struct Case {
  const char* frame;
  const char* rules;
  int across, down;  // rules across the table (wider than tall) and down it
};

class TableRules : public CapturedPrinterTest, public testing::WithParamInterface<Case> {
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

  Status row(const std::vector<std::string>& cells) {
    Status s = ::send(doc_, sel::row_start);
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
}  // namespace
