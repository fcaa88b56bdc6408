// The data-set destination's texts: numbered MATCH_ALL names and the 32-character
// rule, the macro variable in list and summary form, the listing line, labels
// from headers and formats from decimals codes.
#include "destinations/datasets/naming.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using dsname::Format;

TEST(DataSetNaming, NumberedMembersFitIn32Characters) {
  struct Case {
    std::string base;
    int64_t n;
    std::string ext, want;
  } cases[] = {
      {"mydata", 1, "", "mydata1"},
      {"mydata", 12, "", "mydata12"},
      {std::string(32, 'a'), 1, "", std::string(31, 'a') + "1"},    // the base loses what the number needs
      {std::string(30, 'b'), 123, "", std::string(29, 'b') + "123"},
      {"ab", 1, std::string(31, 'x'), "ab1" + std::string(29, 'x')},  // a long extension gives way first
      {"a", 1234567890123, std::string(30, 'y'), ("a1234567890123" + std::string(30, 'y')).substr(0, 32)},
  };
  for (const Case& c : cases) {
    const std::string got = dsname::numbered_member(c.base, c.n, c.ext);
    EXPECT_EQ(got, c.want) << c.base << " " << c.n;
    EXPECT_LE(got.size(), 32u);
    EXPECT_FALSE(got.empty());
  }
}

TEST(DataSetNaming, MacroValuesListAndSummarise) {
  const std::string m32(32, 'm');  // the views of the cases point into it
  struct Case {
    dsname::Numbering n;
    std::string list, summary;
  } cases[] = {
      {{"WORK", "mydata", "", -1, 3, false}, "WORK.mydata WORK.mydata1 WORK.mydata2", "WORK.mydata -1 3 "},
      {{"", "mydata", "", 5, 3, false}, "mydata5 mydata6 mydata7", "mydata 5 3 "},
      {{"", "mydata", "", 0, 2, false}, "mydata0 mydata1", "mydata 0 2 "},  // a requested 0 is written
      {{"WORK", "out/rpt", ".dat", -1, 3, true}, "\"out/rpt.dat\" \"out/rpt1.dat\" \"out/rpt2.dat\"",
       "\"out/rpt\" -1 3 \".dat\""},
      {{"", "", "", 4, 2, false}, "DATA4 DATA5", "DATA 4 2 "},  // the host's automatic names
      {{"", m32, "", -1, 2, false}, m32 + " " + std::string(31, 'm') + "1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dsname::macro_list(c.n), c.list);
    if (!c.summary.empty()) {
      EXPECT_EQ(dsname::macro_summary(c.n), c.summary);
    }
  }
}

TEST(DataSetNaming, ListingLines) {
  const std::string q300(300, 'q');
  struct Case {
    dsname::Listing l;
    std::string want;
  } cases[] = {
      {{true, "LIST", true, 2, "", "WORK", "mydata", ""}, "(MATCH_ALL=LIST NOWARN PERSIST=PROC)=WORK.mydata"},
      {{true, "", false, 1, "", "", "a b", ""}, "(MATCH_ALL PERSIST=RUN)='a b'n"},
      {{false, "", false, 0, "", "", "it's", "label='x'"}, "='it''s'n(label='x')"},
      {{false, "", false, 0, "out/rpt.dat", "", "", ""}, "=\"out/rpt.dat\""},
      {{false, "", false, 0, q300, "", "", ""}, "=\"" + std::string(254, 'q')},  // no closing quote
      {{false, "", false, 0, "", "", "", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dsname::listing_text(c.l), c.want);
}

TEST(DataSetNaming, LabelsFromHeaders) {
  struct Case {
    std::string header;
    int split;
    std::string want;
  } cases[] = {
      {"Total/Sales", '/', "Total Sales"},
      {"/Total/Sales", -1, "Total Sales"},  // a leading split character names itself
      {"  two   blanks  ", -1, "two blanks"},
      {"_Kept-as.is%", -1, "_Kept-as.is%"},
      {"**", -1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dsname::label_from_header(c.header, c.split), c.want) << c.header;
}

TEST(DataSetNaming, NumericFormatsFromDecimalsCodes) {
  struct Case {
    int32_t code;
    std::string name;
    int16_t decimals;
  } cases[] = {{-2, "E", 2}, {98, "D", 3}, {40, "BEST", 0}, {33, "BEST", 0}, {2, "COMMA", 2}, {0, "COMMA", 0}};
  for (const Case& c : cases) {
    const Format f = dsname::numeric_format(c.code, "COMMA", 12);
    EXPECT_EQ(f.name, c.name) << c.code;
    EXPECT_EQ(f.decimals, c.decimals) << c.code;
    EXPECT_EQ(f.width, 12);
  }
}
}  // namespace
