// Persistence of YOL.DSUPER: a data object writes itself into a new numbered
// copy of the directory "_sys_\_data_\_meta_" of an item store, with the
// strings it uses ("_strings_") and its values ("_metadata_"); each class
// level appends its own records after its parent's. An object written once for
// a key answers the same copy number again without writing.
//
// "_metadata_" of this level: "l" 4 (layout version), "ss" the string-table
// indices of the name and the label, then the scalar set.
#include <cstdint>

#include "host/stores/itemstore.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/selectors.h"
#include "yol/core/tracing.h"
#include "yol/data/data_object.h"
#include "yol/data/dsuper_methods.h"
#include "yol/include/string_tables.h"
#include "yol/persist/property_bags.h"

namespace {
constexpr char kSys[] = "_sys_";
constexpr char kData[] = "_data_";
constexpr char kMeta[] = "_meta_";
constexpr char kStrings[] = "_strings_";
constexpr char kMetadata[] = "_metadata_";
constexpr int64_t kLayoutVersion = 4;

template <size_t N>
Status open_named(IsHandle parent, IsHandle* out, const char (&name)[N], int32_t kind, int32_t access,
                  int32_t* number = nullptr, OpenRecord* record = nullptr) {
  return xysopen(parent, out, name, static_cast<int32_t>(N - 1), number, kind, access, record);
}

Status table_start(Object* manager, IsHandle directory, int32_t mode, StringTable** table) {
  AttributeItem items[4] = {item_ptr(attr::positional, nullptr), item_stream(attr::positional, directory), item_text(attr::positional, kStrings),
                            item_i32(attr::positional, mode)};
  Status s = send(manager, sel::string_table, items);
  *table = static_cast<StringTable*>(items[0].v.ptr);
  return !failed(s) && !*table ? st::stream_unreadable : s;
}

Status table_end(Object* manager, StringTable* table) {
  AttributeItem release = item_ptr(attr::positional, table);
  return send(manager, sel::del_string_table, release);
}

// The persisted-member map: persistence key -> copy number.
Status member_map(Object* self, DsuperData* d) {
  if (d->persisted) return 0;
  AttributeItem placement = item_ptr(attr::pool, self->pool);
  AttributeItem flags = item_i32(attr::collection_flags, 0);
  Status s = host_new_inst("Collection", "AssociativeArray", &d->persisted, &placement, 1, &flags);
  return failed(s) || !d->persisted ? datastatus::not_written : 0;
}

int32_t recorded_member(DsuperData* d, void* key) {
  AttributeItem get[2] = {item_i64(attr::positional, reinterpret_cast<intptr_t>(key)), item_of(attr::positional, ty::i32)};
  return failed(send(d->persisted, sel::get, get)) ? 0 : get[1].v.i32;
}

Status record_member(DsuperData* d, void* key, int32_t number) {
  AttributeItem add[2] = {item_i64(attr::positional, reinterpret_cast<intptr_t>(key)), item_i32(attr::positional, number)};
  return send(d->persisted, sel::add, add);
}

// Writes the object into the copy's directory: its strings and "_metadata_".
// A key given as an object reaches the class levels as an object item, so
// that they may ask it for attributes.
Status write_copy(Object* self, Object* manager, IsHandle copy, void* key, bool key_object) {
  StringTable* table = nullptr;
  Status s = table_start(manager, copy, tblmode::write, &table);
  if (failed(s)) return s;
  IsHandle metadata = 0;
  s = open_named(copy, &metadata, kMetadata, is_kind::member, is_access::write_new);
  if (!failed(s)) {
    AttributeItem items[4] = {item_stream(attr::positional, metadata), item_ptr(attr::positional, table), item_stream(attr::positional, copy),
                              key_object ? item_obj(attr::positional, static_cast<Object*>(key))
                                         : item_ptr(attr::positional, key)};
    s = send(self, sel::persist_yourself, items);
    Status closed = xysclos(metadata, 1);
    if (!failed(s)) s = closed;
  }
  Status ended = table_end(manager, table);
  return failed(s) ? s : ended;
}

// Makes a new numbered copy of "_meta_" in the directory and writes it; a
// copy that could not be written whole is removed again, so earlier copies
// stay as they were.
Status write_meta_copy(Object* self, Object* manager, IsHandle directory, void* key, bool key_object,
                       int32_t* number) {
  IsHandle copy = 0;
  *number = -1;
  Status s = open_named(directory, &copy, kMeta, is_kind::directory, is_access::write_new, number);
  if (failed(s)) return s;
  s = write_copy(self, manager, copy, key, key_object);
  Status closed = xysclos(copy, 1);
  if (!failed(s)) s = closed;
  if (failed(s)) xysdel(directory, kMeta, static_cast<int32_t>(sizeof kMeta - 1), *number);
  return s;
}

// The copy under the store's "_sys_\_data_", where documents keep data objects.
Status write_new_copy(Object* self, Object* manager, IsHandle store, void* key, bool key_object, int32_t* number) {
  IsHandle sys = 0, data = 0;
  Status s = open_named(store, &sys, kSys, is_kind::directory, is_access::update);
  if (!failed(s)) s = open_named(sys, &data, kData, is_kind::directory, is_access::update);
  *number = -1;
  if (!failed(s)) s = write_meta_copy(self, manager, data, key, key_object, number);
  // Closing the outermost handle commits the whole copy: its failure is the copy's.
  Status committed = sys ? xysclos(sys, 1) : 0;
  return failed(s) ? s : committed;
}
}  // namespace

Status dsuper_persist(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  DsuperData* d = dsuper_of(self);
  if (count < 4) return st::bad_item;
  TraceGuard trace(self, context, selector);
  void* key = items[0].v.ptr;
  const IsHandle store = stream_of(items[1]);
  Object* manager = d->string_manager ? d->string_manager : items[2].v.obj;
  items[3] = item_i32(items[3].id, 0);
  if (!key || !manager) return Status{0};
  if (failed(member_map(self, d))) return datastatus::not_written;
  if (int32_t number = recorded_member(d, key); number > 0) {
    items[3].v.i32 = number;
    return Status{0};
  }
  int32_t number = 0;
  Status s = write_new_copy(self, manager, store, key, items[0].type == ty::object, &number);
  if (failed(s)) return datastatus::not_written;
  if (failed(record_member(d, key, number))) return datastatus::not_written;
  items[3].v.i32 = number;
  return s;
}

Status dsuper_keep_in(Object* self, IsHandle store) {
  Object* manager = dsuper_manager(self);
  if (!manager) return datastatus::not_written;
  int32_t number = 0;
  const Status s = write_meta_copy(self, manager, store, self, false, &number);
  return failed(s) ? datastatus::not_written : Status{0};
}

Status dsuper_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  DsuperData* d = dsuper_of(self);
  if (count < 3) return st::bad_item;
  TraceGuard trace(self, context, selector);
  d->item_store = static_cast<uint64_t>(stream_of(items[0]));
  d->stored_member = data_item_int(items[1]);
  if (items[2].v.obj) d->string_manager = items[2].v.obj;
  Object* manager = dsuper_manager(self);
  int32_t number = d->stored_member;
  IsHandle copy = 0;
  if (!manager || number < 1 ||
      failed(open_named(d->item_store, &copy, kDataMetaPath, is_kind::directory, is_access::read, &number)))
    return datastatus::stored_bad;
  StringTable* table = nullptr;
  Status s = table_start(manager, copy, tblmode::read, &table);
  if (!failed(s)) {
    OpenRecord record{};
    IsHandle metadata = 0;
    s = open_named(copy, &metadata, kMetadata, is_kind::member, is_access::read | is_access::whole, nullptr,
                   &record);
    if (!failed(s)) {
      TaggedCursor cursor(record.buffer, record.length);
      AttributeItem reads[3] = {item_ptr(attr::positional, &cursor), item_ptr(attr::positional, table), item_stream(attr::positional, d->item_store)};
      s = send(self, sel::restore_yourself, reads);
    }
    table_end(manager, table);
  }
  xysclos(copy, 1);
  return failed(s) ? datastatus::stored_bad : Status{0};
}

Status dsuper_persist_yourself(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items,
                               Callable*) {
  DsuperData* d = dsuper_of(self);
  if (count < 2) return datastatus::not_written;
  const IsHandle stream = stream_of(items[0]);
  auto* table = static_cast<StringTable*>(items[1].v.ptr);
  int16_t name = -1, label = -1;
  Status s = xyswrit(stream, "l", kLayoutVersion);
  if (!failed(s)) s = yolsstr(table, d->name, &name, 1);
  if (!failed(s)) s = yolsstr(table, d->label, &label, 0);
  if (!failed(s)) s = xyswrit(stream, "ss", int{name}, int{label});
  if (!failed(s)) {
    Object* iterator = nullptr;
    s = yolstsc(stream, d->scalars, &iterator, table);
    if (iterator) host_delete(iterator);
  }
  return failed(s) ? datastatus::not_written : 0;
}

// Reads this level's records; a record cut short, a count past the member's
// end or an index outside the string table answers 0x801221C2.
Status dsuper_restore_yourself(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                               Callable*) {
  DsuperData* d = dsuper_of(self);
  if (count < 2 || !items[0].v.ptr) return datastatus::stored_bad;
  auto* cursor = static_cast<TaggedCursor*>(items[0].v.ptr);
  auto* table = static_cast<StringTable*>(items[1].v.ptr);
  int64_t version = 0;
  int16_t name = -1, label = -1;
  int32_t scalars = 0;
  if (cursor->read_i64(&version) != 0 || cursor->read_i16(&name) != 0 || cursor->read_i16(&label) != 0)
    return datastatus::stored_bad;
  if (failed(yolrstr(table, &d->name, name)) || failed(yolrstr(table, &d->label, label)))
    return datastatus::stored_bad;
  if (failed(scalar_set_count(cursor, &scalars))) return datastatus::stored_bad;
  for (int32_t i = 0; i < scalars; ++i) {
    AttributeItem set[2] = {item_of(attr::scalar_name, ty::handle), item_of(attr::scalar_value, 0)};
    StringHandle key = nullptr;
    if (yolrssc(cursor, &key, &set[1], table, self) != 0) return datastatus::stored_bad;
    set[0].v.ptr = key;
    set[1].id = attr::scalar_value;
    Status s = dsuper_scalar(self, context, sel::scalar_set, 2, set, nullptr);
    const bool counted = set[1].type >= bagtype::first_counted && set[1].type <= bagtype::last_counted;
    if (!d->pool_owned_scalars && counted && set[1].p.ptr) pool_free(self->pool, set[1].p.ptr);
    if (failed(s)) return datastatus::stored_bad;
  }
  return 0;
}
