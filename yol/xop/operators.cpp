// The operator table and the helpers operators share.
#include "yol/xop/operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "host/expressions.h"
#include "host/methods.h"
#include "host/pools.h"
#include "yol/include/string_services.h"
#include "yol/output/graph/graph_assembly.h"

namespace {
constexpr XopOperator kOperators[] = {
    {opcode::numerate, opcode::numerate, 1, xop_numerate, xop_counter_value, nullptr},
    {opcode::lags, opcode::lags, 1, xop_lags, xop_counter_value, nullptr},
    {opcode::clags, opcode::clags, 1, xop_clags, xop_counter_value, nullptr},
    {opcode::dropmissing, opcode::dropmissing, 1, xop_dropmissing, xop_array_value, nullptr},
    {opcode::first_summary, opcode::last_summary, 0, xop_summary, nullptr, nullptr},
};
}  // namespace

AttributeItem xop_handle(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

const XopOperator* xop_operator(int32_t code) {
  for (const XopOperator& o : kOperators)
    if (code >= o.first_code && code <= o.last_code) return &o;
  return nullptr;
}

bool xop_missing(double value) { return expr_is_missing(value) || std::isnan(value); }
double xop_missing_value() { return expr_missing(); }

int32_t xop_truncate(double value) {
  if (std::isnan(value) || value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

bool xop_number_option(ExpOpData* d, const FuncInfo* term, const char* name, double* value) {
  const StringHandle wanted = yolstxt(d->strings, name, static_cast<int32_t>(std::strlen(name)));
  for (int32_t i = 0; i < term->argument_count; ++i) {
    const TermArgument& a = term->arguments[i];
    if (a.kind != termkind::number || !a.option_name || a.option_name != wanted || xop_missing(a.value.number))
      continue;
    *value = a.value.number;
    return true;
  }
  return false;
}

const ColumnRecord* xop_column_argument(const FuncInfo* term) {
  for (int32_t i = 0; i < term->argument_count; ++i)
    if (term->arguments[i].kind == termkind::column && term->arguments[i].column) return term->arguments[i].column;
  return nullptr;
}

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
  OperatorStage* stage = term->stage;
  const size_t room = static_cast<size_t>(std::max(width, 8));
  auto* place = static_cast<uint8_t*>(pool_alloc(d->pool, room));
  if (!place) return st::out_of_memory;
  std::memset(place, 0, room);
  std::vector<AttributeItem> items = {
      xop_handle(attr::name, term->result_name),
      xop_handle(attr::label, term->label),
      item_i32(attr::value_type, type),
      item_i32(attr::length, width),
      item_ptr(attr::source, place),
      xop_handle(attr::scalar_name, yolstxt(d->strings, "___NOBS___", 10)),
      item_double(attr::scalar_value, static_cast<double>(stage->rows)),
      xop_handle(attr::scalar_name, yolstxt(d->strings, "___LEVEL___", 11)),
      item_i32(attr::scalar_value, term->level)};
  if (property) {
    items.push_back(xop_handle(attr::scalar_name, property));
    items.push_back(item_double(attr::scalar_value, value));
  }
  if (Status s = send(d->result, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  ColumnRecord* c = xop_column(d->result, d->next_result_column);
  if (!c) return st::bad_item;
  graph_empty_value(c, place);
  stage->slots[slot].column = c;
  if (d->next_result_column == 1) {
    d->row = place;
    d->first_width = width;
  }
  ++d->next_result_column;
  return 0;
}
