// Persistence of YOL.OUTPUT: an output object writes its own part of a stored
// record ("l2s*c" view and template names with the column mask, its scalar
// set, "sib" path label, path-label-given and the template byte), reads it
// back with its template and data object, and replays itself to the
// destinations through its data object.
//
// What a restore reads is checked before use: a string index outside the
// table, a count past the member or a record cut short answers 0x801221C2.
// So does a name or label item that is not a string handle: it is named in
// the log and the output is left as it was.
#include <cstring>

#include "host/core/item_type_names.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "hostcm/tagged_cursor.h"
#include "yol/core/keyed_values.h"
#include "yol/core/tracing.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/output/objects/output_object.h"
#include "yol/output/objects/output_persist.h"
#include "yol/persist/property_bags.h"
#include "yol/templates/template_interface.h"

namespace {
constexpr int64_t kOutputLayout = 4;
constexpr Status kNotWritten = st::make(0x801221C3u);
constexpr Status kStoredBad = st::make(0x801221C2u);
constexpr int32_t kScalarKind = 3;
constexpr int32_t kScalarSize = 10;

Status write_record(Object* self, OutputData* d, IsHandle stream, StringTable* table) {
  int16_t names[2] = {-1, -1};
  Status s = yolsstr(table, d->view_name, &names[0], 1);
  if (!failed(s)) s = yolsstr(table, d->template_name, &names[1], 1);
  const int32_t mask = d->column_mask.bytes ? d->column_mask.length : 0;
  if (!failed(s)) s = xyswrit(stream, "l2s*c", kOutputLayout, names, mask, d->column_mask.bytes);
  if (!failed(s)) {
    Object* iterator = nullptr;
    s = yolstsc(stream, output_scalars(d), &iterator, table);
    if (iterator) host_delete(iterator);
  }
  int16_t path = -1;
  if (!failed(s)) s = yolsstr(table, d->path_label, &path, 0);
  const int template_object = !d->template_name && d->templ ? 1 : 0;
  if (!failed(s)) s = xyswrit(stream, "sib", int{path}, d->path_label_given, template_object);
  (void)self;
  return s;
}

Status read_mask(Object* self, OutputData* d, TaggedCursor* cursor) {
  const uint8_t* bytes = nullptr;
  int32_t n = 0;
  if (cursor->read_counted_bytes(&bytes, &n) != 0 || n > INT16_MAX) return kStoredBad;
  d->column_mask = OutputColumnMask{};
  if (n == 0) return 0;
  auto* copy = static_cast<char*>(pool_alloc(self->pool, n));
  if (!copy) return kStoredBad;
  std::memcpy(copy, bytes, static_cast<size_t>(n));
  d->column_mask.capacity = d->column_mask.length = static_cast<int16_t>(n);
  d->column_mask.bytes = copy;
  return 0;
}

Status read_scalars(Object* self, OutputData* d, TaggedCursor* cursor, StringTable* table) {
  int32_t n = 0;
  if (failed(scalar_set_count(cursor, &n))) return kStoredBad;
  if (n == 0) return 0;
  if (!d->scalars) {
    AttributeItem placement = item_ptr(attr::pool, self->pool);
    AttributeItem extra[2] = {item_i32(attr::collection_kind, kScalarKind), item_i32(attr::collection_size, kScalarSize)};
    if (failed(host_new_inst("Collection", "AssociativeArray", &d->scalars, &placement, 2, extra)) || !d->scalars)
      return kStoredBad;
  }
  for (int32_t i = 0; i < n; ++i) {
    StringHandle key = nullptr;
    AttributeItem value = item_of(attr::positional, 0);
    Status s = yolrssc(cursor, &key, &value, table, self);
    if (failed(s) || !key) return kStoredBad;
    s = yoladvl(d->scalars, key, &value, true);
    bag_item_release(&value);
    if (failed(s)) return kStoredBad;
  }
  return 0;
}

AttributeItem handle_of(Object* o, int16_t id) {
  AttributeItem it = item_of(id, ty::handle);
  send(o, sel::get_attrs, it);
  return it;
}

// The name and label handed with the record (items 6 on) are string handles
// of the table's manager. Any other type is refused, before the output keeps
// anything: a text's value is no handle.
Status given_names(Items in, StringHandle* name, StringHandle* label) {
  for (int32_t i = 6; i < in.size(); ++i) {
    const bool is_name = in[i].id == attr::name;
    if (!is_name && in[i].id != attr::label) continue;
    if (in[i].type != ty::handle) {
      xpmlog(580, 42, {is_name ? "NAME" : "LABEL", ty::name(ty::handle), ty::name(in[i].type)});
      return kStoredBad;
    }
    *(is_name ? name : label) = static_cast<StringHandle>(in[i].v.ptr);
  }
  return 0;
}

Status restore_body(Object* self, OutputData* d, Items in) {
  auto* cursor = static_cast<TaggedCursor*>(in[0].v.ptr);
  auto* table = static_cast<StringTable*>(in[1].v.ptr);
  const IsHandle store = stream_of(in[2]);
  if (!cursor || !table) return kStoredBad;
  StringHandle name = d->name, label = d->label;
  if (Status s = given_names(in, &name, &label); failed(s)) return s;
  d->string_manager = table->owner ? table->owner : d->string_manager;
  d->name = name;
  d->label = label;
  int64_t layout = 0;
  int16_t names[2] = {-1, -1};
  if (cursor->read_i64(&layout) != 0 || cursor->read_i16(&names[0]) != 0 || cursor->read_i16(&names[1]) != 0)
    return kStoredBad;
  if (failed(yolrstr(table, &d->view_name, names[0])) || failed(yolrstr(table, &d->template_name, names[1])))
    return kStoredBad;
  if (Status s = read_mask(self, d, cursor); failed(s)) return s;
  if (Status s = read_scalars(self, d, cursor, table); failed(s)) return s;
  int16_t path = -1;
  int32_t given = 0;
  uint8_t template_object = 0;
  if (cursor->read_i16(&path) != 0 || cursor->read_i32(&given) != 0 || cursor->read_byte(&template_object) != 0)
    return kStoredBad;
  if (failed(yolrstr(table, &d->path_label, path))) return kStoredBad;
  d->path_label_given = given;
  if (template_object == 1) {
    Object* templ = nullptr;
    Status s = yolrsob(cursor, self->pool, &templ, table, self, nullptr);
    if (failed(s) || !templ) {
      if (templ) host_delete(templ);
      return kStoredBad;
    }
    d->templ = templ;
  }
  // The data object's header: its columns come from its numbered copy in the
  // store (restore), not from the body that follows the header.
  Object* data = nullptr;
  if (failed(yolrsob(cursor, self->pool, &data, nullptr, self, nullptr)) || !data) return kStoredBad;
  AttributeItem restore[3] = {item_stream(attr::positional, store), item_i32(attr::positional, item_int(in[4])),
                              item_obj(attr::positional, d->string_manager)};
  if (failed(send(data, sel::restore, std::span<AttributeItem>(restore)))) {
    host_delete(data);
    return kStoredBad;
  }
  obj_ref_link(&d->data, data);
  if (!d->name) d->name = static_cast<StringHandle>(handle_of(data, attr::name).v.ptr);
  if (!d->label) d->label = static_cast<StringHandle>(handle_of(data, attr::label).v.ptr);
  // As stored objects always were: the restored path label is the label.
  d->path_label = d->label;
  return 0;
}
}  // namespace

Status output_persist_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                               AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  OutputData* d = output_data(self);
  if (count < 2 || !d->data.object || !items[1].v.ptr) return kNotWritten;
  Status s = write_record(self, d, stream_of(items[0]), static_cast<StringTable*>(items[1].v.ptr));
  return failed(s) ? kNotWritten : s;
}

Status output_restore_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                               AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 5) return kStoredBad;
  Status s = restore_body(self, output_data(self), Items(count, items));
  return failed(s) ? kStoredBad : s;
}

Status output_replay(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  OutputData* d = output_data(self);
  if (d->templ && !d->template_name)
    if (Status s = send(d->templ, sel::replay); failed(s)) return s;
  Object* data = d->data.object;
  if (!data) return 0;
  if (Status s = send(data, sel::replay); failed(s)) return s;
  return send(data, sel::start_source);
}
