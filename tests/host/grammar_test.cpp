/*
 * Loads small grammars from text, parses statements with them and checks the statuses answered,
 * the actions fired and the messages logged. Grammar::load builds the rules, a descriptor ties
 * them to a tokenizer and an action function through xsstmti, and xsstmt then reads one statement
 * per call. The action functions write to one shared event list, which the fixture empties before
 * each of its tests; a test that looks at the events of several inputs empties it in between.
 * Faults in the grammar text itself are checked through the error string of load, without parsing.
 */
#include "host/parsing/grammar.h"
#include "host/parsing/source_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/log.h"

namespace {

// One firing of an action: its number, its counted values and the token that was current at that
// moment.
struct Event {
  int16_t kind;
  std::vector<int16_t> values;
  std::string token;  // the current token's text ("<end>" at the end)
};

// The list is static because the action functions are plain functions that get no pointer to the
// fixture. It outlives a test, so the events of one test would show up in the next if SetUp did
// not clear it.
std::vector<Event>& events() {
  static std::vector<Event> e;
  return e;
}

// Copies the token's text and the values into the event, so they stay readable after the tokenizer
// has moved on. The end token has no text worth comparing, so it is stored as "<end>". The answer
// 0 adds no failure to the statement.
Status record(parse_grammar*, const Token* token, const ActionRecord* action) {
  Event e{action->kind, {}, token->kind == TokenKind::end ? "<end>" : token->text};
  for (int32_t i = 0; i < action->count; ++i) e.values.push_back(action->values[i]);
  events().push_back(e);
  return 0;
}

// The check here does not stop the test, as a fatal assertion cannot be used in a function that
// returns a value. A null grammar can therefore come back, which is why callers assert on it
// before they dereference it.
std::unique_ptr<Grammar> load(std::string_view text) {
  std::string error;
  auto g = Grammar::load("test", text, &error);
  EXPECT_TRUE(g) << error;
  return g;
}

// The counterpart of load for texts that must be refused: a grammar that loads fails the test and
// the error comes back as it was left.
std::string load_error(std::string_view text) {
  std::string error;
  auto g = Grammar::load("test", text, &error);
  EXPECT_FALSE(g) << "loaded: " << text;
  return error;
}

class GrammarParse : public ::testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    host_log_capture(&log_);
    host_log_reset_counts();
  }
  // The capture holds the address of log_, which dies with the fixture, so it has to be taken off
  // first.
  void TearDown() override { host_log_capture(nullptr); }

  // Parses every statement of the text; answers each statement's status.
  std::vector<Status> parse(const Grammar& g, std::string_view text, TokenFunction token_function = nullptr) {
    tokens_ = std::make_unique<Tokenizer>(text);
    // A fresh descriptor keeps state of an earlier parse in the same test out of this one. The
    // grammar must be set before xsstmti is called, which otherwise answers no_grammar.
    d_ = parse_grammar{};
    d_.grammar = &g;
    d_.tokenizer = tokens_.get();
    EXPECT_EQ(xsstmti(&d_, token_function, record), 0);
    // The end is tested before each statement, so a text without tokens gives no statuses. The cap
    // of 20 ends the loop even if a statement stops consuming tokens, so such a failure shows as a
    // wrong list and not as a hang.
    std::vector<Status> statuses;
    while (!tokens_->at_end() && statuses.size() < 20) statuses.push_back(xsstmt(&d_));
    EXPECT_EQ(xsstmte(&d_), 0);
    return statuses;
  }

  // Grows over all parses of a test. Comparing the whole string also shows that nothing else was
  // logged.
  std::string log_;
  // Kept after parse() returns so that a test can still ask for errors() and current(); the
  // descriptor points to it.
  std::unique_ptr<Tokenizer> tokens_;
  parse_grammar d_;
};

// ---- Actions ----

constexpr std::string_view kSetGrammar = R"(
  # SET name = value ;
  statement = @start 'SET' %name @named '=' value @done ';' @after ;
  value     = @int %integer | %number @num | %string @str | %name ;
  @start = 1 ;
  @named = 2 (7, -3) ;
  @done  = 9 ;
  @after = 10 ;
  @int   = 3 ;
  @num   = 4 ;
  @str   = 5 (1) ;
)";

// An action fires once everything before it has been read, with the following token still unread.
// @start stands before 'SET' and sees "set"; @named stands after the name and sees "="; @after
// stands behind ";" and so sees the "SET" of the next statement, or the end.
TEST_F(GrammarParse, ActionsFireInOrderWithTheNextTokenCurrent) {
  auto g = load(kSetGrammar);
  ASSERT_TRUE(g);
  EXPECT_EQ(parse(*g, "set Colour = 'red'; SET n = 12;"), (std::vector<Status>{0, 0}));
  const std::vector<Event> expected = {
      {1, {}, "set"}, {2, {7, -3}, "="}, {5, {1}, ";"}, {9, {}, ";"}, {10, {}, "SET"},
      {1, {}, "SET"}, {2, {7, -3}, "="}, {3, {}, "12"}, {9, {}, ";"}, {10, {}, "<end>"},
  };
  // The size must match before the loop may index both lists.
  ASSERT_EQ(events().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events()[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events()[i].values, expected[i].values) << i;
    EXPECT_EQ(events()[i].token, expected[i].token) << i;
  }
  EXPECT_EQ(log_, "");
}

// The count decides what value() gives, not what the array holds: with a count of 1, the 99 at
// index 1 reads as 0, and so does a negative index.
TEST_F(GrammarParse, ActionValuesBeyondTheCountReadAsZero) {
  ActionRecord r;
  r.kind = 5;
  r.count = 1;
  r.values[0] = 16;
  r.values[1] = 99;  // not counted
  EXPECT_EQ(r.value(0), 16);
  EXPECT_EQ(r.value(1), 0);
  EXPECT_EQ(r.value(-1), 0);
}

// Each alternative has its own action number, so the kinds show which one was taken: 3 is an
// integer, while 3.5 and 1e2 are both numbers.
TEST_F(GrammarParse, KeywordsMatchInAnyCaseAndWinOverNames) {
  auto g = load(R"(
    s = 'FILE' '=' %name ';' @1 | %name ';' @2 | %integer @3 ';' | %number @4 ';' ;
  )");
  ASSERT_TRUE(g);
  EXPECT_EQ(parse(*g, "File = out; other; 3; 3.5; 1e2;"), (std::vector<Status>{0, 0, 0, 0, 0}));
  std::vector<int16_t> kinds;
  for (const Event& e : events()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<int16_t>{1, 2, 3, 4, 4}));
  events().clear();
  // The keyword is not a name here: FILE takes the first alternative and lacks "=".
  EXPECT_EQ(parse(*g, "file;"), (std::vector<Status>{grammarst::statement_failed}));
  EXPECT_NE(log_.find("found \";\" where \"=\" is expected"), std::string::npos) << log_;
}

// An action may read tokens itself: the parser goes on from where the tokenizer stands.
Status take_current(parse_grammar* d, const Token*, const ActionRecord* action) {
  // Action 7 stands right after 'SKIP', so the token at hand is "12" and this call moves past it.
  // A parser that kept its own copy of the next token would then meet "12" where the name belongs.
  if (action->kind == 7) xttknx(d->tokenizer, 0);
  events().push_back({action->kind, {}, ""});
  return 0;
}

TEST_F(GrammarParse, TheParserSeesWhatAnActionDidToTheTokens) {
  auto g = load("s = 'SKIP' @7 %name ';' @8 ;");
  ASSERT_TRUE(g);
  // The fixture's parse() installs record as the action function, so tests with another one set up
  // the descriptor by hand.
  Tokenizer tokens("SKIP 12 name;");
  parse_grammar d;
  d.grammar = g.get();
  d.tokenizer = &tokens;
  xsstmti(&d, nullptr, take_current);
  EXPECT_EQ(xsstmt(&d), 0);  // 12 went to the action; the name follows
  EXPECT_EQ(events().size(), 2u);
  EXPECT_TRUE(tokens.at_end());
}

// A token function sees every token: here "." words are glued into one name.
const Token* glue_dots(parse_grammar* d, int32_t look) {
  // Static because its address is returned; the next call overwrites it.
  static Token glued;
  Tokenizer* t = d->tokenizer;
  // Counts the tokens that make up the glued one: "lib.member.x" is five tokens, so n goes 1, 3,
  // 5. A token that is not followed by "." and a word is passed on unchanged with n at 1.
  size_t n = 1;
  glued = t->peek(0);
  while (glued.kind == TokenKind::word && t->peek(n).is_special(".") && t->peek(n + 1).kind == TokenKind::word) {
    glued.text += "." + t->peek(n + 1).text;
    n += 2;
  }
  // A look ahead must leave the tokens where they are; otherwise all n are consumed, or the parser
  // would meet the rest of the name again.
  if (!look)
    for (size_t i = 0; i < n; ++i) t->next();
  return &glued;
}

TEST_F(GrammarParse, ATokenFunctionSuppliesTheTokens) {
  auto g = load("s = 'USE' %name @1 ';' ;");
  ASSERT_TRUE(g);
  EXPECT_EQ(parse(*g, "use lib.member.x;", glue_dots), (std::vector<Status>{0}));
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].token, ";");
  EXPECT_EQ(tokens_->current().text, ";");
}

// ---- Longer match ----

TEST_F(GrammarParse, TheMarkedPartTakesTheTokenThatCouldAlsoFollowIt) {
  // After 'G' an "ON" could start the optional part or rest, and one token cannot tell which. The
  // "!" gives it to the part, so "G ON;" fires 1 and then leaves ";" to rest, which fires 3; only
  // a second "ON" reaches action 2.
  auto g = load(R"(
    s    = 'G' [! 'ON' @1 ] rest ;
    rest = 'ON' @2 ';' | ';' @3 ;
  )");
  ASSERT_TRUE(g);
  struct Case {
    const char* input;
    std::vector<int16_t> kinds;
  };
  for (const Case& c : {Case{"G ON ON;", {1, 2}}, Case{"G ON;", {1, 3}}, Case{"G;", {3}}}) {
    events().clear();
    EXPECT_EQ(parse(*g, c.input), (std::vector<Status>{0})) << c.input;
    std::vector<int16_t> kinds;
    for (const Event& e : events()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, c.kinds) << c.input;
  }
}

// A name could also start tail, but the marked repetition takes a, b and c, leaving tail its ";"
// alternative, so action 2 does not fire.
TEST_F(GrammarParse, AMarkedRepetitionReadsAsMuchAsItCan) {
  auto g = load(R"(
    s = 'L' {! %name @1 } tail ;
    tail = %name @2 ';' | ';' ;
  )");
  ASSERT_TRUE(g);
  EXPECT_EQ(parse(*g, "L a b c;"), (std::vector<Status>{0}));
  EXPECT_EQ(events().size(), 3u);  // every name went to the repetition
  for (const Event& e : events()) EXPECT_EQ(e.kind, 1);
}

// ---- Checking grammar text ----

TEST(GrammarLoad, FaultsNameTheRuleAndThePlace) {
  struct Case {
    const char* text;
    std::vector<const char*> parts;
  };
  const Case cases[] = {
      {"s = 'A' 'B' ';' |\n    'A' 'C' ';' ;",
       {"Grammar \"test\"", "line 2 column 5", "LL(1) conflict in rule \"s\"", "\"A\" starts two alternatives",
        "line 1 column 5"}},
      {"s = 'G' [ 'ON' ] rest ;\nrest = 'ON' ';' | ';' ;",
       {"LL(1) conflict in the optional part at line 1 column 9 in rule \"s\"", "\"ON\" can both start the part",
        "\"[!\""}},
      {"s = 'L' { %name } tail ;\ntail = %name ';' | ';' ;",
       {"the repeated part at line 1 column 9 in rule \"s\"", "a name can both start", "\"{!\""}},
      {"s = 'A' o ';' ;\no = 'B' | | ;", {"rule \"o\"", "two alternatives can match nothing"}},
      {"s = 'A' o 'B' ';' ;\no = 'B' 'C' | ;",
       {"rule \"o\"", "\"B\" can both start the alternative at line 2 column 5",
        "write \"!\" at the start of that alternative"}},
      {"s = e ';' ;\ne = e '+' 'X' | 'X' ;", {"rule \"e\" (line 2) is left-recursive (e -> e)"}},
      {"s = a ';' ;\na = [ 'Q' ] b ;\nb = a 'X' | 'Y' ;", {"left-recursive (a -> b -> a)"}},
      {"s = 'A' { [ 'B' ] } ';' ;", {"the repeated part at line 1 column 9", "can repeat without reading a token"}},
      {"s = 'A' t ;", {"line 1 column 9: rule \"t\" is used but never defined"}},
      {"s = 'A' @go ;", {"action \"@go\" is used but never defined"}},
      {"s = 'A' ;\nt = 'B' ;", {"line 2 column 1: rule \"t\" is defined but never used"}},
      {"s = 'A' s ;", {"rule \"s\" (line 1) can never finish"}},
      {"s = [ 'A' ] ;", {"the start rule \"s\" can match nothing"}},
      {"s = 'A' ;\ns = 'B' ;", {"line 2 column 1: rule \"s\" is defined twice"}},
      {"s = 'A' %word ;", {"line 1 column 9: unknown token class %word"}},
      {"s = 'A B' ;", {"'A B' is neither a keyword nor one or two special characters"}},
      {"s = 'A ;", {"line 1 column 5: the quoted text is not closed"}},
      {"s = ( 'A' ;", {"\")\" is expected to close the \"(\" at line 1 column 5"}},
      {"s = 'A' @1(1,2,3,4,5,6,7,8,9) ;", {"an action has at most 8 values"}},
      {"@x = 40000 ;\ns = 'A' @x ;", {"an action number must lie in -32768 to 32767"}},
      {"", {"the grammar has no rules"}},
  };
  for (const Case& c : cases) {
    // The parts are looked for separately, so their order and the words between them are left
    // open.
    std::string error = load_error(c.text);
    for (const char* part : c.parts) EXPECT_NE(error.find(part), std::string::npos) << part << "\nin: " << error;
  }
}

TEST(GrammarLoad, NestingOfPartsIsBounded) {
  // Apart from its 100 levels of brackets the rule is a plain 'A', so the depth is the one reason
  // to refuse it.
  std::string text = "s = " + std::string(100, '(') + "'A'" + std::string(100, ')') + " ;";
  EXPECT_NE(load_error(text).find("nested more than 64 deep"), std::string::npos);
}

// ---- Errors in the input ----

constexpr std::string_view kAssignGrammar = R"(
  s = @1 'SET' %name '=' %integer ';' @2
    | 'SHOW' opts @4 ';' @3 ;
  opts = { 'ALL' | 'NONE' | 'FILE' '=' %string } ;
)";

TEST_F(GrammarParse, AnErrorNamesLineColumnAndExpectationThenSkipsToTheSemicolon) {
  auto g = load(kAssignGrammar);
  ASSERT_TRUE(g);
  const auto statuses = parse(*g, "SET a = 1;\nSET b =\n  x y; SHOW FILE = bad; SET c = 3;");
  // Four statuses for four statements show that reading resumes right behind the ";" of a failed
  // one. The "y" after the faulty "x" is skipped and gives neither a message nor a status.
  EXPECT_EQ(statuses, (std::vector<Status>{0, grammarst::statement_failed, grammarst::statement_failed, 0}));
  EXPECT_EQ(log_,
            "ERROR: Syntax error at line 3 column 3: found \"x\" where an integer is expected.\n"
            "ERROR: Syntax error at line 3 column 20: found \"bad\" where a quoted string is expected.\n");
  EXPECT_EQ(tokens_->errors(), 2);
  // A failed statement still ends: actions before the error fired, and those
  // after its ";"; the ones skipped over (4, after the options) did not.
  std::vector<int16_t> kinds;
  for (const Event& e : events()) kinds.push_back(e.kind);
  // By statement: 1 2, then 1 2 for the failed SET, then 3 alone for the failed SHOW, then 1 2.
  EXPECT_EQ(kinds, (std::vector<int16_t>{1, 2, 1, 2, 3, 1, 2}));
}

TEST_F(GrammarParse, ErrorMessagesListWhatCouldComeAndSayOncePerStatement) {
  auto g = load(kAssignGrammar);
  ASSERT_TRUE(g);
  struct Case {
    const char* input;
    const char* message;
  };
  // In the first row the options may stop or go on, so ";" is listed beside the three keywords,
  // and "more" gets no second message. At the end of the input the column is the one after the
  // last character: "SET a =" has 7, so 8 is named.
  const Case cases[] = {
      {"SHOW all bad more;",
       "ERROR: Syntax error at line 1 column 10: found \"bad\" where one of \";\", \"ALL\", \"FILE\" or "
       "\"NONE\" is expected.\n"},
      {"SHOW FILE = name;",
       "ERROR: Syntax error at line 1 column 13: found \"name\" where a quoted string is expected.\n"},
      {"SET a = 'x';",
       "ERROR: Syntax error at line 1 column 9: found the quoted string 'x' where an integer is expected.\n"},
      {"SET a =", "ERROR: Syntax error at line 1 column 8: found the end of the input where an integer is expected.\n"},
      {"12;", "ERROR: Syntax error at line 1 column 1: found \"12\" where one of \"SET\" or \"SHOW\" is expected.\n"},
  };
  for (const Case& c : cases) {
    log_.clear();
    events().clear();
    EXPECT_EQ(parse(*g, c.input), (std::vector<Status>{grammarst::statement_failed})) << c.input;
    EXPECT_EQ(log_, c.message) << c.input;
  }
}

// From a named file the error begins as the program's other errors do, and a
// long list of what could come is cut to a few.
TEST_F(GrammarParse, AnErrorNamesItsFileAndCutsALongList) {
  auto g = load(R"(
    s = ( 'A' | 'B' | 'C' | 'D' | 'E' | 'F' | 'G' | 'H' ) ';' ;
  )");
  ASSERT_TRUE(g);
  host_set_source_name("my.yol");
  EXPECT_EQ(parse(*g, "\n  Z;"), (std::vector<Status>{grammarst::statement_failed}));
  // The source name is not part of the fixture, so it is put back here, before the checks, or
  // later tests would see it in their messages.
  host_set_source_name("");
  EXPECT_EQ(log_,
            "ERROR: my.yol line 2: Syntax error at column 3: found \"Z\" where one of \"A\", \"B\", \"C\", \"D\", "
            "\"E\", \"F\", \u2026 is expected.\n");
}

TEST_F(GrammarParse, AStatementCutShortEndsAtTheEndOfTheInput) {
  auto g = load(R"(
    s = 'A' %name end @9 ;
    end = ';' | %end ;
  )");
  ASSERT_TRUE(g);
  EXPECT_EQ(parse(*g, "A b; A"), (std::vector<Status>{0, grammarst::statement_failed}));
  ASSERT_EQ(events().size(), 2u);  // the end action runs for the cut statement too
  EXPECT_EQ(events()[1].token, "<end>");
}

// The grammar is sound and the brackets balance, so depth alone makes the statement fail. It gives
// a single status because the rest, up to the ";", is skipped.
TEST_F(GrammarParse, DeepInputIsRefusedNotOverrun) {
  auto g = load("s = e ';' ;\ne = '(' e ')' | 'X' ;");
  ASSERT_TRUE(g);
  std::string deep = std::string(70000, '(') + "X" + std::string(70000, ')') + ";";
  EXPECT_EQ(parse(*g, deep), (std::vector<Status>{grammarst::statement_failed}));
  EXPECT_NE(log_.find("the statement is nested too deeply"), std::string::npos);
}

// Action 1 parses the next statement itself, on the same descriptor.
Status nest_statement(parse_grammar* d, const Token* token, const ActionRecord* action) {
  record(d, token, action);
  if (action->kind == 1) {
    d->status = 1;  // the outer statement has failed so far
    // Action 1 fires with "X" as the next token, so this call reads "X a;" as a whole statement
    // and leaves the outer one at "DONE". The pushed 100 or 101 tells whether it succeeded.
    const Status inner = xsstmt(d);
    events().push_back({static_cast<int16_t>(inner == 0 ? 100 : 101), {}, ""});
  }
  return 0;
}

// The order 1, 2, 100, 3 shows the outer statement going on after the inner one. The inner call
// answers 0 although the status was 1 when it began, and the outer call still answers with the
// failure set before.
TEST_F(GrammarParse, AStatementNestedOnTheSameDescriptorKeepsItsOwnStack) {
  auto g = load("s = 'WRAP' @1 'DONE' ';' @3 | 'X' %name ';' @2 ;");
  ASSERT_TRUE(g);
  Tokenizer tokens("WRAP X a; DONE;");
  parse_grammar d;
  d.grammar = g.get();
  d.tokenizer = &tokens;
  xsstmti(&d, nullptr, nest_statement);
  EXPECT_EQ(xsstmt(&d), grammarst::statement_failed);  // the byte action 1 set came back
  std::vector<int16_t> kinds;
  for (const Event& e : events()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<int16_t>{1, 2, 100, 3}));
  EXPECT_EQ(d.open, 0);
  EXPECT_TRUE(tokens.at_end());
}

TEST_F(GrammarParse, ParsesOnOneGrammarKeepTheirOwnState) {
  auto g = load(kSetGrammar);
  ASSERT_TRUE(g);
  // The descriptor is a plain value: a copy taken between statements restores it.
  Tokenizer tokens("SET a = 1; SET b = 2;");
  parse_grammar d;
  d.grammar = g.get();
  d.tokenizer = &tokens;
  xsstmti(&d, nullptr, record);
  parse_grammar saved = d;
  // Either change would show if it survived the copy back: a status of 1 makes a statement answer
  // failure, and without an action function the ten events, five per statement, could not be
  // recorded.
  d.status = 1;
  d.semantic = nullptr;
  d = saved;
  EXPECT_EQ(xsstmt(&d), 0);
  EXPECT_EQ(xsstmt(&d), 0);
  EXPECT_EQ(events().size(), 10u);
  EXPECT_EQ(xsstmt(nullptr), grammarst::no_grammar);
  parse_grammar empty;
  EXPECT_EQ(xsstmti(&empty, nullptr, record), grammarst::no_grammar);
}

}  // namespace
