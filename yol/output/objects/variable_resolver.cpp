/*
 * Turns a name in an expression into a number or a reference into the data row, rewriting the node
 * in place. yol_resolve_variable tries the data object's scalars first and its columns second, so
 * a numeric scalar hides a column of the same name. What it finds is also noted in the context,
 * which the names of one expression share: the row count only grows, and the result kind moves to
 * column and is not moved back here. Resolve_variables is the callback form, which turns "nothing
 * matched" into success.
 */
#include "yol/output/objects/variable_resolver.h"

#include <charconv>
#include <string>
#include <string_view>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/core/keyed_values.h"
#include "yol/include/data_records.h"
#include "yol/include/string_services.h"

namespace {
constexpr char kObservations[] = "___NOBS___";

// A text that is a number and nothing else (blanks around it aside).
bool read_number(std::string_view text, double* out) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  // Only blanks are trimmed, so a tab makes the text no number. " +5 " becomes "+5" here and "5"
  // after the next line.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // from_chars accepts a leading minus but not a plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12abc" stops at the "a" and answers false with *out
  // untouched, as does a value out of range.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  *out = value;
  return true;
}

void make_constant(ExprNode* node, VariableContext* c, double value) {
  expr_make_number(node, value);
  // Only an unset count is raised, so a larger count taken from a column stays.
  if (c->rows == 0) c->rows = 1.0;
}

// A scalar's value as a number, or as a handle whose text is looked at next.
enum class ScalarKind { none, number, text };
ScalarKind scalar_value(Object* strings, const AttributeItem& v, double* number, StringHandle* text) {
  switch (v.type) {
    case ty::i16: *number = v.v.i16; return ScalarKind::number;
    case ty::i32: *number = v.v.i32; return ScalarKind::number;
    case ty::i64: *number = static_cast<double>(v.v.i64); return ScalarKind::number;
    case ty::dbl: *number = v.v.d; return ScalarKind::number;
    case ty::handle:
      // Answering none leaves the caller with the original name, which may still be a column's.
      if (!v.v.ptr) return ScalarKind::none;
      *text = static_cast<StringHandle>(v.v.ptr);
      return ScalarKind::text;
    case ty::text: {
      const std::string_view t = v.text_view();
      *text = yolstxt(strings, t.data(), size32(t.size()));
      return *text ? ScalarKind::text : ScalarKind::none;
    }
    default: return ScalarKind::none;
  }
}

void bind_column(ExprNode* node, const ColumnRecord* col) {
  switch (col->type) {
    case coltype::i16: expr_make_row_value(node, exprrow::int16, col->row_offset, 2); break;
    case coltype::i32: expr_make_row_value(node, exprrow::int32, col->row_offset, 4); break;
    case coltype::i64: expr_make_row_value(node, exprrow::int64, col->row_offset, 8); break;
    case coltype::number: expr_make_row_value(node, exprrow::real, col->row_offset, 8); break;
    default: expr_make_row_value(node, exprrow::text, col->row_offset, col->width); break;
  }
}

void use_column(ExprNode* node, VariableContext* c, const ColumnRecord* col) {
  c->result_kind = varkind::column;
  if (col->scalars) {
    const AttributeItem n = yolscvl(col->scalars, yolstxt(c->strings, kObservations, sizeof kObservations - 1), true);
    // Keeps the largest count: columns of 10 and 25 observations give 25 in either order. A count
    // that is not a double is ignored.
    if (n.type == ty::dbl && n.v.d > c->rows) c->rows = n.v.d;
  }
  bind_column(node, col);
}
}  // namespace

Status yol_resolve_variable(ExprNode* node, VariableContext* c) {
  if (!node) return 0;
  AttributeItem got[] = {item_obj_out(attr::scalar_name), item_of(attr::first_column, ty::v64),
                         item_i32(attr::column_count, 0)};
  // This comes before the node's kind is tested, so a failing data object is reported even for a
  // node that is no name.
  if (Status s = send(c->data, sel::get_attrs, std::span<AttributeItem>(got)); failed(s)) return s;
  if (node->kind != exprkind::name) return kVariableUnresolved;
  Object* scalars = got[0].v.obj;
  const auto* column = static_cast<const ColumnRecord*>(got[1].v.ptr);
  const int32_t columns = item_int(got[2]);

  StringHandle searched = yolstxt(c->strings, node->name, node->name_length);
  StringHandle text = nullptr;
  if (scalars && searched) {
    double number = 0;
    switch (scalar_value(c->strings, yolscvl(scalars, searched, false), &number, &text)) {
      case ScalarKind::number: make_constant(node, c, number); return 0;
      // From here the columns are searched by the scalar's text, and a non-null `text` marks that
      // this happened.
      case ScalarKind::text: searched = text; break;
      case ScalarKind::none: break;
    }
  }
  bool matched = false;
  // The walk ends at the count or at the end of the list, whichever comes first.
  for (int32_t i = 0; column && i < columns && !matched; ++i, column = column->next) {
    if (column->scalars) {
      const AttributeItem alias = yolscvl(column->scalars, searched, true);
      if (alias.type == ty::handle && alias.v.ptr) searched = static_cast<StringHandle>(alias.v.ptr);
    }
    // Handles are compared, not characters, so a match relies on equal names having one handle in
    // the string manager.
    if (column->name && column->name == searched) {
      use_column(node, c, column);
      matched = true;
    }
  }
  if (!text) return matched ? 0 : kVariableUnresolved;
  double value = 0;
  if (read_number(yolgstr_copy(c->strings, text), &value)) make_constant(node, c, value);
  return 0;
}

Status Resolve_variables(ExprNode* node, void* context) {
  const Status s = yol_resolve_variable(node, static_cast<VariableContext*>(context));
  return s == kVariableUnresolved ? 0 : s;
}
