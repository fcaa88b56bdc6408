// DS.TABLE_VIEW: a table output object written as a data set, one variable
// per column and one observation per row. The root table view lays the
// columns out and reads each row's values; this view opens (or joins) the
// request's data set once the layout is complete, maps the columns to
// variables bound by offset into a row buffer of its own, and adds an
// observation per row.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "destinations/datasets/adapter/ds_oda.h"
#include "destinations/datasets/classes.h"
#include "destinations/datasets/naming.h"
#include "destinations/oda/include/table_view.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/parsing/names.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

namespace {

// One column written as a variable: where its value goes in the row buffer.
struct ColumnVariable {
  const ViewColumn* column;
  int32_t offset;
  int32_t length;
  bool numeric;
};

struct DsTableViewData : TableViewData {
  DataSetRequest* request;
  DsVarList* list;
  int32_t row_status;
  int16_t keep_open;
  int16_t defined;
  int16_t failed_bind;  // the data set could not be opened or described
  int16_t left_out;     // it joined a kept data set that has other variables
  int16_t nested;       // its output is nested in the live view's: it never ends the data set
  uint8_t* row;
  ColumnVariable* variables;
  int32_t variable_count;
};

DsTableViewData* view_data(Object* self) {
  return reinterpret_cast<DsTableViewData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}

std::string handle_text(Object* strings, StringHandle handle, size_t limit) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || !strings || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, std::min(static_cast<size_t>(length), limit));
}

std::string rstrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool text_type(int32_t type) {
  return type == coltype::byte || type == coltype::counted || type == coltype::handle || type == coltype::zero_text;
}

// The columns the root view reads values for (as its cell pass skips them).
bool written(const ViewColumn* c) {
  if (c->dropped || (!c->expression && !c->second_expression && !c->data_column)) return false;
  if (c->data_column && c->value_width == 0) return false;
  return c->cell_width > 0;
}

int32_t variable_length(const ViewColumn* c) {
  if (!text_type(c->value_type)) return 8;
  if (c->value_type == coltype::handle || c->value_width <= 0) return c->width;
  return c->value_width;
}

// The template column's name, else the data column's; a generic template
// column stands for many data columns, which keep their own names.
std::string variable_name(Object* strings, const ViewColumn* c) {
  std::string name = c->generic ? std::string() : handle_text(strings, c->definition_name, 32);
  if (name.empty()) name = handle_text(strings, c->data_name, 32);
  if (name.empty()) name = handle_text(strings, c->definition_name, 32);
  return rstrip(znamfix(zname_option_mode(), name).substr(0, 32));
}

// A name another column of the table took already gets a number: name2, name3 ...
std::string numbered_name(const std::string& name, int32_t n) {
  const std::string number = std::to_string(n);
  return name.substr(0, 32 - number.size()) + number;
}

std::string variable_label(Object* strings, const ViewColumn* c, const std::string& name) {
  std::string label = handle_text(strings, c->label, nameblock::label_max);
  if (label.empty() && c->header_text && c->header_length > 0)
    label = dsname::label_from_header(std::string_view(c->header_text, static_cast<size_t>(c->header_length)), -1);
  if (label == handle_text(strings, c->definition_name, 32) || label == name) label.clear();
  return label.substr(0, nameblock::label_max);
}

// The variable's format from the column's format and decimals code.
dsname::Format variable_format(const ViewColumn* c, bool numeric) {
  const std::string column_format =
      rstrip(std::string(c->format_name, strnlen(c->format_name, sizeof c->format_name)));
  if (!numeric) {
    if (column_format.empty() || column_format[0] != '$') return {};
    return {column_format, static_cast<int16_t>(std::clamp(c->width, 0, 32767)), 0};
  }
  if (c->format_handle < 0 && column_format.empty()) return {};
  // A code the column was not given keeps the format's own decimals.
  if (c->decimals == -1) return {column_format, static_cast<int16_t>(std::clamp(c->width, 0, 32767)), 0};
  return dsname::numeric_format(c->decimals, column_format, c->width);
}

Status define_column(DsTableViewData* v, Object* strings, const ViewColumn* c, ColumnVariable* out,
                     int32_t* offset) {
  const bool numeric = !text_type(c->value_type);
  const int32_t length = variable_length(c);
  if (length <= 0) return 0;
  const std::string name = variable_name(strings, c);
  const std::string label = variable_label(strings, c, name);
  const dsname::Format format = variable_format(c, numeric);
  VariableDescriptor d;
  xvnamei(&d);
  d.type = numeric ? ds_type::numeric : ds_type::character;
  d.length = length;
  d.name = name.data();
  d.name_length = static_cast<int16_t>(name.size());
  d.label = label.data();
  d.label_length = static_cast<int16_t>(label.size());
  d.format = format.name.data();
  d.format_length = static_cast<int16_t>(format.name.size());
  d.format_width = format.width;
  d.format_decimals = format.decimals;
  Status s = xvxputd(v->request->handle, v->list, &d, dsface::bind_offset, static_cast<uintptr_t>(*offset), length, 0);
  std::string renamed;
  for (int32_t n = 2; s == ds_st::duplicate && n < 1000; ++n) {
    renamed = numbered_name(name, n);
    d.name = renamed.data();
    d.name_length = static_cast<int16_t>(renamed.size());
    s = xvxputd(v->request->handle, v->list, &d, dsface::bind_offset, static_cast<uintptr_t>(*offset), length, 0);
  }
  if (failed(s)) return s;
  *out = {c, *offset, length, numeric};
  *offset += length;
  ++v->variable_count;
  return 0;
}

Status define_columns(Object* self, DsTableViewData* v) {
  ViewTable* t = &v->table;
  Object* strings = v->view.interface_copy.string_manager;
  int32_t columns = 0, bytes = 0;
  for (ViewColumn* c = t->columns_first; c; c = c->next)
    if (written(c)) ++columns, bytes += variable_length(c);
  v->variables = static_cast<ColumnVariable*>(pool_alloc(self->pool, int64_t{columns} * sizeof(ColumnVariable) + 1));
  v->row = static_cast<uint8_t*>(pool_alloc(self->pool, bytes + 1));
  if (!v->variables || !v->row) return st::out_of_memory;
  Object* adapter = v->view.adapter;
  Status s = ds_common_variables(adapter, v->request, columns, &v->list);
  int32_t offset = 0;
  for (ViewColumn* c = t->columns_first; c && !failed(s); c = c->next)
    if (written(c)) s = define_column(v, strings, c, &v->variables[v->variable_count], &offset);
  return s;
}

// The data set is opened (or joined) once the root's layout is complete.
Status bind_data_set(Object* self, DsTableViewData* v) {
  DataSetRequest* r = v->request;
  Object* adapter = v->view.adapter;
  const OutputInterface& out = v->view.interface_copy;
  if (!adapter) return st::bad_item;
  v->defined = 1;
  if (!r->handle) {
    if (host_nameblock_label(&r->block).empty() && out.label)
      host_nameblock_set_label(&r->block, handle_text(out.string_manager, out.label, nameblock::label_max));
    if (Status s = ds_open_data_set(adapter, self, r); failed(s)) return s;
    if (v->nested) r->opened_by_nested = 1;
  }
  v->keep_open = ds_keeps_open(r) ? 1 : 0;
  Status s = define_columns(self, v);
  if (failed(s)) return s;
  s = ds_announce(adapter, r, static_cast<const OutputPathNode*>(out.path_node));
  if (r->external != 0) r->external = -1;
  return s;
}

Status ds_tv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  DsTableViewData* v = view_data(self);
  Items in(count, items);
  if (AttributeItem* list = in.find(attr::reader_items); list && list->type == ty::list && list->v.counted.len > 0 &&
                                                         list->p.items[0].type == ty::pointer) {
    v->request = static_cast<DataSetRequest*>(list->p.items[0].v.ptr);
    v->nested = list->v.counted.len > 1 && item_int(list->p.items[1]) == 1 ? 1 : 0;
  }
  if (!v->request) return 0;
  v->table.raw_values = 1;
  v->table.plain_layout = 1;
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(std::max(count, 0))));
  if (failed(s) || v->table.setup_state != 1 || v->defined) return s;
  if (!v->table.columns_first) return 0;
  const bool joining = v->request->handle && v->request->external != 1;
  // A data set that cannot be written is reported once and this output is
  // left out of it: the data goes on to the other destinations.
  if (s = bind_data_set(self, v); failed(s)) {
    if (joining && ds_refuse_join(v->request, s)) {
      v->left_out = 1;
      v->refused = 1;
      return 0;
    }
    ds_report_failure(v->request, s);
    v->keep_open = 0;  // the view's end abandons what it began
    v->failed_bind = 1;
    v->refused = 1;
  }
  return 0;
}

void put_value(const ColumnVariable& var, uint8_t* row) {
  const ViewColumn* c = var.column;
  uint8_t* at = row + var.offset;
  if (var.numeric) {
    const double value = c->value_is_text ? host_missing_value('.') : c->number;
    std::memcpy(at, &value, sizeof value);
    return;
  }
  const int32_t n = c->value_is_text ? std::clamp(c->value_length, 0, var.length) : 0;
  if (n > 0) std::memcpy(at, c->value_text, static_cast<size_t>(n));
  std::memset(at + n, ' ', static_cast<size_t>(var.length - n));
}

Status ds_tv_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DsTableViewData* v = view_data(self);
  if (v->row_status < 0) return v->row_status;
  DataSetRequest* r = v->request;
  if (!r || !r->handle || !v->list || v->left_out) return 0;
  for (int32_t i = 0; i < v->variable_count; ++i) put_value(v->variables[i], v->row);
  Status s = xvxput(r->handle, v->list, v->row);
  if (!failed(s)) s = xoxadd(r->handle, nullptr);
  v->row_status = s;
  if (!failed(s)) return s;
  // The root takes no more rows for this view; the others go on.
  ds_report_failure(r, s);
  v->keep_open = 0;
  return st::reported;
}

Status ds_tv_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DsTableViewData* v = view_data(self);
  DataSetRequest* r = v->request;
  Object* adapter = v->view.adapter;
  if (!r || !adapter) {
    trace.exit();
    return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  }
  SelectionEntry* entry = r->entry;
  // A view that never reached its data set leaves the request as it was; a
  // kept data set stays open: the next output object appends to it.
  if (!ds_view_hands_back(self, r, v->nested, v->defined, v->keep_open)) {
    trace.exit();
    return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  }
  ds_end_nested(r);  // the outputs nested in this one end with its data set
  if (r->handle && r->external != -1) ds_close_data_set(adapter, r);
  const bool failed_bind = v->failed_bind != 0;  // the view is gone after the root delete
  trace.exit();
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (failed(s)) return s;
  // A request whose data set could not be made is released, MATCH_ALL or
  // not: it was reported once, and no name is used up by it.
  return failed_bind ? send(adapter, sel::sel, item_ptr(dsitem::release_entry, entry), item_i32(dsitem::force, 1))
                        : send(adapter, sel::sel, item_ptr(dsitem::release_entry, entry));
}

constexpr Method kMethods[] = {
    {sel::setup, ds_tv_setup, Bind::instance},
    {sel::format_row, ds_tv_format_row, Bind::instance},
    {sel::delete_, ds_tv_delete, Bind::instance},
};
const char* const kModules[] = {"QUVDAT  "};
}  // namespace

Status dattbll(ClassRequest* request) {
  return setup_class(request,
                     {"DS", "TABLE_VIEW", "YOL.TABLE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(DsTableViewData)), 3},
                     kMethods);
}
