/*
 * Checks how source text is cut into tokens, first on Tokenizer objects directly, then through
 * service functions that use the current tokenizer when given a null pointer. Helpers turn a whole
 * text into strings such as w:a, so that tables of cases can be compared at once. Tokens may be
 * read ahead, so a changed setting reaches only those not yet read, unless a rescan drops them.
 * Tests that replace the current tokenizer put the former one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"

namespace {
// Every token of a text as "kind:text", kinds w n s x (word, number, string, special).
std::vector<std::string> lexed(std::string_view text, std::string_view token_characters = "") {
  Tokenizer t(text);
  t.set_token_characters(token_characters);
  std::vector<std::string> out;
  // The kind's value indexes the letters, so they must stay in the order of TokenKind; e stands
  // for end, which stops the loop and is not listed.
  for (const Token* k = &t.next(); k->kind != TokenKind::end; k = &t.next())
    out.push_back(std::string(1, "ewnsx"[static_cast<int>(k->kind)]) + ":" + k->text);
  return out;
}

using V = std::vector<std::string>;

// A star that opens a statement starts a comment running through its semicolon, and an apostrophe
// inside opens no string; in x * y the star is an operator. An exponent needs digits, so 1e gives
// the number 1 and the word e.
TEST(Tokenizer, SplitsTextIntoTokens) {
  struct Case {
    const char* text;
    V tokens;
  } cases[] = {
      {"title2 X_1=1.5e3 .5 12;", {"w:title2", "w:X_1", "x:=", "n:1.5e3", "n:.5", "n:12", "x:;"}},
      {"'it''s' \"say \"\"hi\"\"\" ''", {"s:it's", "s:say \"hi\"", "s:"}},
      {"a /* b ; 'c */ d", {"w:a", "w:d"}},
      {"* a comment, it's; a; * another; x * y;", {"w:a", "x:;", "w:x", "x:*", "w:y", "x:;"}},
      {"a<=b**2 || c ^= d", {"w:a", "x:<=", "w:b", "x:**", "n:2", "x:||", "w:c", "x:^=", "w:d"}},
      {"%let x=&y.;", {"w:%let", "w:x", "x:=", "x:&", "w:y", "x:.", "x:;"}},
      {"12px 1e 3.x", {"n:12", "w:px", "n:1", "w:e", "n:3", "x:.", "w:x"}},
      {"% 5%", {"x:%", "n:5", "x:%"}},
      {"a=<b=>c<>d><e", {"w:a", "x:=<", "w:b", "x:=>", "w:c", "x:<>", "w:d", "x:><", "w:e"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lexed(c.text), c.tokens) << c.text;
}

// A token character stands alone whether it comes second, as in <=, or first, as in =<. Pairs
// holding none of the set characters still join.
TEST(Tokenizer, TokenCharactersNeverJoin) {
  EXPECT_EQ(lexed("a<=b", "="), (V{"w:a", "x:<", "x:=", "w:b"}));
  EXPECT_EQ(lexed("a<=b", "+{["), (V{"w:a", "x:<=", "w:b"}));
  EXPECT_EQ(lexed("a=<b", "="), (V{"w:a", "x:=", "x:<", "w:b"}));
}

TEST(Tokenizer, NumbersAndBlanks) {
  Tokenizer t("7 2.50 1E-400 9e999\n/*c*/x(");
  EXPECT_TRUE(t.next().integer);
  EXPECT_EQ(t.current().number, 7);
  EXPECT_FALSE(t.next().integer);
  EXPECT_DOUBLE_EQ(t.current().number, 2.5);
  // 1E-400 is too small for a double and reads as 0; 9e999 is too large and reads as infinity.
  EXPECT_EQ(t.next().number, 0.0);
  EXPECT_TRUE(std::isinf(t.next().number));
  EXPECT_TRUE(t.next().blank_before);  // x after a comment
  EXPECT_FALSE(t.next().blank_before);  // ( right after x
  EXPECT_EQ(t.next().kind, TokenKind::end);
}

TEST(Tokenizer, PositionsAreLineTimes256PlusColumn) {
  std::string long_line(300, ' ');
  Tokenizer t("a\n  'q'\r\n\tb /* x\n y */ c\n" + long_line + "z", token_position(5, 3));
  EXPECT_EQ(t.next().position, token_position(5, 3));
  EXPECT_EQ(t.next().position, 6 * 256 + 3);
  EXPECT_EQ(t.next().position, 7 * 256 + 2);
  EXPECT_EQ(t.next().position, 8 * 256 + 7);
  EXPECT_EQ(t.next().position, 9 * 256 + 255);  // columns past 255 count as 255
  EXPECT_EQ(position_line(t.current().position), 9);
}

TEST(Tokenizer, UnclosedStringsAndCommentsAreFlawedAndCounted) {
  Tokenizer s("title 'abc;\nrun;");
  // With a limit of 1 the first error stops the tokenizer, but the flawed string is still handed
  // out, its flaw placed at the opening quote.
  s.set_error_limit(1);
  s.next();
  EXPECT_EQ(s.what_follows(), follows::token);
  const Token& str = s.next();
  EXPECT_EQ(str.flaw, TokenFlaw::unclosed_string);
  EXPECT_EQ(str.flaw_position, token_position(1, 7));
  EXPECT_EQ(str.text, "abc;\nrun;");
  EXPECT_EQ(s.errors(), 1);
  EXPECT_EQ(s.what_follows(), follows::stopped);

  Tokenizer c("a\n /* never closed");
  c.next();
  // A comment yields no token, so its flaw is carried by the end token.
  const Token& end = c.next();
  EXPECT_EQ(end.kind, TokenKind::end);
  EXPECT_EQ(end.flaw, TokenFlaw::unclosed_comment);
  EXPECT_EQ(end.flaw_position, token_position(2, 2));
}

TEST(Tokenizer, MarkAndResetComeBackToTheSameTokens) {
  Tokenizer t("a b c d;");
  t.next();
  EXPECT_EQ(t.peek(1).text, "c");  // peeked tokens are not taken
  // The mark is taken after b and c were read ahead; reset must bring back the current token and
  // those after it, or d would come next.
  Tokenizer::Mark m = t.mark();
  EXPECT_EQ(t.next().text, "b");
  EXPECT_EQ(t.next().text, "c");
  t.reset(m);
  EXPECT_EQ(t.current().text, "a");
  EXPECT_EQ(t.next().text, "b");
  // The end offset is exclusive, hence one past the single character d.
  EXPECT_EQ(t.source(t.current().offset, t.peek(1).offset + 1), "b c d");
}

TEST(Tokenizer, StatementCommentsCanBeTurnedOff) {
  Tokenizer t("*2;");
  t.set_statement_comments(false);
  EXPECT_TRUE(t.next().is_special("*"));
}

TEST(Tokenizer, FeedSuppliesStatementsUntilTheStepEnds) {
  std::vector<std::pair<std::string, int32_t>> pieces = {{"a b;", token_position(3, 1)},
                                                         {"c\n d;", token_position(7, 5)}};
  size_t given = 0;
  Tokenizer t;
  // The feed fills in text and position before it answers text. Each piece brings its own start,
  // so d, on the second line of the piece given at 7, 5, is at 8, 2.
  t.set_feed([&](std::string* text, int32_t* position) {
    if (given == pieces.size()) return FeedResult::end_of_step;
    *text = pieces[given].first;
    *position = pieces[given++].second;
    return FeedResult::text;
  });
  EXPECT_EQ(given, 0u);  // nothing is asked before a token is wanted
  std::vector<std::pair<std::string, int32_t>> seen;
  while (t.what_follows() == follows::token) seen.emplace_back(t.next().text, t.current().position);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"a", token_position(3, 1)},
                                                                {"b", token_position(3, 3)},
                                                                {";", token_position(3, 4)},
                                                                {"c", token_position(7, 5)},
                                                                {"d", token_position(8, 2)},
                                                                {";", token_position(8, 3)}}));
  EXPECT_EQ(t.what_follows(), follows::end_of_step);
  EXPECT_EQ(given, 2u);
}

TEST(Tokenizer, AppendedTextFollowsAnEndAlreadySeen) {
  Tokenizer t("x");
  t.next();
  EXPECT_TRUE(t.at_end());
  t.append("y", token_position(2, 1));
  EXPECT_EQ(t.next().text, "y");
  EXPECT_TRUE(t.current().blank_before);
}

// The regions cover the text without gaps and, unlike tokens, keep their quotes and comments. A
// doubled quote does not close a region, and an unclosed one runs to the end.
TEST(Tokenizer, RegionsSeparateCodeQuotesAndComments) {
  std::string text = "a 'b''c' \"d\" /* e */ f 'open";
  std::vector<std::pair<RegionKind, std::string>> got;
  for (const TextRegion& r : text_regions(text)) got.emplace_back(r.kind, text.substr(r.offset, r.length));
  EXPECT_EQ(got, (std::vector<std::pair<RegionKind, std::string>>{{RegionKind::code, "a "},
                                                                  {RegionKind::single_quoted, "'b''c'"},
                                                                  {RegionKind::code, " "},
                                                                  {RegionKind::double_quoted, "\"d\""},
                                                                  {RegionKind::code, " "},
                                                                  {RegionKind::comment, "/* e */"},
                                                                  {RegionKind::code, " f "},
                                                                  {RegionKind::single_quoted, "'open"}}));
}

// Makes tokens_ the current tokenizer during each test. The former one goes back before tokens_ is
// destroyed, or the host would keep a dangling pointer.
class TokenServices : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = host_set_tokenizer(&tokens_); }
  void TearDown() override { host_set_tokenizer(previous_); }
  Tokenizer tokens_{"END ; 'it''s' 42 x;"};
  Tokenizer* previous_ = nullptr;
};

// With 1, xttknx only looks at the next token; with 0 it takes it. xttkpk looks one further, so it
// answers the semicolon while END is still waiting.
TEST_F(TokenServices, ReadThroughTheCurrentTokenizer) {
  EXPECT_EQ(xtanch()->tokenizer, &tokens_);
  EXPECT_EQ(xttkst(nullptr), follows::token);
  EXPECT_EQ(xttknx(nullptr, 1)->text, "END");  // looked at, not taken
  EXPECT_TRUE(xttkpk(nullptr)->is_special(";"));
  EXPECT_TRUE(xttk(nullptr)->is_word("end"));
  EXPECT_TRUE(xttknx(nullptr, 0)->ends_statement());
  xttk(nullptr);
  char buffer[8];
  int32_t length = 0;
  // Room for 2 bytes cuts the copy but not the length answered, which is 4 for it's.
  EXPECT_EQ(xtokstr(nullptr, buffer, 2, &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(buffer, 2), "it");
  double value = 0;
  EXPECT_EQ(xtoknum(nullptr, &value), tokst::not_a_number);
  xttk(nullptr);
  EXPECT_EQ(xtoknum(nullptr, &value), 0);
  EXPECT_EQ(value, 42);
}

// Code 83 saves the options and 82 restores them: 31 returns to 1 and 4 to 0. The restore uses up
// the save, so a second one finds nothing.
TEST_F(TokenServices, SettingsCharactersAndLimitsComeBack) {
  EXPECT_EQ(xttksp(nullptr, 31, 1), 0);
  EXPECT_EQ(xttksvf(nullptr, 83), 0);
  EXPECT_EQ(xttksp(nullptr, 31, 0), 0);
  EXPECT_EQ(xttksp(nullptr, 4, 1), 0);
  EXPECT_EQ(xttksp(nullptr, Tokenizer::kOptionCount, 1), tokst::bad_option);
  EXPECT_EQ(xttksvf(nullptr, 82), 0);
  EXPECT_EQ(xttkqsp(nullptr, 31), 1);
  EXPECT_EQ(xttkqsp(nullptr, 4), 0);
  EXPECT_EQ(xttksvf(nullptr, 82), tokst::nothing_saved);

  EXPECT_EQ(xttkid(nullptr, "+{[:=", 5), 0);
  char chars[8] = {};
  // Only 3 characters are copied, though the full count of 5 is answered. The zeros that chars
  // starts with end the string.
  EXPECT_EQ(xttkidq(nullptr, chars, 3), 5);
  EXPECT_EQ(std::string(chars), "+{[");

  // Passing -1 reads the value without changing it, while 512 sets it and answers the former one.
  int32_t warnings = xtsctlw(nullptr, -1);
  EXPECT_EQ(xtsctlw(nullptr, 512), warnings);
  EXPECT_EQ(xtsctlw(nullptr, -1), 512);
  EXPECT_EQ(xtsctle(nullptr, 4000), 100);
  EXPECT_EQ(tokens_.error_limit(), 4000);
}

// length starts at 7 to show that xtoknam clears it even on failure. There is no fixture here, so
// the test itself must put the former tokenizer back.
TEST(TokenServicesWithoutTokenizer, AnswerNothing) {
  Tokenizer* previous = host_set_tokenizer(nullptr);
  EXPECT_EQ(xttk(nullptr), nullptr);
  EXPECT_EQ(xttkst(nullptr), follows::end_of_input);
  EXPECT_EQ(xttksvf(nullptr, 83), tokst::no_tokenizer);
  int32_t length = 7;
  EXPECT_EQ(xtoknam(nullptr, nullptr, 0, &length), tokst::no_tokenizer);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(xttrscn(nullptr, 0), tokst::no_tokenizer);
  EXPECT_EQ(xttkrs(nullptr, 0, nullptr, 0, &length), tokst::no_tokenizer);
  host_set_tokenizer(previous);
}

// Every token of a text with name literals on, as in `lexed`.
V lexed_literals(std::string_view text) {
  Tokenizer t(text);
  // Must come before the first next, since a token already read keeps its kind.
  t.set_option(tokopt::name_literals, 1);
  V out;
  for (const Token* k = &t.next(); k->kind != TokenKind::end; k = &t.next())
    out.push_back(std::string(1, "ewnsx"[static_cast<int>(k->kind)]) + (k->literal ? "!" : "") + ":" + k->text);
  return out;
}

TEST(Tokenizer, NameLiteralsAreWordsOnlyWhenAsked) {
  struct Case {
    const char* text;
    V tokens;
  } cases[] = {
      {"'Summary Table'n.x", {"w!:Summary Table", "x:.", "w:x"}},
      {"\"it''s\"N 'a'", {"w!:it''s", "s:a"}},  // doubled quotes of the other kind stay two
      {"'ab'name", {"s:ab", "w:name"}},            // the N must end the token
      {"''n", {"s:", "w:n"}},                      // no name is empty
      {"'ab' n", {"s:ab", "w:n"}},
      {"'open n", {"s:open n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lexed_literals(c.text), c.tokens) << c.text;
  EXPECT_EQ(lexed("'x'n"), (V{"s:x", "w:n"}));
}

// A rescan with 0 drops what was read ahead and keeps the current token. With 1 it gives back the
// current token too, leaving an end token in its place until next is called.
TEST(Tokenizer, RescanReadsAgainUnderNewSettings) {
  Tokenizer t("a 'b'n ;");
  EXPECT_TRUE(t.next().is_word("a"));
  EXPECT_EQ(t.peek().kind, TokenKind::string);
  ASSERT_EQ(xttksp(&t, tokopt::name_literals, 1), 0);
  EXPECT_EQ(t.peek().kind, TokenKind::string);  // read ahead before the change
  ASSERT_EQ(xttrscn(&t, 0), 0);
  EXPECT_TRUE(t.peek().literal);
  EXPECT_TRUE(t.current().is_word("a"));

  // Back one: the current token is read again and is no longer current.
  EXPECT_TRUE(t.next().literal);
  xttksp(&t, tokopt::name_literals, 0);
  ASSERT_EQ(xttrscn(&t, 1), 0);
  EXPECT_EQ(t.current().kind, TokenKind::end);
  EXPECT_EQ(t.next().kind, TokenKind::string);  // read as the settings now say
  EXPECT_TRUE(t.next().is_word("n"));
  EXPECT_TRUE(t.next().ends_statement());
  EXPECT_EQ(xttrscn(&t, 2), tokst::bad_option);
  EXPECT_EQ(xttrscn(&t, -1), tokst::bad_option);
}

TEST(Tokenizer, RecordingKeepsTheSourceOfTheTokensTaken) {
  Tokenizer t("(keep=a /* why */ b where=(x>1)) ;");
  t.next();
  char buffer[64];
  int32_t length = -1;
  EXPECT_EQ(xttkrs(&t, 0, buffer, sizeof buffer, &length), 0);
  EXPECT_EQ(length, 0);  // nothing recorded yet
  xttksp(&t, tokopt::recording, 1);
  int32_t depth = 0;
  // Stops at the ) matching the first (, which was taken before recording began. The ( after
  // where= raises depth to 1, so its own ) does not end the loop.
  for (const Token* k = &t.next(); !(k->is_special(")") && depth == 0); k = &t.next()) {
    if (k->is_special("(")) ++depth;
    if (k->is_special(")")) --depth;
  }
  xttksp(&t, tokopt::recording, 0);
  // Mode 1 leaves out the last token taken, the closing ), and gives 30 characters; mode 0 keeps
  // it and gives 31.
  ASSERT_EQ(xttkrs(&t, 1, buffer, sizeof buffer, &length), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "keep=a /* why */ b where=(x>1)");
  ASSERT_EQ(xttkrs(&t, 0, buffer, 4, &length), 0);  // short buffer: full length answered
  EXPECT_EQ(length, 31);
  EXPECT_EQ(std::string(buffer, 4), "keep");
  EXPECT_EQ(xttkrs(&t, 2, buffer, 4, &length), tokst::bad_option);
  t.next();  // taken while off: not recorded
  ASSERT_EQ(xttkrs(&t, 0, buffer, sizeof buffer, &length), 0);
  EXPECT_EQ(length, 31);
  xttksp(&t, tokopt::recording, 1);  // a new record
  ASSERT_EQ(xttkrs(&t, 0, buffer, sizeof buffer, &length), 0);
  EXPECT_EQ(length, 0);
}

// xtokvnm answers 1 for longername, with 10 characters, and for the literal with a blank, but
// accepts a1234567 with 8. A number or plain string fails both calls with length 0.
TEST(Tokenizer, NamesAndFilerefNames) {
  Tokenizer t("out _x9 longername 'a b'n 9 'q' a1234567");
  t.set_option(tokopt::name_literals, 1);
  struct Case {
    Status nam, vnm;
    const char* text;
  } cases[] = {
      {0, 0, "out"},      {0, 0, "_x9"},       {0, 1, "longername"},
      {0, 1, "a b"},      {tokst::not_a_name, tokst::not_a_name, ""},
      {tokst::not_a_name, tokst::not_a_name, ""}, {0, 0, "a1234567"},
  };
  for (const Case& c : cases) {
    const Token& k = t.next();
    char buffer[16];
    int32_t length = -1;
    EXPECT_EQ(xtoknam(&k, buffer, sizeof buffer, &length), c.nam) << c.text;
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.text);
    EXPECT_EQ(xtokvnm(&k, buffer, 2, &length), c.vnm) << c.text;
    EXPECT_EQ(length, size32(std::string_view(c.text).size()));
  }
}
}  // namespace
