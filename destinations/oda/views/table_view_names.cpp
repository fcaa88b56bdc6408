// YOL.TABLE_VIEW: the names in column expressions and in translation and
// cell-style lists, resolved once in the second set-up pass, and the
// evaluation of expression columns, once per row through each column's cache
// (a column that several expressions use is evaluated once).
//
// The compiler marks each name with its kind (the node's `resolution`):
//   376  a name of the column list, or a scalar of the column's own scope
//   504  the compiling column's own value
//   544  a macro variable used as text; 625 one read as a number
//   596  an expression variable ("_row_", "_col_", "_val_", "_label_" ...)
//   624  refused
// Column values become row places (data columns) or callbacks (expression
// columns, variables), so that evaluating a row needs no lookup by name.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "destinations/oda/include/table_view.h"
#include "host/formats/format_values.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kColumnName = 376;
constexpr int32_t kOwnValue = 504;
constexpr int32_t kMacroText = 544;
constexpr int32_t kVariable = 596;
constexpr int32_t kRefused = 624;
constexpr int32_t kMacroNumber = 625;
constexpr Status kDropped = st::make(0x80000000u);
constexpr int16_t kVariableWidth = 175;  // texts of variables are cut to the result record's buffer

// The context resolve_name receives as its untyped argument. It lives on the stack of the function
// that starts a resolution, so a callback must not keep a pointer to it. A referenced column gets
// a Resolving of its own.
struct Resolving {
  TableViewData* d;
  ViewColumn* column;  // the compiling column
};

// What a variable callback reads.
enum class VarKind { value, row, column_position, scoped };
struct VariableRef {
  TableViewData* d;
  ViewColumn* column;
  StringHandle name;
  VarKind kind;
};

std::string_view node_name(const ExprNode* node) {
  return {node->name, static_cast<size_t>(std::clamp<int32_t>(node->name_length, 0, kExprNameMax))};
}

bool same_word(std::string_view a, const char* b) {
  return wzsteqn(a.data(), size32(a.size()), b, wzstlen(b)) == 1;
}

Object* strings_of(const TableViewData* d) { return d->view.interface_copy.string_manager; }

// The first scope of the list that holds the name (get 175), or an item of zeros.
AttributeItem scoped_value(Object** scopes, int32_t count, StringHandle name) {
  for (int32_t i = 0; i < count; ++i) {
    if (!scopes[i]) continue;
    AttributeItem key = item_of(attr::positional, ty::handle);
    key.v.ptr = name;
    AttributeItem value = item_of(attr::positional, 0);
    if (send(scopes[i], sel::get, key, value) != 0) continue;
    // A list answer stands for its first item; an empty list gives the item of type 0, which
    // resolve_name reads as "not held".
    if (value.type == ty::list) return value.p.items && value.v.counted.len > 0 ? value.p.items[0] : item_of(0, 0);
    return value;
  }
  return item_of(0, 0);
}

// Cuts the text to the result's own buffer and points text there. A plain copy of the result
// therefore still points into its source, which column_value has to correct.
void text_result(ExprResult* out, const char* text, int32_t length) {
  const int32_t n = std::clamp<int32_t>(length, 0, static_cast<int32_t>(sizeof out->buffer));
  if (n > 0) std::memcpy(out->buffer, text, static_cast<size_t>(n));
  out->type = exprres::text;
  out->length = n;
  out->text = out->buffer;
}

void number_result(ExprResult* out, double v) {
  out->type = exprres::number;
  out->number = v;
}

// A scope value as an expression result; a name no scope holds is missing.
void convert(const AttributeItem& v, Object* strings, ExprResult* out) {
  switch (v.type) {
    case ty::byte: {
      const char c = static_cast<char>(v.v.b);
      return text_result(out, &c, 1);
    }
    case ty::i16: return number_result(out, v.v.i16);
    case ty::i32: return number_result(out, v.v.i32);
    case ty::i64: return number_result(out, static_cast<double>(v.v.i64));
    case ty::flag: return number_result(out, v.p.flag);
    case ty::dbl: return number_result(out, v.v.d);
    case ty::text: return text_result(out, v.p.text, v.p.text ? v.v.counted.len : 0);
    case ty::handle: {
      const std::string_view t = tv_text(strings, static_cast<StringHandle>(v.v.ptr));
      return text_result(out, t.data(), size32(t.size()));
    }
    default: return number_result(out, expr_missing());
  }
}

Status variable_value(void* arg, const void*, ExprResult* out) {
  const auto* ref = static_cast<const VariableRef*>(arg);
  const ViewColumn* c = ref->column;
  switch (ref->kind) {
    case VarKind::value:
      if (c->value_is_text) text_result(out, c->value_text, c->value_length);
      else number_result(out, c->number);
      return 0;
    case VarKind::row: number_result(out, ref->d->table.row_number); return 0;
    case VarKind::column_position: number_result(out, c->position); return 0;
    case VarKind::scoped:
      convert(scoped_value(c->scopes, c->scope_count, ref->name), strings_of(ref->d), out);
      return 0;
  }
  return 0;
}

// The result a variable gives, as far as it is known now.
int16_t variable_result(const VariableRef& ref) {
  if (ref.kind == VarKind::row || ref.kind == VarKind::column_position) return kExprNumeric;
  // A text width is held to 1..175: a value_width of 300 declares 175, one of 0 declares 1. The
  // range test relies on the order of the integer types in coltype.
  if (ref.kind == VarKind::value)
    return ref.column->value_type == coltype::number || (ref.column->value_type >= coltype::i16 &&
                                                         ref.column->value_type <= coltype::i64)
               ? kExprNumeric
               : static_cast<int16_t>(std::clamp(ref.column->value_width, 1, int32_t{kVariableWidth}));
  // The scopes are probed once, at binding. A name that none of them holds has type 0 and is
  // declared numeric, in line with the missing number convert gives.
  const AttributeItem v = scoped_value(ref.column->scopes, ref.column->scope_count, ref.name);
  return v.type == ty::byte || v.type == ty::text || v.type == ty::handle ? kVariableWidth : kExprNumeric;
}

// The reference is allocated through the table's object, not on the stack, because the callback
// uses it for later rows. Names other than the reserved words stay scoped and are looked up again
// at each evaluation.
Status bind_variable(ExprNode* node, const Resolving& r, StringHandle name) {
  auto* ref = static_cast<VariableRef*>(tv_alloc(r.d->table.self, sizeof(VariableRef)));
  if (!ref) return st::out_of_memory;
  const std::string_view n = node_name(node);
  ref->d = r.d;
  ref->column = r.column;
  ref->name = name;
  ref->kind = VarKind::scoped;
  if (same_word(n, "_v_") || same_word(n, "_val_") || same_word(n, "_value_")) ref->kind = VarKind::value;
  else if (same_word(n, "_row_")) ref->kind = VarKind::row;
  else if (same_word(n, "_col_") || same_word(n, "_column_")) ref->kind = VarKind::column_position;
  expr_make_callback(node, variable_value, ref, variable_result(*ref));
  return 0;
}

// eval_name: a referenced column's expression for the current row, once.
Status column_value(void* arg, const void*, ExprResult* out) {
  auto* c = static_cast<ViewColumn*>(arg);
  ExprResult* r = nullptr;
  Status s = tv_evaluate(table_view_data(c->table->self), c, &r);
  if (r) *out = *r;
  // Text in the slot's own buffer was copied with the struct, so the pointer is moved to the copy;
  // otherwise out would change when the slot takes the next row's result.
  if (r && r->type == exprres::text && r->text == r->buffer) out->text = out->buffer;
  return s;
}

Status handle_value(void* arg, const void* row, ExprResult* out) {
  const auto* c = static_cast<const ViewColumn*>(arg);
  StringHandle h = nullptr;
  if (row) std::memcpy(&h, static_cast<const uint8_t*>(row) + c->value_offset, sizeof h);
  const std::string_view t = tv_text(strings_of(table_view_data(c->table->self)), h);
  text_result(out, t.data(), size32(t.size()));
  return 0;
}

// Where a data column's value lies in the row.
void bind_data_value(ExprNode* node, ViewColumn* c) {
  // A handle in the row is not its text, so it needs a callback to fetch the text. A type without
  // a case is read as an 8-byte real.
  switch (c->value_type) {
    case coltype::byte: expr_make_row_value(node, exprrow::text, c->value_offset, 1); break;
    case coltype::counted: expr_make_row_value(node, exprrow::text, c->value_offset, c->value_width); break;
    case coltype::i16: expr_make_row_value(node, exprrow::int16, c->value_offset, 2); break;
    case coltype::i32: expr_make_row_value(node, exprrow::int32, c->value_offset, 4); break;
    case coltype::i64: expr_make_row_value(node, exprrow::int64, c->value_offset, 8); break;
    case coltype::handle: expr_make_callback(node, handle_value, c, kVariableWidth); break;
    default: expr_make_row_value(node, exprrow::real, c->value_offset, 8); break;
  }
}

std::string name_text(const TableViewData* d, StringHandle h) { return std::string(tv_text(strings_of(d), h)); }

// Drops the compiling column, not the one the message names: its expression cannot be kept with a
// name that has no value.
Status drop(const Resolving& r, int32_t message, std::initializer_list<std::string> names) {
  xpmlog(tvmsg::table, message, names);
  tv_drop_column(&r.d->table, r.column);
  return kDropped;
}

Status resolve_column_expression(TableViewData* d, ViewColumn* c);

// The value of a column a name refers to (kinds 376 and 504).
Status bind_column(ExprNode* node, const Resolving& r, ViewColumn* target) {
  // The target's expression is resolved first, because its result type is needed to make the
  // callback. A target still marked as resolving is part of a cycle, or is the compiling column
  // itself, and is read from the row instead.
  if (target->expression && target->expression_state != evalstate::resolving) {
    if (!target->expression_resolved) {
      if (Status s = resolve_column_expression(r.d, target); failed(s)) return s;
    }
    expr_make_callback(node, column_value, target, target->expression->result);
    return 0;
  }
  // Example: A uses B and B uses A. Resolving A marks it and resolves B, which finds A marked. If
  // A has a data column, B reads A's raw value; if not, B is dropped, its failure returns through
  // bind_column, and A is dropped as well.
  if (target->expression) {
    if (!target->data_column)
      return drop(r, tvmsg::cycle_dropped, {name_text(r.d, target->definition_name)});
    xpmlog(tvmsg::table, tvmsg::cycle_data,
           {name_text(r.d, r.column->definition_name), name_text(r.d, target->definition_name)});
  }
  if (!target->data_column) return drop(r, tvmsg::nothing_to_show, {name_text(r.d, target->definition_name)});
  bind_data_value(node, target);
  return 0;
}

ViewColumn* column_named(ViewTable* t, Object* strings, std::string_view name) {
  for (ViewColumn* c = t->columns_first; c; c = c->next)
    if (c->definition_name && tv_text(strings, c->definition_name) == name) return c;
  for (ViewColumn* c = t->dropped; c; c = c->dropped_next)
    if (c->definition_name && tv_text(strings, c->definition_name) == name) return c;
  return nullptr;
}

Status resolve_macro(ExprNode* node, bool numeric) {
  const std::string name(node_name(node));
  std::string value;
  // An undefined macro and an empty one are treated alike: the name becomes a missing number or an
  // empty text, and the column is kept.
  if (!macro_get(name, &value) || value.empty()) {
    xpmlog(tvmsg::table, tvmsg::macro_unknown, {name});
    if (numeric) expr_make_number(node, expr_missing());
    else return expr_make_text(node, "", 0);
    return 0;
  }
  if (!numeric) return expr_make_text(node, value.data(), size32(value.size()));
  double number = 0;
  if (failed(xfxin(value.data(), size32(value.size()), 0, 0, &number)))
    xpmlog(tvmsg::table, tvmsg::format_unknown, {name});
  expr_make_number(node, number);
  return 0;
}

Status resolve_name(ExprNode* node, void* arg) {
  const Resolving& r = *static_cast<Resolving*>(arg);
  Object* strings = strings_of(r.d);
  const std::string_view name = node_name(node);
  switch (node->resolution) {
    case kColumnName: {
      StringHandle handle = yolv::yolstxt(strings, name.data(), size32(name.size()));
      if (!handle) return st::out_of_memory;
      // The column's first scope is asked before the column list, so a scalar found there hides a
      // column of the same name.
      Object* own = r.column->scopes ? r.column->scopes[0] : nullptr;
      if (own && scoped_value(&own, 1, handle).type != 0) return bind_variable(node, r, handle);
      ViewColumn* target = column_named(&r.d->table, strings, name);
      if (!target || target->dropped) return drop(r, tvmsg::unknown_name, {std::string(name)});
      return bind_column(node, r, target);
    }
    // While its own expression is compiled the column is marked, so this gives its data value.
    // From a list or a cell style it is not marked, and an expression column gives its evaluated
    // result.
    case kOwnValue: return bind_column(node, r, r.column);
    case kVariable: {
      StringHandle handle = yolv::yolstxt(strings, name.data(), size32(name.size()));
      return handle ? bind_variable(node, r, handle) : st::out_of_memory;
    }
    case kMacroText: return resolve_macro(node, false);
    case kMacroNumber: return resolve_macro(node, true);
    case kRefused: return kDropped;
    default: return expr_make_text(node, "", 0);
  }
}

// Compiles a column's expression in the view's terms; the column is marked
// while it is being resolved, so that a cycle is found.
Status resolve_column_expression(TableViewData* d, ViewColumn* c) {
  if (c->expression_resolved) return 0;
  Resolving r{d, c};
  // The mark must be set before the names are resolved and taken off on both outcomes. The same
  // field later holds the cache state, where none means that tv_evaluate has no result yet.
  c->expression_state = evalstate::resolving;
  Status s = xowrcusr(c->expression, resolve_name, &r);
  if (!failed(s) && c->expression) s = xowrtran(c->expression);
  c->expression_state = evalstate::none;
  if (failed(s)) {
    // drop may have removed this column already; a refused name or a failed translation arrives
    // here with the column still in place.
    if (!c->dropped) tv_drop_column(&d->table, c);
    return s;
  }
  c->expression_resolved = 1;
  return 0;
}
}  // namespace

Status tv_resolve_expression(TableViewData* d, ViewColumn* c) { return resolve_column_expression(d, c); }

Status tv_evaluate(TableViewData* d, ViewColumn* c, ExprResult** result) {
  ViewTable* t = &d->table;
  *result = nullptr;
  // A column without a slot, a result array or an expression gives success with a null result, so
  // callers must test the pointer as well as the status.
  if (c->expression_slot < 0 || !t->expression_results || !c->expression) return 0;
  ExprResult* slot = &t->expression_results[c->expression_slot];
  *result = slot;
  // The status is cached with the value, so a failed evaluation is not tried again within the row.
  if (c->expression_state == evalstate::number || c->expression_state == evalstate::text) return c->expression_status;
  // Referenced columns are evaluated from within this call through column_value. The recursion
  // ends because bind_column replaced cyclic references by row values.
  c->expression_status = xoweval(c->expression, t->current_row, slot);
  c->expression_state = slot->type == exprres::text ? evalstate::text : evalstate::number;
  return c->expression_status;
}

// Must run before a new row is evaluated, or tv_evaluate hands out the previous row's results. It
// must not run during resolution, as it would erase the mark that finds cycles.
void tv_reset_cache(ViewTable* t) {
  for (ViewColumn* c = t->columns_first; c; c = c->next) c->expression_state = evalstate::none;
}

// Resolving rewrites the nodes in place for one column, so a list that others also use has to be
// passed with copy set. Returns the width needed, or -1 when copying fails.
int32_t tv_resolve_list(TableViewData* d, ViewColumn* c, ConditionalList* list, int32_t width, bool copy) {
  if (copy) {
    ConditionalList copied = nullptr;
    if (failed(yolv::yolcpyf(d->table.self->pool, *list, &copied))) {
      yolv::yoldelf(&copied, d->table.self->pool);
      *list = nullptr;
      return -1;
    }
    *list = copied;
  }
  Resolving r{d, c};
  int32_t widest = 0;
  const int32_t rules = yolv::yolresf(*list, resolve_name, &r, &widest, 1);
  // With no rule left the list is given back to the pool, so without copy the caller must own it.
  if (rules <= 0) {
    yolv::yoldelf(list, d->table.self->pool);
    return width;
  }
  return std::max(width, widest);
}

// Lets the style object format one value, with resolve_name binding names for column c. The
// resolver's argument and the items are stack storage, lent for the length of the send.
Status tv_format_val(TableViewData* d, ViewColumn* c, Object* style_object, const AttributeItem& value, Object** scopes,
                     int32_t scope_count) {
  if (!style_object) return 0;
  Resolving r{d, c};
  AttributeItem sources = item_of(attr::positional, 26);
  sources.v.counted.len = static_cast<uint16_t>(scopes ? scope_count : 0);
  sources.p.ptr = scopes;
  AttributeItem items[5] = {value, sources, item_ptr(attr::positional, reinterpret_cast<void*>(&resolve_name)),
                            item_ptr(attr::positional, &r), item_ptr(attr::positional, d->table.current_row)};
  items[0].id = attr::positional;
  return send(style_object, sel::format_val, items);
}
