/*
 * Runs one reader of stored members over a single block of bytes that holds a selector byte, a
 * big-endian length, a string table image and the member itself. The block is cut into these
 * parts, a temporary pool and string manager are made, and the string table is rebuilt before the
 * selector picks the reader that moves a cursor through the member. What the readers restore is
 * temporary, and only a status goes back to the caller. Teardown follows the dependencies: the
 * table goes first, then its manager, then the pool.
 */
#include "yol/persist/member_readers.h"

#include "host/core/big_endian.h"
#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/persist/property_bags.h"
#include "yol/include/string_tables.h"

namespace {
constexpr size_t kPrefix = 5;  // reader byte and the strings member's length

// The pointers borrow the caller's bytes, which must outlive the run.
struct Input {
  uint8_t reader = 0;
  const uint8_t* strings = nullptr;
  int64_t strings_length = 0;
  const uint8_t* member = nullptr;
  int64_t member_length = 0;
};

bool split(const uint8_t* data, size_t size, Input* in) {
  if (!data || size < kPrefix) return false;
  const uint32_t strings_length = be::load32(data + 1);
  // Comparing with what is left after the prefix cannot wrap, as the size was checked first. With
  // 20 bytes and a strings length of 10, the strings take bytes 5 to 14 and the member the last 5.
  if (strings_length > size - kPrefix) return false;
  in->reader = data[0];
  in->strings = data + kPrefix;
  in->strings_length = strings_length;
  in->member = in->strings + strings_length;
  in->member_length = static_cast<int64_t>(size - kPrefix - strings_length);
  return true;
}

Status read_bag_items(TaggedCursor& cursor, Pool* pool, StringTable* table) {
  Status s = 0;
  while (!failed(s) && !cursor.at_end()) {
    AttributeItem item = item_of(attr::positional, 0);
    AttributeItem one = item_of(attr::positional, 0);
    s = yolrspb(&cursor, &item, pool, table, nullptr, nullptr, &one);
    // The item is released after a failed read too, which is why it starts each round as a valid
    // zero item.
    bag_item_release(&item);
  }
  return s;
}

Status read_scalar_set(TaggedCursor& cursor, StringTable* table, Object* owner) {
  int32_t count = 0;
  Status s = scalar_set_count(&cursor, &count);
  // A count that could not be read skips the loop; a failed entry ends it after its value is
  // released.
  for (int32_t i = 0; !failed(s) && i < count; ++i) {
    StringHandle key = nullptr;
    AttributeItem value = item_of(attr::positional, 0);
    s = yolrssc(&cursor, &key, &value, table, owner);
    bag_item_release(&value);
  }
  return s;
}

Status read_object(TaggedCursor& cursor, Pool* pool, StringTable* table) {
  Object* object = nullptr;
  Status s = yolrsob(&cursor, pool, &object, table, nullptr, nullptr);
  // Checked apart from the status, so an object left by a failed read is deleted as well.
  if (object) host_delete(object);
  return s;
}

// A table data object restored from the member, then deleted.
Status read_metadata(TaggedCursor& cursor, Pool* pool, StringTable* table, Object* manager) {
  Object* data = nullptr;
  AttributeItem placement = item_ptr(attr::pool, pool);
  Status s = host_new_inst("yol", "data", &data, &placement);
  if (failed(s)) return s;
  AttributeItem strings = item_obj(attr::string_manager, manager);
  // The manager is set before the restore call, which gets the string table as its second
  // argument.
  send(data, sel::set_attrs, strings);
  AttributeItem items[3] = {item_ptr(attr::positional, &cursor), item_ptr(attr::positional, table),
                            item_i64(attr::positional, 0)};
  s = send(data, sel::restore_yourself, std::span<AttributeItem>(items));
  host_delete(data);
  return s;
}

// The table first, then the member through the chosen reader.
Status run(const Input& in, Object* manager, Pool* pool) {
  StringTable* table = nullptr;
  Status s = string_table_from_bytes(manager, in.strings, in.strings_length, &table);
  if (failed(s)) return s;
  TaggedCursor cursor(in.member, in.member_length);
  switch (in.reader) {
    // Building the table was the whole job here, so the member bytes are not read.
    case member_reader::strings: break;
    case member_reader::bag_items: s = read_bag_items(cursor, pool, table); break;
    case member_reader::scalar_set: s = read_scalar_set(cursor, table, manager); break;
    case member_reader::object: s = read_object(cursor, pool, table); break;
    case member_reader::metadata: s = read_metadata(cursor, pool, table, manager); break;
    default: s = st::stream_unreadable; break;
  }
  AttributeItem release = item_ptr(attr::positional, table);
  // The table is given back even when the reader failed or the selector was unknown, while the
  // manager that owns it still exists.
  send(manager, sel::del_string_table, release);
  return s;
}
}  // namespace

Status read_member_input(TaskContext* context, const uint8_t* data, size_t size) {
  Input in;
  if (!split(data, size, &in)) return st::stream_unreadable;
  Pool* pool = wmrpc(0, 4096, 0, context);
  if (!pool) return st::out_of_memory;
  Object* manager = nullptr;
  AttributeItem placement = item_ptr(attr::pool, pool);
  Status s = host_new_inst("yol", "string_manager", &manager, &placement);
  if (!failed(s)) {
    s = run(in, manager, pool);
    host_delete(manager);
  }
  // The manager was placed in this pool, so it has to be deleted before the pool goes.
  xmpoold(pool);
  return s;
}
