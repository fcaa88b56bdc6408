/*
 * Tests the in-memory stream through class-system calls: writing, reading, seeking, rewinding,
 * copying to another stream and creation with a bad translation table. The fixture starts a fresh
 * session for each stream test and captures its log, so a test can check both the returned status
 * and the exact message. Copies go to another memory stream to compare whole contents, or to a
 * registered recorder class whose write method notes each call in the shared g_writes. That global
 * outlives a test, so it is emptied before each recorded copy. The byte-translation test at the
 * end needs no session.
 */
#include <cstring>

#include "host/core/faults.h"

#include "destinations/generic/text/streams.h"
#include "support/class_builder.h"
#include "text_fixture.h"

namespace {
using textout_test::TextSession;

class MemoryStream : public TextSession {};

// With no bytes written, position 0 is both start and end, and it is the one position accepted
// here. The read returns an empty string and logs a warning.
TEST_F(MemoryStream, NeverWrittenSeeksOnlyToZeroAndReadsNothing) {
  Object* s = new_memory_stream();
  EXPECT_EQ(seek(s, 0), 0);
  EXPECT_EQ(seek(s, 1), tst::refused);
  EXPECT_EQ(count_lines_with("ERROR: streamSeek: seekPos past EOF"), 1);
  EXPECT_EQ(read(s, 5), "");
  EXPECT_EQ(count_lines_with("WARNING: at EOF: more bytes requested than available"), 1);
  EXPECT_EQ(host_delete(s), 0);
}

TEST_F(MemoryStream, ReadsAcrossChunksSeeksAndRewindsAtClose) {
  Object* s = new_memory_stream();
  ASSERT_EQ(write(s, "abc"), 0);
  ASSERT_EQ(write(s, "defgh"), 0);
  // The first chunk holds 3 bytes, so this read takes "abc" from it and "d" from the second. The
  // next read asks for 10, gets the 4 bytes left and logs the end-of-data warning.
  EXPECT_EQ(read(s, 4), "abcd");
  EXPECT_EQ(read(s, 10), "efgh");
  EXPECT_EQ(count_lines_with("at EOF"), 1);
  EXPECT_EQ(seek(s, 3), 0);
  EXPECT_EQ(read(s, 2), "de");
  EXPECT_EQ(seek(s, 8), tst::refused);  // the end of a non-empty stream is refused
  EXPECT_EQ(seek(s, -1), tst::refused);
  wobmth(s, nullptr, sel::close, 0, nullptr);
  // Reading all 8 bytes from "a" shows that close moved the position back to the start and kept
  // the data.
  EXPECT_EQ(read(s, 8), "abcdefgh");
  AttributeItem size = item_of(attr::stream_size, ty::dbl);
  wobmth(s, nullptr, sel::get_attrs, 1, &size);
  EXPECT_EQ(size.v.d, 8.0);
  host_delete(s);
}

// A wrong number of items is refused after one log line, for each operation.
TEST_F(MemoryStream, WrongItemCountsAreRefused) {
  Object* s = new_memory_stream();
  // Four zeroed items are enough for every count in the table. Only the count passed is under
  // test, so the contents don't matter.
  AttributeItem items[4] = {item_i64(0, 0), item_i64(0, 0), item_i64(0, 0), item_i64(0, 0)};
  struct Case {
    int32_t selector;
    int32_t count;
    const char* line;
  } cases[] = {
      {sel::open, 2, "ERROR: streamOpen: parmcount: 1 required 2 received"},
      {sel::write, 1, "ERROR: streamWrite: require 2 received 1 parms"},
      {sel::read, 2, "ERROR: streamread: require 3 received 2 parms"},
      {sel::seek, 0, "ERROR: streamSeek: position required"},
      {sel::copy_into, 0, "ERROR: streamCopy: target stream parm required"},
  };
  for (const Case& c : cases) {
    // Emptied before each call, because the whole log is compared: the refusal must write its one
    // line and nothing else.
    log_.clear();
    EXPECT_EQ(wobmth(s, nullptr, c.selector, c.count, items), tst::refused) << c.selector;
    EXPECT_EQ(log_, std::string(c.line) + "\n");
  }
  host_delete(s);
}

// A target that records each write it receives, and can fail the n-th.
struct WriteLog {
  std::vector<std::string> writes;
  // Counts from 1. The default 0 never matches, since the log holds at least one write when the
  // comparison is made.
  int fail_at = 0;
};
WriteLog g_writes;

// Copies the bytes before comparing, so a write that is made to fail is recorded too. Items 0 and
// 1 carry the pointer and the length, as in the fixture's write helper.
Status recording_write(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  g_writes.writes.emplace_back(static_cast<const char*>(items[0].v.ptr), static_cast<size_t>(items[1].v.i64));
  return static_cast<int>(g_writes.writes.size()) == g_writes.fail_at ? st::make(0x80001234u) : 0;
}

TEST_F(MemoryStream, CopyWritesWholeLinesAndReturnsTheFirstFailingWrite) {
  // The class must be registered before the recorder is created below. It derives from the stream
  // class, keeps that class's instance size and replaces just the write method.
  testing_support::add_test_class(
      {"YOL", "RECORDER", "YOL.STREAM", int32_t(sizeof(StreamData)), {{sel::write, recording_write}}, {}});
  Object* source = new_memory_stream();
  ASSERT_EQ(write(source, "ab\ncd"), 0);
  Object* target = new_object("yol", "recorder");
  g_writes = {};
  AttributeItem t = item_obj(0, target);
  EXPECT_EQ(wobmth(source, nullptr, sel::copy_into, 1, &t), 0);
  EXPECT_EQ(g_writes.writes, (std::vector<std::string>{"ab\n", "cd"}));

  g_writes = {};
  // Set after the log is emptied, since the assignment above also puts fail_at back to 0.
  g_writes.fail_at = 1;
  EXPECT_EQ(wobmth(source, nullptr, sel::copy_into, 1, &t), st::make(0x80001234u));
  EXPECT_EQ(g_writes.writes.size(), 1u);  // nothing after the failure
  host_delete(target);
  host_delete(source);
}

TEST_F(MemoryStream, LongCopyKeepsLinesWholeAndDeliversEveryByte) {
  Object* source = new_memory_stream();
  std::string all;
  // Lines whose number divides by 7 get the longer tail, so line lengths vary. The writes below
  // cut the text every 333 bytes without regard to line ends, which makes the copy join lines
  // across chunks.
  for (int i = 0; i < 300; ++i) all += "line " + std::to_string(i) + (i % 7 ? "\n" : " and a longer tail\n");
  all += "no line end";
  for (size_t p = 0; p < all.size(); p += 333) ASSERT_EQ(write(source, all.substr(p, 333)), 0);
  Object* target = new_memory_stream();
  AttributeItem t[] = {item_obj(0, target), item_i32(attr::keep_target, 1)};
  EXPECT_EQ(wobmth(source, nullptr, sel::copy_into, 2, t), 0);
  EXPECT_EQ(contents(target), all);
  host_delete(target);
  host_delete(source);
}

TEST_F(MemoryStream, OutOfMemoryInWriteLeavesTheStreamAsItWas) {
  Object* s = new_memory_stream();
  ASSERT_EQ(write(s, "abc"), 0);
  // The first round fails allocation 1 and the second fails allocation 2. The second matters most:
  // the chunk already exists when its bytes can't be had, and "abc" must still be all the stream
  // holds.
  for (int64_t n : {1, 2}) {  // the chunk, then its bytes
    faults::fail_nth(faults::Site::pool_allocation, n);
    EXPECT_EQ(write(s, "defg"), st::out_of_memory) << n;
    faults::reset();
  }
  EXPECT_EQ(count_lines_with("ERROR: streamWrite: out of memory"), 2);
  EXPECT_EQ(contents(s), "abc");
  host_delete(s);
}

TEST_F(MemoryStream, UnknownTranslationTableFailsTheCreation) {
  Object* o = nullptr;
  AttributeItem extra = item_text(attr::translation_table, "NOSUCHTB");
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  // Calls the class system directly, because new_object would report the expected failure as a
  // test error.
  Status s = host_new_inst("yol", "stream_memory", &o, &task, 1, &extra);
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(o, nullptr);
}

TEST(Wzsttbl, TranslatesEachByteInPlace) {
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  // The table maps each byte to itself except "a". The length 6 leaves the terminating zero out of
  // the translation.
  table[static_cast<uint8_t>('a')] = 'x';
  char text[] = "banana";
  wzsttbl(text, 6, table);
  EXPECT_STREQ(text, "bxnxnx");
}
}  // namespace
