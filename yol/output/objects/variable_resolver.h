// Names in the expressions of a template's computed values: a name is a
// constant when the output's data object has a numeric scalar of that name
// (or a scalar whose text reads as a number), else the column it names,
// directly or through a scalar's text or a column's own scalars.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/parsing/expressions.h"

namespace varkind {
constexpr int32_t constant = 1;  // every name was a constant: evaluate once
constexpr int32_t column = 5;    // a column was used: evaluate per row
}  // namespace varkind

struct VariableContext {
  Object* data;         // the data object whose scalars and columns are visible
  Object* reserved;     // null
  int32_t result_kind;  // varkind; the caller starts it at `constant`
  Object* strings;      // the string manager names are made in
  double rows;          // 0 from the caller; 1 once a constant resolves; the most observations of the columns used
};

// The answer when the node is no name to resolve, or nothing matched.
constexpr Status kVariableUnresolved = st::make(0x80000000u);

// Resolves one name node against the context. 0 when the name was resolved,
// or when a scalar's text that is no number leaves it for the compiler to
// report; kVariableUnresolved when nothing matched; a failure reading the
// data object's attributes as it came. A null node: 0.
Status yol_resolve_variable(ExprNode* node, VariableContext* context);

// The same as a resolver for xowrcusr: a name nothing matched is left alone
// so that the compiler names it in its own failure.
Status Resolve_variables(ExprNode* node, void* context);
