// Resolving a tree's names through the caller and preparing it for evaluation.
#include <algorithm>

#include "host/parsing/expr_internal.h"
#include "host/parsing/expressions.h"

using namespace expr;

namespace {
// Binds the names in an expression tree through a routine of the caller, then checks the tree and
// works out what each operator yields. Both passes walk the operands recursively, stop at the
// first failing status and refuse a tree nested beyond kExprMaxDepth. Resolving must come first,
// because preparation refuses a name or string reference that is still there. Both passes change
// the nodes in place: resolving alters leaves, and preparing fills in result, from which a parent
// operator computes its own.
Status too_deep() { return fail(exprst::too_deep, "The expression is nested too deeply."); }

struct Resolution {
  ExprResolver resolver;
  void* arg;
  bool again;  // leaves resolved before are made names again first
};

// Reports the node by its kind number, which works even for a kind that has no entry in the
// operator table.
Status malformed(const ExprNode* node, const char* what) {
  return fail(exprst::malformed, std::string("Expression node of kind ") + std::to_string(node->kind) + ": " + what);
}

// A leaf that kept the name it was resolved from.
bool was_name(const ExprNode* node) {
  // Operators are excluded because fn_call carries a name of its own and must not be turned into a
  // leaf.
  return !exprkind::is_operator(node->kind) && node->kind != exprkind::name && node->name_length > 0;
}

// A name the resolver leaves as a name does not stop the walk, so later names are still offered to
// it; a failing status does, and leaves changed before that stay changed.
Status resolve(ExprNode* node, const Resolution& r, int32_t depth, ExprNode** unresolved) {
  if (!node) return fail(exprst::malformed, "An expression operator lacks an operand.");
  if (depth > kExprMaxDepth) return too_deep();
  // Has to precede the kind test below, so that the restored name reaches the resolver in this
  // same visit.
  if (r.again && was_name(node)) expr_make_name(node);
  if (node->kind == exprkind::name) {
    Status s = r.resolver(node, r.arg);
    if (failed(s)) return s;
    // The resolver may have rewritten the node in place, so the kind is read again. Only the first
    // name left over, in operand order, is kept for the message.
    if (node->kind == exprkind::name && !*unresolved) *unresolved = node;
    return 0;
  }
  if (!exprkind::is_operator(node->kind)) return 0;
  for (int32_t i = 0; i < node->count; ++i) {
    Status s = resolve(operand(node, i), r, depth + 1, unresolved);
    if (failed(s)) return s;
  }
  return 0;
}

// The longest text an operand gives, a number counted as its longest text.
int32_t text_width(const ExprNode* node) { return node->result < 0 ? kNumberTextWidth : node->result; }

// Reads the results of the operands, so they must be prepared before this is called.
int16_t operator_result(const ExprNode* node) {
  switch (node->kind) {
    case exprkind::op_concat: {
      int32_t width = 0;
      for (int32_t i = 0; i < node->count; ++i) width += text_width(operand(node, i));
      // Widths 10 and 20 give 30; a larger sum is capped before it is narrowed to 16 bits.
      return static_cast<int16_t>(std::min(width, kExprTextMax));
    }
    case exprkind::fn_upcase:
    case exprkind::fn_lowcase:
    case exprkind::fn_trim:
    case exprkind::fn_substr:
      return static_cast<int16_t>(text_width(operand(node, 0)));
    case exprkind::fn_resolve:
      return static_cast<int16_t>(kExprTextMax);
    default:
      return kExprNumeric;
  }
}

// A callback and a text current value keep the result they were given when made; the other
// accepted leaves get theirs here.
Status prepare_leaf(ExprNode* node) {
  switch (node->kind) {
    case exprkind::name:
      return fail(exprst::unknown_name, "The name " + node_name(node) + " in the expression is not known.");
    case exprkind::string_ref:
      return fail(exprst::unbound_reference, "The expression still refers to a string table.");
    case exprkind::number:
      node->result = kExprNumeric;
      return 0;
    case exprkind::text:
      if (node->length < 0 || node->length > kExprTextMax || (node->length > 0 && !node->text))
        return malformed(node, "bad text");
      node->result = static_cast<int16_t>(node->length);
      return 0;
    case exprkind::row_value:
      // A leaf has no operands, so a row value keeps its layout in count.
      if (node->count < exprrow::text || node->count > exprrow::real || node->offset < 0)
        return malformed(node, "bad row value");
      if (node->count != exprrow::text) {
        node->result = kExprNumeric;
      } else {
        if (node->width < 0 || node->width > kExprTextMax) return malformed(node, "bad row value width");
        node->result = static_cast<int16_t>(node->width);
      }
      return 0;
    case exprkind::callback:
      return node->fn ? 0 : malformed(node, "no routine");
    case exprkind::current:
      if (node->count != exprcur::number && node->count != exprcur::text) return malformed(node, "bad value type");
      if (node->count == exprcur::number) node->result = kExprNumeric;
      return 0;
    default:
      return malformed(node, "unknown kind");
  }
}

Status prepare(ExprNode* node, int32_t depth) {
  if (!node) return fail(exprst::malformed, "An expression operator lacks an operand.");
  if (depth > kExprMaxDepth) return too_deep();
  if (!exprkind::is_operator(node->kind)) return prepare_leaf(node);
  // fn_call has a table entry and would pass the lookup below, so it is refused first.
  if (node->kind == exprkind::fn_call)
    return fail(exprst::malformed, "The function " + node_name(node) + " is computed by the graph, not here.");
  const OpInfo* op = op_info(node->kind);
  if (!op) return malformed(node, "unknown operator");
  // Checked before the operands are visited, so operator_result can rely on the operands it asks
  // for.
  if (!operand_count_fits(*op, node->count)) return malformed(node, "wrong number of operands");
  for (int32_t i = 0; i < node->count; ++i) {
    Status s = prepare(operand(node, i), depth + 1);
    if (failed(s)) return s;
  }
  node->result = operator_result(node);
  return 0;
}

Status resolve_tree(ExprNode* tree, const Resolution& r) {
  if (!tree || !r.resolver) return st::bad_item;
  ExprNode* unresolved = nullptr;
  Status s = resolve(tree, r, 0, &unresolved);
  if (failed(s)) return s;
  if (unresolved)
    return fail(exprst::unknown_name, "The name " + node_name(unresolved) + " in the expression is not known.");
  return 0;
}
}  // namespace

Status xowrcusr(ExprNode* tree, ExprResolver resolver, void* arg) { return resolve_tree(tree, {resolver, arg, false}); }

Status expr_resolve_again(ExprNode* tree, ExprResolver resolver, void* arg) {
  return resolve_tree(tree, {resolver, arg, true});
}

Status xowrtran(ExprNode* tree) {
  if (!tree) return st::bad_item;
  return prepare(tree, 0);
}
