// DS.BY_VIEW: the BY variables of a procedure's by-groups. The adapter makes
// one per procedure; it keeps the current group's values, and every data set
// the adapter's common variables define gets the BY variables bound to them
// (`dataset`): a double column is numeric, an integer column numeric too (its
// value as a double), a text column character of its width.
#include <algorithm>
#include <string>

#include "destinations/datasets/classes.h"
#include "destinations/datasets/views/column_slots.h"
#include "destinations/datasets/views/ds_view.h"
#include "destinations/oda/include/by_view.h"
#include "host/classes/methods.h"

namespace {
struct DsByViewData : ByViewData {
  ColumnSlots columns;
  uint8_t* values;  // the current group's values, one slot per BY column
};

DsByViewData* view_data(Object* self, const ClassRecord* context) { return data_of<DsByViewData>(self, context); }

Status ds_by_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  DsByViewData* v = view_data(self, context);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s) || v->by_count <= 0 || !v->by_vars) return s;
  const ColumnRecord* refused = nullptr;
  s = lay_out_slots(self->pool, v->by_vars[0].column, v->by_count, nullptr, &v->columns, &refused);
  if (failed(s)) return s;
  v->values = static_cast<uint8_t*>(pool_alloc(self->pool, int64_t{v->columns.bytes} + 8));
  if (!v->values) return st::out_of_memory;
  clear_slots(v->columns.slots, v->columns.count, v->values);  // before the first group
  return 0;
}

// A delivery with rows: its first row is the current group.
Status ds_by_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  DsByViewData* v = view_data(self, context);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s) || count < 2 || !items[0].v.ptr || item_int(items[1]) <= 0 || !v->values) return s;
  Object* strings = v->view.interface_copy.string_manager;
  for (int32_t i = 0; i < v->columns.count; ++i)
    slot_convert(v->columns.slots[i], static_cast<const uint8_t*>(items[0].v.ptr), v->values, strings);
  return 0;
}

// dataset: item 0 the open handle, 1 the descriptor list the BY variables go into.
Status ds_by_dataset(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  DsByViewData* v = view_data(self, context);
  if (count < 2) return st::bad_item;
  const auto handle = static_cast<DsHandle>(reinterpret_cast<uintptr_t>(items[0].v.ptr));
  auto* list = static_cast<DsVarList*>(items[1].v.ptr);
  Object* strings = v->view.interface_copy.string_manager;
  Status s = 0;
  for (int32_t i = 0; i < v->columns.count && v->values && !failed(s); ++i) {
    const ColumnSlot& g = v->columns.slots[i];
    const ColumnRecord* c = g.column;
    const std::string name = ds_handle_text(strings, c->name, 32);
    const std::string label = ds_handle_text(strings, c->label, nameblock::label_max);
    const std::string format = ds_handle_text(strings, c->format_name, 32);
    DsVariable var{name, slot_numeric(g.kind), g.length, label, format};
    if (c->format_width != -1) var.format_width = static_cast<int16_t>(std::clamp(c->format_width, 0, 32767));
    if (c->decimals != -1) var.format_decimals = static_cast<int16_t>(std::clamp(c->decimals, 0, 32767));
    s = ds_define_variable(handle, list, var, dsface::bind_address, reinterpret_cast<uintptr_t>(v->values + g.offset));
  }
  items[1].v.ptr = list;
  return s;
}

// The adapter forgets a by-group view that ends before its procedure.
Status ds_by_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DsByViewData* v = view_data(self, context);
  if (Object* adapter = v->view.adapter) {
    DsOdaData* d = ds_oda(adapter);
    if (d->by_view == self) {
      d->by_view = nullptr;
      d->by_variables = 0;
    }
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr Method kMethods[] = {
    {sel::setup, ds_by_setup, Bind::instance},
    {sel::process_data, ds_by_process, Bind::instance},
    {sel::dataset, ds_by_dataset, Bind::instance},
    {sel::delete_, ds_by_delete, Bind::instance},
};
// Its class record names the main module: the catalog finds the class by
// its package and name, never by this name.
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status datbyvd(ClassRequest* request) {
  return setup_class(request,
                     {"DS", "BY_VIEW", "YOL.BY_VIEW", kModules, {}, static_cast<int32_t>(sizeof(DsByViewData)), 3},
                     kMethods);
}
