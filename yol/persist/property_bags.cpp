// The writers and readers of object headers, property-bag items and scalar
// sets (layouts in yol/persist/property_bags.h).
#include "yol/persist/property_bags.h"

#include <cstring>
#include <string>

#include "host/core/big_endian.h"
#include "host/core/ids.h"
#include "yol/include/control_blocks.h"
#include "yol/strings/string_methods.h"
#include "hostcm/member_sink.h"
#include "hostcm/tagged_stream.h"

namespace {
// A counted value holds at most 65535 elements: the item keeps its length in 16 bits.
constexpr int32_t kMaxElements = 0xFFFF;
// The fewest bytes a stored ObjectHeader, a PropertyBagItem and a scalar pair take.
constexpr int32_t kSmallestHeader = 12;
// These minimums leave out alignment padding, so they are lower bounds for checking a count
// against the bytes left. An item is at least its id and type, 2 + 2 bytes.
constexpr int32_t kSmallestItem = 4;
// The key's int16 index, 2 bytes, and the smallest item, 4 bytes.
constexpr int32_t kSmallestPair = 6;

// ---- Object headers ----
Status write_header(IsHandle stream, std::string_view package, std::string_view class_name) {
  // Both names are measured before the first write, so a refused name leaves no half-written
  // header. The limits are the ones read_header applies.
  if (package.size() > static_cast<size_t>(kMaxPackageName) || class_name.size() > static_cast<size_t>(kMaxClassName))
    return st::stream_not_written;
  MemberWriter w(stream);
  w.tag(tag::package);
  w.counted_text(package);
  w.tag(tag::class_name);
  return w.counted_text(class_name);
}

// The name comes back as a view into the member's bytes, so it is valid only as long as they are.
// An empty name is accepted here; yolrsob decides what two empty names mean.
Status read_name(TaggedCursor& cursor, int16_t tag, int32_t limit, std::string_view* name) {
  int16_t found = 0;
  if (cursor.read_i16(&found) != 0 || found != tag) return st::stream_unreadable;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  if (cursor.read_counted_bytes(&bytes, &length) != 0 || length > limit) return st::stream_unreadable;
  *name = std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  return 0;
}

Status read_header(TaggedCursor& cursor, ObjectHeader* h) {
  Status s = read_name(cursor, tag::package, kMaxPackageName, &h->package);
  return s != 0 ? s : read_name(cursor, tag::class_name, kMaxClassName, &h->class_name);
}

// Callers get null for an invalid table as well as for one without an owner, and have to handle
// it.
Object* table_manager(const StringTable* table) { return string_table_valid(table) ? table->owner : nullptr; }

Status restore_body(TaggedCursor* cursor, Object* object, StringTable* table, Object* parent, Object* context) {
  // Restoring an object can lead back into yolrsob with the same cursor, so the cursor counts the
  // nesting. Once entered, leave_object runs whatever the restore answers; a refused entry is not
  // left.
  if (!cursor->enter_object(tagged::kMaxDepth)) return st::stream_unreadable;
  AttributeItem body[4] = {item_ptr(attr::positional, cursor), item_ptr(attr::positional, table), item_obj(attr::positional, parent), item_obj(attr::positional, context)};
  Status s = send(object, sel::restore_yourself, body);
  cursor->leave_object();
  return s;
}

// ---- Writing property-bag items ----
Status write_item(IsHandle stream, const AttributeItem& it, StringTable* table, int32_t depth);

Status write_object(IsHandle stream, Object* object, StringTable* table) {
  return written(object ? yolstob(stream, object, table) : write_header(stream, {}, {}));
}

// A counted value; without data, count 0.
Status write_counted(IsHandle stream, const AttributeItem& it) {
  // The length is ignored when the pointer is null: an item with length 7 and no data is stored as
  // count 0, so the reader does not look for 7 elements.
  const int32_t count = it.p.ptr ? it.v.counted.len : 0;
  MemberWriter w(stream);
  switch (static_cast<int16_t>(it.type)) {
    case bagtype::i16s: return w.counted_i16(static_cast<const int16_t*>(it.p.ptr), count);
    case bagtype::i32s: return w.counted_i32(static_cast<const int32_t*>(it.p.ptr), count);
    case bagtype::i64s: return w.counted_i64(static_cast<const int64_t*>(it.p.ptr), count);
    case bagtype::doubles: return w.counted_double(static_cast<const double*>(it.p.ptr), count);
    // Only text gets here, because write_value passes no other type on; its count is a number of
    // bytes.
    default: return w.counted(it.p.ptr, count);
  }
}

Status write_objects(IsHandle stream, const AttributeItem& it, StringTable* table) {
  const auto* objects = static_cast<Object* const*>(it.p.ptr);
  const int32_t count = objects ? it.v.counted.len : 0;
  Status s = MemberWriter(stream).i32(count);
  // A null element still writes an empty header, so the number of headers always matches the count
  // in front of them.
  for (int32_t i = 0; s == 0 && i < count; ++i) s = write_object(stream, objects[i], table);
  return s;
}

Status write_list(IsHandle stream, const AttributeItem& it, StringTable* table, int32_t depth) {
  const int32_t count = it.p.items ? it.v.counted.len : 0;
  Status s = MemberWriter(stream).i32(count);
  // Only lists raise the depth; write_item refuses an element that lies too deep.
  for (int32_t i = 0; s == 0 && i < count; ++i) s = write_item(stream, it.p.items[i], table, depth + 1);
  return s;
}

Status write_handle(IsHandle stream, const AttributeItem& it, StringTable* table) {
  // A handle means nothing outside the session, so its index in the string table is stored
  // instead. Without a table there is no index to write.
  if (!table) return st::stream_not_written;
  int16_t index = -1;
  if (failed(yolsstr(table, static_cast<StringHandle>(it.v.ptr), &index, 1))) return st::stream_not_written;
  return MemberWriter(stream).i16(index);
}

Status write_value(IsHandle stream, const AttributeItem& it, StringTable* table, int32_t depth) {
  switch (static_cast<int16_t>(it.type)) {
    case bagtype::byte: return MemberWriter(stream).byte(it.v.b);
    case bagtype::i16: return MemberWriter(stream).i16(it.v.i16);
    case bagtype::i32: return MemberWriter(stream).i32(it.v.i32);
    case bagtype::i64: return MemberWriter(stream).i64(it.v.i64);
    case bagtype::dbl: return MemberWriter(stream).f64(it.v.d);
    // The flag lives in the p member, not in v like the other scalars; read_scalar puts it back in
    // the same place.
    case bagtype::flag: return MemberWriter(stream).i32(it.p.flag);
    case bagtype::text:
    case bagtype::i16s:
    case bagtype::i32s:
    case bagtype::i64s:
    case bagtype::doubles: return write_counted(stream, it);
    case bagtype::object: return write_object(stream, it.v.obj, table);
    case bagtype::objects: return write_objects(stream, it, table);
    case bagtype::list: return write_list(stream, it, table, depth);
    case bagtype::handle: return write_handle(stream, it, table);
    default:
      // The other types that the reader reads a count for get an empty one.
      if (it.type < bagtype::first_counted || it.type > bagtype::last_counted) return 0;
      // Type 27, for example, is stored as id, type and count 0, while type 40 ends after its type
      // code. read_item draws the same line, so both ranges must change together.
      return MemberWriter(stream).i32(0);
  }
}

Status write_item(IsHandle stream, const AttributeItem& it, StringTable* table, int32_t depth) {
  // The depth is 0 for the item given to yolstpb and grows by one per enclosing list, which also
  // ends the recursion for a list that contains itself.
  if (depth > tagged::kMaxDepth) return st::stream_not_written;
  MemberWriter w(stream);
  w.i16(static_cast<int16_t>(it.id));
  Status s = w.i16(static_cast<int16_t>(it.type));
  return s != 0 ? s : write_value(stream, it, table, depth);
}

// ---- Reading property-bag items ----
struct BagReader {
  // Nested reads share this one cursor, so each value must be consumed exactly for the next one to
  // start at the right byte.
  TaggedCursor& cursor;
  // May be null as long as no value needs a buffer; take answers stream_unreadable when one does.
  Pool* pool;
  StringTable* table;
  Object* parent;
  Object* context;
};

// A failure of this reader's own reads: a short read is logged once and the
// stream reported unreadable; an exhausted pool is reported as it is.
Status settle(Status s) { return s == st::out_of_memory ? s : tagged_read_result(s); }

// Any missing link on the way from the table through its manager to the trace word counts as "not
// set".
bool edit_restore(const StringTable* table) {
  Object* manager = table_manager(table);
  const StringManagerData* m = manager ? string_manager_data(manager) : nullptr;
  return m && m->trace && (*m->trace & trace::edit_restore);
}

// Sets the status only on failure, so callers start with 0 and test the pointer. The memory
// belongs to the pool, which is why the readers free nothing when a later step fails.
void* take(Pool* pool, int64_t size, Status* s) {
  void* p = pool ? pool_alloc(pool, size) : nullptr;
  if (!p) *s = pool ? st::out_of_memory : st::stream_unreadable;
  return p;
}

// count elements of size bytes right after the count, made this machine's order.
Status read_counted(const BagReader& r, AttributeItem& it, int32_t count, int32_t size) {
  // The check comes before the allocation, so a false count cannot claim a large buffer. The
  // product is taken in 64 bits: five int32s need 20 bytes, and with 19 left the item is refused.
  if (count > kMaxElements || int64_t{count} * size > r.cursor.remaining()) return st::stream_unreadable;
  // Nothing is taken from the pool, and the item stays as read_item reset it.
  if (count == 0) return 0;
  Status s = 0;
  auto* bytes = static_cast<uint8_t*>(take(r.pool, int64_t{count} * size, &s));
  if (!bytes) return s;
  // One block read, because the elements follow the count directly; int64s and doubles are not
  // moved up to an 8-byte boundary.
  s = r.cursor.read_bytes(bytes, int64_t{count} * size);
  if (s != 0) return s;
  // Converts in place, one element at a time; text has size 1 and skips the loop. The bytes 00 00
  // 01 02 of an int32 become 258. Doubles share the 8-byte case with int64s, since only their byte
  // order changes.
  for (uint8_t* p = bytes; size > 1 && p < bytes + int64_t{count} * size; p += size) {
    if (size == 2) {
      const uint16_t v = be::load16(p);
      std::memcpy(p, &v, 2);
    } else if (size == 4) {
      const uint32_t v = be::load32(p);
      std::memcpy(p, &v, 4);
    } else {
      const uint64_t v = be::load64(p);
      std::memcpy(p, &v, 8);
    }
  }
  // Set only after the whole read succeeded, so a failed item does not point at partly filled
  // data. The casts lose nothing, as count is at most 65535.
  it.v.counted.cap = it.v.counted.len = static_cast<uint16_t>(count);
  it.p.ptr = bytes;
  return 0;
}

Status read_objects(const BagReader& r, AttributeItem& it, int32_t count) {
  if (count > kMaxElements || int64_t{count} * kSmallestHeader > r.cursor.remaining())
    return st::stream_unreadable;
  if (count == 0) return 0;
  Status s = 0;
  auto* objects = static_cast<Object**>(take(r.pool, int64_t{count} * int64_t{sizeof(Object*)}, &s));
  if (!objects) return s;
  // Length and array go into the item before the loop, so if a later element fails,
  // bag_item_release can still reach the objects made before it.
  it.v.counted.cap = it.v.counted.len = static_cast<uint16_t>(count);
  it.p.ptr = objects;
  for (int32_t i = 0; s == 0 && i < count; ++i)
    s = yolrsob(&r.cursor, r.pool, &objects[i], r.table, r.parent, r.context);
  return s;
}

Status read_item(const BagReader& r, AttributeItem& it, AttributeItem* one_item);

Status read_list(const BagReader& r, AttributeItem& it, int32_t count, AttributeItem* one_item) {
  if (count > kMaxElements || int64_t{count} * kSmallestItem > r.cursor.remaining()) return st::stream_unreadable;
  if (count == 0) return 0;
  Status s = 0;
  const int64_t size = int64_t{count} * int64_t{sizeof(AttributeItem)};
  // A list of one can use the caller's item and then needs no pool at all; any other list takes
  // its array from the pool.
  auto* items = count == 1 && one_item ? one_item : static_cast<AttributeItem*>(take(r.pool, size, &s));
  if (!items) return s;
  // The list already refers to this item if enter_object refuses below, so it must not keep what
  // the caller had in it.
  if (items == one_item) *one_item = item_of(attr::positional, 0);
  it.v.counted.cap = it.v.counted.len = static_cast<uint16_t>(count);
  it.p.items = items;
  if (!r.cursor.enter_object(tagged::kMaxDepth)) return st::stream_unreadable;
  // Nested lists get no one_item: the caller's item may already be the element being read, and an
  // inner list of one stored there would overwrite it and point to itself.
  for (int32_t i = 0; s == 0 && i < count; ++i) s = read_item(r, items[i], nullptr);
  r.cursor.leave_object();
  return s;
}

Status read_handle(const BagReader& r, AttributeItem& it) {
  int16_t index = 0;
  Status s = r.cursor.read_i16(&index);
  if (s != 0) return settle(s);
  // The index has been read by now, so the cursor stands at the next value even when the string is
  // left out.
  if (it.id == attr::notes && !edit_restore(r.table)) return 0;
  StringHandle h = nullptr;
  s = yolrstr(r.table, &h, index);
  if (failed(s)) return settle(s);
  it.v.ptr = h;
  return 0;
}

Status read_scalar(const BagReader& r, AttributeItem& it) {
  switch (static_cast<int16_t>(it.type)) {
    case bagtype::byte: {
      uint8_t b = 0;
      Status s = r.cursor.read_byte(&b);
      // Read as unsigned and stored as signed: 0xFF becomes -1.
      it.v.b = static_cast<int8_t>(b);
      return s;
    }
    case bagtype::i16: return r.cursor.read_i16(&it.v.i16);
    case bagtype::i32: return r.cursor.read_i32(&it.v.i32);
    case bagtype::i64: return r.cursor.read_i64(&it.v.i64);
    case bagtype::dbl: return r.cursor.read_double(&it.v.d);
    case bagtype::flag: return r.cursor.read_i32(&it.p.flag);
    default: return 0;
  }
}

Status read_value(const BagReader& r, AttributeItem& it, int32_t count, AttributeItem* one_item) {
  switch (static_cast<int16_t>(it.type)) {
    case bagtype::text: return settle(read_counted(r, it, count, 1));
    case bagtype::i16s: return settle(read_counted(r, it, count, 2));
    case bagtype::i32s: return settle(read_counted(r, it, count, 4));
    case bagtype::i64s:
    case bagtype::doubles: return settle(read_counted(r, it, count, 8));
    // Object and list statuses pass through without settle, so a failure from a class's own
    // restore reaches the caller unchanged.
    case bagtype::object: return yolrsob(&r.cursor, r.pool, &it.v.obj, r.table, r.parent, r.context);
    case bagtype::objects: return read_objects(r, it, count);
    case bagtype::list: return read_list(r, it, count, one_item);
    case bagtype::handle: return read_handle(r, it);
    default:
      // Counted types without a stored form carry no elements.
      if (count != 0) return st::stream_unreadable;
      return settle(read_scalar(r, it));
  }
}

Status read_item(const BagReader& r, AttributeItem& it, AttributeItem* one_item) {
  // Resetting first means that an item whose read fails early holds no objects or buffers from a
  // former use.
  it = item_of(attr::positional, 0);
  int16_t id = 0, type = 0;
  Status s = r.cursor.read_i16(&id);
  if (s == 0) s = r.cursor.read_i16(&type);
  if (s != 0) return settle(s);
  it.id = id;
  // The item keeps the type unsigned, so a stored -1 becomes 65535; the switches cast it back to
  // int16_t before comparing.
  it.type = static_cast<uint16_t>(type);
  int32_t count = 0;
  if (type >= bagtype::first_counted && type <= bagtype::last_counted) {
    if ((s = r.cursor.read_i32(&count)) != 0) return settle(s);
    // The readers below test only the upper bound, and a negative count would pass their
    // comparison with the remaining bytes.
    if (count < 0) return st::stream_unreadable;
  }
  return read_value(r, it, count, one_item);
}

// ---- Scalar sets ----
Status iterator_on(Object* collection, Object** iterator) {
  // An iterator from an earlier call is attached to the new collection instead of making another
  // one.
  if (*iterator) {
    AttributeItem it = item_obj(attr::positional, collection);
    return send(*iterator, sel::attach, it);
  }
  AttributeItem out = item_obj_out(attr::positional);
  Status s = send(collection, sel::new_iter, out);
  if (!failed(s)) *iterator = out.v.obj;
  // A success that delivers no iterator is turned into a failure, because yolstsc uses the slot
  // without a further test.
  return failed(s) || *iterator ? s : st::stream_not_written;
}

Status attribute(Object* object, AttributeItem* it) { return send(object, sel::get_attrs, *it); }

// One pair: the key's index, then the value as a bag item.
Status write_pair(IsHandle stream, Object* iterator, StringTable* table) {
  AttributeItem key = item_of(attr::current_key, ty::handle);
  Status s = attribute(iterator, &key);
  if (failed(s)) return s;
  int16_t index = -1;
  if (failed(s = yolsstr(table, static_cast<StringHandle>(key.v.ptr), &index, 1))) return s;
  if (failed(s = xyswrit(stream, "s", int{index}))) return s;
  // Asked for with type 0 because the value's type is not known beforehand; the type in the answer
  // selects the stored form in yolstpb.
  AttributeItem value = item_of(attr::current_value, 0);
  if (failed(s = attribute(iterator, &value))) return s;
  return yolstpb(stream, &value, table);
}

// Deletes objects only, as arrays and buffers belong to the pool. Each pointer is cleared after
// its delete, so a second call on the same item finds nothing left to delete.
void release_objects(AttributeItem& it, int32_t depth) {
  if (depth > tagged::kMaxDepth) return;
  switch (static_cast<int16_t>(it.type)) {
    case bagtype::object:
      if (it.v.obj) host_delete(it.v.obj);
      it.v.obj = nullptr;
      break;
    case bagtype::objects:
      for (int32_t i = 0; it.p.ptr && i < it.v.counted.len; ++i) {
        Object*& o = static_cast<Object**>(it.p.ptr)[i];
        if (o) host_delete(o);
        o = nullptr;
      }
      break;
    case bagtype::list:
      for (int32_t i = 0; it.p.items && i < it.v.counted.len; ++i) release_objects(it.p.items[i], depth + 1);
      break;
    default: break;
  }
}
}  // namespace

std::string stored_class_name(Object* object) {
  AttributeItem it = item_of(attr::stored_class, ty::text);
  // The answer counts only if it is still non-empty text with status 0; otherwise the registered
  // name is used. The name must be one the class lookup knows on reading: quvyol lists "header",
  // "footer" and "note" with the same set-up as "title".
  if (!failed(send(object, sel::get_attrs, it)) && it.status == 0 && it.type == ty::text &&
      it.p.text && it.v.counted.len > 0)
    return std::string(it.text_view());
  return object->cls->layout->class_name;
}

Status yolstob(IsHandle stream, Object* object, StringTable* table) {
  if (!stream || !object) return st::stream_not_written;
  Status s = write_header(stream, object->cls->layout->package, stored_class_name(object));
  // Without a table only the header is written. yolrsob called without a table likewise stops
  // after the header, so writer and reader must agree on whether there is one.
  if (s != 0 || !table) return s;
  AttributeItem body[2] = {item_stream(attr::positional, stream), item_ptr(attr::positional, table)};
  return send(object, sel::persist_yourself, std::span(body, 2));
}

Status yolrsob(TaggedCursor* cursor, Pool* pool, Object** out, StringTable* table, Object* parent,
               Object* context) {
  // Cleared before any check, so the caller can test or delete the result after every failure.
  if (out) *out = nullptr;
  if (!cursor || !pool || !out) return st::stream_unreadable;
  ObjectHeader h;
  if (read_header(*cursor, &h) != 0) return st::stream_unreadable;
  // No body follows an empty header, so the cursor already stands at the next value.
  if (h.empty()) return 0;
  // The first non-null of parent, context and the table's manager leads to the class factory
  // through the owner of its pool.
  Object* via = parent ? parent : (context ? context : table_manager(table));
  Object* factory = via ? xobinit(via->pool ? via->pool->owner : nullptr) : nullptr;
  if (!factory) return st::stream_unreadable;
  // The new object is read back from items[2], so the result item has to keep its place in this
  // list.
  AttributeItem items[5] = {item_text(attr::class_package, h.package), item_text(attr::class_name, h.class_name),
                            item_obj_out(attr::result_object), item_ptr(attr::pool, pool),
                            item_obj(attr::string_manager, table_manager(table))};
  Status s = send(factory, sel::new_inst, items);
  *out = items[2].v.obj;
  // The object, if any, is already in *out here and stays there when its restore fails; the caller
  // then has to delete it.
  if (failed(s) || !table || !*out) return s;
  return restore_body(cursor, *out, table, parent, context);
}

Status yolstpb(IsHandle stream, const AttributeItem* item, StringTable* table) {
  if (!stream || !item) return st::stream_not_written;
  return write_item(stream, *item, table, 0);
}

Status yolrspb(TaggedCursor* cursor, AttributeItem* item, Pool* pool, StringTable* table, Object* parent,
               Object* context, AttributeItem* one_item) {
  if (!cursor || !item) return st::stream_unreadable;
  return read_item(BagReader{*cursor, pool, table, parent, context}, *item, one_item);
}

Status yolstsc(IsHandle stream, Object* collection, Object** iterator, StringTable* table) {
  // No collection is a valid empty set, so this comes before the check of the iterator slot.
  if (!collection) return xyswrit(stream, "i", 0);
  if (!iterator) return st::stream_not_written;
  AttributeItem entries = item_of(attr::element_count, ty::i32);
  Status s = attribute(collection, &entries);
  if (failed(s)) return s;
  const int32_t count = string_item_int(entries);
  if (count < 0) return st::stream_not_written;
  // The count goes out before the pairs and is not corrected afterwards, so the loop has to prove
  // that the iterator agrees with it.
  if (failed(s = xyswrit(stream, "i", count))) return s;
  if (failed(s = iterator_on(collection, iterator))) return s;
  // With count 2, pairs 0 and 1 are written, and on the third pass the iterator must be at its
  // end. An end after one pair fails, and so does a third pair, which is refused before it is
  // written.
  for (int32_t pairs = 0;; ++pairs) {
    AttributeItem end = item_of(attr::at_end, ty::i32);
    if (failed(s = attribute(*iterator, &end))) return s;
    if (string_item_int(end) != 0) return pairs == count ? s : st::stream_not_written;
    if (pairs == count) return st::stream_not_written;
    if (failed(s = write_pair(stream, *iterator, table))) return s;
    if (failed(s = send(*iterator, sel::next))) return s;
  }
}

Status scalar_set_count(TaggedCursor* cursor, int32_t* count) {
  *count = 0;
  if (!cursor) return st::stream_unreadable;
  Status s = cursor->read_i32(count);
  if (s != 0) return tagged_read_result(s);
  // Three pairs need at least 18 bytes, so a count of 3 with 17 left is refused. The count is then
  // set to 0, so a loop over it does nothing.
  if (*count < 0 || int64_t{*count} * kSmallestPair > cursor->remaining()) {
    *count = 0;
    return st::stream_unreadable;
  }
  return 0;
}

Status yolrssc(TaggedCursor* cursor, StringHandle* key, AttributeItem* item, StringTable* table, Object* owner) {
  if (key) *key = nullptr;
  if (!cursor || !key || !item) return st::stream_unreadable;
  int16_t index = 0;
  // A missing key index gives short_read and not stream_unreadable, unlike a short read inside the
  // value.
  if (cursor->read_i16(&index) != 0) return st::short_read;
  Status s = yolrstr(table, key, index);
  if (failed(s)) return s;
  // Without an owner there is no pool: plain scalars and strings can still be read, but a counted
  // value with elements is refused. Parent and context are null, so an object value finds its
  // factory through the table's manager.
  return yolrspb(cursor, item, owner ? owner->pool : nullptr, table, nullptr, nullptr, nullptr);
}

// The item itself is not reset: lengths and array pointers stay, and the buffers live on until
// their pool is dropped.
void bag_item_release(AttributeItem* item) {
  if (item) release_objects(*item, 0);
}
