// The operators of the expression-operator data source, by operator code.
// An operator's set-up runs once per term with the stage allocated and the
// arguments resolved; it reads the source through the object's reader,
// declares its result columns (xop_declare_column) and sets the stage's rows.
// The row loop then asks `value` for each of the stage's rows and calls
// `finish` one past its last. Further operator families add a row to the
// table in operators.cpp.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "yol/output/graph/graph_store.h"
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
  // Frees the stage's work and clears it; called one row past the stage's
  // rows, or when the level ends early with the work still set. Null:
  // nothing to finish.
  void (*finish)(OperatorStage* stage);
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
// A result column beyond the term's own one: its name suffix, label, type,
// format and the column whose format attributes it takes.
struct XopColumn {
  const char* suffix = nullptr;      // after the term's result name; null: the name alone
  StringHandle label = nullptr;      // null: the term's label
  int32_t type = 5;                  // a double
  int32_t width = 8;
  StringHandle format_name = nullptr;  // null: `like`'s
  const ColumnRecord* like = nullptr;  // format name, width, decimals and best method as it has them
  std::vector<std::pair<StringHandle, double>> properties;
};
Status xop_declare(ExpOpData* d, const FuncInfo* term, int32_t slot, const XopColumn& column);
// The term's result name followed by a suffix, as a handle (null when out of memory).
StringHandle xop_suffixed(ExpOpData* d, const FuncInfo* term, const char* suffix);
// A handle of a text of the level's strings.
StringHandle xop_text(ExpOpData* d, std::string_view text);
// A message's text of a table, as a handle (null when the catalogue has none).
StringHandle xop_message(ExpOpData* d, int32_t table, int32_t number);
// A named argument of the term (the first), else null.
const TermArgument* xop_option(ExpOpData* d, const FuncInfo* term, const char* name);
// A named option's word among `words` (kinds 0 or 2 as `kinds` allows):
// its position from 1, 0 when absent or another word.
int32_t xop_word_option(ExpOpData* d, const FuncInfo* term, const char* name, std::initializer_list<const char*> words,
                        bool text_kind, bool dynamic_kind);
// The current value of a numeric column (int16, int32, int64 or double) as
// a double; false for a column of another type.
bool xop_read_number(const ColumnRecord* c, double* value);
bool xop_numeric(const ColumnRecord* c);
// The rows a stage reads: the source's, at most the column's "___NOBS___".
int64_t xop_rows_to_read(const ExpOpData* d, const OperatorStage* stage);
// Up to `most` next rows of the columns' numbers, each column's into its
// array of `out` (missing for a column of another type); `*got` the rows
// read, fewer at the source's end. Rows the source spool keeps are read
// where they lie rather than one at a time through the value buffers.
Status xop_next_values(ExpOpData* d, std::span<const ColumnRecord* const> columns, std::span<double* const> out,
                       int64_t most, int64_t* got);
// Reads `rows` rows of numeric columns into one series each (missing values
// as they are); the reader is attached to exactly these columns first.
Status xop_read_series(ExpOpData* d, const std::vector<const ColumnRecord*>& columns, int64_t rows,
                       std::vector<std::vector<double>>* series);
// The source rewound: rows delivered start over.
Status xop_rewind(ExpOpData* d);
// A double array of the level's pool (null when out of memory).
double* xop_doubles(ExpOpData* d, int64_t count);

// A named number option of the term ("Max"): false when absent or missing.
bool xop_number_option(ExpOpData* d, const FuncInfo* term, const char* name, double* value);
// The term's first resolved column argument, else null.
const ColumnRecord* xop_column_argument(const FuncInfo* term);
// A column record of a data object by number (from 1).
ColumnRecord* xop_column(Object* data, int32_t number);
// The column arguments of the term in order (resolved ones), with their option names.
std::vector<const TermArgument*> xop_column_arguments(const FuncInfo* term);
// Number options as int32: truncation toward zero, NaN the largest int32.
int32_t xop_truncate(double value);
bool xop_missing(double value);
double xop_missing_value();

// The row operators (row_operators.cpp).
Status xop_numerate(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_lags(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_clags(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_dropmissing(Object* self, ExpOpData* d, FuncInfo* term);
void xop_counter_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
void xop_array_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
// The summary statistics (codes 10 to 38, summary_operator.cpp): a scalar
// each. The set-up checks the term's column; xop_summaries, once the level's
// stages are set up, computes every summary term of the level in one read of
// the source and tells `warn` of each term that failed.
Status xop_summary(Object* self, ExpOpData* d, FuncInfo* term);
void xop_summaries(ExpOpData* d, void (*warn)(ExpOpData* d, const FuncInfo* term, Status s));
// The sort and rank terms (codes 1 to 4, sort_operator.cpp): the term's column
// declared first on the result data object, then the source rows put with
// the sorted values or rank positions.
Status xop_sort_declare(ExpOpData* d, FuncInfo* term);
Status xop_sort_rows(Object* self, ExpOpData* d, FuncInfo* term);
// The distribution operators (distribution_operators.cpp): BIN (8), the
// density fits (75 to 84), ELLIPSE (39) and BOX (86).
Status xop_bin(Object* self, ExpOpData* d, FuncInfo* term);
void xop_bin_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
void xop_bin_finish(OperatorStage* stage);
Status xop_fit(Object* self, ExpOpData* d, FuncInfo* term);
void xop_fit_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
void xop_fit_finish(OperatorStage* stage);
Status xop_ellipse(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_box(Object* self, ExpOpData* d, FuncInfo* term);
void xop_box_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to);
void xop_box_finish(OperatorStage* stage);
// The time-series operators (series_operators.cpp): the autocorrelation
// family (40 to 57), cross-correlations (58 to 63), SCALE (64) and the
// decomposition components (65 to 74).
Status xop_correlation(Object* self, ExpOpData* d, FuncInfo* term);
void xop_correlation_finish(OperatorStage* stage);
Status xop_crosscorrelation(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_scale(Object* self, ExpOpData* d, FuncInfo* term);
Status xop_decomposition(Object* self, ExpOpData* d, FuncInfo* term);
void xop_decomposition_finish(OperatorStage* stage);
// WHERE (9, where_operator.cpp): the source entry re-imported into the
// graph document from its own rows read as a data set.
Status xop_where(ExpOpData* d);
