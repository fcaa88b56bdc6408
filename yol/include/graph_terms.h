// The computed terms of a statistical graph template, as the graph template
// keeps them and the expression-operator data source evaluates them: one
// FuncInfo per graph function call found in an option expression, with its
// arguments, and one ExprInfo per compound sub-expression. The compiler
// makes them; the template stores them and hands copies to the output
// manager (getUnresolvedTerms); the level pass reads the FuncInfo records
// and fills their stage, the graph road computes the ExprInfo records.
#pragma once
#include <cstdint>

#include "yol/include/string_manager.h"

struct ColumnRecord;
struct ExprNode;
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

// A compound sub-expression of an option expression, computed as a column
// (or, when it reads no column, a scalar) named `result_name`. Its tree reads
// the generated names of the records nested in it, which have higher levels.
struct ExprInfo {
  StringHandle result_name;
  int32_t level;
  ExprNode* tree;
  StringHandle source;  // the whole option expression for a top-level one, else null
};

struct ResultColumnSlot;

// The stage of one term in a level pass: what its operator produces and
// where the row loop finds each result column's values.
struct OperatorStage {
  OperatorStage* previous;
  OperatorStage* next;
  int32_t code;
  int64_t input_count;  // "___NOBS___" of the term's column argument, else 0
  int64_t rows;         // result rows; 0 for a stage that produces none
  int32_t column_count;
  void* work;           // the operator's computation record
  ResultColumnSlot* slots;  // column_count of them
};

// One result column of a stage: where its values come from (a values array,
// a counter or the operator's own record, as the operator defines it) and the
// result data object's column record.
struct ResultColumnSlot {
  void* value_source;
  ColumnRecord* column;
};

// The operator codes a term carries (the graph functions' table gives the names).
namespace opcode {
constexpr int32_t arank = 1;
constexpr int32_t asort = 2;
constexpr int32_t dsort = 3;
constexpr int32_t drank = 4;
constexpr int32_t last_sort = 4;
constexpr int32_t numerate = 5;
constexpr int32_t lags = 6;
constexpr int32_t clags = 7;
constexpr int32_t bin = 8;
constexpr int32_t where = 9;
constexpr int32_t first_summary = 10;  // CSS .. VAR: one scalar each
constexpr int32_t css = 10;
constexpr int32_t cv = 11;
constexpr int32_t kurtosis = 12;
constexpr int32_t lclm = 13;
constexpr int32_t max = 14;
constexpr int32_t mean = 15;
constexpr int32_t min = 16;
constexpr int32_t n = 17;
constexpr int32_t nmiss = 18;
constexpr int32_t p1 = 19;
constexpr int32_t p5 = 20;
constexpr int32_t q1 = 21;
constexpr int32_t median = 22;
constexpr int32_t q3 = 23;
constexpr int32_t p90 = 24;
constexpr int32_t p95 = 25;
constexpr int32_t p99 = 26;
constexpr int32_t probt = 27;
constexpr int32_t qrange = 28;
constexpr int32_t range = 29;
constexpr int32_t skewness = 30;
constexpr int32_t stddev = 31;
constexpr int32_t stderr_ = 32;
constexpr int32_t sum = 33;
constexpr int32_t sumwgt = 34;
constexpr int32_t t = 35;
constexpr int32_t uclm = 36;
constexpr int32_t uss = 37;
constexpr int32_t var = 38;
constexpr int32_t last_summary = 38;
constexpr int32_t ellipse = 39;
constexpr int32_t first_acf = 40;   // ACF .. WNLPROB
constexpr int32_t last_acf = 57;
constexpr int32_t first_ccf = 58;   // CCF .. CCFLPROB
constexpr int32_t last_ccf = 63;
constexpr int32_t scale = 64;
constexpr int32_t first_decomposition = 65;  // DCOMP .. PCSA
constexpr int32_t last_decomposition = 74;
constexpr int32_t first_fit = 75;   // BETA .. WEIBULL2
constexpr int32_t last_fit = 84;
constexpr int32_t exists = 85;
constexpr int32_t box = 86;
constexpr int32_t dropmissing = 87;
constexpr int32_t last = 87;
}  // namespace opcode

// The suffixes of the result columns of an operator that makes several
// ("%k%*s" of the term's result name and one of them), in this order.
inline constexpr const char* StgAutogenVarSuffixes[] = {"__X", "__Y", "_ST", "_GP", "_IN", "_DL",
                                                         "_MJ", "_MN", "_SL", "_XO", "_YO"};
