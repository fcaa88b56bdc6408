// The computed terms of a statistical graph template, as the graph template
// keeps them and the expression-operator data source evaluates them: one
// FuncInfo per graph function call found in an option expression, with its
// arguments. The compiler makes them; the template stores them and hands
// copies to the output manager (getUnresolvedTerms); the level pass reads
// them and fills their stage.
#pragma once
#include <cstdint>

#include "yol/include/string_manager.h"

struct ColumnRecord;
struct OperatorStage;

// What an argument's value is.
namespace termkind {
constexpr int32_t text = 0;     // a text constant
constexpr int32_t number = 1;   // a number (possibly the missing value)
constexpr int32_t dynamic = 2;  // a dynamic variable's name
constexpr int32_t name = 4;     // a name still to resolve
constexpr int32_t column = 5;   // a column reference
}  // namespace termkind

// One argument of a graph function call.
struct TermArgument {
  StringHandle option_name;  // a named argument's option name; null for a positional one
  int32_t kind;              // termkind
  union {
    double number;      // kind 1
    StringHandle text;  // kinds 0, 2, 4, 5: the text, the variable's, the name's or the column's name
  } value;
  const ColumnRecord* column;  // kind 5 after resolution: the source column
};

// One graph function call: the operator code, the unique name of its result
// column or scalar, its nesting level (a call nested in another's arguments
// has a higher level) and its arguments in call order.
struct FuncInfo {
  int32_t code;              // operator code 1..87
  StringHandle result_name;
  int32_t level;
  int32_t argument_count;
  TermArgument* arguments;   // argument_count of them
  StringHandle label;        // the whole option expression's text for a top-level call, else null
  OperatorStage* stage;      // set by the level pass
};
