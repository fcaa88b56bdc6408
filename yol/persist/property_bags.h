// Object headers, property bags and scalar sets: the three record forms that
// let one tagged stream carry objects of any class, any attribute item and any
// set of named scalars. Writers append to an item-store member opened for
// writing (xyswrit); readers take values from a cursor over a member's bytes.
// Each value is big-endian and aligned to its size from the member's start.
//
// ObjectHeader: int16 143, int32 package length, the package name (at most 80
//   bytes, no terminator); int16 138, int32 class length, the class name (at
//   most 32 bytes); then the object's body, as its `persist_yourself` writes
//   it. The class name is the object's attribute 1815 when it answers one (a
//   title template made as a "header" comes back as a "header"), else its
//   registered name. A header with both names empty stands for no object and
//   has no body.
//
// PropertyBagItem: int16 attribute id, int16 type, for the types 20 to 37 an
//   int32 count, then the value:
//     1 byte (unaligned), 2 int16, 3 int32, 4 int64, 5 double, 13 the flag
//     value as int32; 20, 22, 23, 24, 25 count bytes, int16s, int32s, int64s
//     or doubles right after the count; 12 an ObjectHeader and its body; 26
//     count ObjectHeaders with their bodies; 28 count PropertyBagItems; 66 an
//     int16 string-table index. Other types store nothing more, except that
//     21, 27 and 29 to 37 carry a count, always 0.
//   Values without data are written in the empty forms the reader expects: a
//   null counted value as count 0, a null object (or array element) as the
//   empty header.
//
// Scalar set: int32 count, then count pairs of an int16 string-table index
//   (the key) and a PropertyBagItem (the value). No collection is count 0.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/pools.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"

constexpr int32_t kMaxPackageName = 80;
constexpr int32_t kMaxClassName = 32;

// The persisted type codes of a PropertyBagItem.
namespace bagtype {
constexpr int16_t byte = 1;
constexpr int16_t i16 = 2;
constexpr int16_t i32 = 3;
constexpr int16_t i64 = 4;
constexpr int16_t dbl = 5;
constexpr int16_t object = 12;
constexpr int16_t flag = 13;
constexpr int16_t text = 20;
constexpr int16_t i16s = 22;
constexpr int16_t i32s = 23;
constexpr int16_t i64s = 24;
constexpr int16_t doubles = 25;
constexpr int16_t objects = 26;
constexpr int16_t list = 28;
constexpr int16_t handle = 66;
constexpr int16_t first_counted = 20;  // the types 20 to 37 carry a count
constexpr int16_t last_counted = 37;
}  // namespace bagtype

// An ObjectHeader as read: the names lie in the member's bytes.
struct ObjectHeader {
  std::string_view package;
  std::string_view class_name;
  bool empty() const { return package.empty() && class_name.empty(); }
};

// The class name an object is stored under: its attribute 1815 when it
// answers one (non-empty text), else its registered class name.
std::string stored_class_name(Object* object);
// Writes the object's header and, with a string table, its body (through its
// `persist_yourself`). 0x80122019 for a null stream or object, a name above
// its limit, or a failed write; the status of `persist_yourself` as it came.
Status yolstob(IsHandle stream, Object* object, StringTable* table);
// Reads a header and creates the object in the pool through the class
// factory (reached through parent, context or the table's manager); with a
// string table the object then restores its body (`restore_yourself`, with
// parent and context handed on). The object is returned also when its restore
// fails; the caller deletes it. The empty header gives no object and 0.
// 0x80122018 for null arguments, a wrong tag, a name above its limit, too few
// bytes or no factory; the statuses of `new_inst` and `restore_yourself` as
// they came.
Status yolrsob(TaggedCursor* cursor, Pool* pool, Object** out, StringTable* table, Object* parent,
               Object* context);
// Writes one attribute item as a PropertyBagItem; string handles need a
// table. 0, or 0x80122019 for any failure, nested ones included.
Status yolstpb(IsHandle stream, const AttributeItem* item, StringTable* table);
// Reads one PropertyBagItem into the caller's item; buffers come from the pool.
// A list of exactly one item goes into `one_item` when given. A string of
// attribute 616 is restored only while the session's edit-restore bit is set
// (else its handle is null). 0; 0x80122018 for too few bytes (logged once),
// a count that is negative, above 65535 or beyond the member, a failing
// `yolrstr`, or nesting deeper than the cursor allows; 0x80000803 when the
// pool is exhausted; nested object and list failures as they came.
Status yolrspb(TaggedCursor* cursor, AttributeItem* item, Pool* pool, StringTable* table, Object* parent,
               Object* context, AttributeItem* one_item);
// Writes a scalar set from a collection (count, then key and value pairs)
// with the caller's iterator slot (made on first use, attached later; the
// caller deletes it). Failures of the calls and writes as they came; a
// collection whose iterator gives other than its count of pairs answers
// 0x80122019.
Status yolstsc(IsHandle stream, Object* collection, Object** iterator, StringTable* table);
// Reads the count of a scalar set: 0x80122018 when it is negative or more
// pairs than the member has bytes for.
Status scalar_set_count(TaggedCursor* cursor, int32_t* count);
// Reads one pair of a scalar set: the key's handle and the value, whose
// buffers come from the owner's pool. 0x80000000 when the key index cannot be
// read; else the statuses of `yolrstr` and `yolrspb`.
Status yolrssc(TaggedCursor* cursor, StringHandle* key, AttributeItem* item, StringTable* table, Object* owner);

// Deletes the objects that a read left in an item (objects, arrays of objects
// and lists, to any depth), for a caller that gives the item up.
void bag_item_release(AttributeItem* item);
