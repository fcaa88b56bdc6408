// Persistence of YOL.DATA: after the base's records, "_metadata_" holds the
// column definitions ("liii" then per column "4s", "iiiiii*b", a counter's
// start and the column's scalars); the rows are stored by the document store's
// table helper as a reader. Restoring makes the columns again, each bound to a
// value slot of its width, and initialises the object so that `start_source`
// can put the stored rows. Also the replay of the saved user formats, the dump
// and the column level of `print_scalars` and `override_scalars`.
//
// Every count and string index read is checked against what the member holds
// before it is used: a damaged member answers 0x801221C2 and nothing is made
// from it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/type_names.h"
#include "yol/core/keyed_values.h"
#include "yol/core/tracing.h"
#include "yol/data/data_object.h"
#include "yol/data/data_persist.h"
#include "yol/data/dsuper_methods.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/paths/document_helpers.h"
#include "yol/persist/property_bags.h"
#include "hostcm/tagged_cursor.h"

namespace {
// Written as the leading "l" of the column header. read_column expects the flag bytes only when
// the stored version is above 4, so a change of the column layout needs a new number here and a
// matching test there.
constexpr int64_t kColumnsVersion = 5;
// 8 bytes for the four string indexes, 24 for the six integers and 4 for the scalar count. The
// flag bytes are left out because members up to version 4 do not hold them, so this stays a lower
// bound for each version read.
constexpr int32_t kMinColumnBytes = 36;  // "4s", "iiiiii" and a scalar count
constexpr char kFormatsMember[] = "\\_formats_";

StringHandle text_handle(Object* self, const char* text) {
  return yolstxt(dsuper_manager(self), text, static_cast<int32_t>(std::strlen(text)));
}

// A lookup whose item has type 0 counts as absent. A null collection or null name answers false
// without a lookup.
bool has_scalar(Object* collection, StringHandle name) {
  return collection && name && yolscvl(collection, name, false).type != 0;
}

// The presence of the scalar alone marks a level column; its value is not looked at.
bool has_level(Object* self, const ColumnRecord* c) {
  return c->scalars && has_scalar(c->scalars, text_handle(self, "___LEVEL___"));
}

// data_persist_yourself subtracts this count from the column count it writes, then skips columns
// by the same has_level test. The two must agree, or the stored count would not match the column
// blocks that follow.
int32_t level_columns(Object* self, DataData* d) {
  int32_t n = 0;
  for (ColumnRecord* c = d->first_column; c; c = c->next) n += has_level(self, c) ? 1 : 0;
  return n;
}

// The largest positive "___NOBS___" of the columns that are not level columns
// becomes the object's own.
Status store_nobs(Object* self, DataData* d) {
  const StringHandle nobs = text_handle(self, "___NOBS___");
  double largest = 0;
  for (ColumnRecord* c = d->first_column; c; c = c->next) {
    if (!c->scalars || has_level(self, c)) continue;
    const AttributeItem v = yolscvl(c->scalars, nobs, false);
    // Only doubles are compared, and the start at 0 keeps zero and negative counts out. With 10
    // and 25 on ordinary columns and 40 on a level column, the result is 25.
    if (v.type == ty::dbl && v.v.d > largest) largest = v.v.d;
  }
  // Without a positive count the object's own scalar is left as it was, and that is a success.
  if (largest <= 0) return 0;
  AttributeItem set[2] = {item_of(attr::scalar_name, ty::handle), item_double(attr::scalar_value, largest)};
  set[0].v.ptr = nobs;
  return send(self, sel::scalar_set, set);
}

// Anything but a clear yes counts as no: a key that is not an object, a null object, a failed
// call, or a positive status on the returned item.
bool key_wants_stored_values(const AttributeItem& key) {
  if (key.type != ty::object || !key.v.obj) return false;
  AttributeItem flag = item_of(attr::stored_values, ty::i32);
  return !failed(send(key.v.obj, sel::get_attrs, flag)) && flag.status <= 0 && item_int(flag) != 0;
}

// Writes one column block in exactly the order read_column takes it back: string indexes, six
// integers, flag bytes, a counter's start, then the scalars. Any step added here needs its twin
// there.
Status write_column(Object* self, IsHandle stream, IsHandle copy, StringTable* table, ColumnRecord* c) {
  // The slots are name, template, label and format name. make_column picks the restored names by
  // these positions, so label is 2 and template is 1.
  int16_t index[4] = {-1, -1, -1, -1};
  Status s = yolsstr(table, c->name, &index[0], 1);
  if (!failed(s)) s = yolsstr(table, c->template_name, &index[1], 1);
  if (!failed(s)) s = yolsstr(table, c->label, &index[2], 0);
  if (!failed(s)) s = yolsstr(table, c->format_name, &index[3], 1);
  if (!failed(s)) s = xyswrit(stream, "4s", index);
  if (!failed(s) && c->format_name) {
    const std::string format = yolgstr_copy(dsuper_manager(self), c->format_name);
    s = docsf(self, copy, format.data(), size32(format.size()));
  }
  // A column given as text is stored under the counted type, and read_column turns counted back
  // into text. Both mappings have to change together.
  const int32_t type = c->given_type == coltype::text ? coltype::counted : c->type;
  // The 1 before the flags is the byte count that "*b" takes, so the reader gets the flags as a
  // counted run of one byte.
  if (!failed(s))
    s = xyswrit(stream, "iiiiii*b", type, c->width, c->decimals, c->format_width, c->best_method, c->source_kind,
                1, &c->flags);
  // This integer exists for counter columns only, and the reader decides by the source kind it has
  // just read. The start is written as an int whichever offset field holds it.
  if (!failed(s) && c->source_kind == colsource::counter)
    s = xyswrit(stream, "i", static_cast<int>(c->given_type == coltype::number ? c->offset.start_number
                                                                               : c->offset.start));
  if (failed(s)) return s;
  Object* iterator = nullptr;
  s = yolstsc(stream, c->scalars, &iterator, table);
  // The iterator handed back belongs to this function and is deleted even when writing the scalars
  // failed.
  if (iterator) host_delete(iterator);
  return s;
}

// The width of a restored column's value slot.
int32_t slot_width(int32_t type, int32_t width) {
  switch (type) {
    case coltype::byte: return 1;
    case coltype::i16: return 2;
    case coltype::i32: return 4;
    case coltype::i64:
    case coltype::handle: return 8;
    // Numbers and texts get at least 8 bytes: a number of width 3 gets 8, a text of width 200 gets
    // 200, and a varying text of width 0 still gets a slot of 8.
    default: return std::max(width, 8);
  }
}

// One column block as read from the member, before a column is made of it. index and names run in
// parallel, and flags and counter keep their zero when the block does not hold them.
struct StoredColumn {
  int16_t index[4] = {-1, -1, -1, -1};
  StringHandle names[4] = {};
  int32_t type = 0, width = 0, decimals = 0, format_width = 0, best = 0, source_kind = 0;
  uint8_t flags = 0;
  int32_t counter = 0;
};

Status read_column(TaggedCursor* cursor, StringTable* table, int64_t version, StoredColumn* c) {
  // The four indexes lie together in the member, so they are all read before the first one is
  // resolved to a string handle.
  for (int16_t& i : c->index)
    if (cursor->read_i16(&i) != 0) return datastatus::stored_bad;
  for (int k = 0; k < 4; ++k)
    if (failed(yolrstr(table, &c->names[k], c->index[k]))) return datastatus::stored_bad;
  int32_t* six[6] = {&c->type, &c->width, &c->decimals, &c->format_width, &c->best, &c->source_kind};
  for (int32_t* v : six)
    if (cursor->read_i32(v) != 0) return datastatus::stored_bad;
  if (version > 4) {
    const uint8_t* bytes = nullptr;
    int32_t n = 0;
    if (cursor->read_counted_bytes(&bytes, &n) != 0) return datastatus::stored_bad;
    // An empty run of flag bytes is accepted and means no flags; bytes after the first are
    // ignored.
    c->flags = n > 0 ? bytes[0] : 0;
  }
  if (c->source_kind == colsource::counter && cursor->read_i32(&c->counter) != 0) return datastatus::stored_bad;
  if (c->type == coltype::counted) c->type = coltype::text;
  // The width sizes the value slot and its clearing in restore_columns, so a negative or oversized
  // one has to be refused before the block is handed back.
  if (c->width < 0 || c->width > kMaxColumnLength) return datastatus::stored_bad;
  return 0;
}

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// Turns a stored block into a new_col call. A counter column gets its start value and any other
// column the address of its slot, so just one source attribute is passed.
Status make_column(Object* self, const StoredColumn& c, void* slot, Object* manager) {
  AttributeItem flags = item_of(attr::flags, ty::text);
  flags.v.counted.len = flags.v.counted.cap = 1;
  // The item points into the caller's StoredColumn, which therefore has to live until the send
  // returns.
  flags.p.text = reinterpret_cast<const char*>(&c.flags);
  AttributeItem source = c.source_kind == colsource::counter ? item_i32(attr::counter, c.counter)
                                                              : item_ptr(attr::source, slot);
  AttributeItem items[12] = {item_i32(attr::value_type, c.type),
                             item_i32(attr::length, c.width),
                             handle_item(attr::name, c.names[0]),
                             handle_item(attr::label, c.names[2]),
                             handle_item(attr::template_name, c.names[1]),
                             handle_item(attr::format_name, c.names[3]),
                             item_i32(attr::decimals, c.decimals),
                             item_i32(attr::col_width, c.format_width),
                             item_i32(attr::best_formats, c.best),
                             source,
                             flags,
                             item_obj(attr::string_manager, manager)};
  return send(self, sel::new_col, std::span<AttributeItem>(items));
}

// number is the column's position counted from 1. The column must already exist, because each
// scalar is set on it through set_col as soon as it is read.
Status read_column_scalars(Object* self, TaggedCursor* cursor, StringTable* table, int32_t number) {
  int32_t n = 0;
  if (failed(scalar_set_count(cursor, &n))) return datastatus::stored_bad;
  for (int32_t i = 0; i < n; ++i) {
    StringHandle key = nullptr;
    AttributeItem value = item_of(attr::scalar_value, 0);
    if (yolrssc(cursor, &key, &value, table, self) != 0 || !key) return datastatus::stored_bad;
    // The id is set again after the read, since the item was passed to yolrssc to be filled and
    // set_col needs it as the scalar's value.
    value.id = attr::scalar_value;
    AttributeItem set[3] = {item_i32(attr::column_number, number), handle_item(attr::scalar_name, key), value};
    if (failed(send(self, sel::set_col, set))) return datastatus::stored_bad;
  }
  return 0;
}

// The value slots of the restored columns: a holder word, then one pointer
// per column, each to a slot of the column's width.
Status restore_columns(Object* self, TaggedCursor* cursor, StringTable* table) {
  DataData* d = data_of_table(self);
  int64_t version = 0;
  int32_t n = 0, unused = 0;
  // The two discarded integers are the zeros data_persist_yourself writes after the column count.
  if (cursor->read_i64(&version) != 0 || cursor->read_i32(&n) != 0 || cursor->read_i32(&unused) != 0 ||
      cursor->read_i32(&unused) != 0)
    return datastatus::stored_bad;
  // Each column takes at least 36 bytes, so the bytes left cap the count before anything is
  // allocated from it. With 100 bytes left, 100 / 36 allows 2 columns and a count of 3 is refused.
  if (n < 0 || n > cursor->remaining() / kMinColumnBytes) return datastatus::stored_bad;
  auto* holder = static_cast<ValueSlots*>(pool_alloc(self->pool, sizeof(ValueSlots)));
  if (!holder) return datastatus::stored_bad;
  holder->count = n;
  // With no columns, room for one pointer is still requested, so a null answer here means a failed
  // allocation.
  holder->slots = static_cast<void**>(pool_alloc(self->pool, std::max<int64_t>(n, 1) * 8));
  if (!holder->slots) return pool_free(self->pool, holder), datastatus::stored_bad;
  // The holder is tied to the object before the loop, so the slots made so far stay reachable from
  // it when a later column fails.
  d->source_slots = holder;
  // The names were resolved through the string table, so the columns are given that table's
  // manager; the object's own serves only when the table has none.
  Object* manager = table && table->owner ? table->owner : dsuper_manager(self);
  for (int32_t i = 0; i < n; ++i) {
    StoredColumn c;
    if (Status s = read_column(cursor, table, version, &c); failed(s)) return s;
    holder->slots[i] = pool_alloc(self->pool, slot_width(c.type, c.width));
    if (!holder->slots[i]) return datastatus::stored_bad;
    // A cleared slot reads as zero until a stored row is loaded into it. The column keeps this
    // address as its source, so the slot must not move.
    std::memset(holder->slots[i], 0, static_cast<size_t>(slot_width(c.type, c.width)));
    if (failed(make_column(self, c, holder->slots[i], manager))) return datastatus::stored_bad;
    if (Status s = read_column_scalars(self, cursor, table, i + 1); failed(s)) return s;
  }
  return failed(send(self, sel::dsup_init)) ? datastatus::stored_bad : Status{0};
}
}  // namespace

// The items are taken by position: stream, string table, copy handle and an optional key. Whatever
// step fails, the caller sees 0x801221C3.
Status data_persist_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  if (count < 3) return datastatus::not_written;
  // A temporary document (its key's 2640) keeps every column, the level
  // columns too, as its table helper stores their values.
  const bool keep_all = count > 3 && key_wants_stored_values(items[3]);
  // This runs before the parent's persist so that the row count is already among the object's
  // scalars by then. A call without a key skips it, yet its level columns are still left out
  // below.
  if (count > 3 && !keep_all && failed(store_nobs(self, d))) return datastatus::not_written;
  if (Status s = wobmth(self, context->parent, sel::persist_yourself, count, items); failed(s))
    return datastatus::not_written;
  const IsHandle stream = stream_of(items[0]);
  auto* table = static_cast<StringTable*>(items[1].v.ptr);
  const IsHandle copy = stream_of(items[2]);
  const int32_t levels = keep_all ? 0 : level_columns(self, d);
  // The count must equal the number of blocks the loop writes: 5 columns with 2 level columns are
  // announced as 3. When every column is kept, levels is 0 and the skip test never applies.
  Status s = xyswrit(stream, "liii", kColumnsVersion, d->column_count - levels, 0, 0);
  for (ColumnRecord* c = d->first_column; c && !failed(s); c = c->next) {
    if (levels && has_level(self, c)) continue;
    s = write_column(self, stream, copy, table, c);
  }
  return failed(s) ? datastatus::not_written : s;
}

Status data_restore_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2 || !items[0].v.ptr) return datastatus::stored_bad;
  // The parent must consume its records first, because the column header is read from the same
  // cursor right after them.
  if (failed(wobmth(self, context->parent, sel::restore_yourself, count, items))) return datastatus::stored_bad;
  return restore_columns(self, static_cast<TaggedCursor*>(items[0].v.ptr), static_cast<StringTable*>(items[1].v.ptr));
}

Status data_replay(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  // Only an object restored from a store has a member number of 1 or more and a store to read
  // from.
  if (d->stored_member < 1 || !d->item_store) return datastatus::no_source;
  char path[96];
  // For member 3 this gives the metadata path followed by "#3" and the formats member, whose name
  // starts with a single backslash.
  const int n = std::snprintf(path, sizeof path, "%s#%d%s", kDataMetaPath, d->stored_member, kFormatsMember);
  IsHandle formats = 0;
  Status s = xysopen(d->item_store, &formats, path, n, nullptr, is_kind::directory, is_access::read, nullptr);
  // A missing formats directory means there is nothing to replay and is a success. It has to be
  // tested before the general failure check, which would report the member as unreadable.
  if (status_is(s, is_st::not_found)) return 0;
  if (failed(s)) return datastatus::stored_bad;
  s = docrpf(self, formats, self->pool);
  // The directory is closed before the result is looked at, so a failed replay does not leave it
  // open.
  xysclos(formats, 1);
  return failed(s) ? datastatus::stored_bad : Status{0};
}

namespace {
std::string handle_text(Object* self, StringHandle h) {
  Object* manager = dsuper_manager(self);
  // Without a string manager the handle cannot be resolved, so its numeric value is shown instead;
  // a null handle under a manager gives an empty text.
  if (!manager) return std::to_string(reinterpret_cast<intptr_t>(h));
  return h ? yolgstr_copy(manager, h) : std::string();
}

void dump_line(const std::string& line) { host_log_write(line); }
}  // namespace

Status data_dump(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  DataData* d = data_of_table(self);
  TraceGuard trace(self, context, selector);
  auto number = [](const char* label, int64_t v) { dump_line(std::string(label) + std::to_string(v)); };
  dump_line("Dump of YOL Data Object:");
  dump_line("Name: " + handle_text(self, d->name));
  dump_line("Description: " + handle_text(self, d->label));
  number("Number of columns: ", d->column_count);
  number("Number of rows: ", d->rows_stored);
  number("Number of rows in a buffer: ", d->rows_per_buffer);
  dump_line("Size of a buffer: " + std::to_string(d->buffer_size) + " bytes");
  number("Number of rows currently in buffer: ", d->rows_in_buffer);
  dump_line("Length of a record in buffer: " + std::to_string(d->row_length) + " bytes");
  number("Progress state: ", d->progress);
  number("Reader deleted in callback flag: ", d->reader_ended);
  int32_t position = 1;
  for (ColumnRecord* c = d->first_column; c; c = c->next, ++position) {
    // wobprms can answer null for a type, and a string must not be built from that, so such a type
    // is shown as empty.
    const std::string type = std::string(wobprms(c->type) ? wobprms(c->type) : "");
    dump_line("Column " + std::to_string(position) + ":");
    dump_line("   Name: " + handle_text(self, c->name));
    dump_line("   Label: " + handle_text(self, c->label));
    // Each column's type and width lines come out twice, with the template line between the two
    // pairs.
    for (int twice = 0; twice < 2; ++twice) {
      dump_line("   Type: " + type);
      dump_line("   Unformatted len tchar/sizeof( non-tchar): " + std::to_string(c->width));
      if (twice == 0) dump_line("   Template: " + handle_text(self, c->template_name));
    }
    dump_line("   Format name: " + handle_text(self, c->format_name));
    dump_line("   Format number decimals: " + std::to_string(c->decimals));
    dump_line("   Format length: " + std::to_string(c->format_width));
  }
  return 0;
}

// The object's scalars (the parent), then every column's, each followed by
// the column it belongs to.
Status data_print_scalars(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  if (Status s = wobmth(self, context->parent, selector, count, items); failed(s)) return s;
  TraceGuard trace(self, context, selector);
  Object* receiver = items[0].v.obj;
  for (ColumnRecord* c = data_of_table(self)->first_column; c; c = c->next) {
    AttributeItem size = item_of(attr::element_count, ty::i32);
    // Columns with no scalars, an empty collection or an unreadable size are passed over without
    // an error.
    if (!c->scalars || failed(send(c->scalars, sel::get_attrs, size)) || size.v.i32 == 0) continue;
    AttributeItem iter = item_obj_out(attr::positional);
    if (failed(send(c->scalars, sel::new_iter, iter))) continue;
    for (;;) {
      AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                             item_of(attr::entry_value, 0)};
      if (failed(send(iter.v.obj, sel::get_attrs, at)) || at[0].v.i32) break;
      const uint16_t t = at[2].type;
      // Entries of these three types are not printed, but the iterator still has to move past them
      // below or the loop would not end.
      if (t != ty::v64 && t != ty::object && t != ty::pointer) {
        AttributeItem fact[2] = {at[1], at[2]};
        // The key and value read from the iterator are reused as the receiver's input by changing
        // only their ids.
        fact[0].id = attr::label;
        fact[1].id = attr::scalar_value;
        AttributeItem column[3] = {item_text(attr::label, "Column"), handle_item(attr::scalar_value, c->name),
                                   item_i32(attr::print_group, 2)};
        // A refused line ends this column's scalars only: the iterator is still deleted, the next
        // column is tried and the method answers 0.
        if (failed(send(receiver, sel::add, fact)) || failed(send(receiver, sel::add, column))) break;
      }
      send(iter.v.obj, sel::next);
    }
    host_delete(iter.v.obj);
  }
  return 0;
}

// Each column's scalars are copied from the array's entry under its name;
// the column keeps its own copy so that neither owner frees the other's.
Status data_override_scalars(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  if (Status s = wobmth(self, context->parent, selector, count, items); failed(s)) return s;
  TraceGuard trace(self, context, selector);
  for (ColumnRecord* c = data_of_table(self)->first_column; c; c = c->next) {
    // Both items carry the same id: the first passes the column's name as key, the second receives
    // the entry found.
    AttributeItem get[2] = {handle_item(attr::positional, c->name), item_obj_out(attr::positional)};
    Status s = send(items[0].v.obj, sel::get, get);
    // A name the array does not hold is no error, but that column loses its scalars. If the array
    // has an entry for A and none for B, A gets a copy and B ends with none.
    if (failed(s) && !status_is(s, st::assoc_absent)) return s;
    if (c->scalars) host_delete(c->scalars);
    // The pointer and the flag are cleared right after the delete, so an early return further down
    // leaves no reference to the deleted collection.
    c->scalars = nullptr;
    c->has_scalars = 0;
    if (failed(s) || !get[1].v.obj) continue;
    if (failed(s = data_new_collection(self->pool, 3, 10, &c->scalars))) return s;
    c->has_scalars = 1;
    AttributeItem into = item_obj(attr::positional, c->scalars);
    if (failed(s = send(get[1].v.obj, sel::copy_into, into))) return s;
  }
  return 0;
}
