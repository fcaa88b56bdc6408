/*
 * Runs short programs through the fixture's run() and checks how many statements failed and what
 * reached the log. Warnings show in the log without adding to the count. A test that needs its own
 * statement or procedure adds it to table_ before run(), and its handler records what it saw in
 * locals that are compared afterwards. log_ grows from run to run, so a test clears it before
 * checking the next one.
 */
#include <string>
#include <vector>

#include "cli/step.h"
#include "program_fixture.h"

using testing_support::ProgramFixture;

namespace {
class ProgramRunTest : public ProgramFixture {};

TEST_F(ProgramRunTest, UnknownStatementIsOneErrorNamingFileAndLineAndTheRunGoesOn) {
  EXPECT_EQ(run("%let a = 1;\n\n  frobnicate this\n   and that;\n%put after &a;\n'x';"), 2);
  EXPECT_EQ(log_,
            "ERROR: t.yol line 3: Statement \"FROBNICATE\" is not known.\n"
            "after 1\n"
            "ERROR: t.yol line 6: Statement \"'x'\" is not known.\n");
}

TEST_F(ProgramRunTest, EmptyStatementsCommentsAndStrayRunOrQuitAreQuiet) {
  EXPECT_EQ(run(";; /* c */ * stmt comment; run; QUIT ;\n"), 0);
  EXPECT_EQ(log_, "");
}

TEST_F(ProgramRunTest, LetTrimsItsValueAndSubstitutionReachesEveryStatement) {
  // Only the outer blanks are trimmed, and the semicolon inside quotes does not end its statement.
  // The period after &NAME goes with the reference, while the ! after &name ends the name and is
  // kept.
  EXPECT_EQ(run("%LET  Name =   two  words  /* not this */ ;\n"
                "%let quoted = 'a;b';\n"
                "%let copy = &name!;\n"
                "%let empty = ;\n"
                "%put [&NAME.] [&quoted] [&copy] [&empty];"),
            0);
  EXPECT_EQ(log_, "[two  words] ['a;b'] [two  words!] []\n");
}

TEST_F(ProgramRunTest, UnresolvedReferenceWarnsWithItsLineAndStaysAsWritten) {
  EXPECT_EQ(run("%put a\n  &nothing. b;"), 0);
  EXPECT_EQ(log_,
            "WARNING: t.yol line 2: Apparent symbolic reference NOTHING not resolved.\n"
            "a\n  &nothing. b\n");
}

TEST_F(ProgramRunTest, LetErrors) {
  // The name in x-y stops at the hyphen, so what is reported is the missing "=". 33 letters are
  // one too many.
  EXPECT_EQ(run("%let = 1;\n%let x 1;\n%let x-y = 1;\n%let " + std::string(33, 'a') + " = 1;"), 4);
  EXPECT_EQ(log_,
            "ERROR: t.yol line 1: The %LET statement needs a macro variable name.\n"
            "ERROR: t.yol line 2: The %LET statement needs \"=\" after the name X.\n"
            "ERROR: t.yol line 3: The %LET statement needs \"=\" after the name X.\n"
            "ERROR: t.yol line 4: \"" + std::string(33, 'a') +
                "\" is not a valid macro variable name (a letter or _ first, then letters, digits or _, at most 32 "
                "characters).\n");
}

TEST_F(ProgramRunTest, UnclosedStringFailsItsStatementAndWhatIsOpenAtTheEndWarns) {
  EXPECT_EQ(run("%put ok;\n%put 'open;\n%put never;"), 1);
  EXPECT_EQ(log_, "ok\nERROR: t.yol line 2: A quoted string is not closed; the rest of the program is not run.\n");
  log_.clear();
  EXPECT_EQ(run("%put ok;\n /* open"), 0);
  EXPECT_EQ(log_, "ok\nWARNING: t.yol line 2: A comment is not closed at the end of the program.\n");
  log_.clear();
  EXPECT_EQ(run("%put ok;\n%put not\n run /* open"), 0);
  EXPECT_EQ(log_,
            "ok\nWARNING: t.yol line 3: A comment is not closed at the end of the program.\n"
            "WARNING: t.yol line 2: The last statement has no \";\" at the end of the program; it was not run.\n");
  log_.clear();
  // In a step, the open statement is not given to the procedure either.
  EXPECT_EQ(run("proc nosuch;\n x = 1"), 1);
  EXPECT_EQ(log_,
            "ERROR: t.yol line 1: Procedure \"NOSUCH\" is not known.\n"
            "WARNING: t.yol line 2: The last statement has no \";\" at the end of the program; it was not run.\n");
}

TEST_F(ProgramRunTest, HandlerThatLogsAnErrorFailsEvenWhenItAnswersTrue) {
  table_.add("SHAKY", [](StatementContext& c) {
    c.error("shaky");
    return true;
  });
  EXPECT_EQ(run("shaky;"), 1);
}

TEST_F(ProgramRunTest, NumberedStatementsFindTheirHandlerWithTheNumber) {
  std::vector<std::string> seen;
  table_.add("LINE", [&](StatementContext& c) {
    seen.push_back(c.statement.word + "/" + (c.statement.number ? std::to_string(*c.statement.number) : "-") + "/" +
                   c.tokens.next().text);
    return true;
  }, true);
  // Added without the final true that LINE has, so PLAIN2 is not taken as PLAIN with a number.
  table_.add("PLAIN", [](StatementContext&) { return true; });
  EXPECT_EQ(run("line a; LINE7 b; line99999999999 c; plain2;"), 1);
  // A number too large for int32_t becomes 2147483647, while the word keeps all its digits.
  EXPECT_EQ(seen, (std::vector<std::string>{"LINE/-/a", "LINE7/7/b", "LINE99999999999/2147483647/c"}));
  EXPECT_EQ(log_, "ERROR: t.yol line 1: Statement \"PLAIN2\" is not known.\n");
}

TEST_F(ProgramRunTest, UnknownProcedureIsOneErrorAndItsBodyIsSkipped) {
  EXPECT_EQ(run("proc nothing data=&x;\n  anything 'goes;' here;\n  %let a = 1;\nrun;\n"
                "%put a=&a;\nproc;\nquit;\n%put end;"),
            2);
  EXPECT_EQ(log_,
            "WARNING: t.yol line 1: Apparent symbolic reference X not resolved.\n"
            "ERROR: t.yol line 1: Procedure \"NOTHING\" is not known.\n"
            "WARNING: t.yol line 5: Apparent symbolic reference A not resolved.\n"
            "a=&a\n"
            "ERROR: t.yol line 6: The PROC statement names no procedure.\n"
            "end\n");
}

TEST_F(ProgramRunTest, StepEndsAtTheNextProcWithoutRun) {
  EXPECT_EQ(run("proc one;\n body;\nproc two;\n body;\n"), 2);
  EXPECT_EQ(log_,
            "ERROR: t.yol line 1: Procedure \"ONE\" is not known.\n"
            "ERROR: t.yol line 3: Procedure \"TWO\" is not known.\n");
}

TEST_F(ProgramRunTest, ProcedureReadsItsBodyStatementByStatement) {
  std::vector<std::string> body;
  std::string option;
  table_.add_procedure("LISTER", [&](StatementContext& c, Step& step) {
    option = c.tokens.next().text;
    Statement s;
    while (step.next(&s)) body.push_back(s.word + ":" + s.text);
    return true;
  });
  // Each item is substituted when step.next reaches it, so the second sees the 6 set just before.
  // The %let and the empty statement are dealt with on the way and never reach the procedure.
  EXPECT_EQ(run("%let v = 5;\nproc lister opt;\n  item &v;\n  %let v = 6;\n  item &v;\n;\nquit;\n%put v=&v;"), 0);
  EXPECT_EQ(option, "opt");
  EXPECT_EQ(body, (std::vector<std::string>{"ITEM:item 5;", "ITEM:item 6;"}));
  EXPECT_EQ(log_, "v=6\n");
}

TEST_F(ProgramRunTest, ProcedureReadsItsBodyThroughTheHostTokenizer) {
  std::vector<std::string> words;
  int32_t ending = -1;
  table_.add_procedure("PARSE", [&](StatementContext&, Step&) {
    while (xttkst(nullptr) == follows::token) {
      const Token* t = xttk(nullptr);
      words.push_back(t->text + "@" + std::to_string(position_line(t->position)));
    }
    ending = xttkst(nullptr);
    return true;
  });
  EXPECT_EQ(run("proc parse;\n a b;\n c\n d;\nrun;\n%put after;"), 0);
  // Lines count from the start of the program, not of the step, and semicolons arrive as tokens.
  EXPECT_EQ(words, (std::vector<std::string>{"a@2", "b@2", ";@2", "c@3", "d@4", ";@4"}));
  EXPECT_EQ(ending, follows::end_of_step);
  EXPECT_EQ(xtanch()->tokenizer, nullptr);
  EXPECT_EQ(log_, "after\n");
}

TEST_F(ProgramRunTest, WhatAProcedureLeavesUnreadIsSkippedAndAFailedProcedureCounts) {
  table_.add_procedure("QUITTER", [](StatementContext&, Step&) { return false; });
  // If "unread;" were run as a statement of its own, it would log an unknown-statement error and
  // make the count 2.
  EXPECT_EQ(run("proc quitter;\n unread;\nrun;\n%put after;"), 1);
  EXPECT_EQ(log_, "after\n");
}
}  // namespace
