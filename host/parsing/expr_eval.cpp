// Evaluating a resolved tree on a row.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/parsing/expr_internal.h"
#include "host/parsing/expressions.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/parsing/macros.h"
#include "host/core/pools.h"

using namespace expr;

namespace {
// An operand or result while a tree is evaluated. is_text decides which of the other two members
// counts; as_number and as_text convert when an operator wants the other kind.
struct Value {
  bool is_text = false;
  double number = 0;
  std::string text;
};

// A number that is not finite stays only if it is already a missing value, so its kind survives;
// anything else that is not finite becomes the standard missing value.
Value number_value(double n) { return Value{false, std::isfinite(n) || expr_is_missing(n) ? n : expr_missing(), {}}; }
// The limit applies to intermediate texts too, so a chain of concatenations cannot grow past
// kExprTextMax bytes.
Value text_value(std::string t) {
  if (t.size() > static_cast<size_t>(kExprTextMax)) t.resize(static_cast<size_t>(kExprTextMax));
  return Value{true, 0, std::move(t)};
}
Value truth_value(bool b) { return Value{false, b ? 1.0 : 0.0, {}}; }

bool blank(char c) { return c == ' '; }

// Strips whitespace of every isspace kind from both ends, unlike trimmed, which takes only
// trailing ' ' characters.
std::string_view trim_blanks(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

// A text read as a number: "." or ".A" a missing value, anything else that is
// not wholly a number the standard missing value.
double text_number(std::string_view text) {
  std::string_view t = trim_blanks(text);
  if (t.empty() || t == ".") return expr_missing();
  if (t.size() == 2 && t[0] == '.' && (t[1] == '_' || std::isalpha(static_cast<unsigned char>(t[1]))))
    return expr_missing(t[1]);
  // strtod needs a terminated string, which a view does not promise.
  std::string copy(t);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  // The end check refuses leftovers, so "12x" is missing while " 12 " gives 12; the finite check
  // refuses "inf", "nan" and overflows such as "1e999".
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return expr_missing();
  return value;
}

double as_number(const Value& v) { return v.is_text ? text_number(v.text) : v.number; }
std::string as_text(const Value& v) { return v.is_text ? v.text : number_text(v.number); }

// A text is true when it holds anything but blanks, so even "0" is true. A number is true when it
// is neither zero nor missing.
bool truth(const Value& v) {
  if (v.is_text) return std::any_of(v.text.begin(), v.text.end(), [](char c) { return !blank(c); });
  return v.number != 0 && !expr_is_missing(v.number);
}

// Texts compare with the shorter padded by blanks; bytes compare unsigned.
int compare_texts(std::string_view a, std::string_view b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Padding makes "ab" equal to "ab  ", but a text ending in a byte below the blank, such as
    // "ab" plus a tab, sorts before "ab".
    auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Missing values come before every number, in their own order.
int compare_numbers(double a, double b) {
  bool ma = expr_is_missing(a), mb = expr_is_missing(b);
  if (ma || mb) {
    if (!(ma && mb)) return ma ? -1 : 1;
    int32_t ra = missing_rank(a), rb = missing_rank(b);
    return ra == rb ? 0 : ra < rb ? -1 : 1;
  }
  return a == b ? 0 : a < b ? -1 : 1;
}

// One numeric side is enough to make the comparison numeric: "10" equals 10, and a text that is no
// number counts as missing, below every number. Two texts compare by bytes, so "10" comes before
// "9".
int compare_values(const Value& a, const Value& b) {
  if (a.is_text && b.is_text) return compare_texts(a.text, b.text);
  return compare_numbers(as_number(a), as_number(b));
}

std::string trimmed(std::string t) {
  while (!t.empty() && blank(t.back())) t.pop_back();
  return t;
}

// Two texts cut to the length of the shorter one; numbers as they are.
int compare_cut(const Value& a, const Value& b) {
  if (!a.is_text || !b.is_text) return compare_values(a, b);
  // "ab" and "abc" are equal here because both are cut to "ab". An empty text cuts the other to
  // nothing and so equals any text.
  const size_t n = std::min(a.text.size(), b.text.size());
  return compare_texts(std::string_view(a.text).substr(0, n), std::string_view(b.text).substr(0, n));
}

// Where a part first occurs in a text (1 for the first byte), 0 when nowhere
// or when the part is empty.
double position(const std::string& text, const std::string& part) {
  // find would report an empty part at offset 0, which would come out as position 1, hence the
  // separate test.
  size_t at = part.empty() ? std::string::npos : text.find(part);
  return at == std::string::npos ? 0.0 : static_cast<double>(at + 1);
}

// Whether a text matches a pattern where "%" stands for any run of characters
// and "_" for one, trailing blanks of both left out. A "%" met later takes the
// place of an earlier one, so the match never goes back further than to the
// last "%" (at worst the product of the two lengths, never exponential).
bool like(const std::string& value, const std::string& pattern_text) {
  const std::string text = trimmed(value), pattern = trimmed(pattern_text);
  size_t t = 0, p = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    // A "%" in the pattern must not be taken as a literal even when the text has "%" at that
    // place; otherwise pattern "%" would fail on the text "%a".
    if (p < pattern.size() && (pattern[p] == '_' || (pattern[p] != '%' && pattern[p] == text[t]))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '%') {
      // Tries the empty run first. star remembers the "%" and resume the text offset where its run
      // currently ends.
      star = p++;
      resume = t;
    } else if (star != std::string::npos) {
      // Lets the last "%" swallow one more byte and retries after it. For "abcbc" and "%bc", the
      // first "bc" uses up the pattern with text left over, so resume moves on to 3, where the
      // second "bc" ends the text and matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

double arithmetic(int16_t kind, double a, double b) {
  // Any missing operand gives the standard missing value, whatever kind of missing it was.
  if (expr_is_missing(a) || expr_is_missing(b)) return expr_missing();
  switch (kind) {
    case exprkind::op_add: return a + b;
    case exprkind::op_sub: return a - b;
    case exprkind::op_mul: return a * b;
    case exprkind::op_div: return b == 0 ? expr_missing() : a / b;
    // Only op_pow is left of the kinds that apply sends here.
    default: return std::pow(a, b);
  }
}

// round(x, unit): to the nearest multiple of the unit, halves away from 0. A
// unit whose inverse is whole (0.01) divides by that inverse, which gives the
// double nearest the decimal result.
double round_to(double x, double unit) {
  if (expr_is_missing(x) || expr_is_missing(unit)) return expr_missing();
  unit = std::fabs(unit);
  if (unit == 0) return x;
  double inverse = 1 / unit;
  // With x 3.14159 and unit 0.01 the inverse is 100: 314.159 rounds to 314, and 314 / 100 gives
  // 3.14. Multiplying 314 by 0.01 instead could carry the unit's own binary error into the result.
  if (unit < 1 && inverse == std::round(inverse)) return std::round(x * inverse) / inverse;
  return std::round(x / unit) * unit;
}

double unary_math(int16_t kind, double x) {
  if (expr_is_missing(x)) return expr_missing();
  switch (kind) {
    // Plain negation would turn 0 into negative zero.
    case exprkind::op_neg: return x == 0 ? 0 : -x;
    case exprkind::fn_abs: return std::fabs(x);
    case exprkind::fn_int: return std::trunc(x);
    case exprkind::fn_sqrt: return x < 0 ? expr_missing() : std::sqrt(x);
    case exprkind::fn_log: return x <= 0 ? expr_missing() : std::log(x);
    // Only fn_exp is left. An overflow to infinity is turned into a missing value by number_value
    // in apply.
    default: return std::exp(x);
  }
}

// substr(text, position [, count]), clipped to the text.
std::string substring(const std::string& t, double position, double count, bool has_count) {
  if (expr_is_missing(position) || (has_count && expr_is_missing(count))) return {};
  double start = std::max(1.0, std::trunc(position));
  if (start > static_cast<double>(t.size())) return {};
  // Positions count from 1. For "abcdef" with position 3 and count 2, from is 2, four bytes
  // remain, and the count cuts them to "cd"; without a count the result is "cdef".
  auto from = static_cast<size_t>(start) - 1;
  size_t n = t.size() - from;
  // The cap of 1e9 keeps the conversion in range, since turning a double too large for size_t into
  // one is undefined.
  if (has_count) n = count < 0 ? 0 : std::min(n, static_cast<size_t>(std::min(std::trunc(count), 1e9)));
  return t.substr(from, n);
}

// compare(a, b [, modifiers]): 0 when equal (blank-padded); otherwise the
// position of the first difference, negative when a sorts first. Modifier
// "i" ignores case.
double compare_function(std::string a, std::string b, const std::string& modifiers) {
  // Both texts are own copies, so they can be folded in place. Modifier letters other than "i"
  // have no effect.
  if (modifiers.find_first_of("iI") != std::string::npos) {
    a = upper_case(a);
    b = upper_case(b);
  }
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    // "abc" against "abd" first differs at offset 2 and the first is lower, so the result is -3.
    if (x != y) return (x < y ? -1.0 : 1.0) * static_cast<double>(i + 1);
  }
  return 0;
}

// Three is enough for between, substr with a count and compare with modifiers; in, min and max
// take lists that can be longer.
constexpr size_t kFewOperands = 3;

// Walks a tree recursively for one row. Leaves yield values directly, operators evaluate their
// operands and hand them to apply, and the first failure ends the whole walk. The row pointer is
// the only state; it is borrowed and may be null.
class Evaluator {
 public:
  explicit Evaluator(const void* row) : row_(row) {}

  // The root has depth 0 and each operand level adds one, leaves included, so the limit bounds the
  // recursion and with it the stack. On failure *out is left unwritten.
  Status eval(const ExprNode* node, int32_t depth, Value* out) {
    if (!node) return fail(exprst::malformed, "An expression operator lacks an operand.");
    if (depth > kExprMaxDepth) return fail(exprst::too_deep, "The expression is nested too deeply.");
    if (!exprkind::is_operator(node->kind)) return leaf(node, out);
    const OpInfo* op = op_info(node->kind);
    // The operand count is settled here because apply indexes its operands without checking.
    if (!op || !operand_count_fits(*op, node->count))
      return fail(exprst::malformed, "Expression operator of kind " + std::to_string(node->kind) + " is not valid.");
    // These two leave before the operand loop, which would evaluate both sides.
    if (node->kind == exprkind::op_and || node->kind == exprkind::op_or) return logical(node, depth, out);
    // Most operators take at most three operands: those wait on the stack.
    std::array<Value, kFewOperands> few;
    std::vector<Value> many;
    const auto count = static_cast<size_t>(node->count);
    if (count > few.size()) many.resize(count);
    // The span only refers to few or many, so both must stay alive until apply returns.
    const std::span<Value> args = count > few.size() ? std::span<Value>(many) : std::span<Value>(few).first(count);
    for (size_t i = 0; i < count; ++i) {
      Status s = eval(operand(node, static_cast<int32_t>(i)), depth + 1, &args[i]);
      if (failed(s)) return s;
    }
    *out = apply(node->kind, args);
    return 0;
  }

 private:
  Status leaf(const ExprNode* node, Value* out) {
    switch (node->kind) {
      case exprkind::number: *out = number_value(node->number); return 0;
      case exprkind::text: *out = text_value(std::string(node->text ? node->text : "", static_cast<size_t>(std::max(node->length, 0)))); return 0;
      case exprkind::row_value: *out = row_value(node); return 0;
      case exprkind::current: *out = current(node); return 0;
      case exprkind::callback: return callback(node, out);
      case exprkind::name:
        return fail(exprst::unknown_name, "The name " + node_name(node) + " in the expression is not known.");
      case exprkind::string_ref:
        return fail(exprst::unbound_reference, "The expression still refers to a string table.");
      default:
        return fail(exprst::malformed, "Expression node of kind " + std::to_string(node->kind) + " is not valid.");
    }
  }

  Value row_value(const ExprNode* node) const {
    // Without a row the kind is still kept: a text field reads as empty and other fields as
    // missing, so comparisons take the same path as with a row.
    if (!row_) return node->count == exprrow::text ? text_value({}) : number_value(expr_missing());
    const auto* at = static_cast<const char*>(row_) + node->offset;
    // In a row_value node, count holds the storage type of the field rather than a number of
    // operands.
    switch (node->count) {
      case exprrow::text: return text_value(std::string(at, static_cast<size_t>(std::max(node->width, 0))));
      case exprrow::int16: return number_value(read<int16_t>(at));
      case exprrow::int32: return number_value(read<int32_t>(at));
      // Whole numbers beyond 2^53 can lose their last digits in a double: 9007199254740993 becomes
      // 9007199254740992.
      case exprrow::int64: return number_value(static_cast<double>(read<int64_t>(at)));
      case exprrow::real: return number_value(read<double>(at));
      default: return number_value(expr_missing());
    }
  }

  // Here the row pointer is the address of the value itself, with no offset; a text takes its
  // length from the node's result member.
  Value current(const ExprNode* node) const {
    if (node->count == exprcur::text)
      return text_value(row_ ? std::string(static_cast<const char*>(row_), static_cast<size_t>(std::max<int16_t>(node->result, 0))) : std::string());
    return number_value(row_ ? read<double>(static_cast<const char*>(row_)) : expr_missing());
  }

  Status callback(const ExprNode* node, Value* out) {
    if (!node->fn) return fail(exprst::malformed, "An expression callback has no routine.");
    ExprResult r{};
    // The routine gets the row as it was given, null included, and its failure status is passed on
    // unchanged.
    Status s = node->fn(node->arg, row_, &r);
    if (failed(s)) return s;
    if (r.type == exprres::text) {
      // Text bytes are copied into the value below, so the routine's memory need not last beyond
      // this call.
      if (r.length < 0 || (r.length > 0 && !r.text))
        return fail(exprst::malformed, "An expression callback gave a text without bytes.");
      *out = text_value(std::string(r.text ? r.text : "", static_cast<size_t>(r.length)));
    } else {
      *out = number_value(r.type == exprres::number ? r.number : expr_missing());
    }
    return 0;
  }

  // Copies the bytes because a field may lie at an offset not aligned for its type, where a direct
  // read through a cast pointer would be undefined.
  template <typename T>
  static T read(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }

  // The right operand is evaluated only when the left one leaves the result open, so a callback or
  // error there is not reached after a false "and" side. Missing counts as false, so the result is
  // 1 or 0, not missing.
  Status logical(const ExprNode* node, int32_t depth, Value* out) {
    Value v;
    Status s = eval(operand(node, 0), depth + 1, &v);
    if (failed(s)) return s;
    bool left = truth(v);
    bool is_and = node->kind == exprkind::op_and;
    if (left != is_and) {  // false and ..., true or ...
      *out = truth_value(left);
      return 0;
    }
    s = eval(operand(node, 1), depth + 1, &v);
    if (failed(s)) return s;
    *out = truth_value(truth(v));
    return 0;
  }

  // Applies an operator to operands that are already evaluated and counted. Each case converts
  // them to the kind it needs, and results pass through the value builders, which enforce the text
  // limit and turn overflows into missing values.
  static Value apply(int16_t kind, std::span<const Value> a) {
    using namespace exprkind;
    switch (kind) {
      case op_not: return truth_value(!truth(a[0]));
      case op_eq: return truth_value(compare_values(a[0], a[1]) == 0);
      case op_ne: return truth_value(compare_values(a[0], a[1]) != 0);
      case op_lt: return truth_value(compare_values(a[0], a[1]) < 0);
      case op_gt: return truth_value(compare_values(a[0], a[1]) > 0);
      case op_le: return truth_value(compare_values(a[0], a[1]) <= 0);
      case op_ge: return truth_value(compare_values(a[0], a[1]) >= 0);
      case op_in:
        // The first operand is looked for among the rest, each pair compared by its own kinds, so
        // 5 matches "5" in a list.
        return truth_value(std::any_of(a.begin() + 1, a.end(), [&](const Value& v) { return compare_values(a[0], v) == 0; }));
      case op_like: return truth_value(like(as_text(a[0]), as_text(a[1])));
      // Both bounds are included, and bounds given in reverse order match nothing between them. A
      // missing value sorts below every number, so it is not between 1 and 5.
      case op_between: return truth_value(compare_values(a[0], a[1]) >= 0 && compare_values(a[0], a[2]) <= 0);
      case op_contains: return truth_value(position(as_text(a[0]), as_text(a[1])) > 0);
      case op_eq_cut: return truth_value(compare_cut(a[0], a[1]) == 0);
      case op_ne_cut: return truth_value(compare_cut(a[0], a[1]) != 0);
      case op_lt_cut: return truth_value(compare_cut(a[0], a[1]) < 0);
      case op_gt_cut: return truth_value(compare_cut(a[0], a[1]) > 0);
      case op_le_cut: return truth_value(compare_cut(a[0], a[1]) <= 0);
      case op_ge_cut: return truth_value(compare_cut(a[0], a[1]) >= 0);
      case op_concat: return text_value(as_text(a[0]) + as_text(a[1]));
      case op_add:
      case op_sub:
      case op_mul:
      case op_div:
      case op_pow: return number_value(arithmetic(kind, as_number(a[0]), as_number(a[1])));
      case op_neg:
      case fn_abs:
      case fn_int:
      case fn_sqrt:
      case fn_log:
      case fn_exp: return number_value(unary_math(kind, as_number(a[0])));
      case fn_min:
      case fn_max: return number_value(extreme(kind == fn_max, a));
      case fn_round: return number_value(round_to(as_number(a[0]), a.size() > 1 ? as_number(a[1]) : 1.0));
      case fn_upcase: return text_value(upper_case(as_text(a[0])));
      case fn_lowcase: return text_value(lower_case(as_text(a[0])));
      case fn_trim: return text_value(trimmed(as_text(a[0])));
      // Trailing blanks do not count, so a text of blanks only has length 0.
      case fn_length: return number_value(static_cast<double>(trimmed(as_text(a[0])).size()));
      case fn_substr:
        return text_value(substring(as_text(a[0]), as_number(a[1]), a.size() > 2 ? as_number(a[2]) : 0, a.size() > 2));
      case fn_index: return number_value(position(as_text(a[0]), as_text(a[1])));
      case fn_compare: return number_value(compare_function(as_text(a[0]), as_text(a[1]), a.size() > 2 ? as_text(a[2]) : ""));
      default: return text_value(macro_substitute(as_text(a[0]), nullptr));  // fn_resolve
    }
  }

  // min and max leave missing values out; all missing gives ".".
  static double extreme(bool largest, std::span<const Value> a) {
    // Missing also means that nothing has been found yet: for min of ., 3 and 1, the first is
    // skipped, 3 is taken, and 1 replaces it.
    double best = expr_missing();
    for (const Value& v : a) {
      double x = as_number(v);
      if (expr_is_missing(x)) continue;
      if (expr_is_missing(best) || (largest ? x > best : x < best)) best = x;
    }
    return best;
  }

  const void* row_;
};

// Puts a final value into the result record; long texts into the tree's memory.
Status store(ExprNode* tree, const Value& v, ExprResult* result) {
  *result = ExprResult{};
  if (!v.is_text) {
    result->type = exprres::number;
    result->number = v.number;
    return 0;
  }
  auto length = size32(v.text.size());
  char* to = result->buffer;
  // A text exactly as long as the buffer would leave no room for the terminating zero, so it goes
  // to the tree's memory as well.
  if (length >= static_cast<int32_t>(sizeof result->buffer)) {
    // The block is kept between evaluations and only grows: a text of 300 bytes allocates 301,
    // which later serves any text up to 300.
    if (tree->work_size <= length) {
      auto* block = static_cast<char*>(pool_alloc(tree->pool, length + 1));
      if (!block) return st::out_of_memory;
      // The old block goes only after the new one is there, so running out of memory leaves work
      // and work_size valid.
      if (tree->work) pool_free(tree->pool, tree->work);
      tree->work = block;
      tree->work_size = length + 1;
    }
    to = tree->work;
  }
  std::memcpy(to, v.text.data(), v.text.size());
  to[length] = 0;
  result->type = exprres::text;
  result->length = length;
  // Short texts point into the result record itself, long ones into the tree's block, which the
  // next long text from the same tree overwrites or replaces.
  result->text = to;
  return 0;
}
}  // namespace

// The result stays untouched when evaluation fails, since only store writes it. Evaluating can
// change the tree's work block, so two evaluations of one tree must not overlap.
Status xoweval(ExprNode* tree, const void* row, ExprResult* result) {
  if (!tree || !result) return st::bad_item;
  Value v;
  Status s = Evaluator(row).eval(tree, 0, &v);
  if (failed(s)) return s;
  return store(tree, v, result);
}
