/*
 * Checks the stored header of a document entry: its byte layout, its row of integer keys and the
 * use count of the entry that carries it. The fixture opens a writable store for each test. A test
 * encodes the sample header, stores it as the information of a directory entry, and then works on
 * that entry by name with the docgky, docpky and docincr families. Results are judged by reading
 * the header bytes or the use count back from the store, so make_entry has to run before the calls
 * on an entry that should exist.
 */
#include "yol/paths/entry_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/itemstore_fixture.h"

namespace {

class EntryKeys : public ItemStoreTest {
 protected:
  void SetUp() override {
    ItemStoreTest::SetUp();
    store_ = open_store("WORK.DOCKEYS", is_access::write_new);
  }
  void TearDown() override {
    // reopen_read_only sets store_ to 0 after closing it, so this test of the handle keeps the
    // store from being closed twice. The base teardown comes last because the store was opened on
    // top of what the base set up.
    if (store_) xysclos(store_, 1);
    ItemStoreTest::TearDown();
  }

  // The bytes of app_data and version all differ, so a swapped byte order would show. Keys are ten
  // times their index, so key 7 is 70 and key 15 is 150.
  static doc_entry_ext sample() {
    doc_entry_ext h{};
    h.app_data = 0x01020304;
    h.version = 0x1112131415161718;
    h.type_flags = 0x2000;
    h.serial = 42;
    h.version2 = -2;
    for (int32_t i = 0; i < kDocEntryKeys; ++i) h.keys[i] = i * 10;
    return h;
  }
  // A directory entry "entry" whose information is the given header bytes.
  void make_entry(const uint8_t* info, int32_t length, const char* name = "entry") {
    OpenRecord r{};
    r.info = info;
    r.info_length = length;
    IsHandle d = open(store_, name, is_kind::directory, is_access::write_new, nullptr, nullptr, &r);
    // An ASSERT leaves only this helper, not the test that called it; it also needs the helper to
    // return void.
    ASSERT_EQ(xysclos(d, 1), 0);
  }
  std::vector<uint8_t> stored_info(const char* name = "entry") {
    StoreInfo info{};
    EXPECT_EQ(xysinfo(store_, &info, name, static_cast<int32_t>(std::strlen(name)), 0, 0x8), 0);
    // The bytes are copied into a vector, so comparisons do not depend on how long the record's
    // pointer stays valid.
    return std::vector<uint8_t>(info.info, info.info + info.info_length);
  }
  int32_t use_count(const char* name = "entry") {
    StoreInfo info{};
    EXPECT_EQ(xysinfo(store_, &info, name, static_cast<int32_t>(std::strlen(name)), 1, 0x408), 0);
    return info.use_count;
  }
  // The store reopened for reading only: any write through it fails.
  IsHandle reopen_read_only() {
    xysclos(store_, 1);
    // Zeroing the handle tells TearDown that the store is closed already. The handle returned
    // belongs to the caller, who has to close it.
    store_ = 0;
    return open_store("WORK.DOCKEYS", is_access::read);
  }

  IsHandle store_ = 0;
};

TEST_F(EntryKeys, TheHeaderIsBigEndianAtItsPositions) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(sample(), bytes);
  // version2 sits at 40, after 8 reserved bytes.
  const uint8_t head[56] = {1, 2, 3, 4, 0, 0, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                            0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 42,
                            0, 0, 0, 0, 0, 0, 0, 0,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
                            0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
  // The head covers bytes 0 to 55. The keys follow as four bytes each, so key 15 starts at 56 + 15
  // * 4 = 116.
  const uint8_t key15[4] = {0, 0, 0, 150};
  EXPECT_EQ(std::memcmp(bytes + 116, key15, 4), 0);
  doc_entry_ext back{};
  decode_doc_entry_ext(bytes, &back);
  const doc_entry_ext original = sample();
  EXPECT_EQ(std::memcmp(back.keys, original.keys, sizeof back.keys), 0);
  EXPECT_EQ(back.serial, 42);
  EXPECT_EQ(back.version2, -2);
}

TEST_F(EntryKeys, KeysAreReadAndRewrittenInTheStoredHeader) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(sample(), bytes);
  make_entry(bytes, kDocEntryHeaderSize);

  // The cell carries the key's index in and its value out: 7 goes in and 70 comes back.
  int32_t key = 7;
  EXPECT_EQ(docgky(store_, "entry", 5, 0, &key), 0);
  EXPECT_EQ(key, 70);
  int32_t keys[kDocEntryKeys] = {};
  EXPECT_EQ(docgkys(store_, "entry", 5, 0, keys), 0);
  EXPECT_EQ(keys[15], 150);

  EXPECT_EQ(docpky(store_, "entry", 5, 0, 3, -9), 0);
  // docpkys takes each new value plus one, so that 0 can mean "leave this key alone". docpky above
  // takes the value as it is, which is why -9 is passed unshifted.
  int32_t plus_one[kDocEntryKeys] = {};
  plus_one[0] = 101;  // key 0 becomes 100
  plus_one[15] = 1;   // key 15 becomes 0
  EXPECT_EQ(docpkys(store_, "entry", 5, 0, plus_one), 0);

  doc_entry_ext expected = sample();
  expected.keys[3] = -9;
  expected.keys[0] = 100;
  expected.keys[15] = 0;
  uint8_t want[kDocEntryHeaderSize];
  encode_doc_entry_ext(expected, want);
  // The whole header is compared, so a write that disturbed any field besides keys 0, 3 and 15
  // would fail here.
  EXPECT_EQ(stored_info(), std::vector<uint8_t>(want, want + kDocEntryHeaderSize));

  // Indexes run from 0 to 15, so 16 and -1 are the nearest values outside on either side.
  key = 16;
  EXPECT_EQ(docgky(store_, "entry", 5, 0, &key), keystatus::bad_index);
  EXPECT_EQ(docpky(store_, "entry", 5, 0, -1, 0), keystatus::bad_index);
  key = 0;
  EXPECT_EQ(docgky(store_, "missing", 7, 0, &key), is_st::not_found);
}

TEST_F(EntryKeys, UnchangedKeysWriteNothing) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(sample(), bytes);
  make_entry(bytes, kDocEntryHeaderSize);
  IsHandle reader = reopen_read_only();
  int32_t none[kDocEntryKeys] = {};
  int32_t same[kDocEntryKeys] = {};
  same[2] = 21;  // key 2 is 20 already
  EXPECT_EQ(docpkys(reader, "entry", 5, 0, none), 0);
  EXPECT_EQ(docpkys(reader, "entry", 5, 0, same), 0);
  EXPECT_EQ(docpky(reader, "entry", 5, 0, 4, 40), 0);
  // A change would be written, and this handle cannot write.
  EXPECT_EQ(docpky(reader, "entry", 5, 0, 4, 41), is_st::access);
  xysclos(reader, 1);
}

TEST_F(EntryKeys, AHeaderShorterThanItsLayoutIsUnreadable) {
  // Forty bytes end just before version2, so the header lacks that field and all of its keys.
  const uint8_t bytes[40] = {};
  make_entry(bytes, sizeof bytes);
  int32_t key = 0;
  EXPECT_EQ(docgky(store_, "entry", 5, 0, &key), st::stream_unreadable);
  int32_t plus_one[kDocEntryKeys] = {1};
  EXPECT_EQ(docpkys(store_, "entry", 5, 0, plus_one), st::stream_unreadable);
}

TEST_F(EntryKeys, ReferenceCountsGoUpAndDownAndTheLastReleaseDeletes) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(sample(), bytes);
  make_entry(bytes, kDocEntryHeaderSize);
  // The starting count is taken as found; the checks that follow rely on differences from it.
  const int32_t start = use_count();
  EXPECT_EQ(docincr(store_, "entry", 5, 1), 0);
  EXPECT_EQ(use_count(), start + 1);
  EXPECT_EQ(docincr(store_, "entry", 5, 0), 0);  // a named entry without a number: nothing
  EXPECT_EQ(use_count(), start + 1);

  // Down to 1, then the release of the last reference deletes the entry.
  while (use_count() > 1) ASSERT_EQ(docdecr(store_, "entry", 5, 1), 0);
  EXPECT_EQ(docdecr(store_, "entry", 5, 1), 0);
  StoreInfo info{};
  EXPECT_EQ(xysinfo(store_, &info, "entry", 5, 1, 0x408), is_st::not_found);
  EXPECT_EQ(docdecr(store_, "entry", 5, 1), is_st::not_found);
  // With number 0 the call does nothing and succeeds, even though the entry is gone by now; number
  // 1 looked for it and failed.
  EXPECT_EQ(docdecr(store_, "entry", 5, 0), 0);
}

}  // namespace
