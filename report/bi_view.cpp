// BI.VIEW: the view base of report tables. Its set-up finds the report table
// in the output's template field, works with the table's report template from
// then on and reads the table's layout; each group of rows fetches the range
// of crossing records it belongs to; `fail_over` retries a call once after
// making room when memory ran short.
#include "report/include/bi_view.h"

#include "report/quvyolbi.h"
#include "yol/include/yol_services.h"

namespace {
// An item type the report template's export_interface takes: a counted list.
constexpr uint16_t kCountedList = 26;
constexpr char kTranspose[] = "transpose";

BiViewData* data(Object* self, const ClassRecord* context) { return data_of<BiViewData>(self, context); }

// Decides whether view_fail_over tries again: any other failure goes straight back to the caller.
// Bits outside st::kMask do not count in the comparison.
bool memory_short(Status s) {
  const uint32_t code = static_cast<uint32_t>(s) & st::kMask;
  return code == 0x80000803u || code == 0x8000801Eu || code == 0x80067818u;
}

Status read_template(BiViewData* d) {
  AttributeItem templ = item_obj_out(attr::template_name);
  Status s = send(d->report_table, sel::get_attrs, templ);
  if (failed(s)) return s;
  // Overwrites the field that held the report table until now, so view_setup must have saved the
  // table in report_table first.
  d->view.interface_copy.templ = templ.v.obj;
  if (!templ.v.obj) return st::attr_not_set;
  void* area[2] = {nullptr, nullptr};
  AttributeItem info = item_obj_out(attr::class_info);
  AttributeItem option = item_of(attr::template_option, ty::i32);
  s = send(templ.v.obj, sel::export_interface, item_of(attr::positional, kCountedList), item_ptr(attr::positional, area),
           info, option);
  if (failed(s)) return s;
  // Keeps the low byte alone: an option of 0x0102 is stored as 0x02.
  d->template_option = static_cast<uint8_t>(item_int(option) & 0xFF);
  d->class_levels = 0;
  // A template without class information is valid and has zero class levels; failing to read the
  // count of one that has it fails the set-up.
  if (!info.v.obj) return 0;
  AttributeItem levels = item_of(attr::element_count, ty::i32);
  s = send(info.v.obj, sel::get_attrs, levels);
  if (!failed(s)) d->class_levels = item_int(levels);
  return s;
}

Status read_data_layout(BiViewData* d) {
  Object* source = d->view.interface_copy.data;
  if (!source) return st::attr_not_set;
  AttributeItem layout[2] = {item_of(attr::first_column, ty::v64), item_of(attr::row_length, ty::i32)};
  Status s = send(source, sel::get_attrs, std::span<AttributeItem>(layout));
  if (failed(s)) return s;
  d->columns = static_cast<ColumnRecord*>(layout[0].v.ptr);
  d->row_length = item_int(layout[1]);
  // The length leaves out the terminating zero: sizeof gives 10 for the nine letters.
  StringHandle name = yolv::yolstxt(d->view.interface_copy.string_manager, kTranspose, sizeof kTranspose - 1);
  AttributeItem key = item_of(attr::scalar_name, ty::handle);
  key.v.ptr = name;
  AttributeItem flag = item_of(attr::scalar_value, ty::flag);
  s = send(source, sel::scalar_get, key, flag);
  // A data object without the scalar is not transposed.
  d->transposed = !failed(s) && item_int(flag) != 0;
  // Answers 0 and not s, which may still hold the failed lookup of the optional scalar.
  return 0;
}

Status read_table_layout(BiViewData* d) {
  // The results are read back by index below, so the order of these six items and the reads must
  // change together.
  AttributeItem table[6] = {item_obj_out(attr::row_crossing),    item_of(attr::row_headers, ty::v64),
                            item_obj_out(attr::column_crossing), item_of(attr::column_headers, ty::v64),
                            item_of(attr::position_count, ty::i32), item_of(attr::crossing_records, ty::v64)};
  Status s = send(d->report_table, sel::get_attrs, std::span<AttributeItem>(table));
  if (failed(s)) return s;
  d->row_crossing = table[0].v.obj;
  d->row_headers = table[1].v.ptr;
  d->column_crossing = table[2].v.obj;
  d->column_headers = table[3].v.ptr;
  d->crossing_record_count = item_int(table[4]);
  d->crossing_records = static_cast<uint8_t*>(table[5].v.ptr);
  // A table may lack a row crossing but not a column crossing. A count of zero passes, with or
  // without a record array.
  if (!d->column_crossing || d->crossing_record_count < 0) return st::attr_not_set;
  // Stays 0 for a table without a row crossing.
  d->row_positions = 0;
  if (d->row_crossing) {
    AttributeItem rows = item_of(attr::position_count, ty::i32);
    if (failed(s = send(d->row_crossing, sel::get_attrs, rows))) return s;
    d->row_positions = item_int(rows);
  }
  AttributeItem columns = item_of(attr::position_count, ty::i32);
  if (failed(s = send(d->column_crossing, sel::get_attrs, columns))) return s;
  d->column_positions = item_int(columns);
  return 0;
}

Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  BiViewData* d = data(self, context);
  // The parent's set-up runs first because the helpers below work on interface_copy, from which
  // the report table is taken next.
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  d->report_table = d->view.interface_copy.templ;
  if (!d->report_table) return st::attr_not_set;
  // The order matters: report_table is set by now, and this call puts the report template in its
  // old place.
  if (failed(s = read_template(d))) return s;
  if (failed(s = read_data_layout(d))) return s;
  return read_table_layout(d);
}

// The range of crossing records is fetched at the first delivery of each
// group; an index outside the table's array is refused.
Status view_process_data(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  BiViewData* d = data(self, context);
  // A non-zero count marks the range as already fetched, and it stays in force until the count is
  // 0 again. A group without records therefore asks the data object at each delivery.
  if (d->record_count != 0) return 0;
  Object* source = d->view.interface_copy.data;
  if (!source) return st::attr_not_set;
  AttributeItem range[2] = {item_of(attr::first_crossing, ty::i32), item_of(attr::crossing_count, ty::i32)};
  Status s = send(source, sel::get_attrs, std::span<AttributeItem>(range));
  if (failed(s)) return s;
  // Widened to 64 bits so that the sum below cannot overflow: 2147483647 plus 1 would not fit in
  // 32.
  const int64_t first = item_int(range[0]);
  const int64_t n = item_int(range[1]);
  // With 10 records in the table, first 8 and n 2 pass, since they end at 10, while n 3 would
  // reach 11 and is refused. Nothing is stored before this test, so a refused range leaves the
  // previous state alone.
  if (first < 0 || n < 0 || first + n > d->crossing_record_count || (n > 0 && !d->crossing_records))
    return st::bad_item;
  d->record_count = n;
  // The records are addressed as bytes, hence the multiplication by the record size. With n 0 the
  // pointer may stand just past the last record and must not be read through.
  d->first_record = d->crossing_records ? d->crossing_records + first * kCrossingRecordSize : nullptr;
  return s;
}

Status view_make_room(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  Object* source = data(self, context)->view.interface_copy.data;
  // The view passes the request on to its data object; without one there is nothing to do and the
  // answer is success.
  return source ? send(source, sel::make_room) : 0;
}

// Items: 0 the selector (int32), 1 the object, then the call's own items.
Status view_fail_over(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2 || !items[1].v.obj) return st::bad_item;
  const int32_t selector = item_int(items[0]);
  Object* target = items[1].v.obj;
  // The first two items are for this method, so a count of 5 passes three items on.
  Status s = wobmth(target, nullptr, selector, count - 2, items + 2);
  if (!memory_short(s)) return s;
  // Sent to the view itself, so that a class derived from this one can answer with its own
  // make_room. If that fails, its status is returned in place of the memory failure.
  const Status room = send(self, sel::make_room);
  if (failed(room)) return room;
  // The same item array is used again, with whatever the first attempt wrote into it. The second
  // status is final, even if memory is short once more.
  return wobmth(target, nullptr, selector, count - 2, items + 2);
}

constexpr Method kMethods[] = {
    {sel::setup, view_setup, Bind::instance},
    {sel::process_data, view_process_data, Bind::instance},
    {sel::make_room, view_make_room, Bind::instance},
    {sel::fail_over, view_fail_over, Bind::instance},
};
}  // namespace

Status biview(ClassRequest* request) {
  return setup_class(request, {"BI", "VIEW", "YOL.VIEW", kBiModules, {}, sizeof(BiViewData)}, kMethods);
}
