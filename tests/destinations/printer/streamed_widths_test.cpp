// A long table drawn while it is built (a chunk of rows at a time) keeps its
// columns from page to page, and lays them out again before its next page
// when a later row holds a word its column has no room for: the word is
// drawn whole instead of broken over two lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer_fixture.h"

namespace {
using StreamedWidths = printer_test::PlainPagesTest;

TEST_F(StreamedWidths, ALaterWiderWordWidensItsColumnAndIsDrawnWhole) {
  constexpr int kRows = 2600, kFirstLate = 1501;
  for (const bool wider : {true, false}) {
    SCOPED_TRACE(wider ? "later values wider" : "later values alike");
    TearDown();
    SetUp();
    // Rows 1 to 1500 hold a one-digit count; from row 1501 on, ten digits.
    auto value = [&](int r) { return r >= kFirstLate && wider ? std::to_string(1000000000 + r) : std::string("7"); };
    ASSERT_EQ(::send(doc_, sel::table_start), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_start), 0);
    ASSERT_EQ(row({"Name", "N"}), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_end), 0);
    ASSERT_EQ(::send(doc_, sel::body_start), 0);
    for (int r = 1; r <= kRows; ++r) ASSERT_EQ(row({"r" + std::to_string(r), value(r)}), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::body_end), 0);
    ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;

    // Every value once, whole, in order; the count column's place on each page.
    int next = 1;
    std::vector<int32_t> column_x;
    int page = 1;
    for (const DrawOp& o : ops()) {
      if (o.op == drawop::flush) ++page;
      if (o.op != drawop::text || o.raw || next > kRows || o.text != value(next)) continue;
      if (static_cast<int>(column_x.size()) < page) column_x.push_back(o.a[0]);
      ++next;
    }
    EXPECT_EQ(next, kRows + 1) << "every value drawn whole, once, in order";
    ASSERT_GT(column_x.size(), 10u);
    if (!wider) {
      for (int32_t x : column_x) EXPECT_EQ(x, column_x.front()) << "the columns stay as they were laid out";
    }
  }
}
}  // namespace
