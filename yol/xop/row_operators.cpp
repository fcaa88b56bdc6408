// The row operators that number rows and keep values: NUMERATE, LAGS, CLAGS
// and DROPMISSING. Each makes one double column.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "yol/include/string_services.h"
#include "yol/xop/operators.h"

namespace {

// Stage rows by "Max" (plus `extra`), else the term column's "___NOBS___",
// else the source rows.
Status counted_rows(ExpOpData* d, FuncInfo* term, int64_t extra) {
  if (!xop_column_argument(term)) return kXopNoColumn;
  OperatorStage* stage = term->stage;
  double max = 0;
  if (xop_number_option(d, term, "Max", &max)) stage->rows = int64_t{xop_truncate(max)} + extra;
  if (stage->rows == 0) stage->rows = stage->input_count ? stage->input_count : d->source_rows;
  if (stage->rows < 0) stage->rows = 0;
  return xop_declare_column(d, term, 0);
}

// Where a counter stage counts from: NUMERATE 1, LAGS 0, CLAGS -(rows div 2).
struct Counter {
  int64_t start;
};

Status with_counter(ExpOpData* d, FuncInfo* term, int64_t start) {
  auto* c = static_cast<Counter*>(pool_alloc(d->pool, sizeof(Counter)));
  if (!c) return st::out_of_memory;
  c->start = start;
  term->stage->slots[0].value_source = c;
  return 0;
}
}  // namespace

Status xop_numerate(Object*, ExpOpData* d, FuncInfo* term) {
  Status s = counted_rows(d, term, 0);
  return failed(s) ? s : with_counter(d, term, 1);
}

Status xop_lags(Object*, ExpOpData* d, FuncInfo* term) {
  Status s = counted_rows(d, term, 1);
  return failed(s) ? s : with_counter(d, term, 0);
}

// CLAGS needs no column: -Max .. Max, or the single row 0.
Status xop_clags(Object*, ExpOpData* d, FuncInfo* term) {
  OperatorStage* stage = term->stage;
  double max = 0;
  if (xop_number_option(d, term, "Max", &max)) {
    const double doubled = max * 2.0;
    stage->rows = std::isnan(doubled) || doubled >= 2147483647.0 ? 2147483647 : int64_t(doubled) + 1;
  }
  if (stage->rows <= 0) stage->rows = 1;
  Status s = with_counter(d, term, -(stage->rows / 2));
  return failed(s) ? s : xop_declare_column(d, term, 0);
}

void xop_counter_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to) {
  const auto* c = static_cast<const Counter*>(stage->slots[slot].value_source);
  const double value = static_cast<double>(c->start + row);
  std::memcpy(to, &value, sizeof value);
}

// The non-missing values of a column, in source order. Rows are the source's
// own (the column's "___NOBS___" when it has one); integers count as numbers;
// a text column is refused.
Status xop_dropmissing(Object*, ExpOpData* d, FuncInfo* term) {
  const ColumnRecord* c = xop_column_argument(term);
  if (!c) return kXopNoColumn;
  if (!xop_numeric(c)) return kXopNoColumn;
  OperatorStage* stage = term->stage;
  const int64_t rows = xop_rows_to_read(d, stage);
  auto* values = static_cast<double*>(pool_alloc(d->pool, sizeof(double) * size_t(std::max<int64_t>(rows, 1))));
  if (!values) return kXopNoColumn;
  double max = -std::numeric_limits<double>::infinity();
  int64_t kept = 0;
  for (int64_t r = 0; r < rows; ++r) {
    if (Status s = xop_next_row(d); failed(s)) return s;
    ++d->delivered;
    double v = 0;
    xop_read_number(c, &v);
    if (xop_missing(v)) continue;
    values[kept++] = v;
    max = std::max(max, v);
  }
  stage->rows = kept;
  stage->slots[0].value_source = values;
  const StringHandle key = yolstxt(d->strings, "DROPMISSING_MAX", 15);
  return xop_declare_column(d, term, 0, key, kept ? max : xop_missing_value());
}

void xop_array_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to) {
  std::memcpy(to, static_cast<const double*>(stage->slots[slot].value_source) + row, sizeof(double));
}
