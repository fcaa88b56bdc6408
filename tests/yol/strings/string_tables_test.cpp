/*
 * Saves strings in a member of an item store and restores them, into the same string manager or
 * into a fresh one. A table opened for writing gives each handle an index, and a member that
 * cannot be stored is reported when the table is deleted, so that status must be checked. A table
 * opened for reading turns the indexes back into handles. Other tests build the stored bytes by
 * hand, both to fix the format and to feed in damaged records, which must give an error or a null
 * handle.
 */
#include "yol/include/string_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "tests/yol/persist/persist_fixture.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {

class StringTables : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    // The three messages differ in what expansion must handle: plain text, arguments, and marks
    // that have to stay as written.
    host_message_define(7301, 1, "Plain message");
    host_message_define(7301, 2, "Found %d rows in %k");
    host_message_define(7301, 3, "Keep %(width) and 100%% and %3z");
  }
  // The managers go before the pools they were placed in, and the session last, since the pools
  // were made from its context. Clearing the hook here keeps a test that stops early from changing
  // the hashes of the next one.
  void TearDown() override {
    for (Object* m : fresh_) host_delete(m);
    for (Pool* p : pools_) xmpoold(p);
    string_hash_hook = nullptr;
    PersistTest::TearDown();
  }

  // A second string store, as a reading task would have.
  Object* fresh_manager() {
    // Each extra manager gets its own pool; both are remembered so that TearDown frees them.
    Pool* pool = wmrpc(0, 4096, 0, session_->context);
    pools_.push_back(pool);
    AttributeItem placement = item_ptr(attr::pool, pool);
    Object* m = nullptr;
    EXPECT_EQ(host_new_inst("yol", "string_manager", &m, &placement), 0);
    fresh_.push_back(m);
    return m;
  }

  // Writes the handles through a table into "_strings_" of a store; the indexes.
  std::vector<int16_t> write_table(IsHandle store, const std::vector<StringHandle>& handles, int32_t mark = 0) {
    StringTable* t = table(store, tblmode::write);
    std::vector<int16_t> indexes;
    for (StringHandle h : handles) {
      // 99 is neither a likely index nor the -1 of a null handle, so an output left unset shows up
      // in the result.
      int16_t index = 99;
      EXPECT_EQ(yolsstr(t, h, &index, mark), 0);
      indexes.push_back(index);
    }
    EXPECT_EQ(del_table(t), 0);
    return indexes;
  }

  // Reads "_strings_" back into a store; the handles by index.
  std::vector<StringHandle> read_table(IsHandle store, Object* manager) {
    // The manager passed here is the one that will hold the restored strings; it need not be the
    // one that wrote them.
    StringTable* t = table(store, tblmode::read, nullptr, "_strings_", manager);
    std::vector<StringHandle> handles;
    if (!t) return handles;
    for (int16_t i = 0; i < t->stored_count; ++i) {
      StringHandle h = nullptr;
      EXPECT_EQ(yolrstr(t, &h, i), 0);
      handles.push_back(h);
    }
    EXPECT_EQ(del_table(t), 0);
    return handles;
  }

  // restore_string over bytes: the status and the handle.
  Status restore(const std::vector<uint8_t>& bytes, StringHandle* h = nullptr) {
    // The cursor reads directly from bytes, which must stay alive until the call is done.
    TaggedCursor cursor(bytes.data(), static_cast<int64_t>(bytes.size()));
    AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_ptr(attr::table_member, &cursor)};
    Status s = send(manager_, sel::restore_string, items);
    // The handle is passed on even when the call fails, so that a test can check that it was
    // cleared.
    if (h) *h = static_cast<StringHandle>(items[0].v.ptr);
    return s;
  }

  // Gives 0xFF, with all bits set, if the handle has no entry to read, which makes a check for
  // cleared flags fail.
  static uint8_t entry_flags(StringHandle h) {
    EntryFields f;
    return string_entry_fields(h, &f) ? f.flags : 0xFF;
  }

  std::vector<Object*> fresh_;
  std::vector<Pool*> pools_;
};

TEST_F(StringTables, TableMemberIsWrittenByteForByte) {
  StringHandle abc = yolstxt(manager_, "abc", 3);
  StringHandle message = yolsmsg(manager_, 7301, 1);
  // The same string twice gives one index and one stored copy; null gives -1.
  EXPECT_EQ(write_table(store_, {abc, nullptr, message, abc}), (std::vector<int16_t>{0, -1, 1, 0}));
  Bytes want;
  // Four handles were written but only two differ and are not null, so the count is 2.
  want.i16(2);                                            // count
  // Each record starts with the number of 16-bit header values that follow: 1 for a text (its
  // flags), 3 for a message (flags, table and number). A text then has a 32-bit length and its
  // bytes.
  want.i32(1).i16(entryflag::plain).counted("abc");      // text: "*s*c"
  want.i32(3).i16(entryflag::message).i16(7301).i16(1);  // message: "*s"
  EXPECT_EQ(member_bytes(store_, "_strings_"), want.b);
}

TEST_F(StringTables, FormattedStringIsWrittenWithItsArguments) {
  StringHandle abc = yolstxt(manager_, "abc", 3);
  StringHandle total = yolstxs(manager_, "%k=%d", -1, abc, 7);
  // This string goes straight into a member without a table, which is why the index item comes
  // back as -1.
  IsHandle m = begin_member(store_, "one");
  AttributeItem items[3] = {item_of(attr::positional, ty::i16), item_of(attr::positional, ty::handle), item_stream(attr::table_member, m)};
  items[1].v.ptr = total;
  ASSERT_EQ(send(manager_, sel::persist_string, std::span(items, 3)), 0);
  EXPECT_EQ(items[0].v.i16, -1);
  ASSERT_EQ(xysclos(m, 1), 0);
  Bytes want;
  // Two header values, the flags and the number of arguments, come before the format text.
  want.i32(2).i16(entryflag::formatted).i16(2).counted("%k=%d");
  // Each argument starts with four 16-bit values: -1 says that no format name follows, and the
  // last is the type, 66 for a handle and 3 for a 32-bit integer. A handle's value is a whole
  // string record of its own.
  want.i16(-1).i16(-32768).i16(-32768).i16(66);  // the handle argument, nested:
  want.i32(1).i16(entryflag::plain).counted("abc");
  want.i16(-1).i16(-32768).i16(-32768).i16(3).i32(7);
  EXPECT_EQ(member_bytes(store_, "one"), want.b);
}

TEST_F(StringTables, EveryKindOfStringComesBackIntoAnotherStore) {
  StringHandle abc = yolstxt(manager_, "abc", 3);
  const std::vector<StringHandle> handles = {
      abc,
      yolstxs(manager_, "Total: %k!", -1, abc),      // a text with a handle argument
      yolstxs(manager_, "%d apples", -1, 3),         // kept as its expansion
      yolsmsg(manager_, 7301, 1),                    // a message kept without text
      yolsmgs(manager_, 7301, 2, 42, abc),           // a message with arguments
      yolstxs(manager_, "%{z4.}d and %s", -1, 7, "seven"),  // a format name and a text argument
  };
  for (StringHandle h : handles) ASSERT_NE(h, nullptr);
  write_table(store_, handles);
  // A fresh manager holds none of these strings, so what comes back must have come from the
  // member.
  Object* reader = fresh_manager();
  const std::vector<StringHandle> back = read_table(store_, reader);
  ASSERT_EQ(back.size(), handles.size());
  for (size_t i = 0; i < handles.size(); ++i) {
    ASSERT_NE(back[i], nullptr) << i;
    EXPECT_EQ(text(back[i], reader), text(handles[i])) << i;
    EXPECT_NE(back[i]->manager, handles[i]->manager) << i;
  }
  EXPECT_EQ(text(back[4], reader), "Found 42 rows in abc");
  EXPECT_EQ(back[3]->page, -1);  // still a message read from the host
  // Into the store that wrote them, the strings are the ones it holds.
  EXPECT_EQ(read_table(store_, manager_), handles);
}

TEST_F(StringTables, NullHandlesAndEmptyTables) {
  IsHandle m = begin_member(store_, "null");
  ASSERT_EQ(persisted_string_write(manager_, m, nullptr, false, false), 0);
  ASSERT_EQ(xysclos(m, 1), 0);
  const std::vector<uint8_t> bytes = member_bytes(store_, "null");
  EXPECT_EQ(bytes, Bytes().i32(1).i16(-1).b);
  // h starts as a real handle, so a null afterwards shows that restoring the record cleared it.
  StringHandle h = yolstxt(manager_, "x", 1);
  EXPECT_EQ(restore(bytes, &h), 0);
  EXPECT_EQ(h, nullptr);

  put_member(store_, "_strings_", Bytes().i16(0).b);
  StringTable* t = table(store_, tblmode::read);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->stored_count, 0);
  h = yolstxt(manager_, "x", 1);
  // Index -1 is what writing a null handle gives, so it reads back as null with status 0. Index 0
  // is already past the end of an empty table, and -2 is no index at all.
  EXPECT_EQ(yolrstr(t, &h, -1), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(yolrstr(t, &h, 0), st::stream_unreadable);
  EXPECT_EQ(yolrstr(t, &h, -2), st::stream_unreadable);
  EXPECT_EQ(del_table(t), 0);
}

TEST_F(StringTables, MessagesGoIntoDocumentStoresExpanded) {
  StringHandle message = yolsmsg(manager_, 7301, 3);
  IsHandle document = open_store("QUVUSER.DOCSTORE", {0xF0, 0x0D, 0x00, 0x00, 0x00, 0x04});
  IsHandle templates = open_store("QUVUSER.TEMPLATES", {0xF0, 0x0D, 0x00, 0x02});
  // Both stores get the same handle, so any difference in what is read back comes from the kind of
  // store.
  write_table(document, {message});
  write_table(templates, {message});
  Object* reader = fresh_manager();

  StringHandle expanded = read_table(document, reader).at(0);
  EXPECT_EQ(entry_flags(expanded) & (entryflag::message | entryflag::formatted), 0);
  const char* raw = nullptr;
  int32_t length = 0;
  // Raw text exists only for strings without arguments, so getting it confirms that the message
  // was stored as plain text.
  ASSERT_EQ(yolsraw(reader, expanded, &raw, &length), 0);
  // Named references and the host's print directives stay as written.
  EXPECT_EQ(std::string(raw, static_cast<size_t>(length)), "Keep %(width) and 100%% and %3z");

  StringHandle kept = read_table(templates, reader).at(0);
  EXPECT_EQ(kept->page, -1);
  // The key of a message holds its table in the upper 16 bits and its number in the lower: 7301 *
  // 65536 + 3 = 478478339.
  EXPECT_EQ(kept->key, (7301u << 16) | 3u);
}

// A line stream that collects what is written to it. The constructor installs put as the write
// function; put can cast the stream back to Lines because it is installed only here. Each line
// comes with a length, so no zero byte is needed.
struct Lines : LineStream {
  std::vector<std::string> lines;
  static Status put(LineStream* s, const char* text, int32_t length, int32_t) {
    static_cast<Lines*>(s)->lines.emplace_back(text, static_cast<size_t>(length));
    return 0;
  }
  Lines() { write = put; }
};

TEST_F(StringTables, ExportListsMarkedStringsWithStars) {
  StringHandle marked = yolstxt(manager_, "abc", 3);
  StringTable* t = table(store_, tblmode::write);
  int16_t index = -1;
  ASSERT_EQ(yolsstr(t, marked, &index, 1), 0);
  ASSERT_EQ(yolsstr(t, yolstxt(manager_, "plain", 5), &index, 0), 0);
  ASSERT_EQ(yolsstr(t, yolsmsg(manager_, 7301, 1), &index, 0), 0);
  ASSERT_EQ(del_table(t), 0);
  EXPECT_NE(entry_flags(marked) & entryflag::marked, 0);  // the stored entry keeps the mark

  // Reading into a fresh manager shows that the mark is stored in the member and not just
  // remembered by the store that set it.
  Object* reader = fresh_manager();
  t = table(store_, tblmode::read, nullptr, "_strings_", reader);
  ASSERT_NE(t, nullptr);
  Lines out;
  AttributeItem items[2] = {item_ptr(attr::positional, t), item_ptr(attr::positional, &out)};
  ASSERT_EQ(send(reader, sel::export_strings, items), 0);
  // The number of strings comes first, then one line for each in index order, with "*** " or four
  // blanks in front. The message is listed by its text.
  EXPECT_EQ(out.lines, (std::vector<std::string>{"3", "*** abc", "    plain", "    Plain message"}));
  EXPECT_EQ(del_table(t), 0);
}

TEST_F(StringTables, StringsThatShareAKeyKeepTheirOwnIndexes) {
  // With every text hashed to 0x1234, alpha and beta get the same key although they belong to
  // different managers.
  string_hash_hook = [](const char*, int32_t) { return 0x1234u; };
  StringHandle alpha = yolstxt(manager_, "alpha", 5);
  Object* other = fresh_manager();
  StringHandle beta = yolstxt(other, "beta", 4);
  string_hash_hook = nullptr;
  ASSERT_EQ(alpha->key, beta->key);
  // The table has to compare more than the key: by key alone, beta would get index 0 and come back
  // as alpha.
  EXPECT_EQ(write_table(store_, {alpha, beta, alpha, beta}), (std::vector<int16_t>{0, 1, 0, 1}));
  const std::vector<StringHandle> back = read_table(store_, fresh_manager());
  ASSERT_EQ(back.size(), 2u);
  // The fresh manager was not kept in a variable, so it is found again through the handle.
  EXPECT_EQ(text(back[0], back[0]->manager->default_set.owner), "alpha");
  EXPECT_EQ(text(back[1], back[1]->manager->default_set.owner), "beta");
}

TEST_F(StringTables, AMemberThatCannotBeWrittenIsReported) {
  write_table(store_, {yolstxt(manager_, "old", 3)});
  const std::vector<uint8_t> old = member_bytes(store_, "_strings_");
  close(store_);
  // A store opened for reading cannot take the member: the old one stays.
  IsHandle read_only = open_store("QUVUSER.PERSIST", {}, is_access::read);
  StringTable* t = table(read_only, tblmode::write);
  int16_t index = -1;
  // Adding the string still succeeds; the failure appears only when the table is deleted.
  ASSERT_EQ(yolsstr(t, yolstxt(manager_, "new", 3), &index, 0), 0);
  EXPECT_EQ(del_table(t), st::stream_not_written);
  EXPECT_EQ(member_bytes(read_only, "_strings_"), old);
  // Nor can a directory that is no longer open.
  IsHandle gone = open_store("QUVUSER.GONE");
  t = table(gone, tblmode::write);
  // The directory is closed after the table was made, so the table holds a handle that is no
  // longer valid when it is deleted.
  close(gone);
  ASSERT_EQ(yolsstr(t, yolstxt(manager_, "new", 3), &index, 0), 0);
  EXPECT_EQ(del_table(t), st::stream_not_written);
}

TEST_F(StringTables, DamagedStringsAreUnreadable) {
  // Builds a "%d" text with one integer argument of 5. Unless format is -1, the name of a format
  // stands between the argument's type and its value.
  auto text_with_argument = [](int32_t format, std::string_view name) {
    Bytes b;
    b.i32(2).i16(entryflag::formatted).i16(1).counted("%d");
    b.i16(format).i16(-32768).i16(-32768).i16(3);
    if (format != -1) b.counted(name);
    return b.i32(5).b;
  };
  // A formatted text with `count` "%d" directives and as many complete int32
  // arguments, so that only the bound on the count can refuse it.
  auto with_arguments = [](int count) {
    Bytes b;
    std::string text;
    for (int i = 0; i < count; ++i) text += "%d";
    b.i32(2).i16(entryflag::formatted).i16(count).counted(text);
    for (int i = 0; i < count; ++i) b.i16(-1).i16(-32768).i16(-32768).i16(3).i32(i + 1);
    return b.b;
  };
  const struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"five header values", Bytes().i32(5).i16(0).i16(0).i16(0).i16(0).i16(0).b},
      {"no header value", Bytes().i32(0).b},
      {"a negative count", Bytes().i32(-1).i16(0).b},
      {"seventeen complete arguments", with_arguments(17)},
      {"flags that contradict the values", Bytes().i32(1).i16(entryflag::message).counted("x").b},
      {"message table 0", Bytes().i32(3).i16(entryflag::message).i16(0).i16(1).b},
      {"a text past the end", Bytes().i32(1).i16(0).i32(40).text("short").b},
      {"a cut header", Bytes().i32(1).b},
      {"a format name of 33 characters", text_with_argument(0, std::string(33, 'F'))},
  };
  for (const Case& c : cases) {
    // h starts as a real handle in each round, so the null check shows that a refused record also
    // clears the output.
    StringHandle h = yolstxt(manager_, "x", 1);
    EXPECT_EQ(restore(c.bytes, &h), st::stream_unreadable) << c.what;
    EXPECT_EQ(h, nullptr) << c.what;
  }
  StringHandle h = nullptr;
  EXPECT_EQ(restore(text_with_argument(0, "Z8"), &h), 0);
  EXPECT_EQ(text(h), "000000000005");  // the format came back by its name
  // Sixteen arguments, the most a string holds, are read.
  ASSERT_EQ(restore(with_arguments(16), &h), 0);
  // The values 1 to 16 are printed with nothing between them.
  EXPECT_EQ(text(h), "12345678910111213141516");
}

TEST_F(StringTables, HandleArgumentsNestOnlySoDeep) {
  // Each level is a text with one handle argument, and the next record is that argument's value;
  // the plain "core" ends the chain. Three levels thus give three pairs of brackets.
  auto nested = [](int levels) {
    Bytes b;
    for (int i = 0; i < levels; ++i)
      b.i32(2).i16(entryflag::formatted).i16(1).counted("<%k>").i16(-1).i16(-32768).i16(-32768).i16(66);
    return b.i32(1).i16(0).counted("core").b;
  };
  StringHandle h = nullptr;
  ASSERT_EQ(restore(nested(3), &h), 0);
  EXPECT_EQ(text(h), "<<<core>>>");
  // Restoring calls for one more level of nesting with each handle argument, so a limit is needed
  // to keep a damaged member from exhausting the stack. It lies above 3 levels and below 40.
  EXPECT_EQ(restore(nested(40), &h), st::stream_unreadable);
}

TEST_F(StringTables, DamagedMembersGiveNoTableOrNullHandles) {
  Status s = 0;
  put_member(store_, "_strings_", Bytes().i16(-1).b);
  EXPECT_EQ(table(store_, tblmode::read, &s), nullptr);
  EXPECT_EQ(s, st::stream_unreadable);
  // The count promises 1000 strings but the bytes hold one, so the table is refused when it is
  // opened, before any string is asked for.
  put_member(store_, "_strings_", Bytes().i16(1000).i32(1).i16(0).counted("abc").b);  // more than it holds
  EXPECT_EQ(table(store_, tblmode::read, &s), nullptr);
  EXPECT_EQ(s, st::stream_unreadable);
  EXPECT_EQ(table(store_, tblmode::read, &s, "missing"), nullptr);
  EXPECT_EQ(s, st::stream_unreadable);
  // A string that cannot be restored stays null; the next one is read.
  put_member(store_, "_strings_",
             Bytes().i16(2).i32(5).i32(1).i16(entryflag::plain).counted("abc").b);
  // The first record is just a header count of 5, which is out of range; reading goes on with the
  // four bytes after it. read_table expects status 0 for every index, so a damaged string shows
  // only as a null handle.
  const std::vector<StringHandle> back = read_table(store_, manager_);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], nullptr);
  EXPECT_EQ(back[1], yolstxt(manager_, "abc", 3));
}

TEST_F(StringTables, TablesNeedADirectoryANameAndAMode) {
  Status s = 0;
  // A missing directory or mode gives no table but leaves the status at 0, so callers must test
  // the pointer. The status checked as failed further down is that of the 33-character name.
  EXPECT_EQ(table(0, tblmode::write, &s), nullptr);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(table(store_, 0, &s), nullptr);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(table(store_, tblmode::write, &s, ""), nullptr);
  EXPECT_EQ(table(store_, tblmode::write, &s, std::string(33, 'n')), nullptr);
  EXPECT_TRUE(failed(s));
  // A table belongs to the store that made it.
  StringTable* t = table(store_, tblmode::write);
  Object* other = fresh_manager();
  // The refusal must leave the table intact, because its own store deletes it right after.
  AttributeItem it = item_ptr(attr::positional, t);
  EXPECT_TRUE(failed(send(other, sel::del_string_table, it)));
  EXPECT_EQ(del_table(t), 0);
}

}  // namespace
