// A double of the document store's table helper ("YOL"."Table_helper"),
// keeping its contract: `begin_process_data` opens the member "_data_" of the
// store it is given, `process_data` (the reader callback) writes every row
// offered and the final codes, `end_process_data` closes the member; `attach`
// reads the member "_data_" of a store back, `next` writes each column's value
// of the next stored row to the column's value source and answers 0, or the
// stored end code; `reset`, `detach`, `delete`; attribute 2806 the rows stored.
//
// Member layout (ours, the double's): per row int32 1 and the row's bytes as
// a counted byte string; at an end int32 0 and the final code.
#pragma once
#include <cstring>
#include <vector>

#include "host/itemstore.h"
#include "host/methods.h"
#include "hostcm/tagged_cursor.h"
#include "support/class_builder.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"

namespace testing_support {

struct HelperState {
  Object* data = nullptr;
  IsHandle member = 0;  // being written
  int32_t row_length = 0;
  std::vector<uint8_t> stored;  // read back by attach
  TaggedCursor cursor;
  int32_t rows_written = 0;
  int32_t last_code = 1;
};

struct HelperCounters {
  int32_t begun = 0, rows_written = 0, attaches = 0;
};

inline HelperCounters& helper_counters() {
  static HelperCounters c;
  return c;
}

inline HelperState*& helper_state(Object* self) {
  return *reinterpret_cast<HelperState**>(reinterpret_cast<char*>(self) + sizeof(Object));
}

inline HelperState* helper_of(Object* self) {
  HelperState*& s = helper_state(self);
  if (!s) s = new HelperState;
  return s;
}

inline int32_t helper_row_length(Object* data) {
  AttributeItem row = item_of(attr::row_length, ty::i32);
  wobmth(data, nullptr, sel::get_attrs, 1, &row);
  return row.v.i32;
}

inline Status helper_begin(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  HelperState* h = helper_of(self);
  ++helper_counters().begun;
  h->data = items[0].v.obj;
  h->row_length = helper_row_length(h->data);
  return xysopen(stream_of(items[2]), &h->member, "_data_", 6, nullptr, is_kind::member, is_access::write_new,
                 nullptr);
}

inline Status helper_process(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  HelperState* h = helper_of(self);
  if (count != 6 || !h->member) return st::bad_item;
  const auto* rows = static_cast<const uint8_t*>(items[0].v.ptr);
  for (int32_t r = 0; rows && r < items[1].v.i32; ++r) {
    Status s = xyswrit(h->member, "i*b", 1, h->row_length, rows + int64_t{r} * h->row_length);
    if (failed(s)) return s;
    ++h->rows_written;
    ++helper_counters().rows_written;
  }
  if (items[2].v.i32 != finalcode::more) {
    h->last_code = items[2].v.i32;
    return xyswrit(h->member, "ii", 0, items[2].v.i32);
  }
  return 0;
}

inline Status helper_end(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  HelperState* h = helper_of(self);
  Status s = h->member ? xysclos(h->member, 1) : 0;
  h->member = 0;
  return s;
}

inline Status helper_attach(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  HelperState* h = helper_of(self);
  ++helper_counters().attaches;
  h->data = items[0].v.obj;
  OpenRecord r{};
  IsHandle m = 0;
  Status s = xysopen(stream_of(items[2]), &m, "_data_", 6, nullptr, is_kind::member,
                     is_access::read | is_access::whole, &r);
  if (failed(s)) return s;
  h->stored.assign(r.buffer, r.buffer + r.length);
  xysclos(m, 1);
  h->cursor = TaggedCursor(h->stored.data(), static_cast<int64_t>(h->stored.size()));
  return 0;
}

// Each column's value of the stored row goes to the column's value source.
inline void helper_scatter(Object* data, const uint8_t* row) {
  AttributeItem first = item_of(attr::first_column, ty::v64);
  wobmth(data, nullptr, sel::get_attrs, 1, &first);
  for (auto* c = static_cast<ColumnRecord*>(first.v.ptr); c; c = c->next) {
    if (!c->source || c->source_kind == colsource::counter || column_is_varying(c)) continue;
    if (column_is_text(c)) {
      int32_t length = 0;
      std::memcpy(&length, row + c->row_offset - 4, 4);
      std::memset(c->source, 0, static_cast<size_t>(c->width));
      std::memcpy(c->source, row + c->row_offset, static_cast<size_t>(std::clamp(length, 0, c->width)));
      continue;
    }
    std::memcpy(c->source, row + c->row_offset, static_cast<size_t>(c->width));
  }
}

inline Status helper_next(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  HelperState* h = helper_of(self);
  if (count < 1) return st::bad_item;
  int32_t marker = 0, code = finalcode::end;
  if (h->cursor.at_end() || h->cursor.read_i32(&marker) != 0 || marker == 0) {
    if (marker == 0 && !h->cursor.at_end()) h->cursor.read_i32(&code);
    items[0].type = ty::i32;
    items[0].v.i32 = code;
    return 0;
  }
  const uint8_t* row = nullptr;
  int32_t length = 0;
  if (h->cursor.read_counted_bytes(&row, &length) != 0) return st::short_read;
  helper_scatter(h->data, row);
  items[0].type = ty::i32;
  items[0].v.i32 = 0;
  return 0;
}

inline Status helper_reset(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  HelperState* h = helper_of(self);
  h->cursor = TaggedCursor(h->stored.data(), static_cast<int64_t>(h->stored.size()));
  return 0;
}

inline Status helper_detach(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  helper_of(self)->stored.clear();
  return 0;
}

inline Status helper_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                            Callable*) {
  HelperState*& h = helper_state(self);
  if (h && h->member) xysclos(h->member, 1);
  delete h;
  h = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

inline void add_table_helper_double() {
  add_test_class({"YOL",
                  "TABLE_HELPER",
                  "BASE.OBJECT",
                  16,
                  {{sel::begin_process_data, helper_begin, 1},
                   {sel::process_data, helper_process, 1},
                   {sel::end_process_data, helper_end, 1},
                   {sel::attach, helper_attach, 1},
                   {sel::next, helper_next, 1},
                   {sel::reset, helper_reset, 1},
                   {sel::detach, helper_detach, 1},
                   {sel::delete_, helper_delete, 1}},
                  {}});
  helper_counters() = HelperCounters{};
}

}  // namespace testing_support
