/*
 * Checks an item store kept in files from the outside: the tests open stores and items through
 * numeric handles, write and read them, then compare the status codes, bytes and files left
 * behind. An open on a library-qualified name gives the store's handle, and items below it are
 * opened relative to that handle or to a directory's. New content goes in through a member's
 * handle and can be read back once that handle is closed, so the tests close a member before they
 * look at it. The fixture supplies the directory the files live in and the short helpers for
 * opening, reading, writing and listing.
 */
#include "host/stores/itemstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "host/core/vector_sink.h"
#include "tests/host/itemstore_fixture.h"

namespace {
namespace fs = std::filesystem;

// Turns a pointer and length into a string, since the reported texts carry a length of their own.
// A null pointer gives an empty string without looking at n; otherwise n must not be negative, as
// the cast would make it a huge size.
std::string text(const char* p, int32_t n) { return p ? std::string(p, static_cast<size_t>(n)) : std::string(); }

// ---- stores ----

TEST_F(ItemStoreTest, StoreOpensFollowTheirAccessModes) {
  Status s;
  // A missing store has two different statuses: a plain read reports not_found, while update with
  // the no_create flag reports store_absent.
  EXPECT_EQ(open_store("QUVUSER.TEMPLAT", is_access::read, &s), 0u);
  EXPECT_EQ(s, is_st::not_found);
  // Update with the flag: a note, no handle, no store made.
  EXPECT_EQ(open_store("QUVUSER.TEMPLAT", is_access::update | is_access::no_create, &s), 0u);
  EXPECT_EQ(s, is_st::store_absent);
  EXPECT_FALSE(fs::exists(root_ / "user" / "templat.yis"));
  // Write new with the flag makes it, with the store's information block.
  const uint8_t marker[] = {0xF0, 0x0D, 0x00, 0x02};
  // The braces zero the whole record, so the fields the test does not set reach the open as null
  // or 0.
  OpenRecord r{};
  r.info = marker;
  r.info_length = 4;
  IsHandle h = open_store("QUVUSER.TEMPLAT", is_access::write_new | is_access::no_create, &s, &r);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(xysclos(h, 0), 0);
  EXPECT_TRUE(fs::exists(root_ / "user" / "templat.yis"));
  // Reading it back (any case of the name) hands the block out in the record.
  OpenRecord back{};
  h = open_store("quvuser.Templat", is_access::read, &s, &back);
  ASSERT_EQ(s, 0);
  // This must stop the test on a mismatch, because the comparison that follows reads four bytes
  // from the block.
  ASSERT_EQ(back.info_length, 4);
  EXPECT_EQ(std::memcmp(back.info, marker, 4), 0);
  EXPECT_EQ(xysclos(h, 0), 0);
  // Update without the flag makes a missing store.
  h = open_store("WORK.TEST_IS", is_access::update);
  EXPECT_EQ(xysclos(h, 1), 0);
}

TEST_F(ItemStoreTest, StoreNamesAreCheckedBeforeAnyFileIsTouched) {
  // Pairs a store name with the status its open must give. The NOSUCH row is well formed and fails
  // on its unknown library; the other rows break the rules for names, for example by an empty
  // member part, a second dot or a leading digit.
  struct Case {
    const char* name;
    Status status;
  } cases[] = {
      {"../evil", is_st::bad_name},          {"QUVUSER./etc/passwd", is_st::bad_name},
      {"QUVUSER.a b", is_st::bad_name},      {"TOOLONGLIB.X", is_st::bad_name},
      {"QUVUSER.", is_st::bad_name},         {"QUVUSER.X.Y", is_st::bad_name},
      {"QUVUSER.1ABC", is_st::bad_name},     {"NOSUCH.X", is_st::no_library},
      {"QUVUSER.x'; drop", is_st::bad_name},
  };
  for (const Case& c : cases) {
    Status s;
    // Update is used because it makes a store that is missing, so a name that slipped through the
    // check could leave a file behind.
    EXPECT_EQ(open_store(c.name, is_access::update, &s), 0u) << c.name;
    EXPECT_EQ(s, c.status) << c.name;
  }
  // Even the library's directory must not exist yet: the refusals have to come before anything is
  // created.
  EXPECT_FALSE(fs::exists(root_ / "user"));
}

TEST_F(ItemStoreTest, QuvhelpIsReadOnly) {
  // The shipped library is filled through a writable library on its directory.
  ASSERT_EQ(host_library_assign("BUILD", (root_ / "help").string(), false), 0);
  // BUILD and QUVHELP lead to the same directory, so the store written here is the one opened
  // below under the read-only name. It is closed first so that its content is complete.
  IsHandle w = open_store("BUILD.TMPLMST", is_access::write_new);
  ASSERT_EQ(write_member(w, "_storetype_", "x"), 0);
  EXPECT_EQ(xysclos(w, 0), 0);

  Status s;
  EXPECT_EQ(open_store("QUVHELP.TMPLMST", is_access::update, &s), 0u);
  EXPECT_EQ(s, is_st::access);
  // The library's protection outranks the access mode: neither update nor a request for a new
  // store gets past it.
  EXPECT_EQ(open_store("QUVHELP.TMPLMST", is_access::write_new | is_access::no_create, &s), 0u);
  EXPECT_EQ(s, is_st::access);
  IsHandle h = open_store("QUVHELP.TMPLMST", is_access::read);
  EXPECT_EQ(read_member(h, "_storetype_"), "x");
  EXPECT_EQ(open(h, "new", is_kind::member, is_access::write_new, &s), 0u);
  EXPECT_EQ(s, is_st::access);
  EXPECT_EQ(xysdel(h, "_storetype_", 11, 0), is_st::access);
  int32_t word = 0;
  EXPECT_EQ(xysattr(h, 1, &word), 0);
  // Two separate facts are reported: the store itself cannot be written, and this handle was
  // opened for reading. A read handle on a writable store would show just the second flag.
  EXPECT_EQ(word & (is_store_flag::read_only | is_store_flag::read_handle),
            is_store_flag::read_only | is_store_flag::read_handle);
  EXPECT_EQ(xysclos(h, 4), is_st::access);  // not deleted
  EXPECT_TRUE(fs::exists(root_ / "help" / "tmplmst.yis"));
}

// xysstat reports the store of any handle and notices a store whose file has
// been removed from under it.
TEST_F(ItemStoreTest, StateOfAStoreAndItsFile) {
  IsHandle a = open_store("QUVUSER.STATE", is_access::update);
  ASSERT_EQ(write_member(a, "m", "bytes"), 0);
  IsHandle b = open_store("QUVUSER.STATE", is_access::read);
  Status s;
  IsHandle member = open(a, "m", is_kind::member, is_access::read, &s);
  ASSERT_NE(member, 0u);
  // The fields start at -1 so that a call that reports success without filling them fails the
  // checks: -1 is not 2, has the read_only bit set and is not above 0.
  StoreState state{-1, -1, -1};
  ASSERT_EQ(xysstat(member, &state), 0);  // a member's handle answers for its store
  // Three handles are open here, but the count covers a and b, the two opened on the store itself,
  // and not the member's handle.
  EXPECT_EQ(state.store_handles, 2);
  EXPECT_EQ(state.flags & is_store_flag::read_only, 0);
  EXPECT_GT(state.file_bytes, 0);
  ASSERT_EQ(xysstat(b, &state), 0);
  EXPECT_EQ(state.flags & is_store_flag::read_handle, is_store_flag::read_handle);
  EXPECT_EQ(xysstat(a, nullptr), is_st::bad_request);
  EXPECT_EQ(xysclos(member, 0), 0);
  EXPECT_EQ(xysclos(b, 0), 0);

  // The file goes while handle a is still open. The state call then fails with io_failed, yet the
  // handle stays valid and closes normally; after that close the same call gives bad_handle
  // instead.
  fs::remove(root_ / "user" / "state.yis");
  EXPECT_EQ(xysstat(a, &state), is_st::io_failed);
  EXPECT_EQ(xysclos(a, 0), 0);
  EXPECT_EQ(xysstat(a, &state), is_st::bad_handle);
}

TEST_F(ItemStoreTest, WritingThroughAStoreOpenedForReadingIsRefused) {
  // Two handles on one store with different access: the right to write belongs to the handle, so r
  // is refused although w has just written to the same store.
  IsHandle w = open_store("QUVUSER.S", is_access::update);
  ASSERT_EQ(write_member(w, "m", "old"), 0);
  IsHandle r = open_store("QUVUSER.S", is_access::read);
  Status s;
  EXPECT_EQ(open(r, "m", is_kind::member, is_access::update, &s), 0u);
  EXPECT_EQ(s, is_st::access);
  OpenRecord label{};
  label.label = "x";
  label.label_length = 1;
  // The attribute change must be refused as well as the open for update, since it alters the store
  // without opening the item for writing.
  EXPECT_EQ(xysattu(r, "m", 1, 0, is_attr::label, &label), is_st::access);
  IsHandle m = open(r, "m", is_kind::member, is_access::read);
  EXPECT_EQ(xyswrit(m, "i", 1), is_st::access);
  EXPECT_EQ(xysclos(r, 0), 0);
  EXPECT_EQ(xysclos(w, 0), 0);
}

TEST_F(ItemStoreTest, WriteNewReplacesAWholeStore) {
  IsHandle h = open_store("QUVUSER.S", is_access::update);
  ASSERT_EQ(write_member(h, "a", "1"), 0);
  EXPECT_EQ(xysclos(h, 0), 0);
  // Update would have kept member a; write_new on an existing store starts it empty.
  h = open_store("QUVUSER.S", is_access::write_new);
  EXPECT_TRUE(list(h).empty());
  EXPECT_EQ(xysclos(h, 0), 0);
}

TEST_F(ItemStoreTest, AFileThatIsNoItemStoreIsRefused) {
  // No store has been opened yet, so the library's directory has to be made by hand before the
  // file can be put in it.
  fs::create_directories(root_ / "user");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the store is opened.
  std::ofstream(root_ / "user" / "junk.yis") << "this is not a database, just text long enough to be looked at";
  Status s;
  EXPECT_EQ(open_store("QUVUSER.JUNK", is_access::read, &s), 0u);
  EXPECT_EQ(s, is_st::io_failed);
  // Update makes a store where there is none, but a file that is present and is not a store is an
  // error in this mode too.
  EXPECT_EQ(open_store("QUVUSER.JUNK", is_access::update, &s), 0u);
  EXPECT_EQ(s, is_st::io_failed);
}

TEST_F(ItemStoreTest, ClosingWithModeFourDeletesTheStoreOnlyWhenNobodyElseHasIt) {
  IsHandle a = open_store("QUVUSER.GONE", is_access::update);
  IsHandle b = open_store("QUVUSER.GONE", is_access::read);
  // The delete is refused because b still has the store, but a's handle is given up all the same.
  // That is why the next close, now from the last user, can delete the file.
  EXPECT_EQ(xysclos(a, 4), is_st::in_use);
  EXPECT_TRUE(fs::exists(root_ / "user" / "gone.yis"));
  EXPECT_EQ(xysclos(b, 4), 0);
  EXPECT_FALSE(fs::exists(root_ / "user" / "gone.yis"));
}

TEST_F(ItemStoreTest, TheDotMakesANewTemporaryStoreWhoseNameInfoReports) {
  IsHandle a = open_store(".", is_access::write_new);
  IsHandle b = open_store(".", is_access::write_new);
  StoreInfo ia{}, ib{};
  // The null name with length -1 asks about the item the handle itself stands for, here the store.
  ASSERT_EQ(xysinfo(a, &ia, nullptr, -1, 0, 0x200), 0);
  ASSERT_EQ(xysinfo(b, &ib, nullptr, -1, 0, 0x200), 0);
  std::string na(ia.store_name, static_cast<size_t>(ia.store_name_length));
  std::string nb(ib.store_name, static_cast<size_t>(ib.store_name_length));
  EXPECT_NE(na, nb);
  // The library name is a field of eight characters filled with blanks, so it is compared at full
  // width: WORK and four blanks.
  EXPECT_EQ(std::string(ia.library, 8), "WORK    ");
  EXPECT_EQ(ia.kind, is_kind::store);
  EXPECT_TRUE(ia.flags & is_store_flag::temporary);
  ASSERT_EQ(write_member(a, "m", "kept"), 0);
  // Closing with mode 0 keeps even a temporary store, which can then be opened again by its
  // reported name. That name comes without the library, so WORK is put in front. The closes with
  // mode 4 at the end delete both stores.
  EXPECT_EQ(xysclos(a, 0), 0);
  IsHandle again = open_store("WORK." + na, is_access::read);
  EXPECT_EQ(read_member(again, "m"), "kept");
  EXPECT_EQ(xysclos(again, 4), 0);
  EXPECT_EQ(xysclos(b, 4), 0);
}

// ---- handles ----

TEST_F(ItemStoreTest, ClosingAHandleClosesEverythingBelowItAndOldHandlesFindNothing) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  IsHandle d = open(s, "dir", is_kind::directory, is_access::update);
  IsHandle m = open(d, "member", is_kind::member, is_access::write_new);
  ASSERT_EQ(xyswrit(m, "i", 7), 0);
  StoreInfo info{};
  ASSERT_EQ(xysinfo(m, &info, nullptr, -1, 0, 6), 0);  // not stored yet, but placed
  EXPECT_EQ(text(info.path, info.path_length), "\\dir\\member");
  // The "i" format stored one four-byte integer, and the size already counts it although the
  // member is not closed.
  EXPECT_EQ(info.size, 4);
  EXPECT_EQ(itemstore_open_handles(), 3);
  // One close of the store's handle ends the directory and the member as well. The member is kept
  // with its 7, as the later read of 00 00 00 07 shows.
  EXPECT_EQ(xysclos(s, 1), 0);  // the chain closes and commits
  EXPECT_EQ(itemstore_open_handles(), 0);
  EXPECT_EQ(xysclos(m, 0), is_st::bad_handle);
  EXPECT_EQ(xyswrit(m, "i", 1), is_st::bad_handle);
  EXPECT_EQ(xysclos(0, 0), is_st::bad_handle);
  s = open_store("QUVUSER.S", is_access::read);
  EXPECT_EQ(read_member(s, "dir\\member"), std::string("\0\0\0\7", 4));
  // A slot used again does not answer to the handle it had before.
  EXPECT_EQ(xysclos(d, 0), is_st::bad_handle);
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreTest, BadArgumentsGetClearErrors) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  IsHandle h = 0;
  EXPECT_EQ(xysopen(s, &h, "m", 1, nullptr, 16, 3, nullptr), is_st::bad_request);   // no such access
  EXPECT_EQ(xysopen(s, &h, "m", 1, nullptr, 5, 1, nullptr), is_st::bad_request);    // no such kind
  // A length of -1 goes with a null name elsewhere in these tests; other negative lengths are
  // refused.
  EXPECT_EQ(xysopen(s, &h, "m", -2, nullptr, 16, 1, nullptr), is_st::bad_request);
  EXPECT_EQ(xysopen(s, &h, "m", 1, nullptr, 16, 0x40002, nullptr), is_st::bad_request);
  EXPECT_EQ(xysopen(s, &h, "m", 1, nullptr, 16, 0x40001, nullptr), is_st::bad_request);  // no record
  EXPECT_EQ(xysopen(s, nullptr, "m", 1, nullptr, 16, 1, nullptr), is_st::bad_request);
  // None of the refused opens may leave a handle behind, so h still has its starting 0, which is
  // no valid handle.
  EXPECT_EQ(h, 0u);
  IsHandle m = open(s, "m", is_kind::member, is_access::write_new);
  EXPECT_EQ(xyswrit(m, "q", 1), is_st::bad_request);
  EXPECT_EQ(xysclos(m, 0), is_st::bad_request);  // the failed write spoils the member
  Status st;
  // The spoilt member was new, so there is no earlier content to fall back on and its name must
  // not exist.
  EXPECT_EQ(open(s, "m", is_kind::member, is_access::read, &st), 0u);
  EXPECT_EQ(st, is_st::not_found);
  OpenRecord r{};
  // The length is one over the limit while the text itself is a two-byte literal, so the refusal
  // has to rest on the length and not on reading the label.
  r.label_length = kIsMaxLabel + 1;
  r.label = "x";
  EXPECT_EQ(open(s, "d", is_kind::directory, is_access::update, &st, nullptr, &r), 0u);
  EXPECT_EQ(st, is_st::too_long);
  EXPECT_EQ(xysclos(s, 7), is_st::bad_request);
}

// ---- members ----

TEST_F(ItemStoreTest, PackedValuesAreLaidOutBigEndianAndAligned) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  IsHandle m = open(s, "_def_", is_kind::member, is_access::write_new);
  const char text14[] = "abcdefghijklmn";
  // Values are aligned to their size from the start of the member: 613 at 0, the eight-byte 1 at
  // 8, 105 at 16, the count 14 at 20 and its text at 24 to 37. Then 615 follows at 38, its count
  // at 40 and the text at 44 to 57, which makes 58 bytes.
  ASSERT_EQ(xyswrit(m, "sl s*c s*c", 613, int64_t{1}, 105, 14, text14, 615, 14, text14), 0);
  int64_t written = 0;
  ASSERT_EQ(itemstore_written(m, &written), 0);
  EXPECT_EQ(written, 58);  // the next write starts at 58
  const int16_t pair[2] = {1, -2};
  ASSERT_EQ(xyswrit(m, "b 2s *d", 9, pair, 1, nullptr), is_st::bad_request);  // a count without elements
  EXPECT_EQ(xysclos(m, 0), is_st::bad_request);
  // The failed write spoiled the whole member, so both writes are made again from byte 0.
  m = open(s, "_def_", is_kind::member, is_access::write_new);
  ASSERT_EQ(xyswrit(m, "sl s*c s*c", 613, int64_t{1}, 105, 14, text14, 615, 14, text14), 0);
  const double d = 1.5;
  ASSERT_EQ(xyswrit(m, "b 2s *d", 9, pair, 1, &d), 0);
  EXPECT_EQ(xysclos(m, 0), 0);
  std::string bytes = read_member(s, "_def_");
  // The double starts at 68 and takes eight bytes, hence 76. The check must stop the test here
  // because substr throws when its start lies past the end.
  ASSERT_EQ(bytes.size(), 76u);
  // 613 is 0x0265, high byte first. The six zero bytes after it are padding that brings the
  // eight-byte value to offset 8.
  EXPECT_EQ(bytes.substr(0, 16), std::string("\x02\x65\0\0\0\0\0\0\0\0\0\0\0\0\0\x01", 16));
  EXPECT_EQ(bytes.substr(16, 8), std::string("\0\x69\0\0\0\0\0\x0e", 8));
  EXPECT_EQ(bytes.substr(24, 14), text14);
  EXPECT_EQ(bytes.substr(38, 6), std::string("\x02\x67\0\0\0\x0e", 6));
  // 58 the byte 9; 60 two int16; 64 the count 1; 68 the double at once (unaligned).
  EXPECT_EQ(bytes.substr(58, 18), std::string("\x09\0\0\x01\xff\xfe\0\0\0\x01\x3f\xf8\0\0\0\0\0\0", 18));
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreTest, SequentialReadsEndWithTheEndStatusAndZeroWhatTheyCouldNotRead) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  IsHandle m = open(s, "_label_", is_kind::member, is_access::write_new);
  // Writing "*c" stores the count as a four-byte integer in front of the characters, so the member
  // begins 00 00 00 05 and then hello.
  ASSERT_EQ(xyswrit(m, "*c", 5, "hello"), 0);
  ASSERT_EQ(xyswrit(m, "s", 7), 0);
  EXPECT_EQ(xysclos(m, 0), 0);
  m = open(s, "_label_", is_kind::member, is_access::read);
  int32_t length = 0;
  char label[256] = {};
  ASSERT_EQ(xysread(m, "i", &length), 0);
  ASSERT_EQ(length, 5);
  // On reading, "*c" takes the count from the caller. The stored count must therefore be read
  // first with "i", which also moves the position on to the text.
  ASSERT_EQ(xysread(m, "*c", length, label), 0);
  EXPECT_EQ(std::string(label, 5), "hello");
  int32_t cut = -1;
  EXPECT_EQ(xysread(m, "i", &cut), st::short_read);  // two bytes left, four wanted
  EXPECT_EQ(cut, 0);
  int16_t last = 0;
  // The short read zeroed its target but used nothing up, so the remaining value can still be read
  // with the right format.
  ASSERT_EQ(xysread(m, "s", &last), 0);
  EXPECT_EQ(last, 7);
  int32_t after = -1;
  EXPECT_EQ(xysread(m, "i", &after), is_st::end);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(xysread(m, "D", label), is_st::wrong_kind);  // "D" reads directories only
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreTest, AReplacedMemberIsSeenOnlyAfterItsCloseAndAFailedWriteKeepsTheOldOne) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  ASSERT_EQ(write_member(s, "m", "old"), 0);
  IsHandle w = open(s, "m", is_kind::member, is_access::write_new);
  ASSERT_EQ(itemstore_append(w, "new!", 4), 0);
  // The member is still open for writing, so a reader gets the last closed content and not the
  // four bytes already appended.
  EXPECT_EQ(read_member(s, "m"), "old");
  EXPECT_EQ(xysclos(w, 0), 0);
  EXPECT_EQ(read_member(s, "m"), "new!");

  w = open(s, "m", is_kind::member, is_access::update);
  ASSERT_EQ(itemstore_append(w, "half", 4), 0);
  // An unknown format marks the member as failed. The valid write after it gets the same error,
  // and the close discards everything, including the bytes of "half" that had been accepted.
  EXPECT_EQ(xyswrit(w, "Z", 1), is_st::bad_request);
  EXPECT_EQ(xyswrit(w, "i", 1), is_st::bad_request);  // and every later write
  EXPECT_EQ(xysclos(w, 0), is_st::bad_request);
  EXPECT_EQ(read_member(s, "m"), "new!");
  EXPECT_EQ(xysclos(s, 0), 0);
}

// An aligned append pads the member's size with zero bytes to the alignment
// in the same call, as a byte sink's size and append would; a bad alignment
// is refused and spoils the member like a refused append.
TEST_F(ItemStoreTest, AnAlignedAppendPadsToItsAlignmentInOneCall) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  // The member grows to 1, pads to 2 for bc, then reaches 4, 8 and 9. The eight digits need offset
  // 16, so seven zero bytes go in, and the size becomes 24. The empty append adds nothing because
  // 24 is a multiple of 4, and x ends the member at 25 bytes.
  const struct {
    const char* bytes;
    size_t count;
    int32_t alignment;
  } appends[] = {{"a", 1, 1}, {"bc", 2, 2}, {"defg", 4, 4}, {"h", 1, 1}, {"12345678", 8, 8}, {"", 0, 4}, {"x", 1, 2}};
  IsHandle m = open(s, "m", is_kind::member, is_access::write_new);
  std::vector<uint8_t> bytes;
  VectorSink expected(bytes);  // what a sink of its own size and append lays out
  for (const auto& a : appends) {
    ASSERT_EQ(itemstore_append_aligned(m, a.bytes, a.count, a.alignment), 0) << a.bytes;
    ASSERT_EQ(expected.append_aligned(a.bytes, a.count, a.alignment), 0) << a.bytes;
  }
  ASSERT_EQ(xysclos(m, 0), 0);
  const std::string want(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The literal fixes the layout independently, so the sink and the store cannot agree on a wrong
  // one. The explicit 9 is needed because the text has a zero byte inside, where a plain literal
  // would end.
  EXPECT_EQ(want, std::string("a\0bcdefgh", 9) + std::string(7, '\0') + "12345678x");
  EXPECT_EQ(read_member(s, "m"), want);

  m = open(s, "m", is_kind::member, is_access::update);
  ASSERT_EQ(itemstore_append_aligned(m, "ab", 2, 2), 0);
  // An alignment of 3 is refused. As with a bad format, the next append fails although its own
  // arguments are fine, and the old content survives the close.
  EXPECT_EQ(itemstore_append_aligned(m, "c", 1, 3), is_st::bad_request);
  EXPECT_EQ(itemstore_append_aligned(m, "c", 1, 1), is_st::bad_request);  // the member is spoilt
  EXPECT_EQ(xysclos(m, 0), is_st::bad_request);
  EXPECT_EQ(read_member(s, "m"), want);
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreTest, UpdateKeepsAMembersAttributesAndWriteNewReplacesThem) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  OpenRecord r{};
  r.label = "first";
  r.label_length = 5;
  IsHandle m = open(s, "m", is_kind::member, is_access::write_new, nullptr, nullptr, &r);
  EXPECT_EQ(xysclos(m, 0), 0);
  // The record works in both directions: it offers attributes for an item that is made, and
  // returns those of an item that exists. Updating m therefore ignores "second" and overwrites the
  // field with "first".
  OpenRecord other{};
  other.label = "second";
  other.label_length = 6;
  m = open(s, "m", is_kind::member, is_access::update, nullptr, nullptr, &other);
  EXPECT_EQ(text(other.label, other.label_length), "first");  // the record hands back the item's own
  EXPECT_EQ(xysclos(m, 0), 0);
  OpenRecord third{};
  third.label = "third";
  third.label_length = 5;
  m = open(s, "m", is_kind::member, is_access::write_new, nullptr, nullptr, &third);
  EXPECT_EQ(xysclos(m, 0), 0);
  StoreInfo info{};
  ASSERT_EQ(xysinfo(s, &info, "m", 1, 0, 0x20), 0);
  EXPECT_EQ(text(info.label, info.label_length), "third");
  // Write new replaces an item of any kind; update does not.
  Status st;
  EXPECT_EQ(open(s, "m", is_kind::directory, is_access::update, &st), 0u);
  EXPECT_EQ(st, is_st::wrong_kind);
  // The inner open hands its result straight to the close. If it failed it would give handle 0,
  // whose close reports bad_handle, so one check covers both calls.
  EXPECT_EQ(xysclos(open(s, "m", is_kind::directory, is_access::write_new), 0), 0);
  ASSERT_EQ(xysinfo(s, &info, "m", 1, 0, 2), 0);
  EXPECT_EQ(info.kind, is_kind::directory);
  EXPECT_EQ(xysclos(s, 0), 0);
}

// ---- directories and listing ----

TEST_F(ItemStoreTest, DirectoriesListTheirEntriesInTheOrderTheyWereMade) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  IsHandle folder = open(s, "Base", is_kind::directory, is_access::update);
  IsHandle t = open(folder, "Table", is_kind::directory, is_access::write_new);
  // The two members are made against alphabetical order, so a listing sorted by name would fail
  // below. The length of 100 is looked for later as the entry's size.
  ASSERT_EQ(write_member(t, "_type_", std::string(100, 't')), 0);
  ASSERT_EQ(write_member(t, "_def_", "d"), 0);
  EXPECT_EQ(xysclos(folder, 1), 0);  // closes t as well
  ASSERT_EQ(write_member(s, "_storetype_", "i"), 0);

  EXPECT_EQ(list(s), (std::vector<std::string>{"Base#1", "_storetype_#1"}));
  // The path is found whatever its case, while the listings give the names as they were first
  // written, each with its copy number after the "#".
  EXPECT_EQ(list(s, "BASE\\table"), (std::vector<std::string>{"_type_#1", "_def_#1"}));

  IsHandle d = open(s, "base", is_kind::directory, is_access::read);
  uint8_t bytes[kDirectoryRecordSize];
  ASSERT_EQ(xysread(d, "D", bytes), 0);
  DirectoryRecord rec;
  ASSERT_EQ(decode_directory_record(bytes, sizeof bytes, &rec), 0);
  EXPECT_EQ(rec.kind, is_kind::directory);
  EXPECT_EQ(rec.size_or_count, 2);  // a directory counts its entries
  EXPECT_EQ(rec.entry_type, is_entry::directory);
  // 1960 lies 315,619,200 seconds before the 1970 epoch. A time counted from 1970 would stay below
  // this limit until 2030, so the check tells the two epochs apart.
  EXPECT_GT(rec.created, 1.9e9);    // seconds since 1960
  EXPECT_EQ(xysread(d, "D", bytes), is_st::end);
  // The end is lasting: another read gives the same status and does not start the listing again.
  EXPECT_EQ(xysread(d, "D", bytes), is_st::end);
  IsHandle tt = open(d, "table", is_kind::directory, is_access::read);
  // This call hands out the entry already decoded, where the "D" format gives the raw record
  // bytes.
  ASSERT_EQ(itemstore_next_entry(tt, &rec), 0);
  EXPECT_EQ(std::string(rec.name, rec.name_length), "_type_");
  EXPECT_EQ(rec.kind, is_kind::member);
  EXPECT_EQ(rec.size_or_count, 100);
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreTest, DirectoryRecordsAreBigEndianAndCheckedWhenDecoded) {
  DirectoryRecord r{};
  r.kind = 64;
  r.name_length = 3;
  std::memcpy(r.name, "abc", 3);
  r.info_length = 2;
  r.info[0] = 0xF0;
  r.info[1] = 0x0D;
  r.number = 2;
  r.size_or_count = 0x01020304;
  r.entry_type = 4;
  uint8_t bytes[kDirectoryRecordSize];
  // Kind 64 becomes 00 40 at offset 0, the name length follows at 2 and the information length at
  // 4. The number has its low byte at 11 and the size fills 12 to 15. The entry type is at 32, the
  // name at 36 and the information block at 292.
  encode_directory_record(r, bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 16),
            std::string("\0\x40\0\x03\0\x02\0\0\0\0\0\x02\x01\x02\x03\x04", 16));
  // The literal is split because a hex escape takes every hex digit after it: written together,
  // "abc" would become part of the number.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 32), 7), std::string("\0\0\0\x04" "abc", 7));
  EXPECT_EQ(bytes[292], 0xF0);
  DirectoryRecord back;
  ASSERT_EQ(decode_directory_record(bytes, sizeof bytes, &back), 0);
  EXPECT_EQ(back.number, 2);
  bytes[2] = 0x01;  // a name length of 259
  // The name field runs from 36 to 292, which is 256 bytes, so a length of 259 would reach into
  // the information block. Decoding must refuse it before copying the name.
  EXPECT_EQ(decode_directory_record(bytes, sizeof bytes, &back), st::stream_unreadable);
  EXPECT_EQ(decode_directory_record(bytes, 100, &back), st::stream_unreadable);
}

// ---- paths and names ----

TEST_F(ItemStoreTest, NamesCompareWithoutCaseAndTheirTextsReachNoSql) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  const char* names[] = {"it's", "x'; DROP TABLE items; --", "a\"b", "%_*", "..", "name with blanks"};
  // All six names are written before the first is read back, so a name that matched another, as
  // "%_*" would if taken for a pattern, would show up as wrong content or as a listing of the
  // wrong size.
  for (const char* n : names) ASSERT_EQ(write_member(s, n, n), 0) << n;
  for (const char* n : names) EXPECT_EQ(read_member(s, n), n);
  EXPECT_EQ(read_member(s, "IT'S"), "it's");
  EXPECT_EQ(list(s).size(), 6u);
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreTest, PathsStayInsideTheirStore) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  IsHandle d = open(s, "a", is_kind::directory, is_access::update);
  ASSERT_EQ(write_member(d, "m", "in a"), 0);
  ASSERT_EQ(write_member(s, "top", "at the root"), 0);
  // From a directory a leading "\" starts at the store's root, never above it.
  EXPECT_EQ(read_member(d, "\\top"), "at the root");
  EXPECT_EQ(read_member(d, "\\a\\m"), "in a");
  // Two dots are an ordinary name here and not a step upwards, so the path looks for an item
  // called ".." that does not exist.
  EXPECT_EQ(read_member(d, "..\\top"), "<failed>");
  // The first three rows have an empty part in the path and count as bad names. The last two are
  // well formed but lead nowhere: top is a member and has nothing below it, and nowhere does not
  // exist.
  struct Case {
    const char* path;
    Status status;
  } cases[] = {
      {"a\\\\m", is_st::bad_name}, {"a\\", is_st::bad_name}, {"\\\\", is_st::bad_name},
      {"top\\m", is_st::not_found}, {"nowhere\\m", is_st::not_found},
  };
  for (const Case& c : cases) {
    Status st;
    EXPECT_EQ(open(s, c.path, is_kind::member, is_access::read, &st), 0u) << c.path;
    EXPECT_EQ(st, c.status) << c.path;
  }
  Status st;
  // The view is given its length of 3 so that the zero byte stays inside the name; built from the
  // literal alone it would end after "a".
  EXPECT_EQ(open(s, std::string_view("a\0b", 3), is_kind::member, is_access::write_new, &st), 0u);
  EXPECT_EQ(st, is_st::bad_name);
  EXPECT_EQ(open(s, std::string(256, 'n'), is_kind::member, is_access::write_new, &st), 0u);
  EXPECT_EQ(st, is_st::bad_name);
  // A directory cannot be opened as a member, nor the other way round.
  EXPECT_EQ(open(s, "a", is_kind::member, is_access::read, &st), 0u);
  EXPECT_EQ(st, is_st::wrong_kind);
  EXPECT_EQ(open(s, "top", is_kind::directory, is_access::update, &st), 0u);
  EXPECT_EQ(st, is_st::wrong_kind);
  EXPECT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(fs::directory_iterator(root_ / "user")->path().filename(), "s.yis");
}

// ---- links, labels and information ----

TEST_F(ItemStoreTest, LinksCarryTheirTargetAndLabel) {
  IsHandle s = open_store("QUVUSER.S", is_access::update);
  IsHandle base = open(s, "Base", is_kind::directory, is_access::update);
  const uint8_t record[40] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2};
  OpenRecord r{};
  r.info = record;
  r.info_length = 40;
  r.label = "my notes";
  r.label_length = 8;
  IsHandle l = open(base, "Short", is_kind::link, is_access::write_new, nullptr, nullptr, &r);
  // A link's target is written through its handle like a member's content, here 16 characters.
  // Nothing exists at that path, and the link is stored all the same.
  ASSERT_EQ(xyswrit(l, "*S", 16, "\\Base\\Table\\Long"), 0);
  // Closing the folder with mode 1 also closes and stores the link, whose handle is still open.
  EXPECT_EQ(xysclos(base, 1), 0);

  StoreInfo info{};
  ASSERT_EQ(xysinfo(s, &info, "base\\short", 10, 0, 0x43a), 0);
  EXPECT_EQ(info.kind, is_kind::link);
  EXPECT_EQ(text(info.target, info.target_length), "\\Base\\Table\\Long");
  EXPECT_EQ(text(info.label, info.label_length), "my notes");
  ASSERT_EQ(info.info_length, 40);
  EXPECT_EQ(std::memcmp(info.info, record, 40), 0);
  // The item was asked for in lower case, but the path comes back in the case it was made with.
  EXPECT_EQ(text(info.path, info.path_length), "\\Base\\Short");
  EXPECT_EQ(list(s, "base"), std::vector<std::string>{"Short#1"});

  OpenRecord relabel{};
  relabel.label = "better";
  relabel.label_length = 6;
  // The mask picks which attributes are taken from the record, so the rest of this zeroed record
  // is not meant to replace anything.
  ASSERT_EQ(xysattu(s, "Base\\Short", 10, 0, is_attr::label, &relabel), 0);
  ASSERT_EQ(xysinfo(s, &info, "Base\\Short", 10, 0, 0x20), 0);
  EXPECT_EQ(text(info.label, info.label_length), "better");
  // A link is opened as a link, not followed.
  Status st;
  EXPECT_EQ(open(s, "Base\\Short", is_kind::directory, is_access::read, &st), 0u);
  EXPECT_EQ(st, is_st::wrong_kind);
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreTest, InformationBlocksAndUseCountsAreKeptAndReported) {
  IsHandle s = open_store("QUVUSER.DOC", is_access::write_new | is_access::no_create);
  const uint8_t doc_marker[] = {0xF0, 0x0D, 0x00, 0x00, 0x00, 0x04};
  OpenRecord root{};
  root.info = doc_marker;
  root.info_length = 6;
  root.label = "The document";
  root.label_length = 12;
  // A null name with length -1 addresses the handle's own item, so the block and label go to the
  // root of the store.
  ASSERT_EQ(xysattu(s, nullptr, -1, 0, is_attr::info | is_attr::label, &root), 0);
  uint8_t header[120] = {};
  header[3] = 0x04;
  OpenRecord r{};
  r.info = header;
  r.info_length = 120;
  IsHandle d = open(s, "_sys_", is_kind::directory, is_access::update, nullptr, nullptr, &r);
  OpenRecord count{};
  // The use count travels in the offset field; the new directory then reports a use_count of 2.
  count.offset = 2;
  ASSERT_EQ(xysattu(d, nullptr, -1, 0, is_attr::use_count, &count), 0);
  ASSERT_EQ(write_member(d, "m", std::string(300, 'x')), 0);
  EXPECT_EQ(xysclos(d, 0), 0);

  StoreInfo info{};
  ASSERT_EQ(xysinfo(s, &info, nullptr, -1, 0, 0xA8), 0);  // data, label and the count
  EXPECT_EQ(info.kind, is_kind::store);
  EXPECT_EQ(text(info.path, info.path_length), "\\");
  ASSERT_EQ(info.info_length, 6);
  EXPECT_EQ(std::memcmp(info.info, doc_marker, 6), 0);
  EXPECT_EQ(text(info.label, info.label_length), "The document");
  // The count covers direct entries: the root holds just _sys_, and the member inside that
  // directory is not added.
  EXPECT_EQ(info.count, 1);
  ASSERT_EQ(xysinfo(s, &info, "_SYS_", 5, 0, 0x488), 0);
  EXPECT_EQ(info.kind, is_kind::directory);
  EXPECT_EQ(info.info_length, 120);
  EXPECT_EQ(info.info[3], 0x04);
  EXPECT_EQ(info.use_count, 2);
  EXPECT_EQ(info.count, 1);
  ASSERT_EQ(xysinfo(s, &info, "_sys_\\m", 7, 0, 0x2000), 0);
  EXPECT_EQ(info.size, 300);
  EXPECT_EQ(info.entry_type, is_entry::member);
  EXPECT_GE(info.date_stamp, info.created);
  Status st;
  OpenRecord big{};
  // The array really has one byte more than the limit, so the stated length matches the memory
  // behind it and the refusal is purely about size.
  uint8_t too_much[kIsMaxInfo + 1] = {};
  big.info = too_much;
  big.info_length = sizeof too_much;
  EXPECT_EQ(xysattu(s, "_sys_", 5, 0, is_attr::info, &big), is_st::too_long);
  EXPECT_EQ(xysinfo(s, &info, "nothing", 7, 0, 1), is_st::not_found);
  // The record is cleared first, so the 120 checked below can come only from the open. The
  // returned handle is not kept; closing the store ends it.
  r = OpenRecord{};
  open(s, "_sys_", is_kind::directory, is_access::read, &st, nullptr, &r);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(r.info_length, 120);  // an opened item's block comes back in the record
  EXPECT_EQ(xysclos(s, 0), 0);
}

// ---- numbered copies ----

TEST_F(ItemStoreTest, NumberedCopiesAreMadeFoundAndListed) {
  IsHandle s = open_store("QUVUSER.DOC", is_access::update);
  for (int i = 1; i <= 3; ++i) {
    // Passing -1 asks for a new copy under the same name, and the open puts the number it gave in
    // its place: 1, 2 and 3 here, holding 10, 20 and 30.
    int32_t number = -1;
    IsHandle m = open(s, "_entry_", is_kind::member, is_access::write_new, nullptr, &number);
    EXPECT_EQ(number, i);
    ASSERT_EQ(xyswrit(m, "i", i * 10), 0);
    EXPECT_EQ(xysclos(m, 0), 0);
  }
  EXPECT_EQ(list(s), (std::vector<std::string>{"_entry_#1", "_entry_#2", "_entry_#3"}));
  EXPECT_EQ(read_member(s, "_entry_#2"), std::string("\0\0\0\x14", 4));
  int32_t two = 2;
  OpenRecord r{};
  // With the whole flag the open itself delivers the content in the record. Copy 2 holds 20, which
  // as a big-endian integer has its value in the last of four bytes.
  IsHandle m = open(s, "_entry_", is_kind::member, is_access::read | is_access::whole, nullptr, &two, &r);
  EXPECT_EQ(r.length, 4);
  EXPECT_EQ(r.buffer[3], 20);
  EXPECT_EQ(two, 2);
  EXPECT_EQ(xysclos(m, 0), 0);
  StoreInfo info{};
  ASSERT_EQ(xysinfo(s, &info, "_entry_", 7, 3, 0x80), 0);
  EXPECT_EQ(info.count, 3);  // the highest copy of the name
  EXPECT_EQ(text(info.path, info.path_length), "\\_entry_#3");
  // Without a number the lowest copy answers.
  ASSERT_EQ(xysdel(s, "_entry_", 7, 1), 0);
  // Copy 1 is gone and the others keep their numbers, so the name without a number now finds copy
  // 2 with its 20.
  EXPECT_EQ(read_member(s, "_entry_"), std::string("\0\0\0\x14", 4));
  // A copy in the middle of a path.
  int32_t n = -1;
  IsHandle d = open(s, "_meta_", is_kind::directory, is_access::update, nullptr, &n);
  ASSERT_EQ(write_member(d, "_formats_", "f"), 0);
  EXPECT_EQ(xysclos(d, 0), 0);
  n = -1;
  // With -1 even update makes a new directory instead of opening the existing one, which is why
  // the number comes back as 2.
  d = open(s, "_meta_", is_kind::directory, is_access::update, nullptr, &n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(write_member(d, "_formats_", "g"), 0);
  EXPECT_EQ(xysclos(d, 0), 0);
  // A number after "#" chooses the copy for that part of the path alone. The two directories hold
  // members of the same name, so the content f or g shows which one was entered.
  EXPECT_EQ(read_member(s, "_meta_#2\\_formats_"), "g");
  EXPECT_EQ(read_member(s, "_meta_#1\\_formats_"), "f");
  EXPECT_EQ(xysclos(s, 0), 0);
}
}  // namespace
