// The document procedure's statement language: what the grammar puts in each
// statement's slots and flags, how paths resolve against the current
// directory, which store method each statement sends with which items (on a
// recording document), and how a failure stops its statement group.
#include <string>
#include <vector>

#include "host/core/options.h"
#include "procedure_fixture.h"

namespace document_test {
namespace {
using docproc::DocPath;
using docproc::Statement;

// A statement as text: name, flags, then each slot that holds something.
std::string described(const Statement& t) {
  // At least two hex digits are printed, so no flags read "00"; the buffer has room for seven
  // digits and the terminator.
  char flags[8];
  std::snprintf(flags, sizeof flags, "%02x", t.flags);
  std::string out = t.name + " " + flags;
  // Slots count from 1, so the loop includes t.count itself.
  for (int32_t i = 1; i <= t.count; ++i) {
    const docproc::Slot& s = t.slot(i);
    const std::string at = " " + std::to_string(i) + "=";
    switch (s.kind) {
      case docproc::slotkind::number: out += at + std::to_string(int64_t(s.number)); break;
      case docproc::slotkind::text: out += at + "'" + s.text + "'"; break;
      case docproc::slotkind::docname: out += at + "doc:" + s.text; break;
      case docproc::slotkind::path:
        // A document prefix ends in a colon and "~" marks a relative path: a becomes ~\a, while
        // \work.other\b becomes WORK.OTHER:\b.
        out += at + (s.path.document.empty() ? "" : s.path.document + ":") + (s.path.absolute ? "" : "~") +
               docproc::path_text(s.path);
        break;
      case docproc::slotkind::list:
        out += at + "(";
        // p is a reference into the list, so comparing its address with that of back() finds the
        // last element, the one that gets no comma.
        for (const DocPath& p : s.list)
          out += (p.whole_document ? "doc:" + p.document
                                   : (p.document.empty() ? "" : p.document + ":") + (p.absolute ? "" : "~") +
                                         docproc::path_text(p)) +
                 (&p == &s.list.back() ? "" : ",");
        out += ")";
        break;
      case docproc::slotkind::dataset:
        out += at + "ds:" + s.dataset.library + "." + s.dataset.member +
               (s.dataset.options.empty() ? "" : "(" + s.dataset.options + ")");
        break;
      // An empty slot prints nothing but keeps its number: "LIST 60 3=3 4=0" says that slots 1 and
      // 2 are unset.
      default: break;
    }
  }
  for (const std::string& d : t.destinations) out += " dest:" + d;
  if (!t.catalog[2].empty()) out += " grseg:" + t.catalog[0] + "/" + t.catalog[1] + "/" + t.catalog[2];
  return out;
}

// Position options share one encoding, seen in MOVE, MAKE and NOTE: FIRST sets flag 40 without a
// path, BEFORE sets 40 and fills a path slot, AFTER fills the slot without the flag. LAST, as in
// COPY, leaves both unset. The number of the slot differs between statements.
TEST_F(ProcedureTest, TheGrammarFillsTheSlotsAndFlagsOfEveryStatement) {
  const struct {
    const char* text;
    // Statement names are kept to eight characters, so OBTITLE10 reads OBTITLE1 and OBSTITLE10
    // reads OBSTITLE; the line number must be taken from slot 2, which holds the full 10, or 0
    // when none was written. LEVELS=ALL is stored as 0, and ORDER as 1 for INSERTION, 2 for
    // DATETIME and 3 for ALPHA. An entry number too large for 32 bits stops at 2147483647.
    const char* want;
  } cases[] = {
      {"DOC NAME=work.mydoc(READ) LABEL='Mine';", "DOC 00 1=doc:WORK.MYDOC 2=1 4='Mine'"},
      {"DOCUMENT NAME=mydoc(WRITE);", "DOCUMENT 00 1=doc:WORK.MYDOC 2=2"},
      {"DOC CLOSE;", "DOC 40"},
      {"DOC LIBRARY=out;", "DOC 00 7='out'"},
      {"LIST / LEVELS=ALL ORDER=ALPHA DETAILS FOLLOW;", "LIST 60 3=3 4=0"},
      {"LIST a, \\b / ORDER=DATETIME LEVELS=3;", "LIST 00 1=(~\\a,\\b) 3=2 4=3"},
      {"BYGROUPS / ORDER=INSERTION;", "BYGROUPS 00 3=1"},
      {"DUMP a / DETAILS LEVELS=2;", "DUMP 40 1=(~\\a) 4=2"},
      {"DIR ^^;", "DIR 00 1=~\\^^"},
      {"REPLAY / DEST=(LISTING OUTPUT(ID=3) HTML(name)) ACTITLE;",
       "REPLAY 40 dest:MONOSPACE dest:DS(3) dest:HTML(name)"},
      {"REPLAY / DEST=rtf TEMPLATE=a.b.c DYNAMDATA=work.over ACFOOTN;",
       "REPLAY 20 9='a.b.c' 10=ds:work.over dest:RTF"},
      {"COPY a, \\work.other\\b, work.third TO t / LAST LEVELS=2;",
       "COPY 00 1=(~\\a,WORK.OTHER:\\b,doc:WORK.THIRD) 2=~\\t 4=2"},
      {"MOVE a#2 TO \\t / FIRST;", "MOVE 40 1=(~\\a#2) 2=\\t"},
      {"DELETE a\\'Odd name'n, w.d;", "DELETE 00 1=(~\\a\\'Odd name'n,doc:W.D)"},
      {"MAKE a, b\\c / BEFORE=d#2;", "MAKE 40 1=(~\\a,~\\b\\c) 2=~\\d#2"},
      {"SETLABEL w.d 'The label';", "SETLABEL 00 1=doc:W.D 2='The label'"},
      {"SETLABEL a\\^\\b 'L';", "SETLABEL 00 1=~\\a\\^\\b 2='L'"},
      {"RENAME a TO 'New one'n;", "RENAME 00 1=~\\a 2='New one'"},
      {"RENAME w.a TO w.b;", "RENAME 00 1=doc:W.A 2=doc:W.B"},
      {"LINK a TO b / HARD LABEL AFTER=c;", "LINK 30 1=~\\a 2=~\\b 3=~\\c"},
      {"HIDE a, b;", "HIDE 00 1=(~\\a,~\\b)"},
      {"UNHIDE a;", "UNHIDE 00 1=(~\\a)"},
      {"IMPORT DATA=fix.sales(where=(x > 1)) TO \\Imports / FIRST;",
       "IMPORT 60 1=ds:fix.sales(where=(x > 1)) 2=\\Imports"},
      {"IMPORT GRSEG=e TO g;", "IMPORT 00 1=~\\g grseg://e"},
      {"IMPORT GRSEG=lib.cat.e TO g / AFTER=h;", "IMPORT 00 1=~\\g 2=~\\h grseg:lib/cat/e"},
      {"NOTE a\\b 'x' / BEFORE=c#2 JUST=R;", "NOTE 40 1=~\\a\\b 2='x' 3=~\\c#2 4=3"},
      {"NOTE a / JUST=C AFTER=b;", "NOTE 00 1=~\\a 2='' 3=~\\b 4=2"},
      {"OBTITLE10 x 'T';", "OBTITLE1 00 1=~\\x 2=10 3='T'"},
      {"OBTITLE x;", "OBTITLE 00 1=~\\x 2=0 3=''"},
      {"OBFOOTN2 x 'F';", "OBFOOTN2 00 1=~\\x 2=2 3='F'"},
      {"OBBNOTE3 x / JUST=L;", "OBBNOTE3 00 1=~\\x 2=3 3='' 4=1"},
      {"OBSTITLE10 x 'S';", "OBSTITLE 00 1=~\\x 2=10 3='S'"},
      {"obanote x 'a';", "OBANOTE 00 1=~\\x 2=0 3='a'"},
      {"OBPAGE x / DELETE AFTER;", "OBPAGE 60 1=~\\x"},
      {"OBDYNAM \\x;", "OBDYNAM 00 1=\\x"},
      {"COPY a#99999999999 TO t;", "COPY 00 1=(~\\a#2147483647) 2=~\\t"},
  };
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_EQ(described(parse(c.text)), c.want) << c.text << "\n" << log_;
    // A correct description is not enough: the statement must also parse without an error being
    // logged.
    EXPECT_EQ(log_.find("ERROR"), std::string::npos) << c.text << "\n" << log_;
  }
}

TEST_F(ProcedureTest, BadStatementsAreSyntaxErrorsAtTheirPlace) {
  for (const char* text : {"COPY a TO;", "OBTITLE11 x;", "REPLAY / DEST=(LISTING;", "LIST / LEVELS=two;",
                           "FROBNICATE;", "DELETE \\a\\..\\b;"}) {
    log_.clear();
    EXPECT_EQ(run(text), 1012) << text;
    EXPECT_NE(log_.find("line 1 column"), std::string::npos) << text << "\n" << log_;
  }
  // A member name that would leave its library is refused by name.
  log_.clear();
  // A name literal can carry characters that a plain name cannot, so the check applies to its
  // unquoted text, and that is what the message quotes.
  EXPECT_EQ(run("DELETE \\work.'../x'n\\a;"), 1012);
  EXPECT_NE(log_.find("\"../x\" cannot name a document"), std::string::npos) << log_;
  log_.clear();
  EXPECT_EQ(run("IMPORT DATA=fix.'a/b'n TO a;"), 1012);
  EXPECT_NE(log_.find("\"a/b\" cannot name a document or data set"), std::string::npos) << log_;
  // The calls are not cleared anywhere in this test, so this covers all the statements above: none
  // of them reached the document.
  EXPECT_TRUE(calls().empty());
}

TEST_F(ProcedureTest, PathsResolveAgainstTheCurrentDirectory) {
  // "^" stands for the current directory and "^^" for its parent. From \D\E, ^^\C first drops E
  // and then adds C, which gives \D\C. A path that starts with a backslash ignores the directory.
  const struct {
    const char* path;
    std::vector<std::string> directory;
    const char* want;
  } cases[] = {
      {"^^", {}, "\\"},                 // the root is never left
      {"^^\\^^\\A", {"D"}, "\\A"},
      {"a\\^\\b", {}, "\\a\\b"},
      {"a\\b\\^^", {}, "\\a"},
      {"^^\\C", {"D", "E"}, "\\D\\C"},
      {"x#2", {"D", "E"}, "\\D\\E\\x#2"},
      {"'Odd name'n", {"D"}, "\\D\\'Odd name'n"},
      {"\\A\\B", {"D"}, "\\A\\B"},
      {"^", {"D"}, "\\D"},
  };
  for (const auto& c : cases) {
    // DIR is just a carrier here, as its first slot is a single path. The path is copied because
    // resolve_doc rewrites it in place.
    DocPath path = parse(std::string("DIR ") + c.path + ";").slot(1).path;
    docproc::ProcState s;
    s.document = recording_;
    s.document_name = "WORK.REC";
    for (const std::string& level : c.directory) s.directory.push_back({level, 0, false});
    Object* document = nullptr;
    // None of these paths names a document, so the current one must come back through document
    // while path turns absolute.
    EXPECT_EQ(docproc::resolve_doc(s, docproc::openmode::update, "", "", &document, &path), 0) << c.path;
    EXPECT_EQ(document, recording_) << c.path;
    EXPECT_EQ(docproc::path_text(path), c.want) << c.path;
    // recording_ serves all the cases, so the state lets go of it before being destroyed at the
    // end of the loop body.
    s.document = nullptr;
  }
  // Without a current document a relative path has nothing to stand on.
  DocPath relative = parse("DIR a;").slot(1).path;
  docproc::ProcState none;
  Object* document = nullptr;
  EXPECT_EQ(docproc::resolve_doc(none, docproc::openmode::update, "", "", &document, &relative),
            docproc::dpst::no_document);
}

TEST_F(ProcedureTest, EachStatementSendsItsStoreMethodWithItsItems) {
  // This is what the recorded document answers when asked for its lines. OBTITLE3 must therefore
  // write back T1, an empty second line and T3, while OBTITLE2 without a text finds no second line
  // and writes nothing.
  proc_record().lines = {"T1"};
  // FIRST is sent as item 2418 with the root path, BEFORE as 2418 with the given entry and AFTER
  // as 2419. LAST adds no item, the same as giving no position.
  const struct {
    const char* text;
    // The current directory during the run: with {"D"}, the relative a is sent as \D\a, while \y
    // stays as written.
    std::vector<std::string> directory;
    // Each call is the method number followed by its items, the positional ones without an id.
    // Item 785 is LEVELS minus one: LEVELS=1 sends 0, LEVELS=2 sends 1, and ALL, stored as 0,
    // sends -1. COPY, MOVE and BYGROUPS also send -1 when LEVELS is not given.
    std::vector<std::string> want;
  } cases[] = {
      {"COPY a TO t / FIRST;", {}, {"2432: '\\t' '\\a' 111=obj 2418='\\' 785=-1"}},
      {"COPY a TO t / LAST;", {"D"}, {"2432: '\\D\\t' '\\D\\a' 111=obj 785=-1"}},
      {"COPY a, b TO t / BEFORE=x#2;",
       {},
       {"2422: null 2423='\\t' 516=1 111=null", "2424: ptr", "2432: '\\t' '\\a' 111=obj 2418='x#2' 785=-1",
        "2432: '\\t' '\\b' 111=obj 2418='x#2' 785=-1"}},
      {"MOVE a TO t / LEVELS=1 AFTER=y;", {}, {"2433: '\\t' '\\a' 111=obj 2419='y' 785=0"}},
      {"MOVE a TO t;", {}, {"2433: '\\t' '\\a' 111=obj 785=-1"}},
      {"LINK a TO l;", {"D"}, {"2494: '\\D\\l' '\\D\\a' 111='WORK.REC' 2495=flag1"}},
      {"LINK a TO l / HARD FIRST;", {}, {"2494: '\\l' '\\a' 111=obj 2418='\\'"}},
      {"LINK a TO l / LABEL;", {}, {"741: '\\a' 296=''", "2494: '\\l' '\\a' 111='WORK.REC' 296='' 2495=flag1"}},
      {"IMPORT GRSEG=e TO g;", {}, {"2277: '\\g' 319='' 320='' 2786='e'"}},
      {"IMPORT DATA=fix.sales TO \\Imports / LAST;", {}, {"2277: '\\Imports' 319='fix' 320='sales'"}},
      {"MAKE a, b / FIRST;", {}, {"780: '\\a' 1 4 null 2418='\\'", "780: '\\b' 1 4 null 2418='\\'"}},
      {"RENAME a TO b;", {}, {"2411: '\\a' 138='b'"}},
      {"SETLABEL a 'L';", {}, {"2430: '\\a' 'L'"}},
      {"HIDE a; UNHIDE a;", {}, {"2445: '\\a'", "2446: '\\a'"}},
      {"OBTITLE3 x 'T3';", {}, {"2581: '\\x' 944=[- - - - - - - - - -] 2561=ptr", "2579: '\\x' 944=[T1 - T3]"}},
      {"OBTITLE x;", {}, {"2579: '\\x' 944=[]"}},
      {"OBTITLE2 x;", {}, {"2581: '\\x' 944=[- - - - - - - - - -] 2561=ptr"}},  // beyond the lines there are: no change
      {"OBFOOTN1 x;", {}, {"2581: '\\x' 2729=[- - - - - - - - - -] 2561=ptr", "2579: '\\x' 2729=[]"}},
      {"OBBNOTE x;", {}, {"2579: '\\x' 2588=[]"}},
      {"OBPAGE x / DELETE AFTER;", {}, {"2579: '\\x' 3349=flag0"}},
      {"OBPAGE x;", {}, {"2579: '\\x' 435=flag1"}},
      {"DELETE \\y;", {"x"}, {"2422: null 2423='\\y' 516=65 111=null", "2424: ptr", "2431: '\\y'"}},
      {"BYGROUPS;", {"D"}, {"3666: '\\D' 785=-1 499=1"}},
      {"BYGROUPS a, \\b / LEVELS=2 ORDER=DATE;", {}, {"3666: '\\a' 785=1 499=2", "3666: '\\b' 785=1 499=2"}},
      {"OBDYNAM x;", {"D"}, {"3640: '\\D\\x'"}},
      {"DUMP;", {}, {}},  // without the debug switch: nothing
  };
  for (const auto& c : cases) {
    calls().clear();
    log_.clear();
    EXPECT_EQ(run(c.text, c.directory), 0) << c.text << "\n" << log_;
    // The whole list is compared, so an extra call, a missing one or a changed order fails. COPY
    // with two sources, for instance, must send 2422 and 2424 once, ahead of both copies.
    EXPECT_EQ(calls(), c.want) << c.text << "\n" << log_;
  }
}

TEST_F(ProcedureTest, DumpRunsOnlyWithTheDebugSwitch) {
  ASSERT_EQ(host_option_set("DEBUG", "docdebug"), 0);
  // A list gives one call per path, in order. The bare DUMP falls back to the current directory \D
  // and, unlike COPY, to a single level, hence 785=0.
  EXPECT_EQ(run("DUMP a, b / DETAILS LEVELS=ALL; DUMP;", {"D"}), 0) << log_;
  host_options_reset();
  EXPECT_EQ(calls(), (std::vector<std::string>{"325: '\\D\\a' 2484=flag1 785=-1", "325: '\\D\\b' 2484=flag1 785=-1",
                                               "325: '\\D' 2484=flag0 785=0"}));
}

TEST_F(ProcedureTest, NotesAreMadeOrEditedAndTheCurrentDirectoryIsKept) {
  // A new note, and the second note of a name edited in place.
  EXPECT_EQ(run("NOTE x 'new' / JUST=L;"), 0) << log_;
  ASSERT_EQ(calls().size(), 1u);
  // Without an entry number the note is made straight away, with no read before it.
  EXPECT_EQ(calls()[0], "2428: '\\x' null obj");
  calls().clear();
  EXPECT_EQ(run("NOTE x#2 'edited';"), 0) << log_;
  ASSERT_EQ(calls().size(), 2u) << log_;
  // Editing reads the existing note first and writes it back second. Just the first 15 characters
  // are compared, which covers the method, the path and the start of the next item.
  EXPECT_EQ(calls()[0].substr(0, 15), "2560: '\\x#2' nu");
  EXPECT_EQ(calls()[1], "2428: '\\x#2' null obj");
  // The current directory and its ancestors stay; the store is not asked.
  calls().clear();
  // With \x current, these name the directory itself, the same directory by "^", and its ancestor,
  // the root.
  for (const char* text : {"DELETE \\x;", "DELETE ^;", "DELETE \\;"}) {
    calls().clear();
    log_.clear();
    EXPECT_EQ(run(text, {"x"}), 1012) << text;
    EXPECT_NE(log_.find("cannot be deleted"), std::string::npos) << text << "\n" << log_;
    // 2431 is the method that deletes, as the DELETE case in the table of sent methods shows.
    // Other calls may still occur before the refusal.
    for (const std::string& call : calls()) EXPECT_NE(call.substr(0, 5), "2431:") << text;
  }
}

TEST_F(ProcedureTest, AFailingStatementStopsItsGroupAndTheNextGroupRuns) {
  // The second MAKE fails: the third is skipped, the group after RUN runs.
  proc_record().fail_at = 1;
  EXPECT_EQ(run("MAKE a; MAKE b; MAKE c; RUN; MAKE d;"), 1012);
  std::vector<std::string> made;
  // Eleven characters reach from the method number to the first item after the path, as in "780:
  // '\a' 1". The failed call is recorded too, which is why b appears in the list although it was
  // not made.
  for (const std::string& call : calls()) made.push_back(call.substr(0, 11));
  EXPECT_EQ(made, (std::vector<std::string>{"780: '\\a' 1", "780: '\\b' 1", "780: '\\d' 1"}));
  EXPECT_NE(log_.find("NOTE: 1 statement after it in the group was not run."), std::string::npos) << log_;
  // The first and the last occurrence are at the same place, so the error was not logged again on
  // its way out of the group.
  EXPECT_EQ(log_.find("ERROR"), log_.rfind("ERROR")) << "logged once:\n" << log_;
  // A syntax error stops its group in the same way.
  calls().clear();
  log_.clear();
  // -1 matches no call, so from here on the document itself fails nothing and the stop comes from
  // the syntax error alone.
  proc_record().fail_at = -1;
  // The a before the error has already run and stays; c and e are the two skipped statements that
  // the plural note counts.
  EXPECT_EQ(run("MAKE a; COPY TO; MAKE c; MAKE e; RUN; MAKE d;"), 1012);
  made.clear();
  for (const std::string& call : calls()) made.push_back(call.substr(0, 11));
  EXPECT_EQ(made, (std::vector<std::string>{"780: '\\a' 1", "780: '\\d' 1"}));
  EXPECT_NE(log_.find("NOTE: 2 statements after it in the group were not run."), std::string::npos) << log_;
}

TEST_F(ProcedureTest, AGroupWithoutARoomForAValueRunsNothing) {
  // Positions beyond the statement's slots: the group is cancelled whole.
  EXPECT_EQ(run("MAKE x; COPY a TO t / AFTER=p AFTER=q AFTER=r AFTER=s AFTER=u; RUN; MAKE y;"), 1012);
  ASSERT_EQ(calls().size(), 1u) << log_;
  EXPECT_EQ(calls()[0].substr(0, 9), "780: '\\y'");
  EXPECT_NE(log_.find("more values than it can hold"), std::string::npos) << log_;
}

TEST_F(ProcedureTest, TextsForFixedPlacesAreCut) {
  const std::string long_name(150, 'h');
  // The type and its parentheses count towards the limit: HTML( plus 150 characters plus ) makes
  // 156 bytes, which are cut to kDestinationMax.
  parse("REPLAY / DEST=HTML(" + long_name + ");");
  ASSERT_EQ(parsed_.size(), 1u);
  ASSERT_EQ(parsed_[0].destinations.size(), 1u);
  EXPECT_EQ(parsed_[0].destinations[0].size(), docproc::kDestinationMax);
  EXPECT_NE(log_.find("WARNING: The destination name is longer than 100 bytes"), std::string::npos) << log_;
  log_.clear();
  // Cutting is a warning, so the exit code is 4 and the statement is still sent, with the
  // shortened label.
  EXPECT_EQ(run("SETLABEL a '" + std::string(300, 'x') + "';"), 4);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0], "2430: '\\a' '" + std::string(docproc::kLabelMax, 'x') + "'");
}

TEST_F(ProcedureTest, AnEmptyNameLiteralDropsItsPath) {
  // DELETE carries on with the path that is left, b. RENAME has lost its new name and sends
  // nothing, yet the run still ends with the warning code 4.
  EXPECT_EQ(run("DELETE ''n, b; RENAME a TO ''n;"), 4);
  EXPECT_EQ(calls(), (std::vector<std::string>{"2422: null 2423='\\b' 516=65 111=null", "2424: ptr", "2431: '\\b'"}));
  EXPECT_NE(log_.find("WARNING: The name literal ''n is empty"), std::string::npos) << log_;
}

TEST_F(ProcedureTest, DocCloseLeavesNoCurrentDocument) {
  // Both statements are in one group, so the close must take effect before MAKE looks for its
  // document.
  EXPECT_EQ(run("DOC CLOSE; MAKE a;"), 1012);
  EXPECT_TRUE(calls().empty());
  EXPECT_NE(log_.find("No document is current"), std::string::npos) << log_;
}

}  // namespace
}  // namespace document_test
