// The scatter-plot matrix expanded into a lattice: square with names or
// density plots on the diagonal, rectangular without a diagonal.
#include <gtest/gtest.h>

#include "host/core/log.h"
#include "statgraph_fixture.h"

namespace {
using namespace testing_support::statgraph;
using Events = std::vector<std::string>;

// An event line's kind and element name, without attributes.
std::string shape(const std::string& line) {
  // Cuts at the second blank, so "start StatAxis type=X" gives "start StatAxis". A line without
  // attributes has no second blank; find then returns npos and substr keeps the whole line.
  const size_t second = line.find(' ', line.find(' ') + 1);
  return line.substr(0, second);
}
Events shapes(const Events& lines) {
  Events out;
  for (const std::string& l : lines) out.push_back(shape(l));
  return out;
}
// The value of one attribute on an event line ("" when absent).
std::string value_of(const std::string& line, const std::string& name) {
  // The value runs up to the next " name=" or the end of the line, so values with blanks stay
  // whole: "display=TICKS VALUES type=X" gives "TICKS VALUES". The blank in front keeps the name
  // from matching the tail of a longer one.
  const std::regex find(" " + name + "=(.*?)(?= [A-Za-z0-9_]+=|$)");
  std::smatch m;
  return std::regex_search(line, m, find) ? m[1].str() : "";
}

// A matrix is written as a graph's root and comes out as a lattice with its axes or headers first,
// then the cells row by row. The tests compare the whole sequence by shape, using axes and header
// to build the repeated parts, and then look up single attributes by position. Generated BIN_
// columns exist for A and B but not for C, which decides which diagonal cells can hold a
// histogram. K is a constant, so it cannot be a matrix variable.
class ScatterMatrix : public StatGraphTest {
 protected:
  void SetUp() override {
    StatGraphTest::SetUp();
    columns({"A", "B", "C", "R1", "R2", "BIN_A___X", "BIN_A___Y", "BIN_B___X", "BIN_B___Y"});
    number_constant("K", 1);
  }
  // Leaving rows empty asks for a square matrix, where the same variables serve as rows and
  // columns.
  Object* matrix(std::initializer_list<std::string_view> vars, std::initializer_list<std::string_view> rows = {}) {
    Object* m = element("StgScatterMatrix");
    names(matrix_data(m)->variables, vars);
    names(matrix_data(m)->row_vars, rows);
    return m;
  }
  Events written(Object* m) { return events(graph_of(m), {}, dictionary(), style()); }

  // Adds n + 2 lines, a count the index arithmetic in the tests relies on.
  static void axes(Events* out, const char* container, int n) {
    out->push_back(std::string("start ") + container);
    for (int i = 0; i < n; ++i) out->push_back("complete StatAxis");
    out->push_back(std::string("finish ") + container);
  }
  // Adds 2n + 2 lines, since each entry is a start and finish pair and not one complete event.
  static void header(Events* out, const char* element, int n) {
    out->push_back(std::string("start ") + element);
    for (int i = 0; i < n; ++i) {
      out->push_back("start StatEntryString");
      out->push_back("finish StatEntryString");
    }
    out->push_back(std::string("finish ") + element);
  }
};

TEST_F(ScatterMatrix, SquareLatticeWithNamesOnTheDiagonal) {
  // K is no column: it is left out.
  const Events lines = written(matrix({"A", "K", "B", "C"}));
  Events want = {"start StatLayoutLattice"};
  axes(&want, "StatLayoutRowAxis", 3);
  axes(&want, "StatLayoutRow2Axis", 3);
  axes(&want, "StatLayoutColumnAxis", 3);
  axes(&want, "StatLayoutColumn2Axis", 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      if (r == c) {
        want.push_back("start StatEntryString");
        want.push_back("finish StatEntryString");
      } else {
        want.push_back("complete StatScatter");
      }
    }
  want.push_back("finish StatLayoutLattice");
  // This has to be an assertion that stops the test, because the checks below index into lines and
  // rely on its length and order.
  ASSERT_EQ(shapes(lines), want);
  EXPECT_EQ(value_of(lines[0], "rows"), "3");
  EXPECT_EQ(value_of(lines[0], "columns"), "3");
  EXPECT_EQ(value_of(lines[0], "hrange"), "union");
  // Tick values alternate along each edge.
  EXPECT_EQ(value_of(lines[2], "display"), "TICKS VALUES");
  EXPECT_EQ(value_of(lines[3], "display"), "TICKS");
  EXPECT_EQ(value_of(lines[7], "display"), "TICKS");
  EXPECT_EQ(value_of(lines[7], "ticklabeling"), "THIN");
  // Row B, column A: a scatter of B against A; then B's name on the diagonal.
  const size_t first_cell = 1 + 4 * 5;
  // The first row takes four lines: two for A's name and one for each scatter. Offset 4 is
  // therefore the first cell of row B, and offset 5 starts the name on its diagonal.
  EXPECT_EQ(value_of(lines[first_cell + 4], "xvar"), "A");
  EXPECT_EQ(value_of(lines[first_cell + 4], "yvar"), "B");
  EXPECT_EQ(value_of(lines[first_cell + 4], "noaxis"), "true");
  EXPECT_EQ(value_of(lines[first_cell + 5], "textvalue"), "B");
  EXPECT_EQ(value_of(lines[first_cell + 5], "border"), "true");
}

TEST_F(ScatterMatrix, HistogramSwitchPutsOverlaysOnTheDiagonal) {
  Object* m = matrix({"A", "B", "C"});
  set_item(m, item_i32(attr::histogram_switch, 1));
  const Events lines = written(m);
  Events want = {"start StatLayoutLattice"};
  // With the switch on, variable names move from the diagonal to headers, and the lattice has no
  // shared axes. This is also why hrange is expected to be absent below.
  header(&want, "StatLayoutRowHeader", 3);
  header(&want, "StatLayoutColumnHeader", 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      if (r != c) {
        want.push_back("complete StatScatter");
        continue;
      }
      for (const char* e : {"start StatLayoutOverlay", "complete StatAxis", "complete StatAxis"}) want.push_back(e);
      if (r < 2) want.push_back("complete StatHistogram");  // C's columns were not generated
      want.push_back("finish StatLayoutOverlay");
    }
  want.push_back("finish StatLayoutLattice");
  ASSERT_EQ(shapes(lines), want);
  EXPECT_EQ(value_of(lines[0], "hrange"), "");
  // Skips the lattice's start and two headers of 2 * 3 + 2 = 8 lines each, so index 17 opens the
  // overlay for A.
  const size_t overlay = 1 + 2 * 8;
  EXPECT_EQ(value_of(lines[overlay + 1], "type"), "X");
  EXPECT_EQ(value_of(lines[overlay + 1], "display"), "NONE");
  EXPECT_EQ(value_of(lines[overlay + 2], "type"), "Y");
  EXPECT_EQ(value_of(lines[overlay + 3], "xvar"), "BIN_A___X");
  EXPECT_EQ(value_of(lines[overlay + 3], "yvar"), "BIN_A___Y");
  // The next cell plots A again, not a generated column.
  EXPECT_EQ(value_of(lines[overlay + 5], "yvar"), "A");
  EXPECT_EQ(value_of(lines[overlay + 5], "xvar"), "B");
}

TEST_F(ScatterMatrix, RectangularMatrixHasNoDiagonal) {
  Object* m = matrix({"A", "B", "C"}, {"R1", "R2"});
  set_item(m, item_i32(attr::histogram_switch, 1));  // no diagonal: ignored
  const Events lines = written(m);
  Events want = {"start StatLayoutLattice"};
  axes(&want, "StatLayoutRowAxis", 2);
  axes(&want, "StatLayoutRow2Axis", 2);
  axes(&want, "StatLayoutColumnAxis", 3);
  axes(&want, "StatLayoutColumn2Axis", 3);
  header(&want, "StatLayoutRowHeader", 2);
  header(&want, "StatLayoutColumnHeader", 3);
  // Two rows by three columns give six scatters, with no cell set aside for a name or histogram.
  for (int i = 0; i < 6; ++i) want.push_back("complete StatScatter");
  want.push_back("finish StatLayoutLattice");
  ASSERT_EQ(shapes(lines), want);
  EXPECT_EQ(value_of(lines[0], "rows"), "2");
  EXPECT_EQ(value_of(lines[0], "columns"), "3");
  // The last line closes the lattice, so the one before it is the final cell, row R2 and column C.
  EXPECT_EQ(value_of(lines[lines.size() - 2], "yvar"), "R2");
  EXPECT_EQ(value_of(lines[lines.size() - 2], "xvar"), "C");
}

TEST_F(ScatterMatrix, WithoutColumnsNothingIsWrittenAndAWarningSaysSo) {
  std::string log;
  host_log_capture(&log);
  EXPECT_TRUE(written(matrix({})).empty());
  // Both names are filtered out, which leaves the same empty list as the case above. The events
  // helper still expects status 0, so having nothing to plot counts as a success.
  EXPECT_TRUE(written(matrix({"K", "NOSUCH"})).empty());
  // The capture points at a local string, so it must end before the test returns.
  host_log_capture(nullptr);
  EXPECT_NE(log.find("WARNING: The scatter-plot matrix has no variable"), std::string::npos) << log;
}
}  // namespace
