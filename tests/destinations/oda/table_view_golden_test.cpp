// The first whole slice of a table through a destination: a three-column
// table template (a centred group column with blank duplicates, a count merged
// into the value beside it, a value in BEST, and a spanning header named from
// its last column to its first) shown in one open test destination. The cells
// format_row sees, justified as a destination would, equal the golden file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "table_view_fixture.h"

using namespace testing_support;

namespace {
using TableViewGolden = TableViewTest;

std::string golden(const char* name) {
  std::ifstream in(std::string(YOL_SOURCE_DIR) + "/tests/destinations/oda/golden/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(TableViewGolden, ThreeColumnTableInOneTestDestination) {
  Object* top = header("Totals by group", "value", "group");
  Object* t = table({{"group", "g", {on_flag(attr::col_blank_dups), on_flag(attr::justify), item_i32(attr::col_width, 7),
                                     byte_item(attr::horizontal_justify, 'c')}},
                     {"count", "n", {on_flag(attr::col_merge), item_i32(attr::space, 1), item_i32(attr::col_width, 3)}},
                     {"value", "x", {handle_item(attr::best_strategy, "MAX"), item_i32(attr::col_width, 8)}}},
                    {}, {top});
  ASSERT_EQ(show(t, {{"g", 6, 6}, {"n", 3}, {"x", 5}},
                 {{"north", 3, 12.5}, {"north", 14, 0.125}, {"south", 2, -4}, {"south", 2, 1000000}}),
            0);
  std::string cells;
  for (const std::string& line : recorded().headers) cells += "header " + line + "\n";
  for (const std::string& row : recorded().justified) cells += row + "\n";
  EXPECT_EQ(cells, golden("table_view_cells.txt")) << cells;
}
}  // namespace
