/*
 * Walks a compiled expression tree depth first and marks its name nodes before evaluation.
 * resolve_tree packs the arguments that stay the same into a Walk, resolve_node descends through
 * operators, and resolve_name decides each name. With a scope the name is looked up there; without
 * one, value names become current-value references and other names are logged. Nodes are changed
 * in place, so a walk that stops at a failure leaves the earlier nodes already marked.
 */
#include "yol/formats/name_resolution.h"

#include <initializer_list>
#include <string>

#include "host/core/messages.h"
#include "hostcm/strings.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"

namespace {
constexpr int32_t kMessageTable = 580;
constexpr int32_t kUnknownNameMessage = 32;

struct Walk {
  Object* string_manager;
  Object* scope;
  int32_t flags;
};

bool is_value_name(const ExprNode* node) {
  int32_t n = node->name_length;
  // These are the lengths of the three words below; other lengths need no comparison.
  if (n != 3 && n != 5 && n != 7) return false;
  for (const char* word : {"_V_", "_VAL_", "_VALUE_"})
    if (wzsteqn(node->name, n, word, wzstlen(word))) return true;
  return false;
}

// The value being formatted: a number when the flags are negative, else a
// text of the flags' length.
void make_current_value(ExprNode* node, int32_t flags) {
  // The low 16 bits keep the sign: -8 becomes 0xFFF8, which is -8 again as an int16.
  expr_make_current(node, static_cast<int16_t>(flags & 0xFFFF));
  node->count = flags < 0 ? exprcur::number : exprcur::text;
}

Status resolve_in_scope(ExprNode* node, const Walk& walk) {
  StringHandle name = yolstxt(walk.string_manager, node->name, node->name_length);
  if (!name) return st::no_task_block;
  AttributeItem value = yolscvl(walk.scope, name, true);
  // An entry found under another id is treated like a missing one.
  bool dynamic =
      value.id == resolution::macro_text || value.id == resolution::dynamic || value.id == resolution::macro_number;
  node->resolution = dynamic ? value.id : resolution::not_in_scope;
  return 0;
}

Status resolve_name(ExprNode* node, const Walk& walk) {
  if (node->name_length < 0 || node->name_length > kExprNameMax) return exprst::malformed;
  if (node->name_length == 0) return 0;
  // Set before the value-name test, so a value name met with a scope keeps this mark and remains a
  // name.
  node->resolution = resolution::unresolved;
  if (is_value_name(node)) {
    if (!walk.scope) make_current_value(node, walk.flags);
    return 0;
  }
  if (walk.scope) return resolve_in_scope(node, walk);
  // Left as a name: the caller's resolution reports it as unknown.
  xpmlog(kMessageTable, kUnknownNameMessage, {std::string(node->name, static_cast<size_t>(node->name_length))});
  return 0;
}

Status resolve_node(ExprNode* node, const Walk& walk, int32_t depth) {
  if (!node) return 0;
  // The root has depth 0, so a node at exactly kExprMaxDepth is still resolved and one below it is
  // refused.
  if (depth > kExprMaxDepth) return exprst::too_deep;
  if (node->kind == exprkind::name) return resolve_name(node, walk);
  if (!exprkind::is_operator(node->kind)) return 0;
  for (int32_t i = 0; i < node->count; ++i) {
    Status s = resolve_node(xowgetf(node, i), walk, depth + 1);
    // Only negative statuses stop the walk; the remaining operands are then left untouched.
    if (s < 0) return s;
  }
  return 0;
}
}  // namespace

// The caller and its context word identify the request; resolving needs neither.
Status resolve_tree([[maybe_unused]] Object* caller, ExprNode* node, Object* string_manager, Object* scope,
                    [[maybe_unused]] const char* context_word, int32_t flags) {
  return resolve_node(node, Walk{string_manager, scope, flags}, 0);
}
