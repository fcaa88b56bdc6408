/*
 * Sets options through OPTIONS statements and through host_option_set, then reads them back as
 * flags, as text and through the buffer call xyrcgef. The options are state shared by the process,
 * so the tests count on starting from the defaults; the one without the fixture resets them
 * itself, before and after.
 */
#include <string>

#include "host/core/options.h"
#include "program_fixture.h"

using testing_support::ProgramFixture;

namespace {
std::string get(const char* name) {
  std::string value;
  return failed(xoptcgt(name, &value)) ? "<none>" : value;
}

class Options : public ProgramFixture {};

TEST_F(Options, StatementSetsFlagsValuesAndLists) {
  EXPECT_TRUE(host_option_on("center"));
  EXPECT_EQ(run("options nocenter NoDate linesize=+100 pagesize = 60 textureloc='/tmp/my textures'\n"
                "        debug=( a  (b) c ) validvarname=any;"),
            0);
  EXPECT_FALSE(host_option_on("CENTER"));
  EXPECT_FALSE(host_option_on("date"));
  EXPECT_TRUE(host_option_on("number"));
  EXPECT_EQ(get("center"), "NOCENTER");
  EXPECT_EQ(get("number"), "NUMBER");
  EXPECT_EQ(get("LINESIZE"), "100");
  EXPECT_EQ(get("pagesize"), "60");
  EXPECT_EQ(get("TEXTURELOC"), "/tmp/my textures");
  // The outer parentheses and the blanks just inside them are dropped, while the inner pair and
  // the double blank stay.
  EXPECT_EQ(get("debug"), "a  (b) c");
  EXPECT_EQ(get("validvarname"), "any");
  char buffer[16];
  int32_t length = 0;
  EXPECT_EQ(xyrcgef(option::debug, buffer, sizeof buffer, &length), 0);
  // The text is taken by its returned length, here 8 of the 16 bytes, so the check does not rely
  // on a NUL after it.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "a  (b) c");
  EXPECT_EQ(run("options center;"), 0);
  EXPECT_TRUE(host_option_on("center"));
  EXPECT_EQ(log_, "");
}

TEST_F(Options, EachBadItemIsAnErrorAndTheGoodOnesStillApply) {
  // The result counts failed statements, not bad items: nine ERROR lines come from two statements.
  EXPECT_EQ(run("options linesize=63 nocenter frob pagesize center=1 nolinesize date=1\n"
                "  pagesize=-1 debug=(a b linesize=80;\noptions 5;"),
            2);
  EXPECT_FALSE(host_option_on("center"));
  // 63 is just under the lower bound of 64, and the later linesize=80 is swallowed by the DEBUG
  // value whose parenthesis is never closed.
  EXPECT_EQ(get("linesize"), "<none>");
  EXPECT_EQ(log_,
            "ERROR: t.yol line 1: Option \"LINESIZE\" needs a whole number from 64 to 256.\n"
            "ERROR: t.yol line 1: Option \"FROB\" is not known.\n"
            "ERROR: t.yol line 1: Option \"PAGESIZE\" needs a value.\n"
            "ERROR: t.yol line 1: Option \"CENTER\" takes no value.\n"
            "ERROR: t.yol line 1: Option \"NOLINESIZE\" is not known.\n"
            "ERROR: t.yol line 1: Option \"DATE\" takes no value.\n"
            "ERROR: t.yol line 2: Option \"PAGESIZE\" needs a whole number from 15 to 32767.\n"
            "ERROR: t.yol line 2: The value of option \"DEBUG\" has no closing \")\".\n"
            "ERROR: t.yol line 3: The OPTIONS statement expects an option name, not \"5\".\n");
}

TEST(OptionService, SetByNameKeepsItsFormerUse) {
  host_options_reset();
  EXPECT_EQ(host_option_set("NOCENTER", ""), 0);
  EXPECT_FALSE(host_option_on("CENTER"));
  EXPECT_EQ(host_option_set("debug", "x"), 0);
  EXPECT_EQ(host_option_set("linesize", "wide"), option::bad_value);
  EXPECT_EQ(host_option_set("nothing", "1"), option::unknown);
  EXPECT_EQ(host_option_info("nodebug"), nullptr);  // NO goes only with flags
  host_options_reset();
  EXPECT_TRUE(host_option_on("CENTER"));
  EXPECT_EQ(get("debug"), "<none>");
}
}  // namespace
