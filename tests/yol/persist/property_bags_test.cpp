/*
 * Checks the stored form of objects, property-bag items and scalar sets in both directions. Values
 * are written with yolstob, yolstpb or yolstsc into a member of a real item store; its bytes are
 * compared with hand-built ones or read back with yolrsob, yolrspb and yolrssc. Strings and object
 * bodies go through a string table, which must be closed for writing before it is opened for
 * reading, so a test writes everything first and calls reader() afterwards. Small test classes
 * supply the objects, the collection and its iterator, and their global state is reset before each
 * test.
 */
#include "yol/persist/property_bags.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "tests/yol/persist/persist_fixture.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_object.h"

using namespace testing_support;

namespace {
// Ids of the test's own items (kIdI32 equals its type code, so the bytes read id, type).
constexpr int16_t kIdOne = 1;
constexpr int16_t kIdI32 = 3;
constexpr int16_t kIdInList = 8;

// TEST.THING: an object that persists one int32; attribute 1815 is the class
// name it wants to be stored under.
struct ThingData {
  YolData base;
  int32_t value;
  int32_t fail;  // persist_yourself answers a failure
  // The attribute entry in thing_class gives the offset of this length and a maximum of 32
  // characters, so alias has to follow it directly and keep that size.
  uint16_t alias_length;
  char alias[32];
};

// Writes the body only: item 0 carries the stream and at least two items are required. With fail
// set it answers 0x80000001, which the writers are expected to turn into stream_not_written.
Status thing_persist(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  auto* d = data_of<ThingData>(self, ctx);
  if (d->fail || n < 2) return st::make(0x80000001u);
  return failed(xyswrit(stream_of(items[0]), "i", d->value)) ? st::stream_not_written : 0;
}

int g_restores = 0;
// Reads back the int32 that thing_persist wrote, through the cursor in item 0. The call is counted
// before the arguments are checked, so g_restores stays 0 only if no restore was attempted at all.
Status thing_restore(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  ++g_restores;
  if (n < 4 || !items[1].v.ptr) return st::bad_item;
  return static_cast<TaggedCursor*>(items[0].v.ptr)->read_i32(&data_of<ThingData>(self, ctx)->value) == 0
             ? 0
             : st::stream_unreadable;
}

// Builds THING and HEADER from the same methods and data, so an object stored under the other
// class name can still be restored and its value compared.
TestClass thing_class(const char* name) {
  TestClass c{"TEST", name, "YOL.YOL", sizeof(ThingData),
              {{sel::persist_yourself, thing_persist}, {sel::restore_yourself, thing_restore}}, {}};
  c.attributes.push_back({attr::stored_class, static_cast<int32_t>(offsetof(ThingData, alias_length)),
                          attraccess::read_write, ty::text, 32, 0, 0});
  return c;
}

// TEST.BAG and TEST.BAGITER: a collection of (key, value) pairs and its iterator.
std::vector<std::pair<StringHandle, AttributeItem>> g_pairs;
int32_t g_claimed = -1;  // the entry count the bag answers; -1: its true count

// The position is an index into g_pairs, and the pair count itself means the end.
struct IterData {
  YolData base;
  int32_t position;
};

// Answers the element count alone and leaves other items as they came. Setting g_claimed makes the
// set promise a count that its iterator does not deliver.
Status bag_get(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i)
    if (items[i].id == attr::element_count) items[i].v.i32 = g_claimed >= 0 ? g_claimed : int32_t(g_pairs.size());
  return 0;
}
// The iterator is placed in the bag's own pool and handed back in item 0.
Status bag_new_iter(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  AttributeItem placement = item_ptr(attr::pool, self->pool);
  return host_new_inst("test", "bagiter", &items[0].v.obj, &placement);
}
// Starting again at 0 is what lets one iterator walk the set a second time.
Status iter_attach(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  data_of<IterData>(self, ctx)->position = 0;
  return 0;
}
// Moves on without a bound; iter_get is where the end is noticed.
Status iter_next(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  ++data_of<IterData>(self, ctx)->position;
  return 0;
}
// The end flag is tested first because it must be answerable past the last pair, where a request
// for a key or value fails with attr_not_set. With two pairs, positions 0 and 1 give data and
// position 2 gives at_end 1. A value request replaces the whole item, so its id becomes that of
// the stored pair.
Status iter_get(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  const size_t at = static_cast<size_t>(data_of<IterData>(self, ctx)->position);
  for (int32_t i = 0; i < n; ++i) {
    if (items[i].id == attr::at_end) items[i].v.i32 = at >= g_pairs.size();
    else if (at >= g_pairs.size()) return st::attr_not_set;
    else if (items[i].id == attr::current_key) items[i].v.ptr = g_pairs[at].first;
    else if (items[i].id == attr::current_value) items[i] = g_pairs[at].second;
  }
  return 0;
}

// Adds the test classes, a pool and the two string tables to the persistence fixture. Objects
// listed in objects_ are deleted at the end, so a test must add those it creates or reads itself.
class PropertyBags : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    add_test_class(thing_class("THING"));
    add_test_class(thing_class("HEADER"));
    add_test_class({"TEST", "BAG", "YOL.YOL", sizeof(YolData),
                    {{sel::get_attrs, bag_get}, {sel::new_iter, bag_new_iter}}, {}});
    add_test_class({"TEST", "BAGITER", "YOL.YOL", sizeof(IterData),
                    {{sel::get_attrs, iter_get}, {sel::attach, iter_attach}, {sel::next, iter_next}}, {}});
    pool_ = wmrpc(0, 4096, 0, session_->context);
    // These globals outlive a test, so each one starts with no restores counted, no pairs and a
    // true entry count.
    g_restores = 0;
    g_pairs.clear();
    g_claimed = -1;
  }
  void TearDown() override {
    // Objects go before the pool they were placed in, and the tables before the base class closes
    // the store they were opened on.
    for (Object* o : objects_) host_delete(o);
    if (write_table_) del_table(write_table_);
    if (read_table_) del_table(read_table_);
    xmpoold(pool_);
    PersistTest::TearDown();
  }

  // Makes an object in pool_ and registers it for deletion. The value is set directly in its data,
  // while an alias goes through set_attrs and so through the attribute entry of the class.
  Object* thing(const char* cls, int32_t value, const char* alias = nullptr) {
    Object* o = nullptr;
    AttributeItem placement = item_ptr(attr::pool, pool_);
    EXPECT_EQ(host_new_inst("test", cls, &o, &placement), 0);
    objects_.push_back(o);
    data_of<ThingData>(o, o->cls)->value = value;
    if (alias) {
      AttributeItem it = item_text(attr::stored_class, alias);
      EXPECT_EQ(send(o, sel::set_attrs, it), 0);
    }
    return o;
  }
  static int32_t value_of(Object* o) { return data_of<ThingData>(o, o->cls)->value; }

  StringTable* writer() {
    // One writing table serves all members of a test, so their strings end up together in
    // "_strings_".
    if (!write_table_) write_table_ = table(store_, tblmode::write);
    return write_table_;
  }
  // Closes the writing table (writing "_strings_") and opens it for reading.
  StringTable* reader() {
    if (write_table_) {
      EXPECT_EQ(del_table(write_table_), 0);
    }
    // Cleared so that TearDown does not delete the same table twice.
    write_table_ = nullptr;
    if (!read_table_) read_table_ = table(store_, tblmode::read);
    return read_table_;
  }

  // Writes a member with the body and answers its bytes.
  template <class Write>
  std::vector<uint8_t> member(Write write, Status want = 0) {
    // Every call uses the same member name, so a test that needs earlier bytes keeps the returned
    // copy and not the member.
    IsHandle m = begin_member(store_, "_def_");
    EXPECT_EQ(write(m), want);
    // Closed before the bytes are read back, and also after an expected failure, because TearDown
    // requires that no handle is left open.
    xysclos(m, 1);
    return member_bytes(store_, "_def_");
  }
  std::vector<uint8_t> bag(const AttributeItem& it, StringTable* table = nullptr) {
    return member([&](IsHandle m) { return yolstpb(m, &it, table); });
  }

  // Reads one bag item over the bytes; the cursor's offset after it in *end.
  Status read_bag(const std::vector<uint8_t>& bytes, AttributeItem* it, StringTable* table = nullptr,
                  AttributeItem* one = nullptr, int64_t* end = nullptr) {
    TaggedCursor c(bytes.data(), static_cast<int64_t>(bytes.size()));
    Status s = yolrspb(&c, it, pool_, table, nullptr, nullptr, one);
    if (end) *end = c.offset();
    // Done whatever the status, so objects held by the item are deleted even when a later part of
    // the read failed.
    collect(*it);
    return s;
  }
  // Objects a read made are deleted with the test.
  void collect(const AttributeItem& it) {
    // Null objects are passed over, since an array may hold null elements, and lists are followed
    // down to objects nested at any depth.
    if (it.type == bagtype::object && it.v.obj) objects_.push_back(it.v.obj);
    if (it.type == bagtype::objects)
      for (int32_t i = 0; it.p.ptr && i < it.v.counted.len; ++i)
        if (Object* o = static_cast<Object**>(it.p.ptr)[i]) objects_.push_back(o);
    if (it.type == bagtype::list)
      for (int32_t i = 0; it.p.items && i < it.v.counted.len; ++i) collect(it.p.items[i]);
  }

  Pool* pool_ = nullptr;
  std::vector<Object*> objects_;
  StringTable* write_table_ = nullptr;
  StringTable* read_table_ = nullptr;
};

// ---- Object headers ----

TEST_F(PropertyBags, HeaderKeepsTheAliasAndTheBodyFollows) {
  // The alias is given in lower case; it is stored as written, yet the object read back is of
  // class TEST.HEADER.
  Object* title = thing("THING", 77, "header");
  const std::vector<uint8_t> bytes = member([&](IsHandle m) { return yolstob(m, title, writer()); });
  Bytes want;
  // Numbers are aligned to their size: tag 143 at offset 0, length 4 at 4, "TEST" at 8, tag 138 at
  // 12, length 6 at 16, "header" at 20, two bytes of padding, and the body 77 at 28, which makes
  // 32 bytes.
  want.i16(143).counted("TEST").i16(138).counted("header").i32(77);
  EXPECT_EQ(bytes, want.b);

  TaggedCursor c(bytes.data(), static_cast<int64_t>(bytes.size()));
  Object* back = nullptr;
  ASSERT_EQ(yolrsob(&c, pool_, &back, reader(), nullptr, nullptr), 0);
  ASSERT_NE(back, nullptr);
  objects_.push_back(back);
  EXPECT_EQ(back->cls->layout->name, "TEST.HEADER");
  EXPECT_EQ(value_of(back), 77);
  EXPECT_TRUE(c.at_end());
}

TEST_F(PropertyBags, WithoutATableOnlyTheHeaderIsWrittenAndRead) {
  Object* o = thing("THING", 5);
  std::vector<uint8_t> bytes = member([&](IsHandle m) { return yolstob(m, o, nullptr); });
  EXPECT_EQ(bytes, Bytes().i16(143).counted("TEST").i16(138).counted("THING").b);
  // The header is 25 bytes long and these four follow it without padding. The cursor must stop at
  // 25, not at the next multiple of four, so that the caller decides how to go on.
  bytes.insert(bytes.end(), {0, 0, 0, 9});  // a body the caller reads itself
  TaggedCursor c(bytes.data(), static_cast<int64_t>(bytes.size()));
  Object* back = nullptr;
  ASSERT_EQ(yolrsob(&c, pool_, &back, nullptr, o, nullptr), 0);
  ASSERT_NE(back, nullptr);
  objects_.push_back(back);
  EXPECT_EQ(g_restores, 0);
  EXPECT_EQ(c.offset(), static_cast<int64_t>(bytes.size()) - 4);
}

// The names of 81 and 33 bytes are present in full, so they have to be refused for their length
// and not because the bytes run out.
TEST_F(PropertyBags, DamagedHeadersCreateNothing) {
  const struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"first tag 138", Bytes().i16(138).counted("TEST").i16(143).counted("THING").b},
      {"a package of 81 bytes", Bytes().i16(143).counted(std::string(81, 'P')).i16(138).counted("THING").b},
      {"a class of 33 bytes", Bytes().i16(143).counted("TEST").i16(138).counted(std::string(33, 'C')).b},
      {"a negative length", Bytes().i16(143).i32(-4).b},
      {"a cut name", Bytes().i16(143).i32(10).text("TE").b},
  };
  for (const Case& c : cases) {
    TaggedCursor cursor(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    // Starts as a non-null pointer that is never followed, so the null check below proves that the
    // reader cleared it.
    Object* back = reinterpret_cast<Object*>(this);
    EXPECT_EQ(yolrsob(&cursor, pool_, &back, writer(), nullptr, nullptr), st::stream_unreadable) << c.what;
    EXPECT_EQ(back, nullptr) << c.what;
  }
  EXPECT_EQ(g_restores, 0);
  // A zero stream and a null object are both refused when writing, and the null object leaves the
  // member empty.
  EXPECT_EQ(yolstob(0, thing("THING", 1), nullptr), st::stream_not_written);
  EXPECT_EQ(member([&](IsHandle m) { return yolstob(m, nullptr, nullptr); }, st::stream_not_written),
            std::vector<uint8_t>{});
}

// ---- Property-bag items ----

TEST_F(PropertyBags, ScalarsAndCountedValuesAreStoredByteForByte) {
  const double doubles[3] = {1.5, -2.0, 0.25};
  AttributeItem counted = item_of(7, bagtype::doubles);
  counted.v.counted.len = 3;
  counted.p.ptr = const_cast<double*>(doubles);
  // Count 3: the int32 count and 24 bytes right after it.
  Bytes want;
  // An item is its id, its type code and then the value. The id and type take 4 bytes and the
  // count 4 more, so the first double falls on offset 8 and needs no padding.
  want.i16(7).i16(25).i32(3).i64(0x3FF8000000000000).i64(static_cast<int64_t>(0xC000000000000000u))
      .i64(0x3FD0000000000000);
  EXPECT_EQ(bag(counted), want.b);
  EXPECT_EQ(want.b.size(), 4u + 28u);

  AttributeItem byte = item_of(1, bagtype::byte);
  // A byte value is not widened: -2 is the single byte 0xFE, and the item takes 5 bytes.
  byte.v.b = -2;
  EXPECT_EQ(bag(byte), Bytes().i16(1).i16(1).u8(0xFE).b);
  EXPECT_EQ(bag(item_i32(kIdI32, -5)), Bytes().i16(3).i16(3).i32(-5).b);
  // Here the value does need padding: id and type end at offset 4, the int64 starts at 8, and the
  // item takes 16 bytes.
  EXPECT_EQ(bag(item_i64(4, 1)), Bytes().i16(4).i16(4).i64(1).b);
  EXPECT_EQ(bag(item_flag(13, 1)), Bytes().i16(13).i16(13).i32(1).b);
  EXPECT_EQ(bag(item_text(20, "hi")), Bytes().i16(20).i16(20).counted("hi").b);
  EXPECT_EQ(bag(item_ptr(17, this)), Bytes().i16(17).i16(17).b);  // no stored form
}

// Nests one list inside another so that a single read covers arrays, objects, text, a string
// handle and plain numbers. The end offset must equal the size, which shows that reader and writer
// agree on the padding between items.
TEST_F(PropertyBags, EveryTypeComesBack) {
  const int16_t shorts[2] = {-1, 300};
  const int64_t longs[2] = {INT64_MIN, 42};
  Object* kids[2] = {thing("THING", 1), thing("THING", 2)};
  StringHandle label = yolstxt(manager_, "label", 5);
  AttributeItem inner[3] = {item_double(1, 2.5), item_text(2, "in"), item_of(3, ty::handle)};
  inner[2].v.ptr = label;
  AttributeItem items[] = {item_of(10, bagtype::i16s), item_of(11, bagtype::i64s), item_of(12, bagtype::objects),
                           item_obj(13, thing("THING", 3)), item_list(14, inner, 3), item_of(15, bagtype::i16)};
  items[0].v.counted.len = 2, items[0].p.ptr = const_cast<int16_t*>(shorts);
  items[1].v.counted.len = 2, items[1].p.ptr = const_cast<int64_t*>(longs);
  items[2].v.counted.len = 2, items[2].p.ptr = kids;
  items[5].v.i16 = -7;
  AttributeItem outer = item_list(99, items, 6);
  const std::vector<uint8_t> bytes = bag(outer, writer());

  AttributeItem back;
  int64_t end = 0;
  // Calling reader() here closes the writing table, so this has to come after the bytes were
  // produced.
  ASSERT_EQ(read_bag(bytes, &back, reader(), nullptr, &end), 0);
  EXPECT_EQ(end, static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(back.type, bagtype::list);
  ASSERT_EQ(back.v.counted.len, 6);
  const AttributeItem* b = back.p.items;
  EXPECT_EQ(b[0].v.counted.len, 2);
  EXPECT_EQ(static_cast<int16_t*>(b[0].p.ptr)[1], 300);
  EXPECT_EQ(static_cast<int64_t*>(b[1].p.ptr)[0], INT64_MIN);
  EXPECT_EQ(value_of(static_cast<Object**>(b[2].p.ptr)[1]), 2);
  EXPECT_EQ(value_of(b[3].v.obj), 3);
  ASSERT_EQ(b[4].v.counted.len, 3);
  EXPECT_EQ(b[4].p.items[0].v.d, 2.5);
  EXPECT_EQ(b[4].p.items[1].text_view(), "in");
  // The handle itself is compared, not its text: the string is restored through the same manager
  // and must give the handle it had before.
  EXPECT_EQ(b[4].p.items[2].v.ptr, label);
  EXPECT_EQ(b[5].v.i16, -7);
}

TEST_F(PropertyBags, ValuesWithoutDataAreStoredInTheirEmptyForms) {
  // The null element has to keep its place, so that the object after it is still at index 1 when
  // read.
  Object* objects[2] = {nullptr, thing("THING", 4)};
  AttributeItem items[] = {item_of(1, bagtype::text), item_obj(2, nullptr), item_of(3, bagtype::objects),
                           item_of(4, bagtype::i32s), item_of(5, ty::list)};
  // The lengths 5, 9 and 3 set here have no data pointer beside them. They must be stored as 0, or
  // the reader would look for elements that were never written.
  items[0].v.counted.len = 5;  // a length without data
  items[2].v.counted.len = 2, items[2].p.ptr = objects;
  items[3].v.counted.len = 9;
  items[4].v.counted.len = 3;
  AttributeItem outer = item_list(6, items, 5);
  const std::vector<uint8_t> bytes = bag(outer, writer());
  AttributeItem back;
  int64_t end = 0;
  ASSERT_EQ(read_bag(bytes, &back, reader(), nullptr, &end), 0);
  EXPECT_EQ(end, static_cast<int64_t>(bytes.size()));
  const AttributeItem* b = back.p.items;
  EXPECT_EQ(b[0].v.counted.len, 0);
  EXPECT_EQ(b[1].v.obj, nullptr);
  ASSERT_EQ(b[2].v.counted.len, 2);
  EXPECT_EQ(static_cast<Object**>(b[2].p.ptr)[0], nullptr);
  EXPECT_EQ(value_of(static_cast<Object**>(b[2].p.ptr)[1]), 4);
  EXPECT_EQ(b[3].v.counted.len, 0);
  EXPECT_EQ(b[4].v.counted.len, 0);
}

TEST_F(PropertyBags, FailuresInsideValuesAreReported) {
  Object* broken = thing("THING", 1);
  // Makes thing_persist fail for this object, which is then tried as a direct value, as an array
  // element and inside a list. The list puts a good item first, so the failure must also surface
  // from a later element.
  data_of<ThingData>(broken, broken->cls)->fail = 1;
  AttributeItem in_list[2] = {item_i32(kIdOne, 1), item_obj(2, broken)};
  Object* in_array[1] = {broken};
  AttributeItem array = item_of(3, bagtype::objects);
  array.v.counted.len = 1, array.p.ptr = in_array;
  AttributeItem handle = item_of(4, ty::handle);
  const AttributeItem cases[] = {item_obj(2, broken), array, item_list(5, in_list, 2)};
  for (const AttributeItem& it : cases)
    member([&](IsHandle m) { return yolstpb(m, &it, writer()); }, st::stream_not_written);
  // A string needs a table.
  member([&](IsHandle m) { return yolstpb(m, &handle, nullptr); }, st::stream_not_written);
}

TEST_F(PropertyBags, ASingleListItemGoesIntoTheCallersBuffer) {
  AttributeItem one = item_i32(kIdInList, 123);
  const std::vector<uint8_t> bytes = bag(item_list(9, &one, 1));
  // A list of exactly one item is read into this buffer instead of the pool: the list points at
  // the buffer, the live bytes of the pool do not change, and the id and type set here are
  // overwritten.
  AttributeItem buffer = item_of(attr::positional, 0), back;
  const int64_t before = pool_->live_bytes;
  ASSERT_EQ(read_bag(bytes, &back, nullptr, &buffer), 0);
  EXPECT_EQ(pool_->live_bytes, before);
  EXPECT_EQ(back.p.items, &buffer);
  EXPECT_EQ(buffer.id, 8);
  EXPECT_EQ(buffer.v.i32, 123);
}

// The same string is stored under the notes attribute and under id 617. Without the edit bit the
// notes item still reads with status 0 but carries a null handle, while the other item keeps its
// handle, so the difference comes from the attribute id.
TEST_F(PropertyBags, NotesComeBackOnlyForEditing) {
  StringHandle note = yolstxt(manager_, "a note", 6);
  AttributeItem notes = item_of(attr::notes, ty::handle), other = item_of(617, ty::handle);
  notes.v.ptr = other.v.ptr = note;
  const std::vector<uint8_t> a = bag(notes, writer());
  const std::vector<uint8_t> b = bag(other, writer());
  // Opened once both members are written, because it closes the writing table; the same table then
  // serves all three reads.
  StringTable* t = reader();
  uint32_t& mask = yolggcb(session_->context)->trace_mask;
  AttributeItem back;
  ASSERT_EQ(read_bag(a, &back, t), 0);
  EXPECT_EQ(back.v.ptr, nullptr);
  ASSERT_EQ(read_bag(b, &back, t), 0);
  EXPECT_EQ(back.v.ptr, note);
  // Only this bit changes between the two reads of the same bytes, so it alone brings the handle
  // back.
  write_trace_word(&mask, mask | trace::edit_restore);
  ASSERT_EQ(read_bag(a, &back, t), 0);
  write_trace_word(&mask, mask & ~trace::edit_restore);
  EXPECT_EQ(back.v.ptr, note);
}

TEST_F(PropertyBags, DamagedItemsAreUnreadable) {
  // Each level is a list of one item and takes 8 bytes, with an int32 item at the bottom. 300
  // levels therefore give 2408 complete bytes, and what is refused is the depth.
  auto deep = [](int levels) {
    Bytes b;
    for (int i = 0; i < levels; ++i) b.i16(1).i16(28).i32(1);
    return b.i16(2).i16(3).i32(0).b;
  };
  // The counts fail for different reasons: three int32 elements are announced with one present,
  // whereas all 70000 characters are there and the count itself is over the limit.
  const struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a cut type", Bytes().i16(1).b},
      {"a cut value", Bytes().i16(1).i16(5).i32(0).b},
      {"a negative count", Bytes().i16(1).i16(20).i32(-1).b},
      {"a count past the end", Bytes().i16(1).i16(23).i32(3).i32(1).b},
      {"a count above 65535", Bytes().i16(1).i16(20).i32(70000).text(std::string(70000, 'x')).b},
      {"elements of a type without a stored form", Bytes().i16(1).i16(21).i32(1).i32(0).b},
      {"more objects than bytes", Bytes().i16(1).i16(26).i32(50).i16(143).b},
      {"more items than bytes", Bytes().i16(1).i16(28).i32(50).i16(1).i16(3).b},
      {"a string without a table", Bytes().i16(1).i16(66).i16(0).b},
      {"lists nested too deep", deep(300)},
  };
  for (const Case& c : cases) {
    AttributeItem back;
    EXPECT_EQ(read_bag(c.bytes, &back), st::stream_unreadable) << c.what;
  }
  AttributeItem back;
  // Twenty levels are accepted, so the limit does not rule out ordinary nesting.
  EXPECT_EQ(read_bag(deep(20), &back), 0);
}

TEST_F(PropertyBags, AShortReadIsLoggedOnce) {
  std::string log;
  host_log_capture(&log);
  AttributeItem back;
  // The int64 inside the list has no value bytes. The failure passes up through the list, but only
  // the place where it arose may log it.
  EXPECT_EQ(read_bag(Bytes().i16(1).i16(28).i32(1).i16(2).i16(4).b, &back), st::stream_unreadable);
  host_log_capture(nullptr);
  size_t lines = 0;
  for (char ch : log) lines += ch == '\n';
  EXPECT_EQ(lines, 1u) << log;
}

// ---- Scalar sets ----

TEST_F(PropertyBags, ScalarSetsRoundTrip) {
  // A null set is stored as a count of 0 with no entries, and no iterator is needed for it.
  EXPECT_EQ(member([&](IsHandle m) { return yolstsc(m, nullptr, nullptr, writer()); }), Bytes().i32(0).b);

  StringHandle width = yolstxt(manager_, "width", 5), label = yolstxt(manager_, "label", 5);
  g_pairs = {{width, item_double(1, 7.5)}, {label, item_text(2, "x")}};
  Object* bag = nullptr;
  AttributeItem placement = item_ptr(attr::pool, pool_);
  ASSERT_EQ(host_new_inst("test", "bag", &bag, &placement), 0);
  objects_.push_back(bag);
  // Starts null, so the first write has the bag create an iterator and hands it back here. From
  // then on it belongs to the test, which must delete it.
  Object* iterator = nullptr;
  const std::vector<uint8_t> bytes = member([&](IsHandle m) { return yolstsc(m, bag, &iterator, writer()); });
  ASSERT_NE(iterator, nullptr);
  objects_.push_back(iterator);
  // The iterator is reused: attached again, it walks the set again.
  member([&](IsHandle m) { return yolstsc(m, bag, &iterator, writer()); });

  TaggedCursor c(bytes.data(), static_cast<int64_t>(bytes.size()));
  StringTable* t = reader();
  int32_t count = 0;
  // The count comes before the entries and has to be read first; after that, each yolrssc call
  // takes one key and its value.
  ASSERT_EQ(scalar_set_count(&c, &count), 0);
  ASSERT_EQ(count, 2);
  StringHandle key = nullptr;
  AttributeItem value;
  ASSERT_EQ(yolrssc(&c, &key, &value, t, bag), 0);
  EXPECT_EQ(key, width);
  EXPECT_EQ(value.v.d, 7.5);
  ASSERT_EQ(yolrssc(&c, &key, &value, t, bag), 0);
  EXPECT_EQ(key, label);
  EXPECT_EQ(value.text_view(), "x");
  // The reader does not know the count, so a third call on a set of two runs out of bytes and
  // answers short_read.
  EXPECT_EQ(yolrssc(&c, &key, &value, t, bag), st::short_read);
}

TEST_F(PropertyBags, ASetThatMiscountsItsEntriesIsNotWritten) {
  g_pairs = {{yolstxt(manager_, "a", 1), item_i32(kIdOne, 1)}};
  // The bag claims two entries while the iterator reaches its end after one. The count is stored
  // ahead of the entries, so such a set must be reported as not written.
  g_claimed = 2;
  Object* bag = nullptr;
  AttributeItem placement = item_ptr(attr::pool, pool_);
  ASSERT_EQ(host_new_inst("test", "bag", &bag, &placement), 0);
  objects_.push_back(bag);
  Object* iterator = nullptr;
  member([&](IsHandle m) { return yolstsc(m, bag, &iterator, writer()); }, st::stream_not_written);
  objects_.push_back(iterator);
  // Three entries are announced but only two bytes follow the count, so the count is refused
  // before an entry is read.
  const std::vector<uint8_t> counted = Bytes().i32(3).i16(0).b;
  TaggedCursor c(counted.data(), static_cast<int64_t>(counted.size()));
  int32_t count = 0;
  EXPECT_EQ(scalar_set_count(&c, &count), st::stream_unreadable);
}

}  // namespace
