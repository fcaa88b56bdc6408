// The operators of the expression-operator data source, by operator code.
// An operator's set-up runs once per term with the stage allocated and the
// arguments resolved; it reads the source through the object's reader,
// declares its result columns (xop_declare_column) and sets the stage's rows.
// The row loop then asks `value` for each of the stage's rows and calls
// `finish` one past its last. Further operator families add a row to the
// table in operators.cpp.
#pragma once
#include <cstdint>

#include "yol/xop/exp_op.h"

// An operator without the column it needs, or with one of a type it cannot read.
constexpr Status kXopNoColumn = st::make(0x80000000u);

struct XopOperator {
  int32_t first_code;
  int32_t last_code;
  int32_t columns;  // result columns (slots) the level pass allocates; -1: the argument count + 1
  Status (*setup)(Object* self, ExpOpData* d, FuncInfo* term);
  // Row `row`'s value of slot `slot` into `to` (its column's value buffer).
  void (*value)(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
  void (*finish)(OperatorStage* stage);  // null: nothing to finish
};

// The operator of a code; null when the code has none (its stage stays empty).
const XopOperator* xop_operator(int32_t code);

// Declares a double result column of the term on the result data object (its
// name, label, "___NOBS___" = the stage's rows, "___LEVEL___" = the term's
// level, and `property`/`value` when a property is given) into slot `slot`.
Status xop_declare_column(ExpOpData* d, const FuncInfo* term, int32_t slot, StringHandle property = nullptr,
                          double value = 0);
// The same for a column of another value type and width.
Status xop_declare_typed(ExpOpData* d, const FuncInfo* term, int32_t slot, int32_t type, int32_t width,
                         StringHandle property = nullptr, double value = 0);
// A named number option of the term ("Max"): false when absent or missing.
bool xop_number_option(ExpOpData* d, const FuncInfo* term, const char* name, double* value);
// The term's first resolved column argument, else null.
const ColumnRecord* xop_column_argument(const FuncInfo* term);
// A column record of a data object by number (from 1).
ColumnRecord* xop_column(Object* data, int32_t number);
// Number options as int32: truncation toward zero, NaN the largest int32.
int32_t xop_truncate(double value);
bool xop_missing(double value);
AttributeItem xop_handle(int16_t id, StringHandle h);
double xop_missing_value();

// The row operators (row_operators.cpp).
Status xop_numerate(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_lags(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_clags(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_dropmissing(Object* self, ExpOpData* d, FuncInfo* term);
void xop_counter_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
void xop_array_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
// The summary statistics (codes 10 to 38, summary_operator.cpp): a scalar each.
Status xop_summary(Object* self, ExpOpData* d, FuncInfo* term);
// The sort and rank terms (codes 1 to 4, sort_operator.cpp): the term's column
// declared first on the result data object, then the source rows put with
// the sorted values or rank positions.
Status xop_sort_declare(ExpOpData* d, FuncInfo* term);
Status xop_sort_rows(Object* self, ExpOpData* d, FuncInfo* term);
