// Rules of the printer's page flow: column widths and the keep-with-next
// rule at the bottom of a page.
#include "destinations/printer/document/page_rules.h"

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

}  // namespace
