// Compiling expression text into a tree: a recursive-descent parser over the
// host tokenizer, one function per binding strength.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/parsing/expr_internal.h"
#include "host/parsing/expressions.h"
#include "host/parsing/tokens.h"

using namespace expr;

namespace {
// Builds an expression tree in the pool while reading tokens with at most one token of extra
// lookahead. Control runs from or_level down to primary, which climbs back to or_level for
// parentheses and call arguments; each level returns its result as a Part, and make_operator joins
// Parts under a new node. Nodes are recorded in made_ as they are created, so no parsing function
// cleans up after itself: a failure is passed upward and the whole list is freed in one place.
// xowrprsf reads from a caller's tokenizer and stops after the expression, while the two text
// entry points also demand that nothing follows.
constexpr std::string_view kReserved[] = {"and", "or", "not", "in", "eq", "ne", "lt", "gt", "le", "ge"};

// Words listed here cannot be names. LIKE, BETWEEN, MIN and MAX are not listed, so in "max max 3"
// the first word is read as a name and the second as the operator.
bool is_reserved(const Token& t) {
  if (t.kind != TokenKind::word) return false;
  for (std::string_view w : kReserved)
    if (t.is_word(w)) return true;
  return false;
}

// A parsed part: its node and the height of its tree.
struct Part {
  ExprNode* node = nullptr;
  // A leaf has height 1. Height is tracked apart from nesting_ because a chain such as 1+1+1 grows
  // to height 3 without any parser recursion.
  int32_t height = 0;
};

// Use one Parser for one expression: made_ still lists the nodes after a successful parse, so a
// second parse that failed would free the first tree as well.
class Parser {
 public:
  Parser(Pool* pool, Tokenizer& tokens, bool keep_calls = false)
      : pool_(pool), tokens_(tokens), keep_calls_(keep_calls) {}

  // Parses one expression; on failure everything made is given back.
  Status parse(ExprNode** tree) {
    Part part;
    Status s = or_level(&part);
    if (failed(s)) {
      // free_node does not follow operands, so going through the list frees each node once,
      // whether or not it was already joined to an operator.
      for (ExprNode* node : made_) free_node(node);
      made_.clear();
      return s;
    }
    *tree = part.node;
    return 0;
  }

  // Fails when any token is left after the expression.
  Status expect_end() {
    if (tokens_.peek().kind == TokenKind::end) return 0;
    return error(tokens_.peek(), "expected an operator or the end of the expression");
  }

  // Gives back a tree parsed before a later failure.
  void discard() {
    // After a failed parse the list is already empty, so calling this on either kind of failure is
    // harmless. Once the tree has been handed to the caller it must not be called.
    for (ExprNode* node : made_) free_node(node);
    made_.clear();
  }

 private:
  Status error(const Token& at, const std::string& what) {
    std::string where = position_line(at.position) > 1
                            ? "line " + std::to_string(position_line(at.position)) + ", column "
                            : "column ";
    where += std::to_string(position_column(at.position));
    return fail(exprst::syntax, "Expression error at " + where + ": " + what + ", found " + describe(at) + ".");
  }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case TokenKind::end: return "the end of the expression";
      case TokenKind::string: return "the quoted text '" + t.text + "'";
      default: return "\"" + t.text + "\"";
    }
  }

  Status no_memory() { return fail(st::out_of_memory, "Out of memory while compiling an expression."); }

  ExprNode* make(int16_t kind) {
    ExprNode* node = new_node(pool_, kind);
    // Recorded at once, before the node is filled or linked, so that a failure in the very next
    // step still frees it.
    if (node) made_.push_back(node);
    return node;
  }

  // The operands arrive as copies, which lets callers pass *out both as the left operand and as
  // the place for the result. On failure *out is left as it was.
  Status make_operator(int16_t kind, const std::vector<Part>& operands, const Token& at, Part* out) {
    int32_t height = 0;
    for (const Part& p : operands) height = std::max(height, p.height);
    // Checked before the node is made. Later recursive walks over the tree, such as the one that
    // stores it, depend on a bounded height.
    if (height + 1 > kExprMaxDepth) return error(at, "the expression is nested too deeply");
    if (operands.size() > static_cast<size_t>(kExprMaxOperands)) return error(at, "too many operands");
    ExprNode* node = make(kind);
    if (!node || !set_operand_count(node, size32(operands.size()))) return no_memory();
    for (size_t i = 0; i < operands.size(); ++i) set_operand(node, static_cast<int32_t>(i), operands[i].node);
    *out = {node, height + 1};
    return 0;
  }

  // Guards the parser's own recursion (parentheses, prefixes, calls).
  Status enter(const Token& at) {
    // The counter goes up even when this fails, so callers run leave() on both outcomes to keep
    // the two balanced.
    if (++nesting_ > kExprMaxDepth) return error(at, "the expression is nested too deeply");
    return 0;
  }
  void leave() { --nesting_; }

  // Takes the next token when it is one of the specials or words given.
  bool take(std::initializer_list<std::string_view> specials, std::initializer_list<std::string_view> words) {
    const Token& t = tokens_.peek();
    for (std::string_view s : specials)
      if (t.is_special(s)) return tokens_.next(), true;
    for (std::string_view w : words)
      if (t.is_word(w)) return tokens_.next(), true;
    return false;
  }

  // Operands of the next level joined from left to right by the operators
  // `kind_of` takes (it answers the operator's kind, or 0 when it took none).
  template <class KindOf>
  Status left_to_right(Part* out, Status (Parser::*operand)(Part*), KindOf kind_of) {
    Status s = (this->*operand)(out);
    while (!failed(s)) {
      // Copied before the operator is taken, so that an error raised after the right side has been
      // read can still point at the operator.
      Token at = tokens_.peek();
      const int16_t kind = kind_of();
      // No operator of this level: the status is still success and the token is left for the
      // looser level above.
      if (!kind) break;
      Part right;
      s = (this->*operand)(&right);
      if (!failed(s)) s = make_operator(kind, {*out, right}, at, out);
    }
    return s;
  }

  Status or_level(Part* out) {
    return left_to_right(out, &Parser::and_level, [&]() -> int16_t { return take({"|"}, {"or"}) ? exprkind::op_or : 0; });
  }

  // Since the operands of OR are parsed here, "a or b and c" becomes a or (b and c).
  Status and_level(Part* out) {
    return left_to_right(out, &Parser::not_level,
                         [&]() -> int16_t { return take({"&"}, {"and"}) ? exprkind::op_and : 0; });
  }

  // NOT is looser than comparisons, so "not a = b" negates the whole comparison, while "not a and
  // b" negates just a. It is not accepted where a tighter operand is due: "a = not b" fails in
  // primary.
  Status not_level(Part* out) {
    Token at = tokens_.peek();
    if (!take({"^", "~"}, {"not"})) return compare_level(out);
    Status s = enter(at);
    Part inner;
    // Calls itself so that repeated NOTs work. This recursion happens before any node exists,
    // which is why it needs enter() and cannot rely on the height check.
    if (!failed(s)) s = not_level(&inner);
    leave();
    if (failed(s)) return s;
    return make_operator(exprkind::op_not, {inner}, at, out);
  }

  // Only looks at the next token; compare_level takes it. The answers are the six plain
  // comparisons, which are the ones cut_comparison has a counterpart for.
  int16_t comparison() {
    struct Spelling {
      std::string_view text;
      bool word;
      int16_t kind;
    };
    static constexpr Spelling kSpellings[] = {
        {"=", false, exprkind::op_eq},  {"eq", true, exprkind::op_eq},   {"^=", false, exprkind::op_ne},
        {"~=", false, exprkind::op_ne}, {"!=", false, exprkind::op_ne},  {"ne", true, exprkind::op_ne},
        {"<", false, exprkind::op_lt},  {"lt", true, exprkind::op_lt},   {">", false, exprkind::op_gt},
        {"gt", true, exprkind::op_gt},  {"<=", false, exprkind::op_le},  {"le", true, exprkind::op_le},
        {">=", false, exprkind::op_ge}, {"ge", true, exprkind::op_ge},  {"=<", false, exprkind::op_le},
        {"=>", false, exprkind::op_ge},
    };
    const Token& t = tokens_.peek();
    for (const Spelling& s : kSpellings)
      if (s.word ? t.is_word(s.text) : t.is_special(s.text)) return s.kind;
    return 0;
  }

  // Comparisons chain from left to right: "a < b < c" becomes (a < b) < c, so the result of the
  // first is compared with c.
  Status compare_level(Part* out) {
    Status s = concat_level(out);
    while (!failed(s)) {
      Token at = tokens_.peek();
      if (int16_t kind = comparison()) {
        tokens_.next();
        // A ":" after the comparison cuts both texts to the shorter one.
        if (take({":"}, {})) kind = cut_comparison(kind);
        s = binary_right(kind, at, out);
      } else if (at.is_special("?")) {
        tokens_.next();
        s = binary_right(exprkind::op_contains, at, out);
      } else if (is_test_word(at)) {
        tokens_.next();
        s = test(at, out);
      } else if (at.is_word("not") && is_test_word(tokens_.peek(1))) {
        const Token word = tokens_.peek(1);
        tokens_.next();
        tokens_.next();
        // "a not in (1, 2)" becomes NOT over the IN node, so there is no separate negated kind.
        s = test(word, out);
        if (!failed(s)) s = make_operator(exprkind::op_not, {*out}, at, out);
      } else {
        break;
      }
    }
    return s;
  }

  // The right side of a comparison with *out on its left.
  Status binary_right(int16_t kind, const Token& at, Part* out) {
    Part right;
    // Parsing the right side one level tighter leaves a following comparison to the loop in
    // compare_level, which is what makes chains group to the left.
    Status s = concat_level(&right);
    if (!failed(s)) s = make_operator(kind, {*out, right}, at, out);
    return s;
  }

  // IN, LIKE and BETWEEN, which may follow NOT. They are no reserved words:
  // a name may be spelled so, and it is read as one where a value is due.
  static bool is_test_word(const Token& t) { return t.is_word("in") || t.is_word("like") || t.is_word("between"); }

  // What follows IN, LIKE or BETWEEN (taken, and given as `word`); the value is *out.
  Status test(const Token& word, Part* out) {
    if (word.is_word("in")) return in_list(word, out);
    if (word.is_word("like")) return binary_right(exprkind::op_like, word, out);
    // BETWEEN low AND high: the bounds bind tighter than AND, so the AND
    // between them is BETWEEN's own.
    Part low, high;
    // In "x between 1 and 5 and y" this stops at the first AND with low = 1. The upper bound then
    // stops at the second AND, which and_level takes to join y.
    Status s = concat_level(&low);
    if (failed(s)) return s;
    if (!take({"&"}, {"and"})) return error(tokens_.peek(), "expected AND after the lower bound of BETWEEN");
    s = concat_level(&high);
    if (failed(s)) return s;
    return make_operator(exprkind::op_between, {*out, low, high}, word, out);
  }

  // "(" item, ... ")" after IN; the value is *out.
  Status in_list(const Token& at, Part* out) {
    if (!tokens_.peek().is_special("(")) return error(tokens_.peek(), "expected \"(\" after IN");
    tokens_.next();
    // The tested value is operand 0 and the list items follow, so "x in (1, 2)" has three
    // operands, and the value counts towards the operand limit.
    std::vector<Part> operands{*out};
    Status s = items(&operands);
    if (failed(s)) return s;
    return make_operator(exprkind::op_in, operands, at, out);
  }

  // Expressions separated by "," up to ")", which is taken.
  Status items(std::vector<Part>* list) {
    // One level covers the whole list, since the items stand side by side and do not nest in one
    // another.
    Status s = enter(tokens_.peek());
    while (!failed(s)) {
      Part item;
      s = or_level(&item);
      if (failed(s)) break;
      list->push_back(item);
      if (take({")"}, {})) break;
      if (!take({","}, {})) s = error(tokens_.peek(), "expected \",\" or \")\"");
    }
    leave();
    return s;
  }

  // Looser than addition, so "a || b + c" joins a to the sum.
  Status concat_level(Part* out) {
    return left_to_right(out, &Parser::additive_level,
                         [&]() -> int16_t { return take({"||", "!!"}, {}) ? exprkind::op_concat : 0; });
  }

  Status additive_level(Part* out) {
    return left_to_right(out, &Parser::multiplicative_level, [&]() -> int16_t {
      if (take({"+"}, {})) return exprkind::op_add;
      return take({"-"}, {}) ? exprkind::op_sub : 0;
    });
  }

  Status multiplicative_level(Part* out) {
    // The operands come from prefix_level, so a sign may follow the operator, as in "a * -b".
    return left_to_right(out, &Parser::prefix_level, [&]() -> int16_t {
      if (take({"*"}, {})) return exprkind::op_mul;
      return take({"/"}, {}) ? exprkind::op_div : 0;
    });
  }

  // A leading minus (or plus, which changes nothing), then a power.
  Status prefix_level(Part* out) {
    Token at = tokens_.peek();
    bool minus = at.is_special("-");
    if (!minus && !at.is_special("+")) return extreme_level(out);
    tokens_.next();
    Status s = enter(at);
    Part inner;
    // The minus covers the whole power: "-2**2" is the negation of 2**2, that is -4.
    if (!failed(s)) s = prefix_level(&inner);
    leave();
    if (failed(s)) return s;
    // A plus makes no node, so it adds nothing to the height, though the recursion was still
    // counted while reading.
    if (!minus) {
      *out = inner;
      return 0;
    }
    return make_operator(exprkind::op_neg, {inner}, at, out);
  }

  // x >< y (also x min y) is the smaller of the two, x <> y (also x max y)
  // the larger, from left to right, binding tighter than a leading minus.
  Status extreme_level(Part* out) {
    // "-3 <> 5" is read as -(3 <> 5), which is -5. The operands are powers, which take no sign of
    // their own, so "3 <> -5" is an error unless the -5 is in parentheses.
    return left_to_right(out, &Parser::power_level, [&]() -> int16_t {
      if (take({"><"}, {"min"})) return exprkind::fn_min;
      return take({"<>"}, {"max"}) ? exprkind::fn_max : 0;
    });
  }

  // x ** y binds to the right, and y may carry a leading minus.
  Status power_level(Part* out) {
    Status s = primary(out);
    Token at = tokens_.peek();
    if (failed(s) || !at.is_special("**")) return s;
    tokens_.next();
    s = enter(at);
    Part right;
    // Going back up to prefix_level makes "2**3**2" 2**(3**2) = 512. That level also takes in "<>"
    // and "><", so "2 ** 3 <> 4" is 2 ** 4 = 16.
    if (!failed(s)) s = prefix_level(&right);
    leave();
    if (failed(s)) return s;
    return make_operator(exprkind::op_pow, {*out, right}, at, out);
  }

  Status primary(Part* out) {
    Token t = tokens_.peek();
    // Checked before the switch, so that a text cut off by the end of the input is not accepted as
    // a complete one.
    if (t.flaw == TokenFlaw::unclosed_string) return error(t, "a quoted text is not closed");
    switch (t.kind) {
      case TokenKind::number: return number(t, out);
      case TokenKind::string: return text(t, out);
      case TokenKind::word: return word(t, out);
      case TokenKind::special:
        if (t.is_special(".")) return missing(out);
        if (t.is_special("(")) return parenthesized(t, out);
        break;
      case TokenKind::end: break;
    }
    // The offending token has not been taken, so the message names exactly what stands where a
    // value was due.
    return error(t, "expected a value, a name or \"(\"");
  }

  Status number(const Token& t, Part* out) {
    tokens_.next();
    if (!std::isfinite(t.number)) return error(t, "the number is too large");
    ExprNode* node = make(exprkind::number);
    if (!node) return no_memory();
    node->number = t.number;
    *out = {node, 1};
    return 0;
  }

  Status text(const Token& t, Part* out) {
    tokens_.next();
    // The same limit that the stored image enforces, so a text accepted here is not refused for
    // its length when the tree is stored.
    if (t.text.size() > static_cast<size_t>(kExprTextMax)) return error(t, "the quoted text is too long");
    ExprNode* node = make(exprkind::text);
    if (!node) return no_memory();
    if (failed(expr_make_text(node, t.text.data(), size32(t.text.size())))) return no_memory();
    *out = {node, 1};
    return 0;
  }

  // "." alone, or joined to one letter or "_": a missing value.
  Status missing(Part* out) {
    tokens_.next();
    char kind = '.';
    const Token& after = tokens_.peek();
    // The blank decides: ".a" is one missing value, while ". a" is a plain missing value followed
    // by the name a. A longer word, as in ".ab", is not joined either.
    if (after.kind == TokenKind::word && !after.blank_before && after.text.size() == 1) {
      char c = after.text[0];
      // The cast matters because isalpha is undefined for negative char values.
      if (c == '_' || std::isalpha(static_cast<unsigned char>(c))) {
        kind = c;
        tokens_.next();
      }
    }
    ExprNode* node = make(exprkind::number);
    if (!node) return no_memory();
    node->number = expr_missing(kind);
    *out = {node, 1};
    return 0;
  }

  // Parentheses leave no node behind: "((a))" gives just the name with height 1. That makes
  // enter() the sole guard against deep nesting here.
  Status parenthesized(const Token& t, Part* out) {
    tokens_.next();
    Status s = enter(t);
    if (!failed(s)) s = or_level(out);
    leave();
    if (failed(s)) return s;
    if (!take({")"}, {})) return error(tokens_.peek(), "expected \")\"");
    return 0;
  }

  Status word(const Token& t, Part* out) {
    if (is_reserved(t)) return error(t, "expected a value, a name or \"(\"");
    if (t.text.size() > static_cast<size_t>(kExprNameMax)) return error(t, "the name is too long");
    tokens_.next();
    // Any name followed by "(" is a call, even with a blank between them, since blank_before is
    // not consulted.
    if (tokens_.peek().is_special("(")) return call(t, out);
    ExprNode* node = make(exprkind::name);
    if (!node) return no_memory();
    node->name_length = static_cast<int16_t>(t.text.size());
    // copy adds no terminator; name_length says how much of the array counts.
    t.text.copy(node->name, t.text.size());
    *out = {node, 1};
    return 0;
  }

  Status call(const Token& t, Part* out) {
    const OpInfo* fn = function_named(t.text);
    // When calls are kept, an unknown function is not an error, so this must come before the null
    // check on fn.
    if (keep_calls_) return kept_call(t, fn, out);
    if (!fn) return error(t, "no function is named " + t.text);
    tokens_.next();  // "("
    std::vector<Part> operands;
    // An empty argument list is handled here because items() insists on at least one expression.
    Status s = tokens_.peek().is_special(")") ? (tokens_.next(), Status{0}) : items(&operands);
    if (failed(s)) return s;
    // Checked before the node is made, so the message can give the function's own limits instead
    // of the general operand limit.
    if (!operand_count_fits(*fn, size32(operands.size())))
      return error(t, "the function " + t.text + " takes " + arity(*fn));
    return make_operator(fn->kind, operands, t, out);
  }

  // A call the engine's function of that name takes, or else an fn_call
  // node; "word =" starts a named argument. Either keeps the name as written
  // (in `name`), which tells callers MAX from max.
  Status kept_call(const Token& t, const OpInfo* fn, Part* out) {
    tokens_.next();  // "("
    std::vector<Part> operands;
    bool named = false;
    Status s = 0;
    if (tokens_.peek().is_special(")")) {
      tokens_.next();
    } else {
      s = enter(tokens_.peek());
      while (!failed(s)) {
        Part item;
        s = argument(&item, &named);
        if (failed(s)) break;
        operands.push_back(item);
        if (take({")"}, {})) break;
        if (!take({","}, {})) s = error(tokens_.peek(), "expected \",\" or \")\"");
      }
      leave();
    }
    if (failed(s)) return s;
    // "max(1, 2)" gets the engine's kind, while "max(x=1)" becomes an fn_call. So does a call with
    // a wrong number of arguments, which call() would reject.
    const bool engine = fn && !named && operand_count_fits(*fn, size32(operands.size()));
    s = make_operator(engine ? fn->kind : exprkind::fn_call, operands, t, out);
    if (!failed(s)) {
      // word() has already checked the length against kExprNameMax, so the copy fits the node's
      // name.
      out->node->name_length = static_cast<int16_t>(t.text.size());
      t.text.copy(out->node->name, t.text.size());
    }
    return s;
  }

  Status argument(Part* out, bool* named) {
    const Token& first = tokens_.peek();
    // A word directly followed by "=" is always a name here, so "f(a=1)" passes 1 under the name
    // a. To pass a comparison, write "f(a eq 1)" or "f((a=1))".
    if (first.kind != TokenKind::word || is_reserved(first) || !tokens_.peek(1).is_special("=")) return or_level(out);
    const Token name = first;
    if (name.text.size() > static_cast<size_t>(kExprNameMax)) return error(name, "the name is too long");
    tokens_.next();
    tokens_.next();  // "="
    ExprNode* node = make(exprkind::name);
    if (!node) return no_memory();
    node->name_length = static_cast<int16_t>(name.text.size());
    name.text.copy(node->name, name.text.size());
    Part value;
    Status s = or_level(&value);
    if (failed(s)) return s;
    *named = true;
    // Operand 0 is the name node and operand 1 the value. The flag set in the caller stays set for
    // the rest of the list, so one named argument decides the whole call.
    return make_operator(exprkind::named_argument, {Part{node, 1}, value}, name, out);
  }

  static std::string arity(const OpInfo& fn) {
    if (fn.min_operands == fn.max_operands) return std::to_string(fn.min_operands) + " arguments";
    if (fn.max_operands == kExprMaxOperands) return "at least " + std::to_string(fn.min_operands) + " argument";
    return std::to_string(fn.min_operands) + " to " + std::to_string(fn.max_operands) + " arguments";
  }

  Pool* pool_;
  Tokenizer& tokens_;
  // Nodes made so far, which the parser must free if the expression fails; after success they
  // belong to the caller's tree.
  std::vector<ExprNode*> made_;
  // Current recursion depth, changed only through enter() and leave().
  int32_t nesting_ = 0;
  bool keep_calls_ = false;
};
}  // namespace

// Tokens after the expression stay in the tokenizer for the caller to judge. On failure *tree is
// null and the tokens already taken are not put back.
Status xowrprsf(Pool* pool, Tokenizer* tokenizer, ExprNode** tree) {
  if (!pool || !tokenizer || !tree) return st::bad_item;
  *tree = nullptr;
  return Parser(pool, *tokenizer).parse(tree);
}

namespace {
Status parse_text(Pool* pool, const char* text, int32_t length, ExprNode** tree, bool keep_calls) {
  if (!pool || !tree || length < 0 || (length > 0 && !text)) return st::bad_item;
  *tree = nullptr;
  Tokenizer tokens(std::string_view(text ? text : "", static_cast<size_t>(length)));
  tokens.set_statement_comments(false);
  Parser parser(pool, tokens, keep_calls);
  ExprNode* made = nullptr;
  Status s = parser.parse(&made);
  // Text left over, as in "a b", is found only after a tree exists, so that tree must be given
  // back too.
  if (!failed(s)) s = parser.expect_end();
  if (failed(s)) {
    parser.discard();
    return s;
  }
  *tree = made;
  return 0;
}
}  // namespace

// An unknown function name or a wrong number of arguments is an error here.
Status xowrpars(Pool* pool, const char* text, int32_t length, ExprNode** tree) {
  return parse_text(pool, text, length, tree, false);
}

// Accepts calls to unknown functions and named arguments, leaving it to the caller to make sense
// of the fn_call nodes.
Status xowrparc(Pool* pool, const char* text, int32_t length, ExprNode** tree) {
  return parse_text(pool, text, length, tree, true);
}
