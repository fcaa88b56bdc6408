// The operator table and the helpers operators share.
#include "yol/xop/operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "host/parsing/expressions.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/string_services.h"
#include "yol/output/graph/graph_assembly.h"
#include "yol/xop/source_spool.h"

namespace {
// Finds the table entry for an opcode and gives the operators shared ways to read options, pull
// numeric rows and declare result columns. Rows flow from the spool or the reader through
// xop_next_values into caller buffers, with d->delivered counting them; xop_read_series attaches
// the columns first and then pulls in chunks. A second pass needs xop_rewind, which sets that
// count back. The declaring helpers end in xop_declare, which keeps d->next_result_column in step
// with the columns of d->result.
constexpr XopOperator kOperators[] = {
    {opcode::numerate, opcode::numerate, 1, xop_numerate, xop_counter_value, nullptr},
    {opcode::lags, opcode::lags, 1, xop_lags, xop_counter_value, nullptr},
    {opcode::clags, opcode::clags, 1, xop_clags, xop_counter_value, nullptr},
    {opcode::dropmissing, opcode::dropmissing, 1, xop_dropmissing, xop_array_value, nullptr},
    {opcode::first_summary, opcode::last_summary, 0, xop_summary, nullptr, nullptr},
    {opcode::bin, opcode::bin, 2, xop_bin, xop_bin_value, xop_bin_finish},
    {opcode::first_fit, opcode::last_fit, 2, xop_fit, xop_fit_value, xop_fit_finish},
    {opcode::ellipse, opcode::ellipse, 0, xop_ellipse, nullptr, nullptr},
    {opcode::box, opcode::box, 4, xop_box, xop_box_value, xop_box_finish},
    {opcode::first_acf, opcode::last_acf, 1, xop_correlation, xop_array_value, xop_correlation_finish},
    {opcode::first_ccf, opcode::last_ccf, 1, xop_crosscorrelation, xop_array_value, nullptr},
    {opcode::scale, opcode::scale, 1, xop_scale, xop_array_value, nullptr},
    {opcode::first_decomposition, opcode::last_decomposition, 1, xop_decomposition, xop_array_value,
     xop_decomposition_finish},
};
}  // namespace

// Both ends of an entry's code range count, and the first hit wins, so ranges in the table must
// not overlap. A code outside them all gives null.
const XopOperator* xop_operator(int32_t code) {
  for (const XopOperator& o : kOperators)
    if (code >= o.first_code && code <= o.last_code) return &o;
  return nullptr;
}

// Two tests, because a NaN that arithmetic produced counts as missing just as the host's own
// missing value does.
bool xop_missing(double value) { return expr_is_missing(value) || std::isnan(value); }
// Asked for each value a reader delivers: made once.
double xop_missing_value() {
  static const double missing = expr_missing();
  return missing;
}

// Cuts toward zero and clamps: 2.9 gives 2, -2.9 gives -2, 3e9 gives 2147483647, and NaN also
// gives 2147483647. The limits are tested before the cast because casting a double outside the
// int32 range is undefined.
int32_t xop_truncate(double value) {
  if (std::isnan(value) || value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

namespace {
// Option names and their words belong to the template language, where case
// does not count: the compiler writes them as the class system names them
// (TYPE="predicted"), the operators ask for them as written here (Type,
// Predicted).
bool same_word(ExpOpData* d, StringHandle handle, std::string_view word) {
  // A null handle matches no word, not even an empty one.
  if (!handle) return false;
  if (handle == xop_text(d, word)) return true;
  const std::string text = yolgstr_copy(d->strings, handle);
  // The lengths must agree first: strncasecmp stops after word.size() letters, so without that
  // test "Typename" would match "Type".
  return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}
}  // namespace

// A missing number does not end the search: a later argument of the same name can still supply the
// value. When nothing fits, *value is left untouched, so a default set by the caller survives.
bool xop_number_option(ExpOpData* d, const FuncInfo* term, const char* name, double* value) {
  for (int32_t i = 0; i < term->argument_count; ++i) {
    const TermArgument& a = term->arguments[i];
    if (a.kind != termkind::number || !same_word(d, a.option_name, name) || xop_missing(a.value.number))
      continue;
    *value = a.value.number;
    return true;
  }
  return false;
}

// The first argument of that name is returned whatever its kind, so the caller must check kind
// before reading the value. The pointer leads into the term's own argument array.
const TermArgument* xop_option(ExpOpData* d, const FuncInfo* term, const char* name) {
  for (int32_t i = 0; i < term->argument_count; ++i)
    if (same_word(d, term->arguments[i].option_name, name)) return &term->arguments[i];
  return nullptr;
}

// Returns the place of the option's word in the list, counted from 1: with the words A, B, C the
// value "b" gives 2. Zero covers an absent option, a kind not admitted by the flags, and a word
// not in the list.
int32_t xop_word_option(ExpOpData* d, const FuncInfo* term, const char* name, std::initializer_list<const char*> words,
                        bool text_kind, bool dynamic_kind) {
  const TermArgument* a = xop_option(d, term, name);
  if (!a || !((text_kind && a->kind == termkind::text) || (dynamic_kind && a->kind == termkind::dynamic))) return 0;
  int32_t position = 0;
  for (const char* word : words) {
    ++position;
    if (same_word(d, a->value.text, word)) return position;
  }
  return 0;
}

// Keeps argument order and repeats. Each pointer returned has a non-null column.
std::vector<const TermArgument*> xop_column_arguments(const FuncInfo* term) {
  std::vector<const TermArgument*> out;
  for (int32_t i = 0; i < term->argument_count; ++i)
    if (term->arguments[i].kind == termkind::column && term->arguments[i].column) out.push_back(&term->arguments[i]);
  return out;
}

// These are the four types numbers_at converts; a type added to one must be added to the other.
// Null gives false.
bool xop_numeric(const ColumnRecord* c) {
  return c && (c->type == coltype::i16 || c->type == coltype::i32 || c->type == coltype::i64 ||
               c->type == coltype::number);
}

namespace {
template <typename T>
bool numbers_as(const uint8_t* at, size_t stride, int64_t n, double* out) {
  for (int64_t i = 0; i < n; ++i, at += stride) {
    T x;
    // Copied bytewise because a value inside a packed row need not be aligned for its type.
    std::memcpy(&x, at, sizeof x);
    out[i] = static_cast<double>(x);
  }
  return true;
}

// The values of a numeric column in `n` rows `stride` bytes apart into
// `out`; false (nothing written) for a column of another type.
bool numbers_at(const ColumnRecord* c, const uint8_t* at, size_t stride, int64_t n, double* out) {
  switch (c->type) {
    case coltype::i16: return numbers_as<int16_t>(at, stride, n, out);
    case coltype::i32: return numbers_as<int32_t>(at, stride, n, out);
    case coltype::i64: return numbers_as<int64_t>(at, stride, n, out);
    case coltype::number: return numbers_as<double>(at, stride, n, out);
    default: return false;
  }
}
}  // namespace

// Reads the current row's value at c->source; a single value makes the stride irrelevant. False
// leaves *value untouched.
bool xop_read_number(const ColumnRecord* c, double* value) {
  return numbers_at(c, static_cast<const uint8_t*>(c->source), 0, 1, value);
}

// Each out[k] needs room for `most` values. On success, *got below `most` means the rows ran out;
// on failure it counts the rows completed before the error.
Status xop_next_values(ExpOpData* d, std::span<const ColumnRecord* const> columns, std::span<double* const> out,
                       int64_t most, int64_t* got) {
  *got = 0;
  // With 100 source rows and 96 delivered, a request for 10 is cut to 4.
  most = std::min(most, d->source_rows - d->delivered);
  SourceSpool* spool = d->spool;
  std::vector<int32_t> places;
  // Places are gathered only during a replay. If none are, or one column has place -1, the whole
  // call goes row by row, so the columns of a row stay together.
  for (const ColumnRecord* c : columns)
    if (spool && spool->replaying()) places.push_back(spool->place_of(c));
  // Rows the spool keeps are read where they lie, each column at its place.
  const bool in_place = !places.empty() && std::find(places.begin(), places.end(), -1) == places.end();
  while (*got < most) {
    int64_t taken = 1;
    if (in_place) {
      const uint8_t* rows = nullptr;
      if (Status s = spool->take(most - *got, &rows, &taken); failed(s)) return s;
      // No rows taken ends the call as a success; going on would loop forever.
      if (taken == 0) return 0;
      // A column that cannot be converted is filled with missing values over the same rows, so the
      // outputs stay aligned.
      for (size_t k = 0; k < columns.size(); ++k)
        if (!numbers_at(columns[k], rows + places[k], size_t(spool->row_bytes()), taken, out[k] + *got))
          std::fill_n(out[k] + *got, taken, xop_missing_value());
    } else {
      if (Status s = xop_next_row(d); failed(s)) return s;
      for (size_t k = 0; k < columns.size(); ++k)
        if (!xop_read_number(columns[k], out[k] + *got)) out[k][*got] = xop_missing_value();
    }
    *got += taken;
    d->delivered += taken;
  }
  return 0;
}

// A stage count of zero or less means no limit: with 200 source rows, 0 gives 200, 50 gives 50 and
// 500 gives 200.
int64_t xop_rows_to_read(const ExpOpData* d, const OperatorStage* stage) {
  return stage->input_count > 0 ? std::min(stage->input_count, d->source_rows) : d->source_rows;
}

// The count and the spool go back even if the reader's reset fails, and that status is returned
// last. Were the count left at its end, xop_next_values would find no rows remaining.
Status xop_rewind(ExpOpData* d) {
  Status s = send(d->reader, sel::reset);
  d->delivered = 0;
  if (d->spool) d->spool->restart();
  return s;
}

// A count of zero or less still asks for one double, so the pool is never asked for zero bytes.
double* xop_doubles(ExpOpData* d, int64_t count) {
  return static_cast<double*>(pool_alloc(d->pool, sizeof(double) * size_t(std::max<int64_t>(count, 1))));
}

// All series end with the same length, which is below `rows` when the source is shorter. After a
// failed status their tails may hold zeros that were never read, so they must not be used.
Status xop_read_series(ExpOpData* d, const std::vector<const ColumnRecord*>& columns, int64_t rows,
                       std::vector<std::vector<double>>* series) {
  std::vector<int32_t> numbers;
  for (const ColumnRecord* c : columns) {
    if (!xop_numeric(c)) return kXopNoColumn;
    // Columns 3, 5, 3 attach as 3 and 5, yet all three series are filled.
    if (std::find(numbers.begin(), numbers.end(), c->number) == numbers.end()) numbers.push_back(c->number);
  }
  if (Status s = xop_attach(d, &numbers); failed(s)) return s;
  constexpr int64_t kChunk = 4096;
  series->assign(columns.size(), {});
  for (auto& one : *series) one.reserve(size_t(std::max<int64_t>(rows, 0)));
  std::vector<double*> out(columns.size());
  for (int64_t got = 0, read = 0; got < rows; got += read) {
    // 10000 rows are read as 4096, 4096 and 1808.
    const int64_t n = std::min(kChunk, rows - got);
    for (size_t k = 0; k < columns.size(); ++k) {
      (*series)[k].resize(size_t(got + n));
      // Taken after the resize, which may move the data.
      out[k] = (*series)[k].data() + got;
    }
    if (Status s = xop_next_values(d, columns, out, n, &read); failed(s)) return s;
    // A short read means the source is finished; the trim removes the zeros that resize put beyond
    // the last row read.
    if (read < n) {
      for (auto& one : *series) one.resize(size_t(got + read));
      break;
    }
  }
  return 0;
}

const ColumnRecord* xop_column_argument(const FuncInfo* term) {
  for (int32_t i = 0; i < term->argument_count; ++i)
    if (term->arguments[i].kind == termkind::column && term->arguments[i].column) return term->arguments[i].column;
  return nullptr;
}

// Walks the chain of columns from the head the object hands out. Null means either that the
// request failed or that no column has this number.
ColumnRecord* xop_column(Object* data, int32_t number) {
  AttributeItem first = item_of(attr::first_column, ty::v64);
  if (failed(send(data, sel::get_attrs, first))) return nullptr;
  for (auto* c = static_cast<ColumnRecord*>(first.v.ptr); c; c = c->next)
    if (c->number == number) return c;
  return nullptr;
}

Status xop_declare_column(ExpOpData* d, const FuncInfo* term, int32_t slot, StringHandle property, double value) {
  return xop_declare_typed(d, term, slot, coltype::number, 8, property, value);
}

Status xop_declare_typed(ExpOpData* d, const FuncInfo* term, int32_t slot, int32_t type, int32_t width,
                         StringHandle property, double value) {
  XopColumn column;
  column.type = type;
  column.width = width;
  // Without a property the value is ignored.
  if (property) column.properties.emplace_back(property, value);
  return xop_declare(d, term, slot, column);
}

StringHandle xop_text(ExpOpData* d, std::string_view text) {
  return yolstxt(d->strings, text.data(), size32(text.size()));
}

// Without a suffix the term's own handle is returned; otherwise "y" with suffix "_n" gives a new
// text "y_n".
StringHandle xop_suffixed(ExpOpData* d, const FuncInfo* term, const char* suffix) {
  if (!suffix) return term->result_name;
  return xop_text(d, yolgstr_copy(d->strings, term->result_name) + suffix);
}

StringHandle xop_message(ExpOpData* d, int32_t table, int32_t number) {
  const Message* m = host_message(table, number);
  return m ? xop_text(d, m->text) : nullptr;
}

// Creates one result column with its own value storage and ties it to the stage's slot, which must
// already exist. The column number is implied by the order of calls.
Status xop_declare(ExpOpData* d, const FuncInfo* term, int32_t slot, const XopColumn& column) {
  OperatorStage* stage = term->stage;
  // At least 8 bytes, so a width of 4 takes 8 and a width of 40 takes 40.
  const size_t room = static_cast<size_t>(std::max(column.width, 8));
  auto* place = static_cast<uint8_t*>(pool_alloc(d->pool, room));
  if (!place) return st::out_of_memory;
  std::memset(place, 0, room);
  const StringHandle name = xop_suffixed(d, term, column.suffix);
  if (!name) return st::out_of_memory;
  // Order matters here: each scalar_value follows the scalar_name it belongs to, and the same two
  // attributes repeat for every pair.
  std::vector<AttributeItem> items = {
      graph_handle_item(attr::name, name),
      graph_handle_item(attr::label, column.label ? column.label : term->label),
      item_i32(attr::value_type, column.type),
      item_i32(attr::length, column.width),
      item_ptr(attr::source, place),
      graph_handle_item(attr::scalar_name, xop_text(d, "___NOBS___")),
      item_double(attr::scalar_value, static_cast<double>(stage->rows)),
      graph_handle_item(attr::scalar_name, xop_text(d, "___LEVEL___")),
      item_i32(attr::scalar_value, term->level)};
  // A format named outright wins over that of the model column.
  StringHandle format = column.format_name;
  if (!format && column.like) format = column.like->format_name;
  if (format) items.push_back(graph_handle_item(attr::format_name, format));
  if (const ColumnRecord* like = column.like) {
    // Zero is passed on as a real width; only a negative one counts as not declared.
    if (like->declared_width >= 0) items.push_back(item_i32(attr::col_width, like->declared_width));
    if (like->declared_decimals >= 0) items.push_back(item_i32(attr::decimals, like->declared_decimals));
    if (like->best_method) items.push_back(item_i32(attr::best_formats, like->best_method));
  }
  for (const auto& [property, value] : column.properties) {
    items.push_back(graph_handle_item(attr::scalar_name, property));
    items.push_back(item_double(attr::scalar_value, value));
  }
  if (Status s = send(d->result, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  // Finds the new column by the number expected for it, so columns added to d->result by another
  // route would break the match.
  ColumnRecord* c = xop_column(d->result, d->next_result_column);
  if (!c) return st::bad_item;
  graph_empty_value(c, place);
  stage->slots[slot].column = c;
  // The first column's storage also becomes d->row, with its width beside it.
  if (d->next_result_column == 1) {
    d->row = place;
    d->first_width = column.width;
  }
  // Reached only on success, so a failed declaration does not use up a number.
  ++d->next_result_column;
  return 0;
}
