// DS.BITABLE_VIEW: a report-model table written as a data set. Its entries
// are the report table's crossing records: a record that has a value names
// the data column of its cells and flags the class levels that place them.
// The variables are the class levels any entry flags, in level order, then
// one per distinct entry name (entries of one name share it); each delivered
// row gives one observation, the levels and values of the entries of the
// current rows. A class level whose template variable keeps a value
// dictionary lets through only the rows whose value it holds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/datasets/classes.h"
#include "destinations/datasets/views/column_slots.h"
#include "destinations/datasets/views/column_variables.h"
#include "destinations/datasets/views/ds_view.h"
#include "host/classes/methods.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/services/report_expression.h"
#include "host/services/report_records.h"
#include "report/include/bi_view.h"
#include "yol/include/yol_services.h"

namespace {
constexpr size_t kEntryNameMax = 256;

struct DsBitableViewData {
  BiViewData bi;
  DsViewState ds;
  ColumnSlot* level_slots;  // one per class level (level j at j - 1); no column: unused
  Object** level_filters;   // one per class level: its value dictionary, or null
  ColumnSlot* name_slots;   // one per distinct entry name
  int32_t name_count;
  int32_t* entry_names;     // one per crossing record: its name's slot, -1 when it has no cell
  uint8_t* buffer;          // one observation
};

DsBitableViewData* view_data(Object* self, const ClassRecord* context) {
  return data_of<DsBitableViewData>(self, context);
}

const CrossingCell* record_at(const DsBitableViewData* v, int64_t i) {
  return reinterpret_cast<const CrossingCell*>(v->bi.crossing_records + i * kCrossingRecordSize);
}

// A block of the view's pool; when memory is short, room is made and it is
// asked for once more.
void* view_block(Object* self, int64_t size) {
  void* block = pool_alloc(self->pool, size);
  if (!block && !failed(send(self, sel::make_room))) block = pool_alloc(self->pool, size);
  return block;
}

std::string rstrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Status column_named(const OutputInterface& out, StringHandle name, const ColumnRecord** column) {
  AttributeItem record = item_of(attr::column_record, ty::v64);
  AttributeItem by_name = item_of(attr::column_name, ty::handle);
  by_name.v.ptr = name;
  Status s = send(out.data, sel::col_info, by_name, record);
  *column = static_cast<const ColumnRecord*>(record.v.ptr);
  return failed(s) ? s : (*column ? 0 : st::attr_not_set);
}

// The value dictionary of the template variable named like a class level,
// when it holds any value.
Object* level_filter(const OutputInterface& out, StringHandle name) {
  if (!out.templ) return nullptr;
  AttributeItem key = item_of(attr::positional, ty::handle);
  key.v.ptr = name;
  AttributeItem variable = item_of(attr::positional, ty::v64);
  if (failed(send(out.templ, sel::find_variable, key, variable)) || !variable.v.ptr) return nullptr;
  Object* dictionary = static_cast<const TemplateVariable*>(variable.v.ptr)->dictionary;
  if (!dictionary) return nullptr;
  AttributeItem size = item_of(attr::element_count, ty::i32);
  return !failed(send(dictionary, sel::get_attrs, size)) && item_int(size) > 0 ? dictionary : nullptr;
}

// The distinct entry names in record order (with the handle of the first
// record naming each), and the class levels any entry flags.
struct Entries {
  std::vector<std::string> names;
  std::vector<StringHandle> handles;
  std::vector<bool> used;  // level j at j
};

Status first_pass(DsBitableViewData* v, Entries* e) {
  Object* strings = v->bi.view.interface_copy.string_manager;
  e->used.assign(static_cast<size_t>(v->bi.class_levels) + 1, false);
  for (int32_t i = 0; i < v->bi.crossing_record_count; ++i) {
    const CrossingValue* value = record_at(v, i)->value;
    v->entry_names[i] = -1;
    if (!value || value->no_value || !value->name) continue;
    const auto handle = reinterpret_cast<StringHandle>(value->name);
    const std::string name = ds_handle_text(strings, handle, kEntryNameMax);
    const auto at = std::find(e->names.begin(), e->names.end(), name);
    v->entry_names[i] = static_cast<int32_t>(at - e->names.begin());
    if (at == e->names.end()) {
      e->names.push_back(name);
      e->handles.push_back(handle);
    }
    for (int32_t k = 0; k < value->level_column_count; ++k) {
      const int32_t j = value->level_columns ? value->level_columns[k] : 0;
      if (j < 1 || j > v->bi.class_levels) return st::bad_item;
      e->used[static_cast<size_t>(j)] = true;
    }
  }
  return 0;
}

// The slot of a column at the next offset; a kind no data set holds is said.
Status lay_slot(const OutputInterface& out, const ColumnRecord* c, int32_t* offset, ColumnSlot* slot) {
  if (!slot_for_column(c, offset, slot)) return ds_refuse_column(out, c);
  if (slot->length <= 0) *slot = {};  // a column without a value length writes no variable
  return 0;
}

Status lay_out(DsBitableViewData* v, const Entries& e, int32_t* bytes, int32_t* variables) {
  const OutputInterface& out = v->bi.view.interface_copy;
  int32_t offset = 0;
  Status s = 0;
  for (int32_t j = 1; j <= v->bi.class_levels && !failed(s); ++j) {
    if (!e.used[static_cast<size_t>(j)]) continue;
    AttributeItem name = item_of(attr::name, ty::handle);
    if (failed(s = send(out.data, sel::class_level, item_i32(attr::positional, j), name))) return s;
    const ColumnRecord* c = nullptr;
    if (failed(s = column_named(out, static_cast<StringHandle>(name.v.ptr), &c))) return s;
    s = lay_slot(out, c, &offset, &v->level_slots[j - 1]);
    v->level_filters[j - 1] = level_filter(out, static_cast<StringHandle>(name.v.ptr));
    if (v->level_slots[j - 1].column) ++*variables;
  }
  for (size_t k = 0; k < e.names.size() && !failed(s); ++k) {
    const ColumnRecord* c = nullptr;
    if (failed(s = column_named(out, e.handles[k], &c))) return s;
    s = lay_slot(out, c, &offset, &v->name_slots[k]);
    if (v->name_slots[k].column) ++*variables;
  }
  *bytes = offset;
  return s;
}

Status define_slot(DsBitableViewData* v, const ColumnSlot& g) {
  if (!g.column) return 0;
  Object* strings = v->bi.view.interface_copy.string_manager;
  const std::string name = rstrip(ds_handle_text(strings, g.column->name, 32));
  const std::string label = ds_handle_text(strings, g.column->label, nameblock::label_max);
  const dsname::Format f = ds_column_format(strings, g.column, slot_numeric(g.kind));
  DsVariable var{name, slot_numeric(g.kind), g.length, label, f.name, f.width, f.decimals};
  return ds_view_define(&v->ds, var, dsface::bind_offset, static_cast<uintptr_t>(g.offset));
}

Status bind_data_set(Object* self, DsBitableViewData* v) {
  const OutputInterface& out = v->bi.view.interface_copy;
  const int32_t levels = std::max(v->bi.class_levels, 0);
  v->level_slots = static_cast<ColumnSlot*>(view_block(self, int64_t{levels + 1} * sizeof(ColumnSlot)));
  v->level_filters = static_cast<Object**>(view_block(self, int64_t{levels + 1} * sizeof(Object*)));
  v->entry_names = static_cast<int32_t*>(view_block(self, int64_t{v->bi.crossing_record_count} * 4 + 4));
  if (!v->level_slots || !v->level_filters || !v->entry_names) return st::out_of_memory;
  Entries e;
  Status s = first_pass(v, &e);
  if (failed(s)) return s;
  v->name_count = size32(e.names.size());
  v->name_slots = static_cast<ColumnSlot*>(view_block(self, int64_t{v->name_count + 1} * sizeof(ColumnSlot)));
  if (!v->name_slots) return st::out_of_memory;
  int32_t bytes = 0, variables = 0;
  if (failed(s = lay_out(v, e, &bytes, &variables))) return s;
  v->buffer = static_cast<uint8_t*>(view_block(self, int64_t{bytes} + 8));
  if (!v->buffer) return st::out_of_memory;
  const std::string label = ds_handle_text(out.string_manager, out.label, nameblock::label_max);
  if (failed(s = ds_view_open(self, v->bi.view.adapter, &v->ds, label, variables))) return s;
  for (int32_t j = 0; j < levels && !failed(s); ++j) s = define_slot(v, v->level_slots[j]);
  for (int32_t k = 0; k < v->name_count && !failed(s); ++k) s = define_slot(v, v->name_slots[k]);
  if (failed(s)) return s;
  ds_view_used_handle(&v->ds);
  return 0;
}

Status ds_bitable_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  DsBitableViewData* v = view_data(self, context);
  ds_view_take_request(&v->ds, count, items);
  DataSetRequest* r = v->ds.request;
  if (!r || v->ds.defined) return 0;
  // A report table makes a data set of its own: it is not appended to one
  // that is open, unless the request came with that open handle.
  if (r->handle && r->external != 1) {
    host_log_note("The OUTPUT destination does not append a report table to the open data set " +
                  ds_data_set_name(r) + ".");
    return 0;
  }
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  if (!v->bi.crossing_records || v->bi.crossing_record_count <= 0) return 0;
  if (s = bind_data_set(self, v); failed(s)) {
    // A refused column was said already; anything else is reported once.
    if (status_is(s, st::reported)) v->ds.failed_bind = 1;
    else ds_view_refuse(&v->ds, s);
  }
  return 0;
}

// Whether the level's value filter holds the value just placed in its slot.
Status filter_holds(Object* filter, const ColumnSlot& g, const uint8_t* buffer, bool* holds) {
  std::string text;
  if (slot_numeric(g.kind)) {
    double number = 0;
    std::memcpy(&number, buffer + g.offset, sizeof number);
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, "%.15g", number);
    text = formatted;
  } else {
    text = rstrip(std::string(reinterpret_cast<const char*>(buffer + g.offset), static_cast<size_t>(g.length)));
  }
  AttributeItem answer = item_of(attr::positional, ty::i32);
  Status s = send(filter, sel::get, item_text(attr::positional, text), answer);
  *holds = !status_is(s, st::assoc_absent);
  return *holds ? s : 0;
}

// One row: the levels and values of the current entries; false when a value
// filter drops it.
Status fill_row(DsBitableViewData* v, const uint8_t* row, bool* keep) {
  Object* strings = v->bi.view.interface_copy.string_manager;
  *keep = true;
  if (!v->bi.first_record || !v->bi.crossing_records) return 0;  // no records for these rows
  const int64_t first = (v->bi.first_record - v->bi.crossing_records) / kCrossingRecordSize;
  for (int64_t i = first; i < first + v->bi.record_count; ++i) {
    const int32_t name = v->entry_names[i];
    if (name < 0) continue;
    const CrossingValue* value = record_at(v, i)->value;
    for (int32_t k = 0; k < value->level_column_count; ++k) {
      const int32_t j = value->level_columns[k] - 1;
      const ColumnSlot& g = v->level_slots[j];
      if (!g.column) continue;
      slot_convert(g, row, v->buffer, strings);
      if (!v->level_filters[j]) continue;
      if (Status s = filter_holds(v->level_filters[j], g, v->buffer, keep); failed(s) || !*keep) return s;
    }
    if (v->name_slots[name].column) slot_convert(v->name_slots[name], row, v->buffer, strings);
  }
  return 0;
}

// Items: 0 the first row, 1 the number of rows, 2 the end state.
Status ds_bitable_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  DsBitableViewData* v = view_data(self, context);
  if (count < 3 || !v->buffer || v->ds.failed_bind || v->ds.stopped) return 0;
  Status s = wobmth(self, context->parent, selector, count, items);
  const auto* row = static_cast<const uint8_t*>(items[0].v.ptr);
  const int32_t rows = row ? item_int(items[1]) : 0;
  // Every slot missing or blank before a delivery's rows.
  clear_slots(v->level_slots, std::max(v->bi.class_levels, 0), v->buffer);
  clear_slots(v->name_slots, v->name_count, v->buffer);
  for (int32_t n = 0; n < rows && !failed(s); ++n, row += v->bi.row_length) {
    bool keep = true;
    if (!failed(s = fill_row(v, row, &keep)) && keep) s = ds_view_write(&v->ds, v->buffer);
  }
  // The next delivery after a group's last selects its records again.
  if (item_int(items[2]) != 0) v->bi.record_count = 0;
  if (failed(s)) ds_view_stop(&v->ds, s);  // the data go on to the other destinations
  return 0;
}

Status ds_bitable_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DsBitableViewData* v = view_data(self, context);
  return ds_view_delete(self, context, &v->ds, v->bi.view.adapter);
}

constexpr Method kMethods[] = {
    {sel::setup, ds_bitable_setup, Bind::instance},
    {sel::delete_, ds_bitable_delete, Bind::instance},
    {sel::process_data, ds_bitable_process, Bind::instance},
};
const char* const kModules[] = {"QUVDAT  "};
}  // namespace

Status datbitv(ClassRequest* request) {
  return setup_class(
      request, {"DS", "BITABLE_VIEW", "BI.VIEW", kModules, {}, static_cast<int32_t>(sizeof(DsBitableViewData)), 3},
      kMethods);
}
