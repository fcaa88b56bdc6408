// Prepares the names of a compiled expression before it is evaluated for a
// cell or a style. "_V_", "_VAL_" and "_VALUE_" (any case) stand for the value
// being formatted; every other name must be a dynamic value of the caller's
// scope, an associative object keyed by StringHandle whose lookups follow the
// "^P_S_T^" parent links.
//
// Each name node is marked in its `resolution`:
//   504  not a known dynamic value (yet): the value names, and every name
//        resolved without a scope;
//   544, 596, 625  the attribute id of the dynamic value the scope holds
//        (a macro variable's text, a value of the caller's sources, a numeric
//        macro variable);
//   376  a name the scope does not hold, or holds under another id.
// Without a scope the value names become current-value references, and
// every other name is reported (message 32 of table 580) and left as a name
// for the caller, whose resolution then fails on it.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/parsing/expressions.h"
#include "host/core/status.h"

namespace resolution {
constexpr int32_t unresolved = 504;
constexpr int32_t macro_text = 544;
constexpr int32_t dynamic = 596;
constexpr int32_t macro_number = 625;
constexpr int32_t not_in_scope = 376;
}  // namespace resolution

// Resolves the names of the tree below `node` (null: nothing), descending
// into operators to any depth. `caller` and `context_word` (such as "EVAL",
// "COMPUTE") say who asks; resolving does not depend on them. Names become string
// handles in `string_manager` (null: the calling task's store). `flags` is
// the length of the value a current-value reference stands for: negative for
// a number (-8), else the length of a text.
//
// Answers 0, or the first failure: exprst::malformed for a name node whose
// length is out of range, exprst::too_deep for a tree nested deeper than
// kExprMaxDepth, st::no_task_block when a name with a scope could not be kept
// as a string.
Status resolve_tree(Object* caller, ExprNode* node, Object* string_manager, Object* scope, const char* context_word,
                    int32_t flags);
