/*
 * Sets title and footnote lines by two routes, statements in program text and direct calls to the
 * xtit services, and reads them back from the host. Lines stay set from one run() to the next
 * within a test, so later checks build on earlier ones; the fixture's reset clears them between
 * tests.
 */
#include <string>
#include <vector>

#include "host/services/titles.h"
#include "program_fixture.h"

using testing_support::ProgramFixture;

namespace {
std::vector<std::string> lines(TitleKind kind) {
  std::vector<std::string> out;
  for (int32_t n = 1; n <= host_title_count(kind); ++n) out.push_back(host_title(kind, n));
  return out;
}
using V = std::vector<std::string>;

class Titles : public ProgramFixture {};

TEST_F(Titles, SettingLineNClearsTheLinesAfterIt) {
  EXPECT_EQ(run("title 'one'; title2 \"two\"; title3 'three'; title5 'five';"), 0);
  EXPECT_EQ(lines(TitleKind::title), (V{"one", "two", "three", "", "five"}));
  EXPECT_EQ(run("title2 'TWO';"), 0);
  EXPECT_EQ(lines(TitleKind::title), (V{"one", "TWO"}));
  // Adjacent strings are joined with a blank, and a doubled quote inside one stands for a single
  // quote.
  EXPECT_EQ(run("title1 'first' 'and ''more''';"), 0);
  EXPECT_EQ(lines(TitleKind::title), (V{"first and 'more'"}));
  EXPECT_EQ(run("title3 'x'; title2;"), 0);  // no text clears the line and those after it
  EXPECT_EQ(lines(TitleKind::title), (V{"first and 'more'"}));
  EXPECT_EQ(run("title;"), 0);  // a bare TITLE clears them all
  EXPECT_EQ(host_title_count(TitleKind::title), 0);
  EXPECT_EQ(log_, "");
}

TEST_F(Titles, FootnotesAreTheirOwnSet) {
  EXPECT_EQ(run("%let who = desk; title 't'; footnote 'f1'; FOOTNOTE10 \"by &who\";"), 0);
  EXPECT_EQ(lines(TitleKind::footnote), (V{"f1", "", "", "", "", "", "", "", "", "by desk"}));
  EXPECT_EQ(run("footnote;"), 0);
  EXPECT_EQ(host_title_count(TitleKind::footnote), 0);
  EXPECT_EQ(lines(TitleKind::title), (V{"t"}));
}

TEST_F(Titles, ErrorsLeaveTheLinesAsTheyWere) {
  EXPECT_EQ(run("title 'keep';\ntitle0 'x';\ntitle11 'x';\ntitle2 'a' b;\nfootnote3 '" + std::string(513, 'x') + "';"),
            4);
  EXPECT_EQ(lines(TitleKind::title), (V{"keep"}));
  EXPECT_EQ(host_title_count(TitleKind::footnote), 0);
  EXPECT_EQ(log_,
            "ERROR: t.yol line 2: Statement \"TITLE0\" names a line outside 1 to 10.\n"
            "ERROR: t.yol line 3: Statement \"TITLE11\" names a line outside 1 to 10.\n"
            "ERROR: t.yol line 4: The TITLE2 statement takes quoted text; \"b\" is not quoted.\n"
            "ERROR: t.yol line 5: The FOOTNOTE3 text is longer than 512 characters.\n");
}

TEST_F(Titles, ControlBytesAreKeptAsEscapesThatMustStillFit) {
  // The length 18 is passed because the literal holds a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(run(std::string("title 'a\x1B[31mb\0c';", 18)), 0);
  EXPECT_EQ(lines(TitleKind::title), (V{"a\\x1B[31mb\\x00c"}));
  // 200 escape bytes become 800 characters: more than a line holds.
  EXPECT_EQ(run("title2 '" + std::string(200, '\x07') + "';"), 1);
  EXPECT_EQ(host_title_count(TitleKind::title), 1);
}

TEST_F(Titles, Services) {
  ASSERT_EQ(xtittst(1, "Report", 6), 0);
  ASSERT_EQ(xtittst(3, "third", 5), 0);
  ASSERT_EQ(xtitfst(2, "foot", 4), 0);
  int32_t titles = 0, footnotes = 0;
  EXPECT_EQ(xtitinf(&titles, &footnotes), 0);
  EXPECT_EQ(titles, 3);
  EXPECT_EQ(footnotes, 2);
  int32_t length = 0;
  EXPECT_EQ(xtittgt(3, nullptr, 0, &length), 0);  // the length first, then the text
  EXPECT_EQ(length, 5);
  // Exactly the text's length, with no room for a terminator, so the string below is built with an
  // explicit 5.
  char buffer[5];
  EXPECT_EQ(xtittgt(3, buffer, 5, &length), 0);
  EXPECT_EQ(std::string(buffer, 5), "third");
  EXPECT_EQ(xtitfgt(1, buffer, 5, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(xtittgt(11, buffer, 5, &length), titles::bad_line);
  EXPECT_EQ(xtittst(0, "x", 1), titles::bad_line);
  EXPECT_EQ(xtittst(1, nullptr, 0), 0);  // line 1 with no text clears them all
  EXPECT_EQ(xtitinf(&titles, nullptr), 0);
  EXPECT_EQ(titles, 0);
}
}  // namespace
