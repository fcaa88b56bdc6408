// Report cell texts: format names by decimals code, data value texts by
// statistic and format, the missing-value text, and the page heading grammar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "destinations/generic/report/cell_text.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/core/tasks.h"
#include "support/session_env.h"

namespace {
using testing_support::SessionEnv;

// A session whose main module has exported its services, as a loaded module finds it.
struct ServicesEnv : SessionEnv {
  // The SessionEnv base is built before this body runs and torn down after the destructor below,
  // so both calls happen while the session exists.
  ServicesEnv() { zyoli(); }
  ~ServicesEnv() { zyold(); }
};

// Gives the handle that the lookup writes for a format name. A failed lookup is recorded as a test
// failure but does not stop the test, so a table built from it can go on with the initial -1.
int64_t handle_of(const char* name) {
  int64_t handle = -1;
  EXPECT_EQ(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kFormatLookup, nullptr, &handle), 0);
  return handle;
}

// The cell starts zeroed, so modifier is null and counts_without_decimals is off until a test sets
// them. A handle of 0 means no named format: the text then follows width and decimals alone.
CrossingCell cell_of(int64_t statistic, int16_t width, int16_t decimals, int64_t handle = 0) {
  CrossingCell c{};
  c.statistic = statistic;
  c.format.width = width;
  c.format.decimals = decimals;
  c.format.handle = handle;
  return c;
}

TEST(ReportCellText, FormatNameByDecimalsCode) {
  // Must precede the table, since its COMMA row looks up a handle while the table is being
  // initialised.
  ServicesEnv env;
  // The width is 8 throughout. Codes 80, 85 and 90 give D with the code less 80 as decimals (0, 5,
  // 10), while 98 gives 3 and 99 is handed back unchanged. A negative code gives E with its size,
  // so -2 yields 2. An ordinary code goes into the name after the width: "8.2", or "COMMA8.2" with
  // a handle.
  const struct {
    int16_t code;
    int64_t handle;
    const char* name;
    int32_t decimals;
  } cases[] = {
      {99, 0, "BEST", 99}, {98, 0, "D", 3},  {85, 0, "D", 5}, {80, 0, "D", 0}, {90, 0, "D", 10},
      {-2, 0, "E", 2},     {2, 0, "8.2", 2}, {2, handle_of("COMMA"), "COMMA8.2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FormatRecord f{8, c.code, 0, c.handle, nullptr};
    ReportFormatName out;
    ASSERT_EQ(report_format_name(host_current_context(), f, &out), 0);
    EXPECT_EQ(out.name, c.name);
    EXPECT_EQ(out.decimals, c.decimals);
  }
}

TEST(ReportCellText, ValueTextByStatisticAndFormat) {
  SessionEnv env;
  const double missing = host_missing_value('.');
  // The cell keeps only this address, so the variable has to outlive the table.
  static const int kWeight = 1;
  CrossingCell count_whole = cell_of(statistic::count, 6, 2);
  count_whole.counts_without_decimals = 1;
  // Copied after the flag is set, so the two count cells differ in the modifier alone: 7 shows as
  // "     7" without one and as "  7.00" with one.
  CrossingCell weighted = count_whole;
  weighted.modifier = &kWeight;
  // A p-value too small for its decimals turns into a bound: 0.00001 with 4 decimals is "<.0001".
  // At width 40 the result is 27 blanks plus the 5 characters of "<.001", which makes 32. Missing
  // values come out as "n/a" without padding to the cell width.
  const struct {
    const char* name;
    CrossingCell cell;
    double value;
    std::string text;
  } cases[] = {
      {"plain number", cell_of(5, 8, 2), 3.14159, "    3.14"},
      {"through its format", cell_of(5, 8, 1, handle_of("COMMA")), 12345.0, "12,345.0"},
      {"a count without decimals", count_whole, 7, "     7"},
      {"weighted counts keep them", weighted, 7, "  7.00"},
      {"p-value", cell_of(statistic::probability, 6, 4), 0.00001, "<.0001"},
      {"two-sided p-value", cell_of(statistic::probability_two_sided, 6, 4), 0.25, "0.2500"},
      {"p-value width capped at 32", cell_of(statistic::probability, 40, 3), 0.00001, std::string(27, ' ') + "<.001"},
      {"missing shows the missing text", cell_of(5, 8, 2), missing, "n/a"},
      {"a special missing value too", cell_of(5, 8, 2), host_missing_value('A'), "n/a"},
      {"missing under a built-in format", cell_of(5, 8, 1, handle_of("COMMA")), missing, "n/a"},
      {"missing p-value", cell_of(statistic::probability, 6, 4), missing, "n/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts non-empty so that a text left untouched, or appended to, fails the comparison.
    std::string text = "old";
    ASSERT_EQ(report_value_text(host_current_context(), c.value, c.cell, "n/a", &text), 0);
    EXPECT_EQ(text, c.text);
  }
}

TEST(ReportCellText, MissingTextIsCutAndBadWidthsAreRefused) {
  SessionEnv env;
  const std::string longer(300, 'm');
  std::string text;
  // The 300-character missing text is cut to 256, far beyond the cell width of 8, which does not
  // limit it.
  ASSERT_EQ(report_value_text(host_current_context(), host_missing_value('.'), cell_of(5, 8, 2), longer, &text), 0);
  EXPECT_EQ(text, std::string(256, 'm'));
  EXPECT_EQ(report_missing_text("short"), "short");
  // Just outside the accepted range at both ends: 33 is refused for a plain number, whereas the
  // p-value case above caps 40 at 32.
  for (int16_t width : {0, -1, 33}) {
    SCOPED_TRACE(width);
    EXPECT_EQ(report_value_text(host_current_context(), 1.5, cell_of(5, width, 1), "", &text), fmtst::bad_width);
  }
}

TEST(ReportCellText, PageHeadingGrammar) {
  using T = PageHeadingTerm;
  constexpr int16_t kClass = term_type::class_variable, kAnalysis = term_type::analysis_variable,
                    kStatistic = term_type::statistic;
  // Each term is a type, a label, whether it has a level, and the level text. Blanks around labels
  // and levels are trimmed, classes are joined by commas, and "for" appears only when a statistic
  // or analysis label leads. "N  for Sex M" has two blanks because the one after the statistic
  // stays when no analysis label follows.
  const struct {
    const char* name;
    std::vector<T> elements;
    std::string heading;
  } cases[] = {
      {"statistic of analysis for classes",
       {{kStatistic, "Mean  "}, {kAnalysis, "Height "}, {kClass, "Sex", true, "F"}, {kClass, " Age ", true, " 12 "}},
       "Mean of Height for Sex F, Age 12"},
      {"the last statistic and analysis labels count",
       {{kStatistic, "Sum"}, {kAnalysis, "Weight"}, {kStatistic, "Mean"}, {kAnalysis, "Height"}},
       "Mean of Height"},
      {"no statistic label: the analysis label alone", {{kStatistic, "   "}, {kAnalysis, "Height"}, {kClass, "Sex", true, "M"}},
       "Height for Sex M"},
      {"statistic without analysis keeps its blank", {{kStatistic, "N"}, {kClass, "Sex", true, "M"}}, "N  for Sex M"},
      {"neither: the first class label leads", {{kClass, "Sex", true, "M"}, {kClass, "Region", false, ""}},
       "Sex M, Region"},
      {"an empty class label leaves its level alone", {{kAnalysis, "Height"}, {kClass, "  ", true, "East"}},
       "Height for East"},
      {"other terms add nothing", {{term_type::other, "All"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(report_page_heading(c.elements), c.heading);
  }
}
}  // namespace
