// The columns of YOL.DATA: `new_col` declares a column and places its value in
// the row record, `set_col` changes one, `del_col` removes one and `col_info`
// reads one back. See data_records.h for the row layout.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/stores/datasets.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/core/keyed_values.h"
#include "yol/core/tracing.h"
#include "yol/data/data_object.h"
#include "yol/include/string_services.h"

namespace {
constexpr int32_t kNameLimit = 32;
constexpr int32_t kNameMode = 4;
constexpr int32_t kColumnScalarKind = 3;
constexpr int32_t kColumnScalarSize = 10;

// What the items of `new_col` ask for.
struct ColumnRequest {
  // In decimals, width and stride -1 stands for not given, which keeps an explicit 0 distinct.
  // sources and offsets count the items seen, so that build_column can refuse a second one instead
  // of letting the last win.
  int32_t type = coltype::number;
  bool has_length = false;
  int32_t length = 0;
  bool negative_length = false;
  int32_t decimals = -1, width = -1;
  int32_t stride = -1;
  int32_t repeat = 1, cycle = 0;
  Object* manager = nullptr;
  StringHandle name = nullptr, label = nullptr, template_name = nullptr, format_name = nullptr;
  bool has_template = false;
  int32_t best = 0;
  void* source = nullptr;
  int32_t source_kind = colsource::none;
  int32_t sources = 0;
  int64_t offset = 0;
  int32_t offset_kind = coloffset::none;
  int32_t offsets = 0;
  // Kept as the raw item because the column's type may come later in the list; set_counter_start
  // converts it once the type is settled.
  AttributeItem counter_start = item_of(attr::positional, 0);
  int16_t continue_flag = 0;
  bool has_flags = false;
  uint8_t flags_byte = 0;
  uint8_t described = 0;
  int32_t zero_terminated = 0;
  // Belongs to the request until build_column hands it to the column; data_new_col deletes
  // whatever is still here after a failure.
  Object* scalars = nullptr;
  Object* scalar_array = nullptr;
  const void* scalar_name = nullptr;
};

// Rounds up to the next multiple of unit: align(13, 8) is 20 / 8 * 8 = 16, and a value already on
// a multiple stays.
int32_t align(int32_t value, int32_t unit) { return (value + unit - 1) / unit * unit; }

Status add_scalar(Pool* pool, Object** collection, const void* name, const AttributeItem& value) {
  // The name comes from an earlier scalar_name item, so a value without one before it is rejected.
  if (!name) return st::bad_item;
  // The collection is made with the first scalar only; a column without scalars keeps a null
  // pointer.
  if (!*collection && failed(data_new_collection(pool, kColumnScalarKind, kColumnScalarSize, collection)))
    return st::bad_item;
  return failed(yoladvl(*collection, name, &value, true)) ? st::bad_item : 0;
}

// A text of the descriptor the string manager cannot take (no memory) fails
// the column: a column is never made without its variable's name, label or
// format.
Status take_descriptor(ColumnRequest& r, const VariableDescriptor* v, bool renamed) {
  if (!v) return 0;
  r.described = renamed ? colflag::renamed : colflag::described;
  // Texts are created in the manager known at this moment, so a string_manager item has to stand
  // before the descriptor to have an effect here.
  r.name = yolstxt(r.manager, v->name, v->name_length);
  // An empty text may come back null without being an error; only a text with a length that yields
  // no handle counts as lost.
  bool lost = v->name_length > 0 && !r.name;
  if (v->label_length > 0) {
    r.label = yolstxt(r.manager, v->label, v->label_length);
    lost = lost || !r.label;
  }
  const bool character = v->type == ds_type::character;
  r.type = character ? coltype::text : coltype::number;
  r.length = character ? v->character_length : v->length;
  r.has_length = true;
  if (v->format_length > 0) {
    r.format_name = yolstxt(r.manager, v->format, v->format_length);
    lost = lost || !r.format_name;
    r.width = v->format_width;
    r.decimals = v->format_decimals;
  }
  return lost ? datastatus::no_memory : 0;
}

// Items are applied in list order, so a later item overrides what a descriptor before it set, and
// a descriptor overrides the items before it.
Status read_item(Object* self, ColumnRequest& r, const AttributeItem& it) {
  switch (it.id) {
    case attr::value_type: r.type = data_item_int(it); break;
    case attr::offset: r.offset = data_item_int(it), r.offset_kind = coloffset::value, ++r.offsets; break;
    case attr::flags:
      // An empty flags text still counts as given: it yields the byte 0, which later replaces the
      // flags a descriptor would have set.
      r.has_flags = true;
      r.flags_byte = it.v.counted.len && it.p.text ? static_cast<uint8_t>(it.p.text[0]) : 0;
      break;
    case attr::stride: r.stride = data_item_int(it); break;
    case attr::name: r.name = static_cast<StringHandle>(it.v.ptr); break;
    case attr::decimals: r.decimals = data_item_int(it); break;
    case attr::col_width: r.width = data_item_int(it); break;
    case attr::string_manager: if (it.v.obj) r.manager = it.v.obj; break;
    case attr::source: r.source = it.v.ptr, r.source_kind = colsource::address, ++r.sources; break;
    case attr::scalar_value: return add_scalar(self->pool, &r.scalars, r.scalar_name, it);
    case attr::length:
      r.has_length = true;
      r.length = data_item_int(it);
      // The sign is remembered apart from the size: -20 gives a length of 20, and for a text
      // column the sign turns on fixed_buffer in `fill`.
      r.negative_length = r.length < 0;
      r.length = r.length < 0 ? -r.length : r.length;
      break;
    case attr::label: r.label = static_cast<StringHandle>(it.v.ptr); break;
    case attr::scalar_name: r.scalar_name = it.v.ptr; break;
    case attr::best_formats: r.best = data_item_int(it); break;
    case attr::template_name:
      r.template_name = static_cast<StringHandle>(it.v.ptr);
      r.has_template = true;
      break;
    case attr::format_name: r.format_name = static_cast<StringHandle>(it.v.ptr); break;
    case attr::cycle: r.cycle = std::max(0, data_item_int(it)); break;
    case attr::repeat: r.repeat = std::max(1, data_item_int(it)); break;
    case attr::source_pointers: r.source = it.v.ptr, r.source_kind = colsource::indirect, ++r.sources; break;
    case attr::offset_pointer:
      r.offset = reinterpret_cast<intptr_t>(it.v.ptr), r.offset_kind = coloffset::pointer, ++r.offsets;
      break;
    case attr::continue_flag: r.continue_flag = static_cast<int16_t>(data_item_int(it) != 0); break;
    case attr::descriptor:
    case attr::descriptor_renamed:
      return take_descriptor(r, static_cast<const VariableDescriptor*>(it.v.ptr), it.id == attr::descriptor_renamed);
    case attr::counter: r.counter_start = it, r.source_kind = colsource::counter, ++r.sources; break;
    case attr::zero_terminated: r.zero_terminated = data_item_int(it); break;
    case attr::scalar_array: r.scalar_array = it.v.obj; break;
    default: return st::bad_item;
  }
  return 0;
}

// The value width of a valid type; 0 for an unknown one.
Status value_width(ColumnRequest& r, int32_t* width) {
  switch (r.type) {
    case coltype::byte: *width = 1; return 0;
    case coltype::i16: *width = 2; return 0;
    case coltype::i32: *width = 4; return 0;
    case coltype::i64:
    case coltype::handle: *width = 8; return 0;
    // Numbers may be stored in 2 to 8 bytes. A length of 3 is taken as it is, while 1, 12 or no
    // length at all gives 8.
    case coltype::number: *width = r.has_length && r.length >= 2 && r.length <= 8 ? r.length : 8; return 0;
    case coltype::text:
    case coltype::zero_text:
    case coltype::counted:
      // The length must be given, but it may be 0: `place` then reserves a pointer instead of room
      // for the text.
      if (!r.has_length) return datastatus::needs_length;
      *width = r.length;
      return 0;
    default: return datastatus::bad_type;
  }
}

int32_t default_stride(const ColumnRequest& r, int32_t width) {
  // A stride the caller gave wins, 0 included. Without a source there is nothing to step through,
  // so the default is 0.
  if (r.stride >= 0 || r.source_kind == colsource::none) return std::max(r.stride, 0);
  // Sources other than a plain address step by 8 bytes, the size of a pointer or of the counter's
  // storage.
  if (r.source_kind != colsource::address) return 8;
  return r.type == coltype::counted ? 16 : width;
}

// Places the value after the current row end and advances it.
void place(DataData* d, ColumnRecord* c) {
  const int32_t end = d->row_length;
  int32_t size = c->width;
  switch (c->type) {
    case coltype::byte: c->row_offset = end; break;
    case coltype::i16: c->row_offset = align(end, 2); break;
    case coltype::i32: c->row_offset = align(end, 4); break;
    case coltype::counted:
    case coltype::zero_text:
      if (c->width > 0) {
        // Leaves four aligned bytes in front of the text. With the row ending at 5 and a width of
        // 10, the text starts at 8 + 4 = 12 and the row then ends at 22.
        c->row_offset = align(end, 4) + 4;
      } else {
        // The same four bytes are kept free before an 8-byte pointer that must itself be aligned.
        // With the row ending at 5, align(9, 8) puts the pointer at 16 and the row ends at 24.
        c->row_offset = align(end + 4, 8);
        size = 8;
        d->has_varying = 1;
      }
      break;
    // Numbers of fewer than 8 bytes also start on a multiple of 8, but take only their own width:
    // after an end of 9, a 3-byte number lies at 16 and ends the row at 19.
    default: c->row_offset = align(end, 8); break;
  }
  d->row_length = c->row_offset + size;
}

// The bytes a placed value takes (a varying text holds a pointer).
int32_t value_end(const ColumnRecord* c) { return c->row_offset + (column_is_varying(c) ? 8 : c->width); }

// Writes the start value in the column's own type into 8 bytes from the object's pool, which then
// serve as the column's source. The memory is reused when it exists, so a null source is what asks
// for a new block. Types other than the four below cannot count.
Status store_counter(Object* self, ColumnRecord* c) {
  if (!c->source) c->source = pool_alloc(self->pool, 8);
  if (!c->source) return datastatus::no_memory;
  switch (c->given_type) {
    case coltype::i16: *static_cast<int16_t*>(c->source) = static_cast<int16_t>(c->offset.start); return 0;
    case coltype::i32: *static_cast<int32_t*>(c->source) = static_cast<int32_t>(c->offset.start); return 0;
    case coltype::i64: *static_cast<int64_t*>(c->source) = c->offset.start; return 0;
    case coltype::number: *static_cast<double*>(c->source) = c->offset.start_number; return 0;
    default: return datastatus::bad_type;
  }
}

// Needs given_type, so the column must be filled first. A number column keeps a double as it is;
// an integer column cuts it toward zero, so 2.7 starts at 2.
void set_counter_start(ColumnRecord* c, const AttributeItem& it) {
  if (c->given_type == coltype::number)
    c->offset.start_number = it.type == ty::dbl ? it.v.d : data_item_int(it);
  else
    c->offset.start = it.type == ty::i64 ? it.v.i64 : (it.type == ty::dbl ? static_cast<int64_t>(it.v.d)
                                                                           : data_item_int(it));
}

Status unique_name(Object* self, DataData* d, const ColumnRequest& r, StringHandle* name) {
  *name = r.name;
  NameNode* scratch = nullptr;
  // A column with a template name is checked against an empty registry of its own, so its name
  // neither collides with the names in column_names nor reserves one there.
  NameNode** registry = r.has_template ? &scratch : &d->column_names;
  // A renamed descriptor gets its name made unique, while any other name that is already taken
  // fails the column.
  const int32_t mode = r.has_template              ? uniqueness::no_register
                       : r.described == colflag::renamed ? uniqueness::make_unique
                                                         : uniqueness::fail_if_taken;
  Status s = yoluniq(r.manager, self->pool, registry, name, kNameLimit, kNameMode, mode);
  if (scratch) yoluniq(r.manager, self->pool, &scratch, nullptr, 0, 0, 0);
  if (failed(s)) return s;
  return *name ? 0 : datastatus::no_name;
}

void fill(DataData* d, ColumnRecord* c, const ColumnRequest& r, int32_t width) {
  // Text is handled as counted text from here on; given_type keeps what was asked for, and the
  // best-format and counter code go by that.
  c->type = r.type == coltype::text ? coltype::counted : r.type;
  c->given_type = r.type;
  c->width = width;
  c->template_name = r.template_name;
  c->label = r.label;
  c->format_name = r.format_name;
  // Stored twice because best formats overwrite decimals and format_width with measured values;
  // the declared_ pair keeps the request for col_info.
  c->decimals = c->declared_decimals = r.decimals;
  c->format_width = c->declared_width = r.width;
  c->best_method = r.best;
  c->scalars = r.scalars;
  c->has_scalars = r.scalars ? 1 : 0;
  // Numbers run from 1 in list order; column_count is raised only after the column is linked in.
  c->number = d->column_count + 1;
  // Null for a counter, so that store_counter allocates the value's memory itself.
  c->source = r.source_kind == colsource::counter ? nullptr : r.source;
  c->source_kind = r.source_kind;
  c->offset.start = r.offset;
  c->offset_kind = r.offset_kind;
  c->stride = default_stride(r, width);
  c->continue_flag = r.continue_flag;
  c->repeat = r.repeat;
  c->cycle = r.cycle;
  c->repeat_counter = 1;
  c->flags = r.described;
  // The caller's byte replaces the descriptor's flag altogether; the zero_terminated flag is added
  // after it and so survives.
  if (r.has_flags) c->flags = r.flags_byte;
  if (r.type == coltype::zero_text && r.zero_terminated) c->flags |= colflag::zero_terminated;
  c->fixed_buffer = r.type == coltype::text && r.negative_length ? 1 : 0;
}

Status copy_scalar_array(ColumnRequest& r, Pool* pool) {
  if (!r.scalar_array) return 0;
  if (!r.scalars && failed(data_new_collection(pool, kColumnScalarKind, kColumnScalarSize, &r.scalars)))
    return st::bad_item;
  AttributeItem into = item_obj(attr::positional, r.scalars);
  Status s = send(r.scalar_array, sel::copy_into, into);
  // Read back from the item, because that is where the method leaves the collection. This happens
  // before the status is looked at, so that data_new_col can delete it after a failure as well.
  r.scalars = into.v.obj;
  return s;
}

// All checks and allocations come before `place` and the linking, so a failure leaves the column
// list and the row length as they were.
Status build_column(Object* self, DataData* d, ColumnRequest& r, int32_t count, const AttributeItem* items) {
  for (int32_t i = 0; i < count; ++i)
    if (Status s = read_item(self, r, items[i]); failed(s)) return s;
  if (Status s = copy_scalar_array(r, self->pool); failed(s)) return s;
  int32_t width = 0;
  if (Status s = value_width(r, &width); failed(s)) return s;
  // A counter cannot have an offset, because its start value is kept in the same offset field.
  if (r.sources > 1 || r.offsets > 1 || (r.source_kind == colsource::counter && r.offsets))
    return datastatus::two_sources;
  Status result = 0;
  // Too long a column is still made, cut to the limit, and the call ends with length_cut in place
  // of 0.
  if (width > kMaxColumnLength) {
    width = kMaxColumnLength;
    wrmksub({r.name ? yolgstr_copy(r.manager, r.name) : std::string(), std::to_string(kMaxColumnLength)});
    result = datastatus::length_cut;
  }
  auto* c = static_cast<ColumnRecord*>(pool_alloc(self->pool, sizeof(ColumnRecord)));
  if (!c) return datastatus::no_memory;
  fill(d, c, r, width);
  if (r.source_kind == colsource::counter) {
    // Both steps depend on given_type and the null source set by `fill`, and the start value must
    // be in the record before it is stored.
    set_counter_start(c, r.counter_start);
    if (Status s = store_counter(self, c); failed(s)) return pool_free(self->pool, c), s;
  }
  if (Status s = unique_name(self, d, r, &c->name); failed(s)) return pool_free(self->pool, c), s;
  r.scalars = nullptr;  // the column owns them now
  if (r.has_template) d->has_template_named = 1;
  if (c->best_method) d->best_formats = 1;
  place(d, c);
  (d->last_column ? d->last_column->next : d->first_column) = c;
  d->last_column = c;
  ++d->column_count;
  return result;
}

ColumnRecord* column_by_number(DataData* d, int32_t number) {
  ColumnRecord* c = d->first_column;
  for (int32_t i = 1; c && i < number; ++i) c = c->next;
  // The loop does not run for 0 or a negative number and would leave the first column, hence the
  // test. Past the end the walk gives null: number 3 of 2 columns steps twice and runs out.
  return number >= 1 ? c : nullptr;
}

// Compares handles, not characters, so the caller has to pass the very handle the column holds.
ColumnRecord* column_by_name(DataData* d, const void* name) {
  for (ColumnRecord* c = d->first_column; c; c = c->next)
    if (c->name == name) return c;
  return nullptr;
}

// 347 and 348 select a column; true when the item was one of them.
bool select_item(DataData* d, const AttributeItem& it, ColumnRecord** c, Status* s) {
  if (it.id == attr::column_number) *c = column_by_number(d, data_item_int(it));
  else if (it.id == attr::column_name) *c = column_by_name(d, it.v.ptr);
  else return false;
  *s = *c ? 0 : datastatus::no_column;
  return true;
}

Status change(Object* self, DataData* d, ColumnRecord* c, const AttributeItem& it, const void** scalar_name) {
  switch (it.id) {
    case attr::offset: c->offset.start = data_item_int(it), c->offset_kind = coloffset::value; break;
    case attr::stride: c->stride = data_item_int(it); break;
    case attr::name: c->name = static_cast<StringHandle>(it.v.ptr); break;
    // Both copies are set, so a new request also discards a measured value; col_width below does
    // the same.
    case attr::decimals: c->decimals = c->declared_decimals = data_item_int(it); break;
    case attr::col_width: c->format_width = c->declared_width = data_item_int(it); break;
    case attr::source:
      c->source = it.v.ptr, c->source_kind = colsource::address;
      c->stride = c->type == coltype::counted ? 16 : c->width;
      break;
    case attr::scalar_value: {
      Status s = add_scalar(self->pool, &c->scalars, *scalar_name, it);
      c->has_scalars = c->scalars ? 1 : 0;
      return s;
    }
    case attr::label: c->label = static_cast<StringHandle>(it.v.ptr); break;
    case attr::scalar_name: *scalar_name = it.v.ptr; break;
    case attr::best_formats:
      c->best_method = data_item_int(it);
      // Only ever switched on: setting a column's method to 0 leaves the object's switch alone,
      // and data_best_step passes over that column.
      if (c->best_method) d->best_formats = 1;
      break;
    case attr::template_name: c->template_name = static_cast<StringHandle>(it.v.ptr); break;
    case attr::format_name: c->format_name = static_cast<StringHandle>(it.v.ptr); break;
    case attr::cycle: c->cycle = std::max(0, data_item_int(it)); break;
    // A new repeat count starts its counting afresh, just as a new continue flag below starts
    // again at the first source position.
    case attr::repeat: c->repeat = std::max(1, data_item_int(it)), c->repeat_counter = 1; break;
    case attr::source_pointers: c->source = it.v.ptr, c->source_kind = colsource::indirect, c->stride = 8; break;
    case attr::offset_pointer:
      c->offset.pointer = static_cast<const int32_t*>(it.v.ptr), c->offset_kind = coloffset::pointer;
      break;
    case attr::continue_flag:
      c->continue_flag = static_cast<int16_t>(data_item_int(it) != 0), c->source_position = 0;
      break;
    case attr::counter:
      // A column that was no counter drops its source first, so that store_counter takes new
      // memory and does not write into the caller's. An existing counter keeps its block.
      if (c->source_kind != colsource::counter) {
        c->source = nullptr;
        c->source_kind = colsource::counter;
        c->offset_kind = coloffset::none;
      }
      set_counter_start(c, it);
      break;
    default: return st::bad_item;
  }
  return 0;
}

Status set_col_body(Object* self, DataData* d, int32_t count, AttributeItem* items) {
  data_columns_changed(d);
  ColumnRecord* c = nullptr;
  const void* scalar_name = nullptr;
  if (count < 1) return st::bad_item;
  // Items work on the column selected last, so one call can change several columns. The changes
  // made before a failing item stay in force.
  for (int32_t i = 0; i < count; ++i) {
    Status s = 0;
    if (select_item(d, items[i], &c, &s)) {
      if (failed(s)) return s;
      continue;
    }
    if (!c) return datastatus::no_column;
    if (failed(s = change(self, d, c, items[i], &scalar_name))) return s;
  }
  return c && c->source_kind == colsource::counter ? store_counter(self, c) : 0;
}

// A scalar not stored comes back as the missing value for a double, else
// cleared with the caller's type.
void read_scalar(const ColumnRecord* c, const void* name, AttributeItem* it) {
  AttributeItem found = yolscvl(c->scalars, name, true);
  const int16_t id = it->id;
  // Type 0 marks a scalar that was not found. The caller's type is read before the item is
  // overwritten, because it decides what the answer looks like.
  if (found.type == 0) {
    const uint16_t type = it->type;
    *it = item_of(id, type);
    if (type == ty::dbl) it->v.d = host_missing_value('.');
    return;
  }
  *it = found;
  it->id = id;
  it->status = 0;
}

void answer_i32(AttributeItem* it, int32_t value) {
  // The whole item is replaced, so its id is saved first; the caller recognises the answer by it.
  const int16_t id = it->id;
  *it = item_i32(id, value);
}

void answer_ptr(AttributeItem* it, uint16_t type, const void* value) {
  const int16_t id = it->id;
  *it = item_of(id, type);
  it->v.ptr = const_cast<void*>(value);
}

Status info(const ColumnRecord* c, AttributeItem* it, const void* scalar_name) {
  switch (it->id) {
    // Answers the type used inside, so a column declared as text reads back as counted.
    case attr::value_type: answer_i32(it, c->type); break;
    case attr::offset: answer_i32(it, static_cast<int32_t>(c->offset.start)); break;
    case attr::stride: answer_i32(it, c->stride); break;
    case attr::name: answer_ptr(it, ty::handle, c->name); break;
    // The declared value is given, not the measured one, so the answer does not depend on the rows
    // put so far.
    case attr::decimals: answer_i32(it, c->declared_decimals); break;
    case attr::col_width: answer_i32(it, c->declared_width); break;
    case attr::source:
    case attr::source_pointers: answer_ptr(it, ty::pointer, c->source); break;
    case attr::scalar_value:
      if (!scalar_name || !c->scalars) return st::bad_item;
      read_scalar(c, scalar_name, it);
      break;
    case attr::length: answer_i32(it, c->width); break;
    case attr::label: answer_ptr(it, ty::handle, c->label); break;
    case attr::best_formats: answer_i32(it, c->best_method); break;
    case attr::template_name: answer_ptr(it, ty::handle, c->template_name); break;
    case attr::format_name: answer_ptr(it, ty::handle, c->format_name); break;
    case attr::offset_pointer: {
      const int16_t id = it->id;
      *it = item_of(id, 9);
      it->v.i64 = c->offset.start;
      break;
    }
    case attr::continue_flag: answer_i32(it, c->continue_flag); break;
    case attr::column_number_out: answer_i32(it, c->number); break;
    case attr::column_record: answer_ptr(it, ty::v64, c); break;
    case attr::row_offset: answer_i32(it, c->row_offset); break;
    case attr::source_kind: answer_i32(it, c->source_kind); break;
    case attr::offset_kind: answer_i32(it, c->offset_kind); break;
    default: return st::bad_item;
  }
  return 0;
}
}  // namespace

Status data_new_col(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  // Each new column lengthens the row, so columns are accepted only until the object leaves its
  // created state.
  if (d->progress != progress::created) return data_wrong_state(selector);
  ColumnRequest r;
  r.manager = dsuper_manager(self);
  Status s = build_column(self, d, r, count, items);
  // Null after success, when the column has taken the scalars over; what is left belongs to a
  // column that was not made.
  if (r.scalars) host_delete(r.scalars);
  return s;
}

Status data_set_col(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  // Allowed in every state, unlike new_col: the replay of stored rows redirects the columns
  // through this method after delivery has begun.
  return set_col_body(self, d, count, items);
}

// Removes a column. The last column, before the layout is fixed, gives its
// place back: the row ends where the column before it ends. Any other removal
// leaves every place as it is, so no later column can overlap a live one.
Status data_del_col(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  if (count != 1) return st::bad_item;
  ColumnRecord* before = nullptr;
  ColumnRecord* c = d->first_column;
  while (c && c->name != items[0].v.ptr) before = c, c = c->next;
  // Removing a name that no column holds is no error and changes nothing.
  if (!c) return Status{0};
  (before ? before->next : d->first_column) = c->next;
  data_columns_changed(d);
  if (d->last_column == c) {
    d->last_column = before;
    // With an 8-byte number at 0 and a byte at 8, removing the byte brings the row length back
    // from 9 to 8; removing the only column brings it to 0.
    if (d->progress == progress::created) d->row_length = before ? value_end(before) : 0;
  }
  --d->column_count;
  // Worked out again from the columns that remain, since the one removed may have been the only
  // varying text.
  d->has_varying = 0;
  int32_t number = 0;
  for (ColumnRecord* k = d->first_column; k; k = k->next) {
    k->number = ++number;
    if (column_is_varying(k)) d->has_varying = 1;
  }
  if (c->scalars) host_delete(c->scalars);
  return Status{0};
}

Status data_col_info(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  ColumnRecord* c = nullptr;
  const void* scalar_name = nullptr;
  // Answers are written into the caller's items, in order. A column must be selected before the
  // first question about it, and a scalar name, once given, holds for the following columns too.
  for (int32_t i = 0; i < count; ++i) {
    Status s = 0;
    if (select_item(d, items[i], &c, &s)) {
      if (failed(s)) return s;
      continue;
    }
    if (items[i].id == attr::scalar_name) {
      scalar_name = items[i].v.ptr;
      continue;
    }
    if (!c) return datastatus::no_column;
    if (failed(s = info(c, &items[i], scalar_name))) return s;
  }
  return Status{0};
}
