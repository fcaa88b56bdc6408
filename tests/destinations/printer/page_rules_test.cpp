// Rules of the printer's page flow: column widths and the keep-with-next
// rule at the bottom of a page.
#include "destinations/printer/pages/page_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(PageRules, ColumnWidths) {
  EXPECT_EQ(pso_column_width(600, 30, 3), 180);
  EXPECT_EQ(pso_column_width(600, 30, 3) + 30, 210) << "the second column starts 210 to the right";
  EXPECT_EQ(pso_column_width(600, 20, 3), 186);
  EXPECT_EQ(pso_column_width(601, 0, 2), 300);
  EXPECT_EQ(pso_column_width(600, 30, 1), 600);
  EXPECT_EQ(pso_column_width(600, 30, 0), 600) << "no columns: the whole width";
}

TEST(PageRules, KeepWithNextAtTheBottom) {
  constexpr int32_t kLine = 100;
  const struct {
    int32_t weight;
    int32_t left;  // in hundredths of a line
    bool moves;
  } cases[] = {
      {5, 50, false},    {5, 0, false},     // weight 5 never moves
      {6, 150, true},    {6, 250, false},   // above 5: under two lines
      {60, 250, true},   {60, 350, false},  // above 50: under three
      {2500, 350, true}, {2500, 450, false},  // a by-line: under four
      {0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pso_keep_moves(c.weight, c.left * kLine / 100, kLine), c.moves) << c.weight << " at " << c.left;
}

TEST(PageRules, PrologueLines) {
  EXPECT_EQ(kPdfmarkPrologue[0], "/pdfmark where {pop} {userdict /pdfmark /cleartomark load put} ifelse");
  EXPECT_EQ(kPdfmarkPrologue[1],
            "/languagelevel where {pop languagelevel}{1} ifelse 2 lt {  userdict (<<) cvn ([) load put  userdict "
            "(>>) cvn (]) load put } if");
}


// Where the page number and the date go, by their letters: the number
// outermost on a shared line, a letter other than L, C or R read as R, a
// line in the margin when it has room for twice its height, else on the
// body's first (or last) line.
TEST(PageMarks, WhereTheNumberAndTheDateGo) {
  const PageMarkArea area{1000, 2000, 100, 100, 10, 0};
  const PageMarkArea tight{1000, 2000, 30, 30, 10, 50};
  struct Case {
    const char* name;
    PageMarkArea area;
    PageMark date, number;
    int32_t x[2], y[2], top, bottom;
  };
  const Case cases[] = {
      {"both top right, in the margin", area, {true, 'R', 'T', 200, 20, 5}, {true, 'X', 0, 30, 20, 5},
       {760, 970}, {-42, -42}, 0, 0},
      {"both left: the number first", area, {true, 'L', 'T', 200, 20, 5}, {true, 'L', 'T', 30, 20, 5},
       {40, 0}, {-42, -42}, 0, 0},
      {"number centred at the bottom", area, {true, 'R', 'T', 200, 20, 5}, {true, 'C', 'B', 30, 20, 5},
       {800, 485}, {-42, 2057}, 0, 0},
      {"no room in the margins: the body's lines", tight, {true, 'R', 'T', 200, 20, 5},
       {true, 'R', 'B', 30, 20, 5}, {800, 970}, {70, 1995}, 25, 25},
      {"the date alone", area, {true, 'C', 'T', 200, 20, 5}, {false, 0, 0, 0, 0, 0}, {400, 0}, {-42, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageMark marks[2] = {c.date, c.number};
    const PageMarkSpots at = pso_page_mark_spots(marks, c.area);
    for (int k = 0; k < 2; ++k) {
      if (!marks[k].present) continue;
      EXPECT_EQ(at.x[k], c.x[k]) << k;
      EXPECT_EQ(at.y[k], c.y[k]) << k;
    }
    EXPECT_EQ(at.top_taken, c.top);
    EXPECT_EQ(at.bottom_taken, c.bottom);
  }
}
}  // namespace
