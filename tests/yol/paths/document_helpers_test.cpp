/*
 * Checks the helpers that save formats and objects into a document's item store and restore them,
 * along with the document manager, the byte buffer and the entry-kind messages. SetUp registers
 * two classes, FORMAT.STREAM and DOCTEST.THING, whose methods are the free functions below; they
 * note what the helpers asked of them in g_stream and g_thing. A test calls a helper, then
 * compares its status, those notes and the stored bytes. Members and directories are closed after
 * writing and opened again before they are read.
 */
#include "yol/paths/document_helpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/stores/libraries.h"
#include "host/core/ids.h"
#include "tests/yol/strings/string_store_fixture.h"
#include "support/temp_libraries.h"
#include "yol/include/control_blocks.h"

using namespace testing_support;

namespace {

// ---- A format stream double: what the saving and loading routines asked of it ----
struct StreamLog {
  // Noted before load_status is returned, so names whose load fails are listed too.
  std::vector<std::string> loads;
  std::vector<std::string> writes;  // member names
  std::vector<std::string> reads;   // name#number
  IsHandle store = 0;
  TaskContext* context = nullptr;
  int deletes = 0;
  // Returned unchanged by stream_load; tests set it to steer docsf down its different paths.
  Status load_status = 0;
  bool permanent = false;
};
// The methods are plain functions with no access to the fixture, so their notes are global and
// SetUp has to reset them for every test.
StreamLog g_stream;

// Gives null when the id is absent. The stream methods dereference the result at once and so rely
// on the helper passing that item; thing_new checks it first.
const AttributeItem* find(int32_t n, const AttributeItem* items, int16_t id) {
  for (int32_t i = 0; i < n; ++i)
    if (items[i].id == id) return &items[i];
  return nullptr;
}

Status stream_load(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  g_stream.loads.emplace_back(find(n, items, 138)->text_view());
  return g_stream.load_status;
}
Status stream_write(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  g_stream.writes.emplace_back(find(n, items, 138)->text_view());
  g_stream.store = stream_of(*find(n, items, 510));
  // Item 478 must be 0 on a write, so a 0 from this method also confirms what the helper passed.
  // On a read the same item is noted as part of the name, as in "F1#1".
  return find(n, items, 478)->v.i32 == 0 ? 0 : st::bad_item;
}
Status stream_read(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  std::string name(find(n, items, 138)->text_view());
  g_stream.reads.push_back(name + "#" + std::to_string(find(n, items, 478)->v.i32));
  g_stream.context = static_cast<TaskContext*>(find(n, items, 139)->v.ptr);
  // The member name "BAD" selects the failure, after the read has been noted.
  return name == "BAD" ? st::make(0x8001F8A1u) : 0;
}
Status stream_permanent(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  // The answer goes back through the caller's first item rather than the status.
  items[0].p.flag = g_stream.permanent ? 1 : 0;
  return 0;
}
Status stream_delete(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  ++g_stream.deletes;
  // The parent class still has to handle the delete; this method only counts it.
  return call_fixed(self, ctx->parent, sel::delete_, 0, nullptr);
}

// ---- A stored object: persists one int32 (77) and restores it ----
struct ThingLog {
  int persist_items = 0;
  Object* made_with = nullptr;  // item 284 of its `new`
  void* restored_owner = nullptr;
  Object* restored_argument = nullptr;
  int deletes = 0;
};
ThingLog g_thing;

Status thing_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  // Without item 284 made_with keeps its earlier value.
  if (const AttributeItem* owner = find(n, items, 284)) g_thing.made_with = owner->v.obj;
  return call_fixed(self, ctx->parent, sel::new_, n, items);
}
Status thing_persist(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  g_thing.persist_items = n;
  return xyswrit(stream_of(items[0]), "i", 77);
}
Status thing_restore(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  // These items are taken by position, not by id: the cursor, then the owner, then the caller's
  // argument.
  auto* cursor = static_cast<TaggedCursor*>(items[0].v.ptr);
  g_thing.restored_owner = items[1].v.ptr;
  g_thing.restored_argument = items[2].v.obj;
  int32_t value = 0;
  // Accepts nothing but the 77 that thing_persist writes, so a test can make the restore fail by
  // changing that number.
  return cursor->read_i32(&value) == 0 && value == 77 ? 0 : st::stream_unreadable;
}
Status thing_delete(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  ++g_thing.deletes;
  return call_fixed(self, ctx->parent, sel::delete_, 0, nullptr);
}

class DocumentHelpers : public StringStoreTest {
 protected:
  void SetUp() override {
    StringStoreTest::SetUp();
    g_stream = StreamLog{};
    g_thing = ThingLog{};
    add_test_class({"FORMAT",
                    "STREAM",
                    "BASE.OBJECT",
                    0,
                    {{3544, stream_load},
                     {899, stream_write},
                     {136, stream_read},
                     {3541, stream_permanent, 3},
                     {sel::delete_, stream_delete}},
                    {{3541, -1, attraccess::read_only, ty::flag, 0, 0, 0}}});
    add_test_class({"DOCTEST",
                    "THING",
                    "BASE.OBJECT",
                    8,
                    {{sel::new_, thing_new, 0}, {183, thing_persist}, {184, thing_restore}, {sel::delete_, thing_delete}},
                    {}});
    libraries_.emplace("dochelpers", TempLibraries::Help::present);
    ASSERT_EQ(xysopen(0, &doc_, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at a failed ASSERT, in which case doc_ may still be 0.
    // The store is closed before the libraries go.
    if (doc_) xysclos(doc_, 4);
    libraries_.reset();
    StringStoreTest::TearDown();
  }

  Object* thing() {
    Object* o = nullptr;
    AttributeItem placement = item_ptr(attr::pool, pool_);
    // Lower case on purpose of the lookup: the class was registered as DOCTEST.THING and is found
    // all the same. EXPECT is used because ASSERT needs a void function, so a failure here returns
    // whatever is in o.
    EXPECT_EQ(host_new_inst("doctest", "thing", &o, &placement), 0);
    return o;
  }
  void write_member(const char* name, const uint8_t* bytes, int32_t length, IsHandle parent = 0) {
    IsHandle m = 0;
    // A parent of 0 puts the member directly in the document.
    ASSERT_EQ(xysopen(parent ? parent : doc_, &m, name, static_cast<int32_t>(std::strlen(name)), nullptr,
                      is_kind::member, is_access::write_new, nullptr),
              0);
    ASSERT_EQ(itemstore_append(m, bytes, static_cast<size_t>(length)), 0);
    ASSERT_EQ(xysclos(m, 1), 0);
  }
  std::vector<uint8_t> read_member(const char* name) {
    OpenRecord r{};
    IsHandle m = 0;
    EXPECT_EQ(xysopen(doc_, &m, name, static_cast<int32_t>(std::strlen(name)), nullptr, is_kind::member,
                      is_access::read | is_access::whole, &r),
              0);
    // Copied while the member is still open, so the result does not depend on r.buffer after the
    // close.
    std::vector<uint8_t> bytes(r.buffer, r.buffer + r.length);
    xysclos(m, 0);
    return bytes;
  }
  // An object header as stored: tag, length and name, twice, then 77.
  static std::vector<uint8_t> header(int16_t first_tag, const std::string& package, const std::string& cls) {
    std::vector<uint8_t> out;
    // Rounds the size up to a multiple of n, for example 15 to 16 with n = 2. The added bytes are
    // zero, which matters because a test compares the stored member byte for byte.
    auto align = [&](size_t n) { out.resize((out.size() + n - 1) / n * n); };
    auto name = [&](int16_t tag, const std::string& text) {
      align(2);
      out.resize(out.size() + 2);
      be::store16(&out[out.size() - 2], static_cast<uint16_t>(tag));
      align(4);
      out.resize(out.size() + 4);
      be::store32(&out[out.size() - 4], static_cast<uint32_t>(text.size()));
      out.insert(out.end(), text.begin(), text.end());
    };
    // For DOCTEST and THING the first tag is at 0, its length at 4 and the name at 8 to 14; the
    // second tag is at 16, its length at 20 and the name at 24 to 28. The number then starts at
    // 32, giving 36 bytes.
    name(first_tag, package);
    name(138, cls);
    align(4);
    out.resize(out.size() + 4);
    be::store32(&out[out.size() - 4], 77);
    return out;
  }

  std::optional<TempLibraries> libraries_;
  IsHandle doc_ = 0;
};

using DocumentManagerAlone = YolSession;

TEST_F(DocumentManagerAlone, WithoutASessionBlockThereIsNoManager) {
  std::string log;
  host_log_capture(&log);
  host_catalog_route("yol", "server", "nomodule");  // no server: the session cannot start
  // Starts as non-null so that the check below shows docgdm clearing its output even when it
  // fails.
  Object* m = reinterpret_cast<Object*>(1);
  EXPECT_EQ(docgdm(&m), st::no_session_block);
  host_log_capture(nullptr);
  EXPECT_EQ(m, nullptr);
}

TEST_F(DocumentHelpers, TheDocumentManagerIsMadeOnceAndDeletedWhenItsContextEnds) {
  add_double("DOC_MANAGER");
  Object* m = nullptr;
  ASSERT_EQ(docgdm(&m), 0);
  ASSERT_NE(m, nullptr);
  Object* again = nullptr;
  ASSERT_EQ(docgdm(&again), 0);
  EXPECT_EQ(again, m);
  EXPECT_EQ(double_counts()["YOL.DOC_MANAGER"].news, 1);

  SessionControlBlock* b = yolggcb(nullptr);
  EXPECT_EQ(b->doc_manager.object, m);
  EXPECT_EQ(m->references, &b->doc_manager);  // the session's slot heads the manager's list
  TaskContext* context = nullptr;
  for (TaskContext* c : b->context->children)
    if (c->name == "__YOL_DOCMAN") context = c;
  ASSERT_NE(context, nullptr);

  host_context_end(context);
  EXPECT_EQ(double_counts()["YOL.DOC_MANAGER"].deletes, 1);
  EXPECT_EQ(double_counts()["YOL.DOC_MANAGER"].last_delete_item, 1975);
  // The slot has to be emptied with the delete, or the next docgdm would hand out the dead object
  // instead of making a second one.
  EXPECT_EQ(b->doc_manager.object, nullptr);
  ASSERT_EQ(docgdm(&m), 0);  // made anew on the next use
  EXPECT_EQ(double_counts()["YOL.DOC_MANAGER"].news, 2);
}

TEST_F(DocumentHelpers, FormatsOfTemporaryLibrariesAreSavedIntoTheDocument) {
  Object* owner = thing();
  EXPECT_EQ(docsf(owner, doc_, "MYFMT", 5), 0);
  EXPECT_EQ(g_stream.loads, std::vector<std::string>{"MYFMT"});
  EXPECT_EQ(g_stream.writes, std::vector<std::string>{"_formats_\\MYFMT"});
  EXPECT_EQ(g_stream.store, doc_);
  // The stream object made for the save is deleted again by the time docsf returns.
  EXPECT_EQ(g_stream.deletes, 1);

  // Nothing is written for a permanent format, a host format, a failed load or no name.
  g_stream = StreamLog{};
  g_stream.permanent = true;
  EXPECT_EQ(docsf(owner, doc_, "PERM", 4), 0);
  g_stream.permanent = false;
  g_stream.load_status = st::make(0x001222B5u);
  EXPECT_EQ(docsf(owner, doc_, "BEST", 4), 0);
  // docsf still returns 0 here: a format that cannot be loaded does not count as a failed save.
  g_stream.load_status = st::make(0x801222B6u);
  EXPECT_EQ(docsf(owner, doc_, "GONE", 4), 0);
  EXPECT_EQ(docsf(owner, doc_, "  ", 2), 0);
  // Four calls but three loads, as the blank name is dropped before the load. The three deletes
  // show that the stream goes away on each of the other paths, the failed load included.
  EXPECT_EQ(g_stream.loads.size(), 3u);
  EXPECT_TRUE(g_stream.writes.empty());
  EXPECT_EQ(g_stream.deletes, 3);

  // A name that would leave the formats directory or overflow the member name.
  const std::string long_name(41, 'F');
  EXPECT_EQ(docsf(owner, doc_, "A\\B", 3), docstatus::not_saved);
  EXPECT_EQ(docsf(owner, doc_, long_name.data(), 41), docstatus::not_saved);
  EXPECT_EQ(docsf(nullptr, doc_, "X", 1), docstatus::not_saved);
}

TEST_F(DocumentHelpers, WithoutAFormatStreamNothingIsSavedOrRead) {
  // Sends FORMAT.STREAM, which SetUp registered, to a module that does not exist, so no stream can
  // be made while thing() still works.
  host_catalog_route("format", "stream", "nosuchmodule");
  std::string log;
  host_log_capture(&log);
  Object* owner = thing();
  EXPECT_EQ(docsf(owner, doc_, "X", 1), docstatus::not_saved);
  EXPECT_EQ(docrpf(owner, doc_, pool_), docstatus::not_restored);
  host_log_capture(nullptr);
  EXPECT_TRUE(g_stream.loads.empty());
}

TEST_F(DocumentHelpers, SavedFormatsAreReadBackOneMemberAtATime) {
  IsHandle dir = 0;
  ASSERT_EQ(xysopen(doc_, &dir, "_formats_", 9, nullptr, is_kind::directory, is_access::write_new, nullptr), 0);
  // The content is irrelevant, since stream_read looks only at the items it is given; the member
  // names are what counts.
  const uint8_t byte = 0;
  write_member("F1", &byte, 1, dir);
  write_member("F2", &byte, 1, dir);
  ASSERT_EQ(xysclos(dir, 1), 0);
  ASSERT_EQ(xysopen(doc_, &dir, "_formats_", 9, nullptr, is_kind::directory, is_access::read, nullptr), 0);
  Object* owner = thing();
  EXPECT_EQ(docrpf(owner, dir, pool_), 0);
  EXPECT_EQ(g_stream.reads, (std::vector<std::string>{"F1#1", "F2#1"}));
  EXPECT_EQ(g_stream.context, pool_->owner);
  // Two members but one delete: docrpf uses a single stream for the whole directory, whereas docsf
  // takes one per format.
  EXPECT_EQ(g_stream.deletes, 1);
  xysclos(dir, 0);

  ASSERT_EQ(xysopen(doc_, &dir, "_formats_", 9, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  write_member("BAD", &byte, 1, dir);
  xysclos(dir, 1);
  ASSERT_EQ(xysopen(doc_, &dir, "_formats_", 9, nullptr, is_kind::directory, is_access::read, nullptr), 0);
  EXPECT_EQ(docrpf(owner, dir, pool_), docstatus::not_restored);
  // A failed read must not leave the stream behind, so the count rises from 1 to 2.
  EXPECT_EQ(g_stream.deletes, 2);
  xysclos(dir, 0);
}

TEST_F(DocumentHelpers, AnObjectHeaderIsWrittenAndTheObjectRecreatedFromIt) {
  Object* object = thing();
  IsHandle member = 0;
  ASSERT_EQ(xysopen(doc_, &member, "_obj_", 5, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
  StringTable table{};
  ASSERT_EQ(docstob(member, object, &table, doc_), 0);
  ASSERT_EQ(xysclos(member, 1), 0);
  EXPECT_EQ(g_thing.persist_items, 3);

  const std::vector<uint8_t> bytes = read_member("_obj_");
  // The helper wrote the tags and names, thing_persist the final 77; both went to the same member.
  EXPECT_EQ(bytes, header(143, "DOCTEST", "THING"));

  TaggedCursor cursor(bytes.data(), static_cast<int64_t>(bytes.size()));
  Object* owner = thing();
  Object* made = nullptr;
  ASSERT_EQ(docrsob(&cursor, pool_, owner, object, &made), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->cls, object->cls);
  EXPECT_EQ(g_thing.made_with, owner);
  // The owner reaches the new object twice, as item 284 of its `new` and again as the second item
  // of the restore.
  EXPECT_EQ(g_thing.restored_owner, owner);
  EXPECT_EQ(g_thing.restored_argument, object);
  // Header and body together used up all 36 bytes.
  EXPECT_TRUE(cursor.at_end());

  // Without a table only the header is written.
  ASSERT_EQ(xysopen(doc_, &member, "_hdr_", 5, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
  ASSERT_EQ(docstob(member, object, nullptr, 0), 0);
  ASSERT_EQ(xysclos(member, 1), 0);
  // Ends right after THING, at offset 29: the padding up to 32 belongs to the number, which is not
  // written here.
  EXPECT_EQ(read_member("_hdr_").size(), 29u);
  EXPECT_EQ(docstob(0, object, nullptr, 0), docstatus::not_saved);
  EXPECT_EQ(docstob(doc_, nullptr, nullptr, 0), docstatus::not_saved);
}

TEST_F(DocumentHelpers, UnreadableObjectHeadersCreateNothing) {
  Object* owner = thing();
  // Its first 14 bytes end inside "DOCTEST", whose letters fill offsets 8 to 14, so the cut case
  // loses the last letter. Names above their limit are the cases that give stream_unreadable; the
  // rest give not_restored.
  const std::vector<uint8_t> good = header(143, "DOCTEST", "THING");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool with_owner;
    Status expected;
  } cases[] = {
      {"first tag is not the package", header(138, "DOCTEST", "THING"), true, docstatus::not_restored},
      {"class name above 32 bytes", header(143, "DOCTEST", std::string(33, 'T')), true, st::stream_unreadable},
      {"package name above 80 bytes", header(143, std::string(81, 'P'), "THING"), true, st::stream_unreadable},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 14), true, docstatus::not_restored},
      {"no owner", good, false, docstatus::not_restored},
      {"unknown class", header(143, "DOCTEST", "NOTHING"), true, docstatus::not_restored},
  };
  for (auto& c : cases) {
    TaggedCursor cursor(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    // A non-null start value, so each case also shows that the output is cleared on failure.
    Object* made = reinterpret_cast<Object*>(1);
    EXPECT_EQ(docrsob(&cursor, pool_, c.with_owner ? owner : nullptr, nullptr, &made), c.expected) << c.what;
    EXPECT_EQ(made, nullptr) << c.what;
  }

  // A body that does not restore: the object made for it is deleted again.
  std::vector<uint8_t> bad = header(143, "DOCTEST", "THING");
  // The number is stored big-endian, so the last byte is its low one: 77 becomes 78 and
  // thing_restore refuses it.
  bad.back() = 78;
  TaggedCursor cursor(bad.data(), static_cast<int64_t>(bad.size()));
  Object* made = nullptr;
  // Deletes are counted over the whole test, so only the difference is compared.
  const int deletes = g_thing.deletes;
  EXPECT_EQ(docrsob(&cursor, pool_, owner, nullptr, &made), docstatus::not_restored);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(g_thing.deletes, deletes + 1);
  EXPECT_EQ(docrsob(nullptr, pool_, owner, nullptr, &made), docstatus::not_restored);
}

TEST_F(DocumentHelpers, TheByteBufferGrowsToWhatItIsGiven) {
  DocBuffer buffer{};
  EXPECT_EQ(docsstr(&buffer, "abc", nullptr, 3, pool_), 0);
  // Three bytes get room for 40, while 100 bytes below get exactly 100: a larger request sets the
  // capacity itself rather than doubling the old one.
  EXPECT_EQ(buffer.capacity, 40);
  EXPECT_EQ(buffer.length, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.bytes), 3), "abc");

  const std::string big(100, 'z');
  EXPECT_EQ(docsstr(&buffer, big.data(), nullptr, 100, pool_), 0);
  EXPECT_EQ(buffer.capacity, 100);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.bytes), 100), big);

  const uint8_t member[6] = {'h', 'e', 'l', 'l', 'o', '!'};
  TaggedCursor cursor(member, sizeof member);
  // With no source pointer the bytes come from the cursor, which moves on by the length taken.
  EXPECT_EQ(docsstr(&buffer, nullptr, &cursor, 5, pool_), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.bytes), 5), "hello");
  EXPECT_EQ(cursor.offset(), 5);
  // Only one of the six bytes is left, so asking for two fails. The start of the buffer is zeroed,
  // so the old "he" cannot pass for data that was read.
  EXPECT_EQ(docsstr(&buffer, nullptr, &cursor, 2, pool_), st::short_read);
  EXPECT_EQ(buffer.bytes[0], 0);
  EXPECT_EQ(buffer.bytes[1], 0);

  EXPECT_EQ(docsstr(&buffer, "x", nullptr, -1, pool_), st::stream_unreadable);
  // 0x8000 is 32768, far beyond the 100 bytes big holds, so the length has to be refused before
  // anything is copied.
  EXPECT_EQ(docsstr(&buffer, big.data(), nullptr, 0x8000, pool_), st::stream_unreadable);
  DocBuffer none{};
  // An empty buffer needs memory for even one byte, and without a pool there is nowhere to get it.
  EXPECT_EQ(docsstr(&none, "x", nullptr, 1, nullptr), st::out_of_memory);
}

TEST_F(DocumentHelpers, EntryKindsNameTheirMessages) {
  // For kind 2 the flags pick the message, but not bit by bit: 0x1000 gives 545 and 0x2000 gives
  // 546, yet 0x3000, which is both, gives 551 just as no flags do. For kind 0 the flag 0x100 turns
  // 554 into 553; kind 7 gets 554 even with it.
  struct Case {
    int32_t kind;
    int32_t flags;
    int32_t message;
  } cases[] = {
      {0, 0x100, 553},   {0, 0, 554},        {1, 0, 553},       {2, 0x2, 544},     {2, 0x1000, 545},
      {2, 0x10000, 545}, {2, 0x2000, 546},   {2, 0x4000, 547},  {2, 0x100000, 547}, {2, 0x8000, 548},
      {2, 0x20000, 549}, {2, 0x40000, 549},  {2, 0x80000, 550}, {2, 0x3000, 551},  {2, 0, 551},
      {4, 0, 552},       {3, 0, 554},        {7, 0x100, 554},
  };
  for (const auto& c : cases) {
    doc_entry entry{};
    entry.kind = c.kind;
    entry.type_flags = c.flags;
    StringHandle h = nullptr;
    EXPECT_EQ(doctype(store_, &entry, &h), 0);
    ASSERT_NE(h, nullptr) << c.kind << " " << c.flags;
    // The key holds 580 in the upper 16 bits and the message number in the lower: 553 gives 580 *
    // 65536 + 553 = 38011433.
    EXPECT_EQ(h->key, (580u << 16) | static_cast<uint32_t>(c.message)) << c.kind << " " << c.flags;
  }
  StringHandle h = reinterpret_cast<StringHandle>(1);
  // A missing entry is no error; the handle is simply cleared.
  EXPECT_EQ(doctype(store_, nullptr, &h), 0);
  EXPECT_EQ(h, nullptr);
}

}  // namespace
