// Expression nodes: the operator table, making, changing, copying and freeing
// nodes, and the values every part of the engine shares.
#include "host/parsing/expressions.h"

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/parsing/expr_internal.h"
#include "host/core/assert.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/pools.h"

namespace expr {
namespace {
using namespace exprkind;
// Defines the operator table and the routines that make, change, copy and free expression nodes,
// along with the encoding of missing values. A node remembers its pool, so later changes and frees
// take their memory from and return it to the same place. Operands sit in slots inside the node
// and overflow into a pool array, a split that operand and set_operand hide. Text likewise sits
// inside the node or in a pool block, and owns_text decides whether there is a block to free. The
// detail of the latest reported failure is kept per thread.
constexpr int32_t kMany = kExprMaxOperands;

// Each row gives the kind, source symbol, printed form, precedence, and least and greatest operand
// count. op_info finds rows by kind, so their order does not matter to it, but a kind above
// kLastKind would not fit its index.
constexpr OpInfo kOps[] = {
    {op_or, "or", Form::binary, prec::or_, 2, 2},
    {op_and, "and", Form::binary, prec::and_, 2, 2},
    {op_not, "not", Form::prefix, prec::not_, 1, 1},
    {op_eq, "=", Form::binary, prec::compare, 2, 2},
    {op_ne, "^=", Form::binary, prec::compare, 2, 2},
    {op_lt, "<", Form::binary, prec::compare, 2, 2},
    {op_gt, ">", Form::binary, prec::compare, 2, 2},
    {op_le, "<=", Form::binary, prec::compare, 2, 2},
    {op_ge, ">=", Form::binary, prec::compare, 2, 2},
    {op_in, "in", Form::in, prec::compare, 2, kMany},
    {op_like, "like", Form::binary, prec::compare, 2, 2},
    {op_between, "between", Form::between, prec::compare, 3, 3},
    {op_contains, "?", Form::binary, prec::compare, 2, 2},
    {op_eq_cut, "=:", Form::binary, prec::compare, 2, 2},
    {op_ne_cut, "^=:", Form::binary, prec::compare, 2, 2},
    {op_lt_cut, "<:", Form::binary, prec::compare, 2, 2},
    {op_gt_cut, ">:", Form::binary, prec::compare, 2, 2},
    {op_le_cut, "<=:", Form::binary, prec::compare, 2, 2},
    {op_ge_cut, ">=:", Form::binary, prec::compare, 2, 2},
    {op_concat, "||", Form::binary, prec::concat, 2, 2},
    {op_add, "+", Form::binary, prec::add, 2, 2},
    {op_sub, "-", Form::binary, prec::add, 2, 2},
    {op_mul, "*", Form::binary, prec::mul, 2, 2},
    {op_div, "/", Form::binary, prec::mul, 2, 2},
    {op_pow, "**", Form::binary, prec::pow, 2, 2},
    {op_neg, "-", Form::prefix, prec::neg, 1, 1},
    {fn_abs, "abs", Form::call, prec::primary, 1, 1},
    {fn_min, "min", Form::call, prec::primary, 1, kMany},
    {fn_max, "max", Form::call, prec::primary, 1, kMany},
    {fn_round, "round", Form::call, prec::primary, 1, 2},
    {fn_int, "int", Form::call, prec::primary, 1, 1},
    {fn_sqrt, "sqrt", Form::call, prec::primary, 1, 1},
    {fn_log, "log", Form::call, prec::primary, 1, 1},
    {fn_exp, "exp", Form::call, prec::primary, 1, 1},
    {fn_upcase, "upcase", Form::call, prec::primary, 1, 1},
    {fn_lowcase, "lowcase", Form::call, prec::primary, 1, 1},
    {fn_trim, "trim", Form::call, prec::primary, 1, 1},
    {fn_length, "length", Form::call, prec::primary, 1, 1},
    {fn_substr, "substr", Form::call, prec::primary, 2, 3},
    {fn_index, "index", Form::call, prec::primary, 2, 2},
    {fn_compare, "compare", Form::call, prec::primary, 2, 3},
    {fn_resolve, "resolve", Form::call, prec::primary, 1, 1},
    {fn_call, "", Form::call, prec::primary, 0, kMany},
    {named_argument, "=", Form::binary, prec::compare, 2, 2},
};

// Stays until the next call of fail on the same thread; success does not clear it.
thread_local std::string last_detail;

// Text in inline_text is part of the node's own block and must not be passed to pool_free by
// itself.
bool owns_text(const ExprNode* node) { return node->text && node->text != node->inline_text; }

void release_text(ExprNode* node) {
  if (owns_text(node)) pool_free(node->pool, const_cast<char*>(node->text));
  node->text = nullptr;
  node->length = 0;
  node->inline_text[0] = 0;
}

// Turns a node into a leaf of another kind, keeping its name.
void become(ExprNode* node, int16_t kind) {
  // Runs while text still shows whether a block is owned. The operand count is then cleared
  // without freeing operands, so this is meant for leaves only.
  release_text(node);
  node->kind = kind;
  node->count = 0;
  node->result = 0;
}

void free_tree(ExprNode* node, int32_t depth) {
  if (!node) return;
  // A tree deeper than any the engine makes was changed by hand: leave the
  // rest rather than recurse without bound.
  if (depth > kExprMaxDepth) return;
  // A leaf may hold a layout or value type in count, which must not be taken for operands.
  if (is_operator(node->kind))
    for (int32_t i = 0; i < node->count; ++i) free_tree(operand(node, i), depth + 1);
  // Comes last, because fetching the operands reads the node's own slots.
  free_node(node);
}

// A null tree copies to null with success, so an empty operand stays empty in the copy.
Status copy_tree(Pool* pool, const ExprNode* from, int32_t depth, ExprNode** out) {
  *out = nullptr;
  if (!from) return 0;
  if (depth > kExprMaxDepth) return fail(exprst::too_deep, "The expression is nested too deeply.");
  ExprNode* node = new_node(pool, from->kind);
  if (!node) return st::out_of_memory;
  // Brings over the name, number, row position and callback fields in one go. A callback's routine
  // and argument are therefore shared by both trees.
  std::memcpy(static_cast<void*>(node), from, sizeof(ExprNode));
  // From here on, pointers to the original's memory are dropped before anything can fail;
  // otherwise free_node on the copy would release blocks that belong to the original.
  node->pool = pool;
  node->count = 0;
  for (auto& o : node->operands) o = nullptr;
  node->more = nullptr;
  node->text = nullptr;
  node->length = 0;
  node->work = nullptr;
  node->work_size = 0;
  if (from->text) {
    Status s = expr_make_text(node, from->text, from->length);
    // expr_make_text turns its node into a text leaf, so the original kind and result are put
    // back.
    node->kind = from->kind;
    node->result = from->result;
    if (failed(s)) {
      free_node(node);
      return s;
    }
  }
  if (!is_operator(from->kind)) {
    // In a leaf this is a layout or value type, which was cleared above along with the operand
    // fields.
    node->count = from->count;
    *out = node;
    return 0;
  }
  if (!set_operand_count(node, from->count)) {
    free_node(node);
    return st::out_of_memory;
  }
  for (int32_t i = 0; i < from->count; ++i) {
    ExprNode* child = nullptr;
    Status s = copy_tree(pool, operand(from, i), depth + 1, &child);
    if (failed(s)) {
      free_tree(node, 0);
      return s;
    }
    set_operand(node, i, child);
  }
  *out = node;
  return 0;
}
}  // namespace

// Maps by distance: the kind three above op_eq gives the kind three above op_eq_cut. Both runs of
// kinds must therefore keep the same order without gaps. Any kind outside the plain comparisons
// gives 0.
int16_t cut_comparison(int16_t kind) {
  return kind >= op_eq && kind <= op_ge ? static_cast<int16_t>(op_eq_cut + (kind - op_eq)) : 0;
}

// Every evaluation asks for each operator's entry: found by its kind at once.
constexpr int16_t kLastKind = named_argument;
// Filled at compile time with one slot for each kind up to kLastKind. A kind without a row keeps
// null, which callers of op_info treat as unknown.
struct OpIndex {
  std::array<const OpInfo*, kLastKind + 1> of{};
  constexpr OpIndex() {
    for (const OpInfo& op : kOps) of[static_cast<size_t>(op.kind)] = &op;
  }
};
constexpr OpIndex kOpIndex;

const OpInfo* op_info(int16_t kind) {
  return kind >= 0 && kind <= kLastKind ? kOpIndex.of[static_cast<size_t>(kind)] : nullptr;
}

const OpInfo* function_named(std::string_view name) {
  for (const OpInfo& op : kOps) {
    // Only call forms count as functions, so a word such as like is not found here. The lengths
    // must agree before the loop indexes the symbol by the name's positions.
    if (op.form != Form::call || std::strlen(op.symbol) != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = lower_char(name[i]) == op.symbol[i];
    if (same) return &op;
  }
  return nullptr;
}

bool operand_count_fits(const OpInfo& op, int32_t count) {
  return count >= op.min_operands && count <= op.max_operands;
}

// Returns the status it was given, so a caller can report and return in one statement. Failures
// returned without it, such as st::bad_item, leave the earlier detail in place.
Status fail(Status status, const std::string& detail) {
  last_detail = detail;
  wrmksub({detail});
  return status;
}

std::string node_name(const ExprNode* node) {
  // The length is forced into 0 to kExprNameMax, so a damaged node cannot cause a read outside the
  // name array.
  int32_t n = node->name_length < 0 ? 0 : node->name_length > kExprNameMax ? kExprNameMax : node->name_length;
  return std::string(node->name, static_cast<size_t>(n));
}

ExprNode* new_node(Pool* pool, int16_t kind) {
  auto* node = static_cast<ExprNode*>(pool_alloc(pool, sizeof(ExprNode)));
  if (!node) return nullptr;
  node->kind = kind;
  node->pool = pool;
  return node;
}

// Gives a node room for its operands, with a pool array only for those beyond the inline slots:
// kExprInlineOperands + 2 operands allocate two pointers. The node must not have such an array
// yet, as the pointer is overwritten. On failure count is not changed.
bool set_operand_count(ExprNode* node, int32_t count) {
  if (count > kExprInlineOperands) {
    auto bytes = static_cast<int64_t>(count - kExprInlineOperands) * static_cast<int64_t>(sizeof(ExprNode*));
    node->more = static_cast<ExprNode**>(pool_alloc(node->pool, bytes));
    if (!node->more) return false;
  }
  node->count = count;
  return true;
}

// Gives null for an index out of range. It trusts count, so the caller must know that the node is
// an operator.
ExprNode* operand(const ExprNode* node, int32_t index) {
  if (index < 0 || index >= node->count) return nullptr;
  if (index < kExprInlineOperands) return node->operands[index];
  return node->more ? node->more[index - kExprInlineOperands] : nullptr;
}

// Needs set_operand_count first: the index is not checked, and the overflow array must exist.
void set_operand(ExprNode* node, int32_t index, ExprNode* value) {
  if (index < kExprInlineOperands)
    node->operands[index] = value;
  else
    node->more[index - kExprInlineOperands] = value;
}

// Releases one node and the blocks it owns, but not its operands. The pool is read first because
// the node itself goes last.
void free_node(ExprNode* node) {
  if (!node) return;
  Pool* pool = node->pool;
  if (owns_text(node)) pool_free(pool, const_cast<char*>(node->text));
  if (node->more) pool_free(pool, node->more);
  if (node->work) pool_free(pool, node->work);
  pool_free(pool, node);
}

// The kind is the byte in bits 40 to 47, with letters counting downward: 0xFD is A, 0xFC is B and
// 0xE4 is Z, 25 below. Other values read as the plain missing value.
char missing_kind(double value) {
  auto byte = static_cast<unsigned>((std::bit_cast<uint64_t>(value) >> 40) & 0xFFu);
  if (byte == 0xFFu) return '_';
  if (byte >= 0xE4u && byte <= 0xFDu) return static_cast<char>('A' + (0xFDu - byte));
  return '.';
}

// Orders the missing values: underscore 0, period 1, A 2 and so on up to Z at 27.
int32_t missing_rank(double value) {
  char kind = missing_kind(value);
  return kind == '_' ? 0 : kind == '.' ? 1 : 2 + (kind - 'A');
}

std::string number_text(double value) {
  if (expr_is_missing(value)) {
    char kind = missing_kind(value);
    return kind == '.' ? "." : std::string(".") + kind;
  }
  if (!std::isfinite(value)) return ".";
  if (value == 0) return "0";  // no "-0"
  char buffer[40];
  // Fifteen digits hide binary rounding, so 0.1 + 0.2 shows as 0.3. The text need not read back as
  // the same double, unlike that of number_source.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

}  // namespace expr

using namespace expr;

// Sets the top 16 bits and puts the kind in the byte below them: b or B gives 0xFD - 1 = 0xFC. A
// character that is neither a letter nor an underscore gives the plain missing value.
double expr_missing(char kind) {
  uint64_t byte = 0xFE;
  if (kind == '_') byte = 0xFF;
  const char upper = upper_char(kind);
  if (upper >= 'A' && upper <= 'Z') byte = 0xFDu - static_cast<uint64_t>(upper - 'A');
  return std::bit_cast<double>(0xFFFF000000000000ull | (byte << 40));
}

// Compares bits because these values are NaNs, which never compare equal as doubles.
bool expr_is_missing(double value) { return (std::bit_cast<uint64_t>(value) >> 48) == 0xFFFFu; }

// A number is true unless it is zero or missing. A text is true if it holds a character other than
// a blank, so an empty text is false.
bool expr_true(const ExprResult& result) {
  if (result.type == exprres::number) return result.number != 0 && !expr_is_missing(result.number);
  if (result.type != exprres::text || !result.text) return false;
  for (int32_t i = 0; i < result.length; ++i)
    if (result.text[i] != ' ') return true;
  return false;
}

std::string expr_error_detail() { return last_detail; }

Status xowrinit(Pool* pool) { return pool ? 0 : st::bad_item; }

ExprNode* xowgetf(const ExprNode* node, int32_t index) {
  // A leaf is turned away here because its count may be a layout or type, which operand would take
  // for a number of operands.
  if (!node || !exprkind::is_operator(node->kind)) return nullptr;
  return operand(node, index);
}

Status xowrcpyt(Pool* pool, const ExprNode* tree, ExprNode** copy) {
  if (!pool || !copy) return st::bad_item;
  return copy_tree(pool, tree, 0, copy);
}

void xowrfret(ExprNode* tree) { free_tree(tree, 0); }

void expr_make_number(ExprNode* node, double value) {
  // Comes first because it clears result, which is set below. The name stays, so the leaf can be
  // printed by it or resolved again.
  become(node, exprkind::number);
  node->number = value;
  node->result = kExprNumeric;
}

// The new text may be the node's own present text. If the allocation fails, the node is unchanged.
Status expr_make_text(ExprNode* node, const char* text, int32_t length) {
  if (!node || length < 0 || length > kExprTextMax || (length > 0 && !text)) return st::bad_item;
  const char* old = node->text;
  bool owned = owns_text(node);
  if (length <= kExprInlineText) {
    // The source may overlap inline_text, which memcpy does not allow.
    if (length > 0) std::memmove(node->inline_text, text, static_cast<size_t>(length));
    node->inline_text[length] = 0;
    node->text = node->inline_text;
  } else {
    auto* block = static_cast<char*>(pool_alloc(node->pool, length + 1));
    if (!block) return st::out_of_memory;
    std::memcpy(block, text, static_cast<size_t>(length));
    block[length] = 0;
    node->text = block;
  }
  // The old block is freed only after copying, since text may point into it. Ownership was noted
  // earlier, as node->text has changed by now.
  if (owned) pool_free(node->pool, const_cast<char*>(old));
  node->kind = exprkind::text;
  node->count = 0;
  node->length = length;
  node->result = static_cast<int16_t>(length);
  return 0;
}

void expr_make_string_ref(ExprNode* node, int32_t index) {
  become(node, exprkind::string_ref);
  node->string_index = index;
}

void expr_make_current(ExprNode* node, int16_t value_length) {
  become(node, exprkind::current);
  node->result = value_length;
  // A negative length marks a numeric value; a length of 8 makes a text value whose result is 8.
  node->count = value_length < 0 ? exprcur::number : exprcur::text;
}

void expr_make_row_value(ExprNode* node, int32_t layout, int32_t offset, int32_t width) {
  // Leaves result at zero; preparing the tree fills it in from the layout and width.
  become(node, exprkind::row_value);
  node->count = layout;
  node->offset = offset;
  node->width = width;
}

void expr_make_callback(ExprNode* node, ExprValueFn fn, void* arg, int16_t result) {
  become(node, exprkind::callback);
  node->fn = fn;
  node->arg = arg;
  // The caller states the result, and preparation does not change it. The argument is stored as a
  // bare pointer, so what it points to must last as long as the callback is used.
  node->result = result;
}

void expr_make_name(ExprNode* node) {
  // A leaf without a name would have nothing to resolve, and an operator would lose track of its
  // operands when become clears count.
  YOL_ASSERT(node && !is_operator(node->kind) && node->name_length > 0);
  become(node, exprkind::name);
}
