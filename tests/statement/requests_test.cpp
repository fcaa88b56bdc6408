// Statement texts and the exact requests they make, in order.
#include <string>
#include <vector>

#include "statement_fixture.h"

namespace statement_test {
namespace {

// One row pairs a statement text with the complete list of requests it must make. Rows are filled
// by position, text first, so the field order matters to each table below.
struct Case {
  const char* text;
  // Each string is one request: its number, then its items in order as {id value}, the letter
  // before the value giving its kind. In "525 {525 t"RTF"} {2703 i1}", request 525 carries a text
  // and an integer 1. The path refresh that starts a statement is not listed, because body() does
  // not return it.
  std::vector<std::string> requests;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// With it a failing row is shown by its statement text.
void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

// WithParamInterface adds the row to the existing fixture; googletest builds a new fixture object
// for each row.
class Requests : public StatementTest, public ::testing::WithParamInterface<Case> {};

// The lists are compared whole, so a missing, extra or reordered request or item fails the row.
// The log is only printed on failure and the parse state is not looked at, so a row proves nothing
// about messages.
TEST_P(Requests, AreExact) {
  const Case& c = GetParam();
  EXPECT_EQ(body(c.text), c.requests) << c.text << "\n" << log_;
}

// Each statement here makes one 525 request, with options as items in the order written. An alias
// also sends its name as typed: "pdf" stays lower case in items 103 and 2700. The form of a file
// name picks its item: quoted 'out.pdf' goes to 527, the single name myref to 526, and a.b.c to
// 1866.
const Case kDestinations[] = {
    {"PDF;", {"525 {525 t\"PRINTER\"} {103 t\"PDF\"} {2262 i1} {2700 t\"PDF\"}"}},
    {"pdf file='out.pdf';", {"525 {525 t\"PRINTER\"} {103 t\"pdf\"} {2262 i1} {2700 t\"pdf\"} {527 t\"out.pdf\"}"}},
    {"HTML FILE=myref;", {"525 {525 t\"MARKUP\"} {103 t\"HTML4\"} {2700 t\"HTML\"} {526 t\"myref\"}"}},
    {"HTML3 BODY=a.b.c;", {"525 {525 t\"HTML\"} {2700 t\"HTML3\"} {1866 t\"a.b.c\"}"}},
    {"HTML RS=NONE;", {"525 {525 t\"MARKUP\"} {103 t\"HTML4\"} {2700 t\"HTML\"} {897 t\"\x01\"}"}},
    {"PRINTER NOCOLOR;", {"525 {525 t\"PRINTER\"} {627 i2} {3413 i1}"}},
    {"_ALL_ CLOSE;", {"525 {2702 t\"_ALL_\"}"}},
    {"LISTING CLOSE;", {"525 {525 t\"MONOSPACE\"} {442 i1}"}},
    {"TABLE CLOSE;", {"525 {525 t\"DS\"} {442 i1}"}},
    {"CSV(ID=x1) FILE='a.csv';", {"525 {525 t\"MARKUP\"} {103 t\"CSV\"} {2700 t\"CSV\"} {2782 t\"x1\"} {527 t\"a.csv\"}"}},
    {"tagsets.mine TYPE=mine;", {"525 {525 t\"MARKUP\"} {103 t\"tagsets.mine\"} {2700 t\"tagsets.mine\"} {103 t\"mine\"}"}},
    {"QUVREPORT;", {"525 {525 t\"MARKUP\"} {103 t\"QUVREPORT11\"} {2700 t\"QUVREPORT\"}"}},
    {"RTF STARTPAGE=NO COLUMNS=2;", {"525 {525 t\"RTF\"} {2703 i1} {2280 i2}"}},
    {"PS BOOKMARKLIST=HIDE PDFNOTE=NO;", {"525 {525 t\"PRINTER\"} {103 t\"PS\"} {2334 i1} {2700 t\"PS\"} {3425 i2} {2528 i0}"}},
    {"LISTING DATAPANEL=DATA COLSEP='|';", {"525 {525 t\"MONOSPACE\"} {799 i-2} {3488 b124}"}},
    {"HTML STYLE=styles.plain GTITLE;", {"525 {525 t\"MARKUP\"} {103 t\"HTML4\"} {2700 t\"HTML\"} {380 t\"styles.plain\"} {554 i1}"}},
    {"MARKUP FILE='x.xml' (URL=NONE NOTOP);", {"525 {525 t\"MARKUP\"} {2700 t\"MARKUP\"} {527 t\"x.xml\"} {551 t\" \"} {556 i1}"}},
    // INCLUDE= by quoted path, by fileref and by catalog entry: the name reaches its item.
    {"MARKUP FILE='x.xml' (INCLUDE='head.txt');",
     {"525 {525 t\"MARKUP\"} {2700 t\"MARKUP\"} {527 t\"x.xml\"} {527 t\"head.txt\"}"}},
    {"MARKUP FILE='x.xml' (INCLUDE=hdr);", {"525 {525 t\"MARKUP\"} {2700 t\"MARKUP\"} {527 t\"x.xml\"} {526 t\"hdr\"}"}},
    {"MARKUP FRAME='f.html' (INCLUDE=lib.cat.entry TITLE='t');",
     {"525 {525 t\"MARKUP\"} {2700 t\"MARKUP\"} {971 t\"f.html\"} {1869 t\"lib.cat.entry\"} {292 t\"t\"}"}},
    {"DOCUMENT NAME=lib.doc(WRITE);", {"525 {525 t\"DOCUMENT\"} {305 t\"lib\"} {306 t\"doc\"} {516 i2}"}},
    {"MARKUP EVENT=row (TEXT='t' FILE=BODY START) OPTIONS(a='1');",
     {"525 {525 t\"MARKUP\"} {2700 t\"MARKUP\"} {543 t\"row\"} {577 t\"t\"} {772 t\"BODY\"} {440 i1} {288 t\"a\"} "
      "{287 t\"1\"}"}},
    {"DOCUMENT DIR=(PATH=\\a.b (UPDATE) LABEL='L') CAT=lib.cat;",
     {"525 {525 t\"DOCUMENT\"} {2400 r} {2461 i10} {2401 t\"L\"} {2621 t\"lib\"} {2622 t\"cat\"}"}},
    {"DOCUMENT CATALOG=_NULL_;", {"525 {525 t\"DOCUMENT\"} {2621 t\"\"} {2622 t\"\"}"}},
};
// Rows are numbered from 0 in the test names, so inserting one in the middle renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Destinations, Requests, ::testing::ValuesIn(kDestinations));

// Each named entry makes its own 545 request, where item 545 is 0 for SELECT and OUTPUT entries
// and 1 for EXCLUDE. ALL, NONE and CLEAR send item 547 instead of a path. In paths "/" and "\"
// become dots and "#0" is dropped, while "#2" stays. An OUTPUT entry is followed by its 286
// request before the next entry starts; PERSIST=RUN shows there as {326 i1}, while the 545 keeps
// {326 i0}.
const Case kSelections[] = {
    {"SELECT a b.c 'd';",
     {"545 {545 i0} {326 i0} {546 i0} {138 pa}", "545 {545 i0} {326 i0} {546 i0} {138 pb.c}",
      "545 {545 i0} {326 i0} {546 i0} {138 p'd'}"}},
    {"EXCLUDE a.'b'#2 (PERSIST NOWARN);", {"545 {545 i1} {326 i5} {546 i0} {138 pa.'b'#2}"}},
    {"SELECT x#0;", {"545 {545 i0} {326 i0} {546 i0} {138 px}"}},
    {"SELECT table/Print\\Output#1;", {"545 {545 i0} {326 i0} {546 i0} {138 ptable.Print.Output#1}"}},
    {"EXCLUDE ALL;", {"545 {545 i1} {547 i1}"}},
    {"SHOW;", {"545 {545 i2}"}},
    {"HTML SELECT NONE;", {"545 {525 t\"MARKUP\"} {103 t\"HTML4\"} {2700 t\"HTML\"} {545 i0} {547 i0}"}},
    {"OUTPUT a (PERSIST=RUN) = 'phys';",
     {"545 {525 t\"DS\"} {545 i0} {326 i0} {546 i1} {138 pa}", "286 {527 t\"phys\"} {326 i1} {2701 t\"DS\"}"}},
    {"OUTPUT b = lib.mem (keep=x where=(y > 1));",
     {"545 {525 t\"DS\"} {545 i0} {326 i0} {546 i1} {138 pb}",
      "286 {305 t\"lib\"} {306 t\"mem\"} {105 o\"keep=x where=(y > 1)\"} {2701 t\"DS\"}"}},
    {"OUTPUT CLEAR;", {"545 {525 t\"DS\"} {545 i1} {547 i1}"}},
    // Options are recorded as written, comments too; empty ones are empty.
    {"OUTPUT b = m (keep=x /* c */ drop=y) c = n ();",
     {"545 {525 t\"DS\"} {545 i0} {326 i0} {546 i1} {138 pb}",
      "286 {306 t\"m\"} {105 o\"keep=x /* c */ drop=y\"} {2701 t\"DS\"}",
      "545 {525 t\"DS\"} {545 i0} {326 i0} {546 i1} {138 pc}", "286 {306 t\"n\"} {105 o\"\"} {2701 t\"DS\"}"}},
    // A name literal is a name, never a keyword, and may hold any character.
    {"SELECT 'All'n.'Two words'N;", {"545 {545 i0} {326 i0} {546 i0} {138 pAll.Two words}"}},
    {"HTML SELECT 'None'n;", {"545 {525 t\"MARKUP\"} {103 t\"HTML4\"} {2700 t\"HTML\"} {545 i0} {326 i0} {546 i0} {138 pNone}"}},
};
// The first argument must differ between instantiations of the same suite.
INSTANTIATE_TEST_SUITE_P(Selections, Requests, ::testing::ValuesIn(kSelections));

// A plain list starts with 548; PREPEND and APPEND lists do not. PREPEND numbers its stores 1, 2,
// 3 in item 209, and the others send 943 for each store. One 3118 follows the last store, with f0
// after PREPEND and f1 otherwise; REMOVE, RESET, VERIFY and SHOW send none. The nine-character
// library10 is left out while a.b still goes through.
const Case kPaths[] = {
    {"PATH (PREPEND) a.b b.c(UPDATE) c.d;",
     {"path 164 {516 i1} {209 i1} {305 t\"a\"} {306 t\"b\"}", "path 164 {516 i8} {209 i2} {305 t\"b\"} {306 t\"c\"}",
      "path 164 {516 i1} {209 i3} {305 t\"c\"} {306 t\"d\"}", "path 3118 {1804 f0}"}},
    {"PATH a.b c.d;",
     {"548", "path 164 {516 i1} {209 i943} {305 t\"a\"} {306 t\"b\"}",
      "path 164 {516 i1} {209 i943} {305 t\"c\"} {306 t\"d\"}", "path 3118 {1804 f1}"}},
    {"TMPLPATH (APPEND) a.b(W);", {"path 164 {516 i2} {209 i943} {305 t\"a\"} {306 t\"b\"}", "path 3118 {1804 f1}"}},
    {"PATH (REMOVE) a.b;", {"path 179 {516 i547} {358 i1} {305 t\"a\"} {306 t\"b\"}"}},
    {"PATH RESET;",
     {"548", "path 164 {516 i8} {305 t\"QUVUSER\"} {515 t\"TEMPLAT\"} {516 i1} {305 t\"QUVHELP\"} {515 t\"TMPLMST\"}"}},
    {"PATH VERIFY;", {"548", "548 {516 i1} {305 t\"QUVHELP\"} {515 t\"TMPLMST\"}"}},
    {"PATH SHOW;", {"548 {1838 f1}"}},
    // An access word that names none, or no ")" after it, skips that store only.
    {"PATH (APPEND) a.b(SOMETIMES) c.d(U e.f(w);",
     {"path 164 {516 i2} {209 i943} {305 t\"e\"} {306 t\"f\"}", "path 3118 {1804 f1}"}},
    {"PATH library10.x a.b;", {"548", "path 164 {516 i1} {209 i943} {305 t\"a\"} {306 t\"b\"}", "path 3118 {1804 f1}"}},
};
INSTANTIATE_TEST_SUITE_P(Paths, Requests, ::testing::ValuesIn(kPaths));

// Measures are sent as value/unit code: "1 IN" becomes n1.0/2, and the 2 without a unit becomes
// n2.0/7. Each width in a list takes an item of its own, so long lists use up the request's room.
// Counts such as COLUMNS=2 are plain integers.
const Case kLayouts[] = {
    {"LAYOUT START COLUMN_WIDTHS=(1 IN 2);", {"yolsm 2747 {3112 n1.0/2} {3112 n2.0/7}"}},
    {"LAYOUT START COLUMNS=2;", {"yolsm 2747 {373 i2}"}},
    {"REGION WIDTH=3 WT HEIGHT=50 PCT ROW_SPAN=2 CHAIN;", {"yolsm 2920 {278 n3.0/11} {924 n50.0/5} {3113 i2} {2921 i1}"}},
    {"LAYOUT END;", {"yolsm 2748"}},
    {"PREFERENCES;", {"1717"}},
};
// A table runs only through a line like this one, so a new table needs its own.
INSTANTIATE_TEST_SUITE_P(Layouts, Requests, ::testing::ValuesIn(kLayouts));

}  // namespace
}  // namespace statement_test
