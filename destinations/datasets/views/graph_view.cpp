// DS.GRAPH_VIEW (also asked for as "StatGraphView"): the data of a graph
// written as a data set, one variable per visible data column and one
// observation per delivered row. Each column has a slot in an observation
// buffer of the view's own: texts one after the other as long as the column's
// value, numbers on 8-byte boundaries. A column whose kind a data set cannot
// hold leaves the output without a data set, said once naming the column.
#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/datasets/classes.h"
#include "destinations/datasets/naming.h"
#include "destinations/datasets/views/column_slots.h"
#include "destinations/datasets/views/column_variables.h"
#include "destinations/datasets/views/ds_view.h"
#include "destinations/oda/include/view.h"
#include "dsup/class_roster.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/data_records.h"

namespace {

struct DsGraphViewData {
  ViewData view;
  DsViewState ds;
  ColumnSlots columns;
  uint8_t* buffer;
  int32_t row_length;
};

DsGraphViewData* view_data(Object* self, const ClassRecord* context) {
  return data_of<DsGraphViewData>(self, context);
}

std::string rstrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Status define_slot(DsGraphViewData* v, const ColumnSlot& g) {
  Object* strings = v->view.interface_copy.string_manager;
  const std::string name = rstrip(ds_handle_text(strings, g.column->name, 32));
  const std::string label = ds_handle_text(strings, g.column->label, nameblock::label_max);
  const dsname::Format f = ds_column_format(strings, g.column, slot_numeric(g.kind));
  DsVariable var{name, slot_numeric(g.kind), g.length, label, f.name, f.width, f.decimals};
  return ds_view_define(&v->ds, var, dsface::bind_offset, static_cast<uintptr_t>(g.offset));
}

std::string template_label(const OutputInterface& out) {
  if (out.templ) {
    AttributeItem label = item_of(attr::label, ty::handle);
    if (!failed(send(out.templ, sel::get_attrs, label)) && label.status == 0 && label.v.ptr)
      return ds_handle_text(out.string_manager, static_cast<StringHandle>(label.v.ptr), nameblock::label_max);
  }
  return ds_handle_text(out.string_manager, out.label, nameblock::label_max);
}

Status bind_data_set(Object* self, DsGraphViewData* v) {
  const OutputInterface& out = v->view.interface_copy;
  if (!out.data) return st::bad_item;
  AttributeItem got[] = {item_of(attr::first_column, ty::v64), item_i32(attr::column_count, 0),
                         item_i32(attr::row_length, 0)};
  Status s = send(out.data, sel::get_attrs, std::span<AttributeItem>(got));
  if (failed(s)) return s;
  v->row_length = item_int(got[2]);
  const ColumnRecord* refused = nullptr;
  s = lay_out_slots(self->pool, static_cast<const ColumnRecord*>(got[0].v.ptr), item_int(got[1]), &out.column_mask,
                    &v->columns, &refused);
  if (refused) return ds_refuse_column(out, refused);
  if (failed(s)) return s;
  v->buffer = static_cast<uint8_t*>(pool_alloc(self->pool, int64_t{v->columns.bytes} + 8));
  if (!v->buffer) return st::out_of_memory;
  if (s = ds_view_open(self, v->view.adapter, &v->ds, template_label(out), v->columns.count); failed(s)) return s;
  for (int32_t i = 0; i < v->columns.count && !failed(s); ++i) s = define_slot(v, v->columns.slots[i]);
  if (failed(s)) return s;
  ds_view_used_handle(&v->ds);
  return ds_announce(v->view.adapter, v->ds.request, static_cast<const OutputPathNode*>(out.path_node));
}

Status ds_graph_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  DsGraphViewData* v = view_data(self, context);
  ds_view_take_request(&v->ds, count, items);
  if (!v->ds.request) return 0;
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s) || v->ds.defined) return s;
  if (s = bind_data_set(self, v); failed(s)) {
    // A refused column was said already and its request left as it was;
    // anything else is reported once.
    if (status_is(s, st::reported)) v->ds.failed_bind = 1;
    else ds_view_refuse(&v->ds, s);
  }
  return 0;
}

Status ds_graph_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  DsGraphViewData* v = view_data(self, context);
  if (count < 2 || !items[0].v.ptr || !v->buffer || v->ds.failed_bind || v->ds.stopped) return 0;
  const auto* row = static_cast<const uint8_t*>(items[0].v.ptr);
  Object* strings = v->view.interface_copy.string_manager;
  const int32_t rows = item_int(items[1]);
  for (int32_t r = 0; r < rows; ++r, row += v->row_length) {
    for (int32_t i = 0; i < v->columns.count; ++i) slot_convert(v->columns.slots[i], row, v->buffer, strings);
    if (Status s = ds_view_write(&v->ds, v->buffer); failed(s)) {
      ds_view_stop(&v->ds, s);
      return 0;  // the data go on to the other destinations
    }
  }
  return 0;
}

Status ds_graph_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DsGraphViewData* v = view_data(self, context);
  return ds_view_delete(self, context, &v->ds, v->view.adapter);
}

constexpr Method kMethods[] = {
    {sel::delete_, ds_graph_delete, Bind::instance},
    {sel::setup, ds_graph_setup, Bind::instance},
    {sel::process_data, ds_graph_process, Bind::instance},
};
const char* const kModules[] = {"QUVDAT  "};
}  // namespace

Status datgrhv(ClassRequest* request) {
  return setup_class(request,
                     {"DS", "GRAPH_VIEW", "YOL.VIEW", kModules, {}, static_cast<int32_t>(sizeof(DsGraphViewData)), 3},
                     kMethods);
}

// "StatGraphView" names the same class.
Status datsgrv(ClassRequest* request) { return dsup_class_alias(request, "ds", "graph_view"); }
