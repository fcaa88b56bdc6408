// Statement submission of generated format steps: what is accepted runs and
// writes the formats, anything else is refused whole.
#include <gtest/gtest.h>

#include <string>

#include "host/services/format_procedure.h"
#include "host/services/format_submission.h"
#include "host/core/log.h"
#include "support/temp_libraries.h"

namespace {
using testing_support::TempLibraries;

class FormatSubmissionTest : public ::testing::Test {
 protected:
  void SetUp() override { host_log_capture(&log_); }
  void TearDown() override { host_log_capture(nullptr); }
  bool written(const char* format) {
    double stamp = 0;
    return host_format_stamp("WORK", "FORMATS", format, &stamp) == 0 && stamp > 0;
  }
  TempLibraries libs_{"fsub"};
  std::string log_;
};

TEST_F(FormatSubmissionTest, AcceptedFormsRunThroughTheQueue) {
  Submission* s = nullptr;
  ASSERT_EQ(xalinit(nullptr, &s), 0);
  for (const char* piece : {"proc format;\n", "value ", "$sex ", "(fuzz=1.000000e-12 max=40 min=1 notsorted )\n",
                            "'F'=", "'Fem''ale'", "\n", "'M'='Male'\n", ";\n",
                            "picture pct low-<0='009.9%' (prefix='-' multiplier=1000.000000)\n0-high='009.9%'\n;\n",
                            "value agegrp -5--1='neg' 0<-10='young' other='old';"}) {
    ASSERT_EQ(xalbufs(s, piece, static_cast<int32_t>(std::char_traits<char>::length(piece))), 0);
    ASSERT_EQ(xalstup(s), 0);
  }
  EXPECT_EQ(xalproc(s), 0);
  int32_t completion = -1;
  EXPECT_EQ(xalstat(s, &completion), 0);
  EXPECT_EQ(completion, fproc_completion::ok) << log_;
  EXPECT_EQ(xalterm(s), 0);
  EXPECT_TRUE(written("$sex"));
  EXPECT_TRUE(written("pct"));
  EXPECT_TRUE(written("agegrp"));
}

TEST_F(FormatSubmissionTest, AnythingElseIsRefusedAndNothingRuns) {
  const char* refused[] = {
      "data x; run;",
      "proc format; value ok 1='a'; run; proc print; run;",  // a second step
      "proc format; value ok 1='a'; ; x=1;",
      "proc format; value ok 1; run; ='a';",
      "proc format; value ok 1=a;",                    // an unquoted label
      "proc format; value ok 1='a",                    // a quote never closed
      "proc format; value 9bad 1='a';",                // not a format name
      "proc format; value bad9 1='a';",                // a name ending in a digit
      "proc format; invalue ok 1='a';",                // a kind this system never generates
      "proc format; value ok (fuzz=1 lib=work) 1='a';",  // an option it never generates
      "proc format; value $ok 1='a';",                 // a character format's range unquoted
      "proc format; value ok 'a'='a';",                // a numeric format's range quoted
      "proc format; value ok 1='a' (prefix='x');",     // picture options on a value format
      "proc format; picture $p 1='9';",                // a character picture
      "proc format; value ok 1='a'; run; %put x;",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    int32_t completion = 0;
    EXPECT_EQ(host_run_format_source(text, &completion), fproc_st::refused);
    EXPECT_EQ(completion, fproc_completion::error);
    EXPECT_FALSE(written("ok"));
  }
}

TEST_F(FormatSubmissionTest, ChecksGeneratorsUse) {
  struct Case {
    const char* text;
    bool range, name;
  } cases[] = {
      {"1", true, false},         {"-1.5e3", true, false},  {"1-5", true, false},   {"low-<0", true, false},
      {"0<-high", true, false},   {"-5--1", true, false},   {"other", true, true},  {"1;run;", false, false},
      {"1='x'; run", false, false}, {"1 2", false, false}, {"", false, false},     {"abc", false, true},
      {"$abc_1x", false, true},  {"_a", false, true},      {"inf", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_numeric_range_ok(c.text), c.range) << c.text;
    EXPECT_EQ(host_format_name_ok(c.text), c.name) << c.text;
  }
  EXPECT_TRUE(host_format_kind_ok("Picture"));
  EXPECT_FALSE(host_format_kind_ok("invalue"));
}

}  // namespace
