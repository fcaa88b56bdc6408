/*
 * Runs one function of the expression engine on plain values, with no source text to compile. A
 * name leads to a table row; a call turns that row and the arguments into a one-operator tree,
 * which the engine prepares, then evaluates on no row. The answer is copied out before the tree is
 * freed, so the caller's result does not depend on the pool.
 */
#include "host/parsing/functions.h"

#include <cstdlib>
#include <iterator>

#include "host/parsing/expr_internal.h"
#include "host/parsing/expressions.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"

namespace {
// Short names for the table only (this file may share a unit with others).
constexpr int32_t kFnN = fnparm::numeric, kFnC = fnparm::character, kFnB = fnparm::bits;
constexpr int16_t kFnMany = 32767;

// Names stay in lower case because the lookup lowers just the name it is given. The packed codes
// of substr are 2 + (1 << 3) + (1 << 6) = 74: text, number, number.
constexpr HostFunction kHostFunctions[] = {
    {"abs", exprkind::fn_abs, 1, 1, 0, kFnN},
    {"min", exprkind::fn_min, 1, kFnMany, 0, kFnN},
    {"max", exprkind::fn_max, 1, kFnMany, 0, kFnN},
    {"round", exprkind::fn_round, 1, 2, 0, kFnN | kFnN << kFnB},
    {"int", exprkind::fn_int, 1, 1, 0, kFnN},
    {"sqrt", exprkind::fn_sqrt, 1, 1, 0, kFnN},
    {"log", exprkind::fn_log, 1, 1, 0, kFnN},
    {"exp", exprkind::fn_exp, 1, 1, 0, kFnN},
    {"upcase", exprkind::fn_upcase, 1, 1, fnflag::character_result, kFnC},
    {"lowcase", exprkind::fn_lowcase, 1, 1, fnflag::character_result, kFnC},
    {"trim", exprkind::fn_trim, 1, 1, fnflag::character_result, kFnC},
    {"length", exprkind::fn_length, 1, 1, 0, kFnC},
    {"substr", exprkind::fn_substr, 2, 3, fnflag::character_result, kFnC | kFnN << kFnB | kFnN << 2 * kFnB},
    {"index", exprkind::fn_index, 2, 2, 0, kFnC | kFnC << kFnB},
    {"compare", exprkind::fn_compare, 2, 3, 0, kFnC | kFnC << kFnB | kFnC << 2 * kFnB},
};

// Reading stops at the first character that does not fit, so "12abc" gives 12, while "abc" and a
// lone "." give 0, not a missing value.
double function_number(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  return end == begin ? 0.0 : v;
}

ExprNode* function_argument(Pool* pool, const HostFunction& f, int32_t index, const FunctionValue& v) {
  ExprNode* node = expr::new_node(pool, exprkind::number);
  if (!node) return nullptr;
  if (host_function_numeric(f, index)) {
    expr_make_number(node, v.numeric ? v.number : function_number(v.text));
    return node;
  }
  const std::string_view text = v.numeric ? std::string_view() : std::string_view(v.text);
  // A longer text is cut to its first 32767 bytes, not refused.
  const auto length = static_cast<int32_t>(text.size() < size_t{kExprTextMax} ? text.size() : size_t{kExprTextMax});
  if (failed(expr_make_text(node, text.data(), length))) {
    // The node is no operand yet, so freeing the call would not reach it.
    expr::free_node(node);
    return nullptr;
  }
  return node;
}
}  // namespace

const HostFunction* host_function_named(std::string_view name) {
  const std::string wanted = lower_case(name);
  for (const HostFunction& f : kHostFunctions)
    if (wanted == f.name) return &f;
  return nullptr;
}

bool host_function_numeric(const HostFunction& f, int32_t index) {
  int32_t code = f.parameter_types & 7;
  // A zero code ends the list and the last code found stands: min packs one code, so its argument
  // 5 is numeric too. Stopping below 10 keeps the shift at 27 bits or less, inside the 32-bit
  // field.
  for (int32_t i = 1; i <= index && i < 10; ++i) {
    const int32_t next = (f.parameter_types >> (kFnB * i)) & 7;
    if (!next) break;
    code = next;
  }
  return code == kFnN;
}

Status host_function_call(Pool* pool, const HostFunction& f, const std::vector<FunctionValue>& arguments,
                          FunctionValue* result) {
  *result = {};
  const auto count = size32(arguments.size());
  if (count < f.minimum || count > f.maximum) return st::bad_item;
  ExprNode* call = expr::new_node(pool, f.kind);
  if (!call) return st::out_of_memory;
  if (!expr::set_operand_count(call, count)) {
    xowrfret(call);
    return st::out_of_memory;
  }
  // Later steps run only while s holds no failure, so every path from here reaches the one
  // xowrfret below.
  Status s = 0;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    ExprNode* value = function_argument(pool, f, i, arguments[static_cast<size_t>(i)]);
    if (!value) s = st::out_of_memory;
    else expr::set_operand(call, i, value);
  }
  ExprResult r{};
  if (!failed(s)) s = xowrtran(call);
  if (!failed(s)) s = xoweval(call, nullptr, &r);
  if (!failed(s)) {
    // The text may lie in r's buffer or in the tree's memory, so it is copied before the tree
    // goes.
    result->numeric = r.type == exprres::number;
    if (result->numeric) result->number = r.number;
    else result->text.assign(r.text ? r.text : "", static_cast<size_t>(r.length));
  }
  xowrfret(call);
  return s;
}
