// The tagset interpreter behind event_out: events compiled from tagset
// statements, run on a small document over a memory stream, and the bytes
// they write compared. Control flow, conditions, output pieces, memory
// variables, lists, dictionaries and streams, and the bad inputs that must
// end with a message: loops without end, triggers without end, runaway
// streams, failing writes.
#include "destinations/markup/document/variables_read.h"
#include "destinations/markup/interpreter/handle_texts.h"
#include "destinations/markup/interpreter/variable_references.h"
#include "host/core/conditions.h"
#include "host/parsing/expressions.h"
#include "tests/destinations/markup/interpreter_fixture.h"

using namespace testing_support;

namespace {

struct Case {
  const char* what;
  const char* statements;  // the tagset: its event "e" is sent once
  const char* written;
};

class Interpreter : public InterpreterTest {
 protected:
  void run_cases(const std::vector<Case>& cases, int32_t indent_step = 0) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      auto doc = document(c.statements);
      ASSERT_NE(doc, nullptr) << log_;
      doc->state.indent_step = indent_step;
      EXPECT_EQ(doc->send_event("e"), 0) << log_;
      EXPECT_EQ(doc->text(), c.written) << log_;
    }
  }
};

TEST_F(Interpreter, ConditionsAndBlocks) {
  run_cases({
      {"if / else-if / else runs the middle branch only",
       "DEFINE EVENT e; SET $x '2'; DO / IF $x = '1'; PUT 'one'; ELSE / IF $x = '2'; PUT 'two'; ELSE; PUT 'other';"
       " DONE; PUT '.'; END;",
       "two."},
      {"the first branch, then nothing else",
       "DEFINE EVENT e; SET $x '1'; DO / IF $x = '1'; PUT 'one'; ELSE / IF $x = '1'; PUT 'two'; ELSE; PUT 'other';"
       " DONE; END;",
       "one"},
      {"no branch true: the plain else",
       "DEFINE EVENT e; DO / IF $x = '1'; PUT 'one'; ELSE / IF $x = '2'; PUT 'two'; ELSE; PUT 'other'; DONE; END;",
       "other"},
      {"while on a counter, continue and stop inside",
       "DEFINE EVENT e; EVAL $i 0; DO / WHILE $i < 9; EVAL $i $i + 1; CONTINUE / IF $i = 2; STOP / IF $i = 5;"
       " PUT $i; DONE; PUT 'end'; END;",
       "134end"},
      {"a while that never runs goes on after its done",
       "DEFINE EVENT e; DO / WHILE 0; PUT 'in'; DONE; PUT 'after'; END;", "after"},
      {"breakif true: the put runs, then the list ends",
       "DEFINE EVENT e; SET $x '1'; PUT 'a' / BREAKIF $x = '1'; PUT 'b'; END;", "a"},
      {"breakif false: the put does not run and the list goes on",
       "DEFINE EVENT e; PUT 'a' / BREAKIF $x = '1'; PUT 'b'; END;", "b"},
      {"breakif ends its own list only",
       "DEFINE EVENT t; PUT 't' / BREAKIF 1; PUT 'u'; END; DEFINE EVENT e; TRIGGER t; PUT 'e'; END;", "te"},
      {"cmp ignores case", "DEFINE EVENT e; PUT 'y' / IF cmp('ab', 'AB'); END;", "y"},
      {"cmp does not ignore length", "DEFINE EVENT e; PUT 'y' / IF cmp('ab', 'abc'); END;", ""},
      {"contains with an empty second text is false",
       "DEFINE EVENT e; PUT 'y' / IF contains('abc', $none); PUT 'z' / IF contains('abc', 'b'); END;", "z"},
      {"any and exists", "DEFINE EVENT e; SET $a 'x'; PUT 'y' / IF any($n, $a); PUT 'z' / IF exists($n, $a); END;",
       "y"},
      {"a caret negates", "DEFINE EVENT e; PUT 'y' / IF ^ exists($n); END;", "y"},
      {"stop with no done after it, continue outside a block: nothing",
       "DEFINE EVENT e; STOP; PUT 'a'; CONTINUE; PUT 'b'; END;", "ab"},
      {"break ends the list", "DEFINE EVENT e; PUT 'a'; BREAK; PUT 'b'; END;", "a"},
      {"an inner else, and a stop that leaves the inner block only",
       "DEFINE EVENT e; DO / IF 1; DO / IF 0; PUT 'a'; ELSE; PUT 'b'; STOP; PUT 'c'; DONE; PUT 'd'; ELSE; PUT 'e';"
       " DONE; PUT 'f'; END;",
       "bdf"},
      {"continue in an inner while goes on at its own do",
       "DEFINE EVENT e; EVAL $i 0; DO / WHILE $i < 3; EVAL $i $i + 1; EVAL $j 0; DO / WHILE $j < 2; EVAL $j $j + 1;"
       " CONTINUE / IF $j = 1; PUT $i $j; DONE; DONE; END;",
       "122232"},
  });
}

// Blocks nested thousands deep are linked in one pass and run whole.
TEST_F(Interpreter, BlocksNestedThousandsDeepRunWhole) {
  constexpr int kDepth = 5000;
  std::string statements = "DEFINE EVENT e;";
  for (int i = 0; i < kDepth; ++i) statements += " DO / IF 1;";
  statements += " PUT 'deep';";
  for (int i = 0; i < kDepth; ++i) statements += i == kDepth / 2 ? " ELSE; PUT 'x'; DONE; PUT '-';" : " DONE;";
  statements += " PUT 'end'; END;";
  auto doc = document(statements.c_str());
  ASSERT_NE(doc, nullptr) << log_;
  EXPECT_EQ(doc->send_event("e"), 0) << log_;
  EXPECT_EQ(doc->text(), "deep-end") << log_;
}

TEST_F(Interpreter, TriggersAndBlocks) {
  run_cases({
      {"trigger finish of an event without a finish list does nothing",
       "DEFINE EVENT t; PUT 't'; END; DEFINE EVENT e; TRIGGER t FINISH; PUT 'x'; END;", "x"},
      {"trigger start, then finish of an event with both",
       "DEFINE EVENT t; START: PUT '<'; FINISH: PUT '>'; END; DEFINE EVENT e; TRIGGER t START; PUT 'x';"
       " TRIGGER t FINISH; END;",
       "<x>"},
      {"two blocks and one unblock leave the event blocked",
       "DEFINE EVENT b; PUT 'b'; END; DEFINE EVENT e; BLOCK b; BLOCK b; UNBLOCK b; TRIGGER b; PUT '.'; END;", "."},
      {"a second unblock lifts the block",
       "DEFINE EVENT b; PUT 'b'; END; DEFINE EVENT e; BLOCK b; BLOCK b; UNBLOCK b; UNBLOCK b; TRIGGER b; END;", "b"},
      {"trigger_name and state inside a triggered level",
       "DEFINE EVENT t; PUT trigger_name ':' state; END; DEFINE EVENT e; TRIGGER t; END;", "t:start"},
  });
  // A trigger without a mode inside a finish list runs the target's only
  // list when the target has no sections.
  auto doc = document("DEFINE EVENT t; PUT 't'; END; DEFINE EVENT e; FINISH: TRIGGER t; END;");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->send_event("e", {item_i32(attr::finish, 1)}), 0);
  EXPECT_EQ(doc->text(), "t");
  // A blocked event sent by the sender does nothing either, whatever the
  // case of the name it is blocked or sent by.
  auto blocked = document("DEFINE EVENT foo; PUT 'f'; END; DEFINE EVENT e; BLOCK Foo; END;");
  ASSERT_NE(blocked, nullptr);
  blocked->send_event("e");
  blocked->send_event("foo");
  blocked->send_event("FOO");
  EXPECT_EQ(blocked->text(), "");
}

// A triggered event with a style opens its environment with the style items
// of the call, as the called event's own environment gets them.
TEST_F(Interpreter, ATriggeredLevelsEnvironmentGetsTheCallersStyleItems) {
  auto doc = document("DEFINE EVENT t; STYLE=Header; PUT 't'; END; DEFINE EVENT e; TRIGGER t; END;");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->send_event("e"), 0);
  EXPECT_EQ(doc->send_event("e", {item_text(attr::url, "u.html"), item_text(attr::event_target, "_top")}), 0);
  const std::vector<std::string> levels = [&] {
    std::vector<std::string> out;
    for (const std::string& line : doc->log)
      if (line.starts_with("level ")) out.push_back(line);
    return out;
  }();
  EXPECT_EQ(levels, (std::vector<std::string>{"level Header", "level Header +2"}));
  EXPECT_EQ(doc->text(), "tt");
}

TEST_F(Interpreter, IndentationAndLines) {
  run_cases(
      {
          {"xdent at 0 stays 0", "DEFINE EVENT e; XDENT; XDENT; NDENT; PUT 'a' NL; END;", "    a\n"},
          {"indent at line start only", "DEFINE EVENT e; NDENT; PUT 'a'; PUT 'b' NL; PUT 'c' NL; END;",
           "    ab\n    c\n"},
      },
      4);
}

TEST_F(Interpreter, ValuesAndPieces) {
  run_cases({
      {"a literal, an empty value and a line end write nothing", "DEFINE EVENT e; PUT 'a' $none NL; PUT '.'; END;",
       "."},
      {"with a value they write the whole line", "DEFINE EVENT e; SET $v 'x'; PUT 'a' $v NL; END;", "ax\n"},
      {"putq quotes, the line end after the quote", "DEFINE EVENT e; SET $v 'x'; PUTQ $v NL; END;", "\"x\"\n"},
      {"putl ends the line", "DEFINE EVENT e; PUTL 'a'; PUT 'b'; END;", "a\nb"},
      {"an empty set keeps the old value", "DEFINE EVENT e; SET $x 'old'; SET $x $none; PUT $x; END;", "old"},
      {"set joins its operands", "DEFINE EVENT e; SET $y 'b'; SET $x 'a' $y 'c'; PUT $x; END;", "abc"},
      {"a separator set again to its text keeps it under the pieces, another text replaces it",
       "DEFINE EVENT e; SET $s ','; PUT $s; SET $s ','; PUT $s; SET $s ';'; PUT $s 'x'; PUT $s; END;",
       ",,;x;"},
      {"a list grows by set $l[] and shrinks by unset $l[-1]",
       "DEFINE EVENT e; SET $l[] 'a'; SET $l[] 'b'; SET $l[] 'c'; UNSET $l[-1]; PUT $l NL; PUT $l[1] $l[2] $l[3];"
       " END;",
       "2\nab0"},
      {"an index beyond every list, or no number, is no element",
       "DEFINE EVENT e; SET $l[] 'a'; PUT $l[99999999999] $l[-99999999999] $l[1] $l[1e300]; END;", "00a0"},
      {"set $d[k], iterate, next past the end",
       "DEFINE EVENT e; SET $d['k'] 'v'; ITERATE $d; PUT _name_ '=' _value_ NL; NEXT $d; PUT '[' _name_ ']';"
       " NEXT $d; PUT '(' _value_ ')'; END;",
       "k=v\n])"},
      {"a list iterated", "DEFINE EVENT e; SET $l[] 'a'; SET $l[] 'b'; ITERATE $l; PUT _value_; NEXT $l; PUT _value_;"
       " END;", "ab"},
      {"unset all", "DEFINE EVENT e; SET $a 'a'; SET $l[] 'b'; UNSET ALL; PUT 'x' $a $l; END;", ""},
      {"eval stores numbers and texts", "DEFINE EVENT e; EVAL $n 1 + 2; EVAL $t 'a' || 'b'; PUT $n $t; END;",
       "3ab"},
      {"like, between, ? and the comparisons cut by :",
       "DEFINE EVENT e; SET $v 'abc'; EVAL $l $v like 'a%'; EVAL $b $v between 'a' and 'b'; PUT $l $b;"
       " PUT 'c' / IF $v ? 'bc'; PUT 'p' / IF $v =: 'ab'; PUT 'q' / IF $v ^=: 'ab'; PUT 'n' / IF $v not like '_b'; END;",
       "11cpn"},
      {"many numbers in one statement share and restart the buffer",
       "DEFINE EVENT e; EVAL $a 12345; EVAL $b 678.5; PUT $a $b $a $b $a $b $a; END;",
       "12345678.512345678.512345678.512345"},
  });
}

TEST_F(Interpreter, Streams) {
  run_cases({
      {"putstream of the current stream switches back first",
       "DEFINE EVENT e; OPEN $$s; PUT 'in'; PUTSTREAM $$s; PUT 'after'; END;", "inafter"},
      {"unset of the current stream empties it and switches back",
       "DEFINE EVENT e; OPEN $$s; PUT 'x'; UNSET $$s; PUT 'main'; PUTSTREAM $$s; END;", "main"},
      {"open of an existing stream keeps its text",
       "DEFINE EVENT e; OPEN $$s; PUT 'a'; CLOSE; OPEN $$s; PUT 'b'; CLOSE; PUTSTREAM $$s; END;", "ab"},
      {"set replaces a stream's text, or keeps it when named again",
       "DEFINE EVENT e; SET $$s 'a'; SET $$s $$s 'b'; PUTSTREAM $$s; SET $$s 'c'; PUT '|'; PUTSTREAM $$s; END;",
       "ab|c"},
      {"a stream operand copies its text, a literal before it too",
       "DEFINE EVENT e; SET $$s 'x'; PUT '<' $$s '>' NL; PUT '[' $$none ']'; END;", "<x>\n]"},
      {"a stream set from itself, kept and copied, doubles",
       "DEFINE EVENT e; SET $$s 'ab'; SET $$s $$s $$s; SET $$s $$s $$s '.'; PUTSTREAM $$s; END;", "abababab."},
      {"putq of a stream", "DEFINE EVENT e; SET $$s 'x'; PUTQ $$s; END;", "\"x\""},
      {"delstream", "DEFINE EVENT e; SET $$s 'x'; DELSTREAM $$s; PUTSTREAM $$s; PUT 'y' / IF ^ exists($$s); END;",
       "y"},
      {"putvars over streams copies each", "DEFINE EVENT e; SET $$a 'x'; SET $$b 'y'; PUTVARS STREAM _name_ '=' _value_ NL; END;",
       "a=x\nb=y\n"},
  });
}

// Tagsets call the host's pure functions only; any other name, or a call
// with an argument count the function does not take, is reported when the
// tagset is restored and yields nothing when the command runs.
TEST_F(Interpreter, HostFunctions) {
  run_cases({
      {"texts", "DEFINE EVENT e; PUT upcase('ab') lowcase('CD') NL; END;", "ABcd\n"},
      {"numbers and positions", "DEFINE EVENT e; PUT length('abc') ';' index('abc', 'c') ';' abs(-2) ';' max(1, 5, 3); END;",
       "3;3;2;5"},
      {"a call inside a call, and a variable as an argument",
       "DEFINE EVENT e; SET $v 'abcdef'; PUT upcase(substr($v, 2, 3)); END;", "BCD"},
      {"set takes the result", "DEFINE EVENT e; SET $x 'a' upcase('b'); PUT $x; END;", "aB"},
      {"a number for a text parameter is empty, a text for a number is read",
       "DEFINE EVENT e; PUT '[' upcase(5) ']' abs('-4'); END;", "]4"},
  });
  log_.clear();
  for (const char* source : {"DEFINE EVENT e; PUT 'a' resolve('&x') 'b'; END;", "DEFINE EVENT e; PUT 'a' system('ls') 'b'; END;",
                             "DEFINE EVENT e; PUT 'a' abs(1, 2) 'b'; END;", "DEFINE EVENT e; PUT 'a' substr('x') 'b'; END;"}) {
    SCOPED_TRACE(source);
    auto doc = document(source);
    ASSERT_NE(doc, nullptr) << log_;
    EXPECT_EQ(doc->send_event("e"), 0);
    EXPECT_EQ(doc->text(), "b");
  }
  EXPECT_EQ(logged("resolve is not available to tagsets"), 1) << log_;
  EXPECT_EQ(logged("system is not available to tagsets"), 1) << log_;
  EXPECT_EQ(logged("abs takes at most 1 arguments"), 1) << log_;
  EXPECT_EQ(logged("substr needs at least 2 arguments"), 1) << log_;
}

TEST_F(Interpreter, PutvarsAndDovars) {
  run_cases({
      {"putvars mem skips collections and empty values",
       "DEFINE EVENT e; SET $b '2'; SET $a '1'; SET $l[] 'x'; PUTVARS MEM _name_ '=' _value_ ' '; END;",
       "a=1 b=2 "},
      {"dovars triggers the event once a variable",
       "DEFINE EVENT show; PUT _name_ ';'; END; DEFINE EVENT e; SET $a '1'; SET $b '2'; DOVARS MEM show; PUT '.'; END;",
       "a;b;."},
  });
  auto doc = document("DEFINE EVENT e; PUTVARS EVENT _name_ '=' _value_ NL; END;");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->send_event("e", {item_text(296, "L"), item_i32(2418, 0)}), 0);
  const std::string text = doc->text();
  EXPECT_NE(text.find("label=L\n"), std::string::npos) << text;
  EXPECT_NE(text.find("event_name=e\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("before="), std::string::npos) << text;
  EXPECT_EQ(text.find("no_wrap="), std::string::npos) << text;
  EXPECT_EQ(text.find("_name_"), std::string::npos) << text;
  EXPECT_EQ(text.find("_value_"), std::string::npos) << text;
}

// Host expressions: the reader is reset after more than 1000 evaluations; a
// name nothing resolves is reported with the event and statement, and the
// condition holds.
TEST_F(Interpreter, HostExpressions) {
  auto doc = document("DEFINE EVENT e; PUT 'y' / IF $x = 'a'; END;");
  ASSERT_NE(doc, nullptr);
  doc->state.evaluations = 1000;
  doc->send_event("e");
  EXPECT_EQ(doc->state.evaluations, 1001);
  doc->send_event("e");
  EXPECT_EQ(doc->state.evaluations, 1);
  EXPECT_EQ(doc->text(), "");

  EventCommand* put = data_of_event(doc->tagset(), "e")->start.first;
  ExprNode* name = xowgetf(put->condition->tree, 0);
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->kind, exprkind::name);
  name->name[0] = 'q';  // a kind no reference has
  put->condition->prepared = nullptr;  // the copy made at the first run goes with the old name
  log_.clear();
  EXPECT_EQ(doc->send_event("e"), 0);
  EXPECT_EQ(doc->text(), "y");
  EXPECT_NE(log_.find("put 'y' /if"), std::string::npos) << log_;
  EXPECT_NE(log_.find("e expression"), std::string::npos) << log_;
}

// A condition's and an EVAL's expression are copied once and resolved again
// at every run: each call sees its own values (a memory variable changed by
// the call before, a text too long for a node's own room, a missing value,
// whose PUT drops the text next to it),
// and the traced runs, which copy the tree every time, write the same bytes.
TEST_F(Interpreter, APreparedExpressionSeesEachCallsValues) {
  const char* statements =
      "DEFINE EVENT e; PUT 'same ' / IF VALUE = $last; PUT 'long ' / IF length(VALUE) > 47;"
      " EVAL $n $n + 1 / IF $n > 0; EVAL $n 1 / IF ^ exists($n); EVAL $last VALUE; PUT $n ':' $last '|'; END;";
  const std::string long_text(60, 'x');
  const std::vector<std::string> values = {"a", "a", long_text, long_text, "b", ""};
  const std::string written = "1:a|same 2:a|long 3:" + long_text + "|same long 4:" + long_text + "|5:b|6|";
  for (const char* debug : {"", "tagset_where"}) {
    SCOPED_TRACE(debug);
    host_option_set("DEBUG", debug);
    auto doc = document(statements);
    ASSERT_NE(doc, nullptr) << log_;
    for (const std::string& v : values)
      ASSERT_EQ(doc->send_event("e", v.empty() ? std::vector<AttributeItem>{}
                                               : std::vector<AttributeItem>{item_text(attr::value, v)}),
                0)
          << log_;
    EXPECT_EQ(doc->text(), written) << log_;
    EXPECT_EQ(log_.find("Copy:") != std::string::npos, *debug != 0);
    host_option_set("DEBUG", "");
  }
}

// Bad input ends, with its message (how fast is the benchmark's to say).
class RunawayTagsets : public Interpreter {
 protected:
  void expect_budget(TestDocument& doc, const char* event = "e") {
    EXPECT_EQ(doc.send_event(event), st::reported);
    EXPECT_EQ(logged("stopped"), 1) << log_;
    EXPECT_TRUE(doc.failed_mark);
  }
};

TEST_F(RunawayTagsets, AWhileThatNeverFailsStopsAtTheBudget) {
  auto doc = document("DEFINE EVENT e; DO / WHILE 1; DONE; END;");
  ASSERT_NE(doc, nullptr);
  expect_budget(*doc);
  EXPECT_NE(log_.find("do /while 1"), std::string::npos) << log_;
}

TEST_F(RunawayTagsets, ALoopSettingAStreamStopsAtTheBudget) {
  auto doc = document("DEFINE EVENT e; DO / WHILE 1; SET $$s 'abc'; DONE; END;");
  ASSERT_NE(doc, nullptr);
  expect_budget(*doc);
}

TEST_F(RunawayTagsets, AStreamDoubledInALoopStopsAtTheByteBudget) {
  RunBudget::limit_for_tests(0, int64_t{1} << 20);
  auto doc = document("DEFINE EVENT e; SET $$s 'abcdefgh'; DO / WHILE 1; SET $$s $$s $$s; DONE; END;");
  ASSERT_NE(doc, nullptr);
  expect_budget(*doc);
}

// What an event PUTs to its file counts as what it writes to a stream: a
// loop of large PUTs ends at the byte budget, long before its statements do.
TEST_F(RunawayTagsets, ALoopOfLargePutsStopsAtTheByteBudget) {
  RunBudget::limit_for_tests(20000, int64_t{256} << 10);
  auto doc = document("DEFINE EVENT e; SET $x 'abcdefgh'; SET $x $x $x $x $x $x $x $x; SET $x $x $x $x $x $x $x $x;"
                      " SET $x $x $x; DO / WHILE 1; PUT $x; DONE; END;");
  ASSERT_NE(doc, nullptr);
  expect_budget(*doc);
  EXPECT_LE(doc->text().size(), size_t{256} << 10);
}

TEST_F(RunawayTagsets, EventsTriggeringEachOtherEnd) {
  auto doc = document("DEFINE EVENT a; TRIGGER b; TRIGGER b; END; DEFINE EVENT b; TRIGGER a; TRIGGER a; END;"
                      "DEFINE EVENT e; TRIGGER a; END;");
  ASSERT_NE(doc, nullptr);
  expect_budget(*doc);
  EXPECT_EQ(logged("nested more than"), 1) << log_;
}

TEST_F(RunawayTagsets, EventsTriggeringEachOtherAcrossDocumentsEnd) {
  const char* kTagset =
      "DEFINE EVENT a; FILE=contents; PUT 'a'; TRIGGER b; END; DEFINE EVENT b; FILE=body; PUT 'b'; TRIGGER a; END;";
  auto body = document(kTagset, 1);
  ASSERT_NE(body, nullptr);
  TestDocument contents(restore("t1"), 2);
  body->other = &contents;
  contents.other = body.get();
  EXPECT_EQ(body->send_event("b"), 0);
  EXPECT_EQ(logged("nested more than"), 1) << log_;
  EXPECT_EQ(body->text().size(), 100u);
  EXPECT_EQ(contents.text().size(), 100u);
}

TEST_F(RunawayTagsets, AFailingWriteIsReportedOnce) {
  auto doc = document("DEFINE EVENT e; PUT 'a'; FLUSH; PUT 'b'; END;");
  ASSERT_NE(doc, nullptr);
  doc->fail_writes = true;
  host_step_conditions_clear();
  EXPECT_EQ(doc->send_event("e"), st::reported);
  doc->fail_writes = false;
  EXPECT_EQ(doc->text(), "");
  EXPECT_EQ(host_step_conditions(), std::vector<int32_t>{stepcond::failure});
}

// The texts of string handles are kept between events: a kept text answers
// while its handle stands at the same entry, and making an event (a tagset
// compiled or read back) empties every cache, since the new event's handles
// may stand where handles of a tagset gone stood.
TEST_F(Interpreter, KeptHandleTextsLastUntilAnEventIsMade) {
  auto doc = document("DEFINE EVENT e; PUT 'one' / IF exists($x); SET $x 'y'; PUT 'two'; END;");
  ASSERT_NE(doc, nullptr) << log_;
  EXPECT_EQ(doc->send_event("e"), 0) << log_;
  EXPECT_EQ(doc->send_event("e"), 0) << log_;
  EXPECT_EQ(doc->text(), "twoonetwo") << log_;

  HandleTexts texts;
  StringHandleRecord handle{};
  handle.page = 1;
  handle.offset = 8;
  EXPECT_EQ(texts.find(&handle), nullptr);
  texts.keep(&handle, "kept");
  ASSERT_NE(texts.find(&handle), nullptr);
  EXPECT_EQ(*texts.find(&handle), "kept");
  handle.offset = 16;  // the handle now names another entry
  EXPECT_EQ(texts.find(&handle), nullptr);
  handle.offset = 8;
  EXPECT_NE(texts.find(&handle), nullptr);
  ASSERT_NE(document("DEFINE EVENT f; PUT 'f'; END;"), nullptr) << log_;
  EXPECT_EQ(texts.find(&handle), nullptr);
}

// Two documents of one tagset run the same statements, each with its own
// memory variables: what a statement kept of one document's variable (its
// text, the variable found) never answers for the other's, nor for a
// variable removed and set again between calls.
TEST_F(Interpreter, DocumentsOfOneTagsetKeepTheirOwnVariables) {
  auto one = document("DEFINE EVENT e; PUT $sep VALUE; SET $sep ','; END; DEFINE EVENT r; UNSET $sep; END;");
  ASSERT_NE(one, nullptr) << log_;
  TestDocument two(one->tagset(), 1);
  const struct {
    TestDocument* doc;
    const char* event;
    const char* value;
  } calls[] = {{one.get(), "e", "a"}, {&two, "e", "b"}, {one.get(), "e", "c"}, {&two, "e", "d"},
               {one.get(), "r", ""},  {one.get(), "e", "f"}, {&two, "e", "g"}, {one.get(), "e", "h"}};
  for (const auto& c : calls)
    ASSERT_EQ(c.doc->send_event(c.event, {item_text(attr::value, c.value)}), 0) << log_;
  EXPECT_EQ(one->text(), "a,cf,h");
  EXPECT_EQ(two.text(), "b,d,g");
}

// A call fills only the variables its event's statements, and the events
// they trigger, can read (with the few the document reads of every call);
// when a statement's reads are not known before it runs, every variable.
TEST_F(Interpreter, ACallFillsTheVariablesItsStatementsRead) {
  struct ReadCase {
    const char* what;
    const char* statements;  // the tagset: its event "e" is asked
    std::vector<int32_t> read;
    std::vector<int32_t> unread;  // empty: every variable is read
  };
  const std::vector<ReadCase> cases = {
      {"a put's operand and a condition's", "DEFINE EVENT e; PUT VALUE / IF exists(TEXT); END;",
       {tv::value, tv::text, tv::colcount, tv::name, tv::label, tv::anchor}, {tv::title, tv::abbrev}},
      {"a finish list's", "DEFINE EVENT e; START: PUT 'a'; FINISH: PUTQ TITLE; END;", {tv::title}, {tv::value}},
      {"the triggered events', through a cycle",
       "DEFINE EVENT f; PUT TITLE; TRIGGER e; END; DEFINE EVENT e; PUT 'x'; TRIGGER f; END;", {tv::title},
       {tv::value}},
      {"a host expression's names", "DEFINE EVENT e; PUT 'y' / IF $x = 'a' or VALUE = TITLE; END;",
       {tv::value, tv::title}, {tv::abbrev, tv::text}},
      {"an element's index in a host expression", "DEFINE EVENT e; PUT 'y' / IF $l[TITLE] = 'a'; END;", {tv::title},
       {tv::value}},
      {"eval's expression", "DEFINE EVENT e; EVAL $i TITLE || 'x'; END;", {tv::title}, {tv::value}},
      {"putvars of the event's variables", "DEFINE EVENT e; PUTVARS EVENT _name_ NL; END;", {tv::value}, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = document(c.statements);
    ASSERT_NE(doc, nullptr) << log_;
    Object* e = doc->tagset_event("e");
    ASSERT_NE(e, nullptr);
    const VariablesRead reads = variables_read_by(e);
    EXPECT_EQ(reads.all(), c.unread.empty());
    for (int32_t v : c.read) EXPECT_TRUE(reads.has(v)) << mupattrlist[static_cast<size_t>(v)];
    for (int32_t v : c.unread) EXPECT_FALSE(reads.has(v)) << mupattrlist[static_cast<size_t>(v)];
  }

  // A variable a host expression reads is filled for it.
  auto read = document("DEFINE EVENT e; PUT 'y' / IF VALUE = 'a'; EVAL $t TITLE; PUT $t; END;");
  ASSERT_NE(read, nullptr) << log_;
  ASSERT_EQ(read->send_event("e", {item_text(attr::value, "a"), item_text(attr::document_title, "T")}), 0);
  EXPECT_EQ(read->text(), "yT");

  // What a triggered event reads is filled for it; what nothing reads is
  // not, and a second call fills anew.
  auto doc = document("DEFINE EVENT f; PUT LABEL; END; DEFINE EVENT e; PUT VALUE; TRIGGER f; END;");
  ASSERT_NE(doc, nullptr) << log_;
  ASSERT_EQ(doc->send_event("e", {item_text(attr::value, "V"), item_text(attr::label, "L")}), 0);
  ASSERT_EQ(doc->send_event("e", {item_text(attr::value, "W")}), 0);
  EXPECT_EQ(doc->text(), "VLW");
}

TEST_F(Interpreter, ACallerMaySendOnlyTheItemsTheEventReads) {
  auto doc = document("DEFINE EVENT e; PUT VALUE '|' NAME '|' TITLE; END;");
  ASSERT_NE(doc, nullptr) << log_;
  const VariablesRead reads = variables_read_by(doc->tagset_event("e"));
  struct Seen {
    const char* what;
    int16_t id;
    bool seen;
  };
  const Seen ids[] = {
      {"a variable the statements read", attr::scalar_value, true},
      {"a variable the document reads", attr::name, true},
      {"a variable nobody reads", attr::abbrev, false},
      {"a control item", attr::event_clean_off, true},
      {"a control item that also sets a variable", attr::value_byte_length, true},
      {"an item that sets no variable (it goes to the environment)", attr::owning_table, true},
  };
  for (const Seen& c : ids) EXPECT_EQ(event_item_seen(c.id, reads), c.seen) << c.what;
  EXPECT_TRUE(event_item_seen(attr::abbrev, VariablesRead::everything()));

  // The same call with every item and with the seen ones only writes the
  // same bytes, cleaning included.
  const std::vector<AttributeItem> all = {
      item_i32(attr::event_clean_off, 0), item_text(attr::scalar_value, "a<b"), item_text(attr::abbrev, "x&y"),
      item_text(attr::name, "n"),         item_i32(attr::value_byte_length, 3), item_text(attr::document_title, "t")};
  std::vector<AttributeItem> seen;
  for (const AttributeItem& it : all)
    if (event_item_seen(it.id, reads)) seen.push_back(it);
  EXPECT_LT(seen.size(), all.size());
  ASSERT_EQ(doc->send_event("e", all), 0);
  const std::string whole = doc->text();
  auto again = document("DEFINE EVENT e; PUT VALUE '|' NAME '|' TITLE; END;");
  ASSERT_EQ(again->send_event("e", seen), 0);
  EXPECT_EQ(again->text(), whole);
}

}  // namespace
