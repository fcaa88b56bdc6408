/*
 * Takes expression texts through the engine's stages: a text is compiled to a tree of nodes, its
 * names are resolved, the tree is prepared and then evaluated on a row; trees are also printed,
 * copied, and flattened to a byte image and rebuilt. Every node and text comes from the one pool
 * the fixture creates per test, and its teardown expects no live bytes, so each tree, copy or
 * rebuilt tree must be given back with xowrfret. The order resolve, prepare, evaluate matters: a
 * tree with an unresolved name is refused by both later steps. Most tests are tables of texts with
 * the expected print, value or status, run through the fixture's helpers.
 */
#include "host/core/narrowing.h"
#include "host/parsing/expressions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/core/pools.h"
#include "host/parsing/tokens.h"

namespace {

// A row the tests evaluate on: n 2.5, i 42, s "ab" in 8 bytes, m missing.
struct Row {
  double n = 2.5;
  int32_t i = 42;
  // Text without a terminator: all 8 bytes are the value, so s || '!' gives "ab", six blanks and
  // "!", while length(s) gives 2.
  char s[8] = {'a', 'b', ' ', ' ', ' ', ' ', ' ', ' '};
  // A new row holds a plain zero here. Tests that need a missing value assign expr_missing(), with
  // or without a letter, before they evaluate.
  double m = 0;
};

// What expr_make_row_value needs to find a value in a row: how the bytes are laid out, where they
// start and how many there are.
struct Place {
  int32_t layout;
  int32_t offset;
  int32_t width;
};

// The offsets come from offsetof, so they follow any change in Row, padding included. A field
// added to Row can be used in an expression only once it has an entry here.
const std::map<std::string, Place>& places() {
  static const std::map<std::string, Place> p = {
      {"n", {exprrow::real, offsetof(Row, n), 8}},
      {"i", {exprrow::int32, offsetof(Row, i), 4}},
      {"s", {exprrow::text, offsetof(Row, s), 8}},
      {"m", {exprrow::real, offsetof(Row, m), 8}},
  };
  return p;
}

// Resolves the row's names, and "_value_" to a current value of the length
// given as argument; leaves every other name alone, recording what it saw.
struct Resolution {
  // A negative length makes the current value a number, a positive one a text of that many bytes:
  // -8 is a double, 3 a text of three bytes.
  int16_t current_length = -8;
  std::vector<std::string> seen;
};

// Called once for each name in the tree and changes the node in place. It returns 0 for unknown
// names too, so the walk goes on to the end and xowrcusr itself reports what was left unresolved;
// a failure returned here would stop the walk at once.
Status resolve_row(ExprNode* node, void* arg) {
  auto* r = static_cast<Resolution*>(arg);
  std::string name(node->name, static_cast<size_t>(node->name_length));
  r->seen.push_back(name);
  if (name == "_value_") {
    expr_make_current(node, r->current_length);
  } else if (auto it = places().find(name); it != places().end()) {
    expr_make_row_value(node, it->second.layout, it->second.offset, it->second.width);
  }
  return 0;
}

// Owns the pool and the steps most tests share. The helpers report failures with EXPECT because
// they return values, which the ASSERT macros do not allow, so a failed step does not stop the
// caller.
class Expressions : public ::testing::Test {
 protected:
  void SetUp() override { pool = wmrpc(0, 0, 0, nullptr); }
  void TearDown() override {
    // Read before xmpoold, as the pool cannot be looked at once it is deleted.
    EXPECT_EQ(pool->live_bytes, 0) << "the tests free every tree";
    xmpoold(pool);
  }

  // Gives null when the text does not compile, so a caller about to look into the tree checks the
  // pointer first. The caller owns the tree.
  ExprNode* compile(const std::string& text) {
    ExprNode* tree = nullptr;
    Status s = xowrpars(pool, text.data(), size32(text.size()), &tree);
    EXPECT_EQ(s, 0) << text << ": " << expr_error_detail();
    return tree;
  }

  std::string source(const ExprNode* tree) {
    std::string out;
    EXPECT_EQ(expr_source(tree, &out), 0) << expr_error_detail();
    return out;
  }

  // The whole image, made of its pieces.
  std::vector<uint8_t> image(const ExprNode* tree, int32_t piece_size = kExprPieceSize) {
    // A piece size below the default only changes where the image is cut, never its bytes. The
    // list's own count and total are checked against the pieces walked, and the list goes back to
    // the pool here, or the teardown would find it live.
    ExprPieces pieces{};
    EXPECT_EQ(xowtput(tree, pool, &pieces, piece_size), 0) << expr_error_detail();
    std::vector<uint8_t> bytes;
    int32_t count = 0;
    for (ExprPiece* p = pieces.first; p; p = p->next, ++count) {
      EXPECT_LE(p->length, piece_size);
      bytes.insert(bytes.end(), p->bytes(), p->bytes() + p->length);
    }
    EXPECT_EQ(count, pieces.count);
    EXPECT_EQ(size32(bytes.size()), pieces.total);
    expr_pieces_free(pool, &pieces);
    return bytes;
  }

  // Rebuilds as the readers do: from the image's fifth byte.
  Status rebuild(const std::vector<uint8_t>& bytes, ExprNode** tree) {
    // The first four bytes hold the image length and are not passed on: an image of 23 bytes is
    // read as 19. An image shorter than that word goes in with length 0, because subtracting 4
    // would give a negative length.
    if (bytes.size() < 4) return xowrtget(pool, bytes.data(), 0, tree);
    return xowrtget(pool, bytes.data() + 4, static_cast<int64_t>(bytes.size()) - 4, tree);
  }

  // Compiles, resolves against the row, prepares and evaluates.
  ExprResult evaluate(const std::string& text, const void* row) {
    // Stays zeroed when the compile fails, so callers check the result type before they use the
    // value.
    ExprResult result{};
    ExprNode* tree = compile(text);
    if (!tree) return result;
    Resolution r;
    EXPECT_EQ(xowrcusr(tree, resolve_row, &r), 0) << text << ": " << expr_error_detail();
    EXPECT_EQ(xowrtran(tree), 0) << text << ": " << expr_error_detail();
    EXPECT_EQ(xoweval(tree, row, &result), 0) << text << ": " << expr_error_detail();
    // Long texts live in the tree's memory: keep a copy before freeing it.
    if (result.type == exprres::text) {
      // The copy lasts until the next evaluation that gives a text, which overwrites it. A test
      // that needs two text results must copy the first.
      kept = std::string(result.text, static_cast<size_t>(result.length));
      result.text = kept.c_str();
    }
    xowrfret(tree);
    return result;
  }

  Pool* pool = nullptr;
  std::string kept;
};

// Each text is already in the canonical form, so printing must give it back unchanged, both from
// the compiled tree and from the rebuilt one. Parentheses appear only where precedence needs them:
// "(a + b) * 2" keeps them, and "2 ** 3 ** 2" has none because ** groups to the right.
TEST_F(Expressions, CanonicalSourceSurvivesFlatteningAndRebuilding) {
  const std::string long_text(60, 'x');
  // Twenty list members are more than a node holds in itself, and the 60-byte text is longer than
  // the 47 a node keeps inline, so both kinds of overflow storage go through the image.
  std::string many = "k in (1";
  for (int i = 2; i <= 20; ++i) many += ", " + std::to_string(i);
  many += ")";
  const std::string sources[] = {
      "a + b * 2",
      "(a + b) * 2",
      "a - b - c",
      "a - (b - c)",
      "-x ** 2",
      "(-x) ** 2",
      "2 ** -1",
      "2 ** 3 ** 2",
      "(2 ** 3) ** 2",
      "a - -1",
      "not a = 1 and b < 2 or c >= 3",
      "not (a or b) and c",
      "(a or b) and c",
      "a < b < c",
      "x in (1, 2, 'three') = 1",
      "not x in (1)",
      "'it''s' || Name || ''",
      "upcase(trim(s)) ^= 'AB'",
      "substr(s, 2, 3) <= lowcase(t)",
      "min(1, ., .A, ._, .Z) > max(-1.5, 1e+20, 0.1)",
      "round(x, 0.01) / 3",
      "index(s, 'b') + compare(s, 'AB', 'i') + length(s)",
      "resolve('&x')",
      "_value_ > 0",
      "'" + long_text + "' = s",
      many,
      "x like 'a%' and y between 1 and 2 + 3",
      "not x like 'a_' or x between y || 'a' and 'z'",
      "x between 1 and 2 between 0 and 1",
      "s ? 'b' and s =: 'a' or s ^=: 'b'",
      "s <: 'c' or s >: 'd' or s <=: 'e' or s >=: 'f'",
      "like like 'x' and between = 1",
  };
  for (const std::string& text : sources) {
    ExprNode* tree = compile(text);
    ASSERT_NE(tree, nullptr) << text;
    EXPECT_EQ(source(tree), text);
    // Even the smallest image has 12 bytes, so a limit of 7 always gives at least two pieces, and
    // fields can be split between them.
    std::vector<uint8_t> bytes = image(tree, 7);  // small pieces: many of them
    ExprNode* rebuilt = nullptr;
    ASSERT_EQ(rebuild(bytes, &rebuilt), 0) << text << ": " << expr_error_detail();
    EXPECT_EQ(source(rebuilt), text);
    // Flattened again with the default piece size: equal bytes show that rebuilding lost nothing
    // and that the cuts leave no trace in the image.
    EXPECT_EQ(image(rebuilt), bytes) << text;
    xowrfret(tree);
    xowrfret(rebuilt);
  }
}

// Calls of functions the engine does not know are kept when asked: with
// their names as written and their named arguments, printed, copied and
// stored, never evaluated; the plain compile still refuses them.
TEST_F(Expressions, CallsOfUnknownFunctionsAreKeptWhenAsked) {
  const std::string text = "ACF(X, NLags = 5) + max(A, B) + P50(C)";
  ExprNode* tree = nullptr;
  ASSERT_EQ(xowrparc(pool, text.data(), size32(text.size()), &tree), 0) << expr_error_detail();
  EXPECT_EQ(source(tree), text);
  // + groups to the left, so the tree is (ACF + max) + P50. The first operand of the first operand
  // is ACF, the second is max, and P50 hangs directly under the top.
  ExprNode* acf = xowgetf(xowgetf(tree, 0), 0);
  ASSERT_NE(acf, nullptr);
  EXPECT_EQ(acf->kind, exprkind::fn_call);
  EXPECT_EQ(std::string(acf->name, static_cast<size_t>(acf->name_length)), "ACF");
  EXPECT_EQ(xowgetf(acf, 1)->kind, exprkind::named_argument);
  EXPECT_EQ(xowgetf(xowgetf(tree, 0), 1)->kind, exprkind::fn_max);  // the engine's own, its arguments fit
  EXPECT_EQ(xowgetf(tree, 1)->kind, exprkind::fn_call);
  ExprNode* rebuilt = nullptr;
  ASSERT_EQ(rebuild(image(tree), &rebuilt), 0) << expr_error_detail();
  EXPECT_EQ(source(rebuilt), text);
  ExprNode* copy = nullptr;
  ASSERT_EQ(xowrcpyt(pool, tree, &copy), 0);
  EXPECT_EQ(source(copy), text);
  // The kept call prints, copies and stores, but preparing is where it is refused, so such a tree
  // never gets as far as evaluation.
  EXPECT_TRUE(status_is(xowrtran(copy), exprst::malformed));
  xowrfret(copy);
  xowrfret(rebuilt);
  xowrfret(tree);
  ExprNode* refused = nullptr;
  EXPECT_TRUE(status_is(xowrpars(pool, text.data(), size32(text.size()), &refused), exprst::syntax));
  // The engine's own function keeps the name as written.
  ASSERT_EQ(xowrparc(pool, "MAX(C)", 6, &tree), 0);
  EXPECT_EQ(tree->kind, exprkind::fn_max);
  EXPECT_EQ(std::string(tree->name, static_cast<size_t>(tree->name_length)), "MAX");
  xowrfret(tree);
}

// Keywords, functions and operators change to one spelling while names keep their case. Infix MIN
// and MAX become calls, which shows their precedence: "-a MIN b ** 2" gives "-min(a, b ** 2)", so
// ** binds tighter than MIN and the minus applies to the whole. With no parenthesis after them,
// min and max can still be plain names.
TEST_F(Expressions, OtherSpellingsPrintInTheCanonicalForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"A+B", "A + B"},
      {"x eq 1 AND y NE 2", "x = 1 and y ^= 2"},
      {"a ~= b | c != d", "a ^= b or c ^= d"},
      {"a & ^b", "a and not b"},
      {"~ (a lt b) or a gt b or a le b or a ge b", "not a < b or a > b or a <= b or a >= b"},
      {"ABS(x)", "abs(x)"},
      {"\"double\"", "'double'"},
      {"((a))", "a"},
      {"+a", "a"},
      {"x not in (1,2)", "not x in (1, 2)"},
      {"a !! b", "a || b"},
      {"1.50", "1.5"},
      {"x /* note */ * 2", "x * 2"},
      {"a =< b or a => b", "a <= b or a >= b"},
      {"a >< b <> c", "max(min(a, b), c)"},
      {"-a MIN b ** 2", "-min(a, b ** 2)"},
      {"a max b + 1", "max(a, b) + 1"},
      {"min + max", "min + max"},
      {"x NOT LIKE 'a%'", "not x like 'a%'"},
      {"x not between 1 & 3", "not x between 1 and 3"},
      {"s = : 'a'", "s =: 'a'"},
      {"a ~=: b or a !=: b", "a ^=: b or a ^=: b"},
      {"a =<: b and a =>: b", "a <=: b and a >=: b"},
      {"a eq: b", "a =: b"},
      {"a?b", "a ? b"},
  };
  for (const auto& [text, canonical] : cases) {
    ExprNode* tree = compile(text);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(source(tree), canonical) << text;
    xowrfret(tree);
  }
}

TEST_F(Expressions, TextsThatAreNoExpressionAreSyntaxErrors) {
  // Correct by the grammar but nested too deeply: 300 parentheses here, and below 251 terms, which
  // the left-grouping + turns into a chain of 250 operators. Both must end as syntax errors.
  const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
  std::string long_sum = "1";
  for (int i = 0; i < 250; ++i) long_sum += " + 1";
  const std::string texts[] = {
      "", "a +", "(a", "a b", "1 +* 2", "abs()", "abs(1, 2)", "nosuch(1)", "'open", "and", "x in 1",
      "f(1,", "1e400", "a = = b", deep, long_sum,
      "x between 1", "x between 1 or 2", "x like", ": a", "a ?", "a =: : b", "a + : b", "x not", "x not = 1",
  };
  for (const std::string& text : texts) {
    ExprNode* tree = nullptr;
    EXPECT_TRUE(status_is(xowrpars(pool, text.data(), size32(text.size()), &tree), exprst::syntax))
        << text;
    // A refused text leaves no tree, so there is nothing to free on this path.
    EXPECT_EQ(tree, nullptr);
    EXPECT_NE(expr_error_detail().find("column"), std::string::npos) << expr_error_detail();
  }
  ExprNode* tree = nullptr;
  // Columns count from 1: a, blank and + take columns 1 to 3, and the * that cannot start a value
  // stands in column 4.
  xowrpars(pool, "a +* 2", 6, &tree);
  EXPECT_EQ(expr_error_detail(), "Expression error at column 4: expected a value, a name or \"(\", found \"*\".");
}

TEST_F(Expressions, ParsingFromTheTokenizerStopsWhereTheExpressionEnds) {
  Tokenizer tokens("_val_ > 10 into 'big', x;");
  ExprNode* tree = nullptr;
  ASSERT_EQ(xowrprsf(pool, &tokens, &tree), 0);
  EXPECT_EQ(source(tree), "_val_ > 10");
  // The word that ended the expression is still unread, so a statement parser can go on from it
  // with the same tokenizer.
  EXPECT_TRUE(tokens.peek().is_word("into"));
  xowrfret(tree);
}

TEST_F(Expressions, EvaluationGivesNumbersAndMissingValues) {
  Row row;
  row.m = expr_missing();
  // Marks the rows of the table that expect a missing value. Failed arithmetic, such as a division
  // by zero or an overflow, gives missing and not an error status.
  const double dot = expr_missing();
  struct Case {
    const char* text;
    double value;
  };
  // Some values worked out: round(17, 5) takes 17 / 5 = 3.4 to 3 and gives 15. "3 >< 5 <> 4" is
  // the minimum 3, then the maximum with 4. compare gives the position of the first difference,
  // negative when the first text is lower: 'abc' and 'ABD' without case differ at 3, and c is
  // before d, so -3. A missing value and a blank text count as false.
  const Case cases[] = {
      {"1 + 2 * 3", 7},
      {"2 ** 3 ** 2", 512},
      {"-2 ** 2", -4},
      {"7 / 0", dot},
      {". + 1", dot},
      {"m * 0", dot},
      {"sqrt(-1)", dot},
      {"log(0)", dot},
      {"10 ** 400", dot},
      {"min(3, ., 1)", 1},
      {"3 >< 5 <> 4", 4},
      {"2 * 3 max 5", 10},
      {"max(., m)", dot},
      {"round(2.5)", 3},
      {"round(-2.5)", -3},
      {"round(1.2345, 0.01)", 1.23},
      {"round(17, 5)", 15},
      {"int(-2.7)", -2},
      {"abs(-3) + exp(0) + log(1)", 4},
      {"n * 2", 5},
      {"i + 1", 43},
      {"'12' + 1", 13},
      {"'abc' + 1", dot},
      {"length(s)", 2},
      {"length('  ')", 0},
      {"index('hello', 'll')", 3},
      {"index('hello', 'z')", 0},
      {"compare('abc', 'ABD', 'i')", -3},
      {"compare('abd', 'abc')", 3},
      {"compare('abc', 'abc  ')", 0},
      {"i in (1, 42, 3)", 1},
      {"not i in (1, 2)", 1},
      {"1 or 0 and 0", 1},
      {"(1 or 0) and 0", 0},
      {"m or 0", 0},
      {"'x' and ' '", 0},
  };
  for (const Case& c : cases) {
    ExprResult r = evaluate(c.text, &row);
    ASSERT_EQ(r.type, exprres::number) << c.text;
    // Missing values are tested by kind and not with a numeric comparison. Any missing value
    // passes here, whichever letter it carries.
    if (expr_is_missing(c.value))
      EXPECT_TRUE(expr_is_missing(r.number)) << c.text << " gave " << r.number;
    else
      EXPECT_DOUBLE_EQ(r.number, c.value) << c.text;
  }
}

TEST_F(Expressions, ComparisonsOrderTextsAndMissingValues) {
  Row row;
  // The letter matters in this test: .A equals ".a", lies between .A and .Z, and sorts below every
  // number, so "m between 0 and 1" is false.
  row.m = expr_missing('A');
  const std::pair<const char*, bool> cases[] = {
      {"s = 'ab'", true},          // trailing blanks do not count
      {"'ab ' = 'ab'", true},
      {"'' = '   '", true},
      {"'ab' < 'abc'", true},
      {"'a' < 'B'", false},        // bytes, not letters
      {"' a' < 'a'", true},        // leading blanks count
      {". < -1e300", true},
      {"._ < .", true},
      {". < .A", true},
      {".A < .Z", true},
      {"m = .a", true},
      {". = .", true},
      {"1 = '1'", true},           // a number and a text compare as numbers
      {"s in ('x', 'ab')", true},
      // LIKE: "%" any run, "_" one character, trailing blanks left out.
      {"s like 'a%'", true},
      {"s like 'a_'", true},
      {"s like '_'", false},
      {"'abc' like '%b%'", true},
      {"'abc' like 'a%c%'", true},
      {"'abcbc' like '%bc'", true},
      {"'abc' like '%d'", false},
      {"'ABC' like 'abc'", false},
      {"'' like '%'", true},
      {"'' like '_'", false},
      {"not s like 'x%'", true},
      {"12 like '1_'", true},      // a number as its text
      // BETWEEN holds its bounds; texts and numbers compare as everywhere.
      {"i between 40 and 42", true},
      {"i between 43 and 50", false},
      {"i between 42 and 40", false},
      {"'b' between 'a' and 'c'", true},
      {"m between 0 and 1", false},
      {"m between .A and .Z", true},
      {"i not between 1 and 2 and 1", true},
      // ?: the value contains the part; an empty part is in no text.
      {"s ? 'b'", true},
      {"s ? 'c'", false},
      {"s ? ''", false},
      {"'a.b' ? '.'", true},
      // A ":" cuts both texts to the shorter one: "begins with".
      {"s =: 'a'", true},
      {"s =: 'abc'", false},       // "ab " against "abc": the blank counts
      {"'abc' =: 'ab'", true},
      {"'abc' ^=: 'ab'", false},
      {"'abd' >: 'abc'", true},
      {"'b' <: 'abc'", false},
      {"'a' <=: 'abc'", true},
      {"'' =: 'x'", true},
      {"10 =: 1", false},          // numbers compare whole
      {"'10' =: 1", false},
  };
  for (const auto& [text, holds] : cases) {
    ExprResult r = evaluate(text, &row);
    ASSERT_EQ(r.type, exprres::number) << text;
    // A comparison gives exactly 1 or 0 as a number, and expr_true must agree with it.
    EXPECT_EQ(r.number, holds ? 1.0 : 0.0) << text;
    EXPECT_EQ(expr_true(r), holds) << text;
  }
}

TEST_F(Expressions, EvaluationGivesTexts) {
  Row row;
  // Numbers joined to a text are written without padding, so 1 || 'x' || 2.5 || . is "1x2.5.". A
  // substr start below 1 counts as 1, and one past the end gives an empty text.
  const std::pair<const char*, std::string> cases[] = {
      {"s || '!'", "ab      !"},
      {"trim(s) || '!'", "ab!"},
      {"upcase(s)", "AB      "},
      {"lowcase('AbC')", "abc"},
      {"substr('hello', 2, 3)", "ell"},
      {"substr('hello', 4)", "lo"},
      {"substr('hello', 9)", ""},
      {"substr('hello', 0, 2)", "he"},
      {"1 || 'x' || 2.5 || .", "1x2.5."},
      {"'a''b'", "a'b"},
  };
  for (const auto& [text, expected] : cases) {
    ExprResult r = evaluate(text, &row);
    ASSERT_EQ(r.type, exprres::text) << text;
    EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.length)), expected) << text;
  }
  // A text too long for the result record lives in the tree's memory.
  std::string a(100, 'a'), b(100, 'b');
  ExprResult r = evaluate("'" + a + "' || '" + b + "'", &row);
  ASSERT_EQ(r.type, exprres::text);
  EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.length)), a + b);
}

// With a null row nothing is read: a number is missing and a text is empty. It is not blank-filled
// to its 8 bytes, so s || 'x' is just "x".
TEST_F(Expressions, RowValuesWithoutARowAreMissingOrEmpty) {
  ExprResult r = evaluate("n + 1", nullptr);
  EXPECT_TRUE(expr_is_missing(r.number));
  r = evaluate("s || 'x'", nullptr);
  EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.length)), "x");
}

TEST_F(Expressions, TheCurrentValueIsTheRowItself) {
  ExprNode* tree = compile("_value_ || 'd'");
  Resolution text_value;
  text_value.current_length = 3;
  ASSERT_EQ(xowrcusr(tree, resolve_row, &text_value), 0);
  ASSERT_EQ(tree->operands[0]->kind, exprkind::current);
  // On a current-value node, count tells a text from a number and is no operand count.
  EXPECT_EQ(tree->operands[0]->count, exprcur::text);
  ASSERT_EQ(xowrtran(tree), 0);
  // The result of a prepared text node is its greatest length, here 3 from the current value and 1
  // from the literal.
  EXPECT_EQ(tree->result, 3 + 1);
  ExprResult r{};
  // The row pointer is the address of the value itself, with no offset. Only the three bytes given
  // at resolution are read.
  ASSERT_EQ(xoweval(tree, "abc", &r), 0);
  EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.length)), "abcd");
  xowrfret(tree);

  double value = 4;
  tree = compile("_value_ * 2");
  Resolution number_value;  // length -8: a number
  ASSERT_EQ(xowrcusr(tree, resolve_row, &number_value), 0);
  ASSERT_EQ(xowrtran(tree), 0);
  EXPECT_EQ(tree->result, kExprNumeric);
  ASSERT_EQ(xoweval(tree, &value, &r), 0);
  EXPECT_EQ(r.number, 8);
  xowrfret(tree);
}

TEST_F(Expressions, CallbacksGiveValuesAndTheirFailures) {
  struct Scalar {
    static Status give(void* arg, const void*, ExprResult* out) {
      auto* v = static_cast<double*>(arg);
      // Missing values count as NaN for isnan, so they are let through first; any other NaN is
      // this callback's signal to fail.
      if (std::isnan(*v) && !expr_is_missing(*v)) return st::out_of_memory;
      out->type = exprres::number;
      out->number = *v;
      return 0;
    }
  };
  double value = 10;
  ExprNode* tree = compile("total / 4");
  // The node keeps the address of value, not its content. The tree can therefore be evaluated
  // again after value changes, without being prepared again, but value must outlive those
  // evaluations.
  expr_make_callback(tree->operands[0], Scalar::give, &value, kExprNumeric);
  ASSERT_EQ(xowrtran(tree), 0);
  ExprResult r{};
  ASSERT_EQ(xoweval(tree, nullptr, &r), 0);
  EXPECT_EQ(r.number, 2.5);
  EXPECT_EQ(source(tree), "total / 4");  // a resolved name prints as its name
  value = std::nan("");
  // The callback's status comes out of xoweval unchanged.
  EXPECT_EQ(xoweval(tree, nullptr, &r), st::out_of_memory);
  xowrfret(tree);
}

TEST_F(Expressions, TheResolverSeesEveryNameInOrder) {
  std::string text = "min(a1";
  for (int i = 2; i <= 20; ++i) text += ", a" + std::to_string(i);
  text += ") + n";
  ExprNode* tree = compile(text);
  Resolution r;
  // The status comes after the whole walk: all 21 names were offered, n was resolved, and the
  // message names the first one left over.
  EXPECT_TRUE(status_is(xowrcusr(tree, resolve_row, &r), exprst::unknown_name));
  ASSERT_EQ(r.seen.size(), 21u);
  EXPECT_EQ(r.seen[15], "a16");  // past the operands held in the node
  EXPECT_EQ(r.seen[20], "n");
  EXPECT_EQ(expr_error_detail(), "The name a1 in the expression is not known.");
  ExprNode* min = tree->operands[0];
  ASSERT_EQ(min->count, 20);
  // Index 19 is a20, so its second character is '2'. One index further gives null and not an
  // error.
  EXPECT_EQ(xowgetf(min, 19)->name[1], '2');
  EXPECT_EQ(xowgetf(min, 20), nullptr);
  EXPECT_EQ(xowgetf(min->operands[0], 0), nullptr);  // a name has no operands
  EXPECT_EQ(tree->operands[1]->kind, exprkind::row_value);
  // Unresolved trees are not prepared nor evaluated.
  EXPECT_TRUE(status_is(xowrtran(tree), exprst::unknown_name));
  ExprResult result{};
  EXPECT_TRUE(status_is(xoweval(tree, nullptr, &result), exprst::unknown_name));
  xowrfret(tree);

  // A failing resolver stops the walk with its status.
  tree = compile("a + b");
  // Captures nothing so that it converts to a plain function pointer; the counter travels through
  // the void argument instead.
  auto refuse = [](ExprNode*, void* seen) -> Status {
    ++*static_cast<int*>(seen);
    return st::make(0x80000000u);
  };
  int calls = 0;
  EXPECT_EQ(xowrcusr(tree, refuse, &calls), st::make(0x80000000u));
  EXPECT_EQ(calls, 1);
  xowrfret(tree);
}

TEST_F(Expressions, PreparingSetsWhatEachNodeGives) {
  ExprNode* tree = compile("s || 'xy' || 1");
  Resolution r;
  ASSERT_EQ(xowrcusr(tree, resolve_row, &r), 0);
  ASSERT_EQ(xowrtran(tree), 0);
  // 32 is a limit set before any row is seen. The actual text for this row would be 11 bytes,
  // since the 1 takes a single byte.
  EXPECT_EQ(tree->result, 8 + 2 + 22);  // a number counts as its longest text
  xowrfret(tree);

  // A text bound to a string table must be unbound before evaluation.
  tree = compile("'abc' = 'abc'");
  // The node now holds only the number of an entry, not the text. The number survives storing and
  // rebuilding, and the owner of the table must put the text back with expr_make_text before the
  // tree can be prepared.
  expr_make_string_ref(tree->operands[1], 7);
  EXPECT_TRUE(status_is(xowrtran(tree), exprst::unbound_reference));
  std::vector<uint8_t> bytes = image(tree);  // but it can be stored
  ExprNode* rebuilt = nullptr;
  ASSERT_EQ(rebuild(bytes, &rebuilt), 0);
  EXPECT_EQ(rebuilt->operands[1]->string_index, 7);
  ASSERT_EQ(expr_make_text(rebuilt->operands[1], "abc", 3), 0);
  ExprResult result{};
  ASSERT_EQ(xowrtran(rebuilt), 0);
  ASSERT_EQ(xoweval(rebuilt, nullptr, &result), 0);
  EXPECT_EQ(result.number, 1);
  xowrfret(tree);
  xowrfret(rebuilt);
}

TEST_F(Expressions, TextsLongerThanTheNodeGoToThePool) {
  ExprNode* tree = compile("'x'");
  // The two sides of the limit: 47 bytes still fit in the node, and 48 need a block from the pool.
  const std::string t47(47, 'a'), t48(48, 'b');
  ASSERT_EQ(expr_make_text(tree, t47.data(), 47), 0);
  EXPECT_EQ(tree->text, tree->inline_text);
  ASSERT_EQ(expr_make_text(tree, t48.data(), 48), 0);
  EXPECT_NE(tree->text, tree->inline_text);
  EXPECT_EQ(std::string(tree->text, 48), t48);
  // A copy owns its own text, and the names, marks and results come along.
  tree->name_length = 0;
  ExprNode* copy = nullptr;
  ASSERT_EQ(xowrcpyt(pool, tree, &copy), 0);
  // Two separate blocks are needed because each tree frees its own; a shared one would be gone for
  // the copy once the original is changed below.
  EXPECT_NE(copy->text, tree->text);
  expr_make_string_ref(tree, 3);  // gives the block back
  EXPECT_EQ(tree->text, nullptr);
  xowrfret(tree);
  EXPECT_EQ(std::string(copy->text, static_cast<size_t>(copy->length)), t48);
  EXPECT_EQ(expr_make_text(copy, nullptr, 5), st::bad_item);
  // The length must be refused before the bytes are read, as t48 has only 48 of them.
  EXPECT_EQ(expr_make_text(copy, t48.data(), kExprTextMax + 1), st::bad_item);
  xowrfret(copy);
}

TEST_F(Expressions, CopiesEvaluateAfterTheOriginalIsFreed) {
  Row row;
  ExprNode* tree = compile("upcase(s) || '" + std::string(50, '-') + "' || (i + 1)");
  // Copied while its names are still unresolved, so the copy is resolved by itself, and its
  // 50-byte literal must be its own to outlive the original.
  ExprNode* copy = nullptr;
  ASSERT_EQ(xowrcpyt(pool, tree, &copy), 0);
  xowrfret(tree);
  Resolution r;
  ASSERT_EQ(xowrcusr(copy, resolve_row, &r), 0);
  ASSERT_EQ(xowrtran(copy), 0);
  ExprResult result{};
  ASSERT_EQ(xoweval(copy, &row, &result), 0);
  EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), "AB      " + std::string(50, '-') + "43");
  xowrfret(copy);
}

// A tree resolved once is resolved again in place: each leaf that came from a
// name takes the value of the moment (a number, a short or a pool-held text,
// or none), literals stay as they are, and the pool gets back every text.
TEST_F(Expressions, ATreeIsResolvedAgainInPlace) {
  struct Values {
    const char* what;
    const char* a;  // null: a number, 7
    const char* b;  // null: left a name
    const char* result;
    Status status;
  };
  // Chooses by the first letter of the name. When b has no text, the node is left as a name and 0
  // is returned, so the unknown_name status comes from expr_resolve_again and not from here.
  auto by_table = [](ExprNode* node, void* arg) -> Status {
    const auto* v = static_cast<const Values*>(arg);
    const char* text = node->name[0] == 'a' ? v->a : v->b;
    if (node->name[0] == 'a' && !text) expr_make_number(node, 7);
    else if (text) return expr_make_text(node, text, size32(std::strlen(text)));
    return 0;
  };
  const std::string long_text(60, 'z'), long_result = long_text + "-";
  const Values runs[] = {
      {"two short texts", "x", "y", "x-y", 0},
      {"a number where a text was", nullptr, "y", "7-y", 0},
      {"a text longer than a node holds", long_text.c_str(), "", long_result.c_str(), 0},
      {"a name nothing resolves", "x", nullptr, "", exprst::unknown_name},
      {"resolved again after the failure", "p", "q", "p-q", 0},
  };
  ExprNode* tree = compile("a || '-' || b");
  for (const Values& v : runs) {
    SCOPED_TRACE(v.what);
    const Status s = expr_resolve_again(tree, by_table, const_cast<Values*>(&v));
    EXPECT_TRUE(status_is(s, v.status)) << expr_error_detail();
    // The tree stays usable after a failure: the next run resolves the same nodes again.
    if (failed(s)) continue;
    // Needed after every resolution, because the types and lengths under the operators change: the
    // longest text goes from 3 bytes to 61 between runs.
    ASSERT_EQ(xowrtran(tree), 0) << expr_error_detail();
    ExprResult result{};
    ASSERT_EQ(xoweval(tree, nullptr, &result), 0) << expr_error_detail();
    EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), v.result);
    EXPECT_EQ(tree->operands[0]->operands[1]->kind, exprkind::text);  // the literal
  }
  xowrfret(tree);
}

TEST_F(Expressions, ImageLayout) {
  ExprNode* tree = compile("a");
  tree->resolution = 504;
  std::vector<uint8_t> bytes = image(tree);
  // Numbers are stored with the high byte first, so 504 is 01 F8. The length counts its own word:
  // five words of 4 bytes, 2 bytes of name length and one letter make 23.
  const std::vector<uint8_t> expected = {
      0, 0, 0, 23,              // image length
      0x59, 0x45, 0, 1,         // version word
      0, 0, 0, 1,               // one node
      0, 1, 0, 0,               // kind 1, result 0
      0, 0, 0x01, 0xF8,         // mark 504
      0, 1, 'a',                // the name
  };
  EXPECT_EQ(bytes, expected);
  ExprNode* rebuilt = nullptr;
  ASSERT_EQ(rebuild(bytes, &rebuilt), 0);
  EXPECT_EQ(rebuilt->resolution, 504);
  xowrfret(tree);
  xowrfret(rebuilt);

  // No tree has an image too, which rebuilds to no tree.
  bytes = image(nullptr);
  // Only the three leading words remain: length, version and a node count of zero.
  EXPECT_EQ(bytes.size(), 12u);
  ASSERT_EQ(rebuild(bytes, &rebuilt), 0);
  EXPECT_EQ(rebuilt, nullptr);

  // Row places and routines belong to one run.
  tree = compile("n + 1");
  Resolution r;
  ASSERT_EQ(xowrcusr(tree, resolve_row, &r), 0);
  ExprPieces pieces{};
  // A row offset means nothing outside the program that laid out the row, so the tree is refused
  // and no piece is left to free.
  EXPECT_TRUE(status_is(xowtput(tree, pool, &pieces), exprst::not_storable));
  EXPECT_EQ(pieces.first, nullptr);
  xowrfret(tree);
}

TEST_F(Expressions, ImagesThatDoNotFitAreUnreadable) {
  ExprNode* tree = compile("substr(s, 2) || 'text' in ('a', 'b') and x > -1.5");
  // The path goes down the left side, from "and" to "in" to "||" to substr, and ends at the name
  // s. The mark gives the image a nonzero resolution field to damage.
  tree->operands[0]->operands[0]->operands[0]->operands[0]->resolution = 376;
  const std::vector<uint8_t> good = image(tree);
  xowrfret(tree);

  auto unreadable = [&](const std::vector<uint8_t>& bytes) {
    ExprNode* out = nullptr;
    Status s = rebuild(bytes, &out);
    EXPECT_EQ(out, nullptr);
    return s == st::stream_unreadable;
  };
  // Every shorter image, and one with bytes to spare.
  for (size_t n = 4; n < good.size(); ++n)
    EXPECT_TRUE(unreadable(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)))) << n;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_TRUE(unreadable(longer));

  // Another version.
  std::vector<uint8_t> other = good;
  // Bytes 4 to 7 are the version word, and this is its low byte.
  other[7] = 2;
  EXPECT_TRUE(unreadable(other));
  EXPECT_NE(expr_error_detail().find("version"), std::string::npos);

  // Counts that promise more than the image holds.
  std::vector<uint8_t> bad = good;
  bad[8] = 0x7F;  // node count
  EXPECT_TRUE(unreadable(bad));
  bad = good;
  // One node more than the image holds, so the reader runs out of bytes while it still expects a
  // node.
  bad[11] += 1;
  EXPECT_TRUE(unreadable(bad));
  bad = good;
  bad[12] = 0;
  bad[13] = 30;  // no such kind
  EXPECT_TRUE(unreadable(bad));
  bad = good;
  bad[16] = 0xFF;  // the top operator's operand count
  EXPECT_TRUE(unreadable(bad));

  // Any byte changed to anything: read or refused, never overrun.
  for (size_t at = 4; at < good.size(); ++at) {
    for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::vector<uint8_t> changed = good;
      changed[at] = v;
      ExprNode* out = nullptr;
      Status s = rebuild(changed, &out);
      EXPECT_TRUE(s == 0 || s == st::stream_unreadable) << at;
      // Some changes still give a valid tree, for example another letter in a text, and that tree
      // must be freed; a refused image leaves out null.
      xowrfret(out);
    }
  }
}

TEST_F(Expressions, PrintedPiecesFitTheWidth) {
  ExprNode* tree = compile("alpha + beta * gamma - max(delta, 'a b c')");
  ExprText* list = nullptr;
  ASSERT_EQ(xowrsod(pool, tree, 12, 16, &list), 0);
  std::vector<std::string> pieces;
  for (ExprText* t = list; t; t = t->next) pieces.emplace_back(t->text, static_cast<size_t>(t->length));
  // The first piece fills its width of 12 exactly. Joining "* gamma -" and "max(delta," would take
  // 20 characters, over the 16 allowed later. Breaks fall at blanks between tokens, never at those
  // inside the quoted text.
  const std::vector<std::string> expected = {"alpha + beta", "* gamma -", "max(delta,", "'a b c')"};
  EXPECT_EQ(pieces, expected);
  for (ExprText* t = list; t;) {
    // Read before the piece is freed, because the link lies inside the block given back.
    ExprText* next = t->next;
    pool_free(pool, t);
    t = next;
  }
  // With both widths zero the text is not broken: one piece holds it all.
  ASSERT_EQ(xowrsyq(pool, tree, 0, 0, &list), 0);
  EXPECT_STREQ(list->text, "alpha + beta * gamma - max(delta, 'a b c')");
  EXPECT_EQ(list->next, nullptr);
  pool_free(pool, list);
  xowrfret(tree);
}

}  // namespace
