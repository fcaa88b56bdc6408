/*
 * Makes a document's stream refuse a write or disappear, and makes text outgrow the buffers, then
 * checks what the document reports and who deletes the stream. The failing stream class takes the
 * name STREAM_FLATFILE, so a document given a file name creates one by itself. Its methods and the
 * tests share the global counts, which SetUp clears before the base setup is extended with the
 * class. The tests that do not need a failure use the fixture's borrowed memory stream.
 */
#include <string>

#include "document_fixture.h"
#include "host/core/encodings.h"

namespace {
using textout_test::DocumentTest;

// A file stream that fails its third write and counts its deletes.
struct FailingCounts {
  int writes = 0;
  int deletes = 0;
};
// The stream methods are plain functions, so their counts live here. They outlast the stream,
// which lets a test read deletes after the object is gone.
FailingCounts g_failing;
constexpr Status kDiskFull = st::make(0x80001234u);

// Succeeds without calling the parent, so no file is touched and the text ends up in memory.
Status failing_open(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
Status failing_write(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  // The count rises before the test, so exactly the third call fails; a fourth would reach the
  // parent again. The refused text never gets to the memory stream.
  if (++g_failing.writes == 3) return kDiskFull;
  return wobmth(self, context->parent, selector, 2, items);
}
Status failing_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ++g_failing.deletes;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

class FailingStream : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    g_failing = {};
    // The class adds no fields, so it has the size of its parent's data and the inherited methods
    // work on it unchanged.
    testing_support::add_test_class(
        {"YOL",
         "STREAM_FLATFILE",
         "YOL.STREAM_MEMORY",
         int32_t(sizeof(MemoryStreamData)),
         {{sel::open, failing_open}, {sel::write, failing_write}, {sel::delete_, failing_delete}},
         {}});
  }
  // Three lines, each flushed: the third write fails.
  Status three_lines(Object* doc) {
    Status last = 0;
    for (const char* line : {"one", "two", "three"}) {
      EXPECT_EQ(put(doc, line, {item_i32(attr::end_line, 1)}), 0);
      // Each flush finds one finished line and makes one write, so the third flush meets the
      // failing one. Only the status of the last flush is returned.
      last = flush(doc, 0);
    }
    return last;
  }
};

TEST_F(FailingStream, OwnedStreamIsDeletedOnceAndTheDocumentFails) {
  Object* doc = new_object("testdoc", "document", {item_text(attr::file_name, "out.txt")});
  ASSERT_NE(doc, nullptr);
  GenioDocData* d = genio_doc(doc);
  ASSERT_EQ(d->open, 1);
  EXPECT_EQ(three_lines(doc), kDiskFull);
  // The delete happens at the failure, while the document still exists; the cleared stream
  // pointers keep its own deletion from repeating it.
  EXPECT_EQ(g_failing.deletes, 1);
  EXPECT_EQ(d->failed, 1);
  EXPECT_EQ(d->open, 0);
  EXPECT_EQ(d->current_stream.object, nullptr);
  EXPECT_EQ(d->own_stream.object, nullptr);
  // Later text is refused, not dropped silently.
  EXPECT_EQ(put(doc, "four"), st::reported);
  EXPECT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0);
  EXPECT_EQ(host_delete(doc), 0);
  EXPECT_EQ(g_failing.deletes, 1);
}

TEST_F(FailingStream, BorrowedStreamIsOnlyLetGo) {
  Object* stream = new_object("yol", "stream_flatfile");
  Object* doc = new_object("testdoc", "document", {item_obj(attr::stream, stream)});
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(three_lines(doc), kDiskFull);
  EXPECT_EQ(g_failing.deletes, 0);
  EXPECT_EQ(genio_doc(doc)->failed, 1);
  EXPECT_EQ(host_delete(doc), 0);
  EXPECT_EQ(g_failing.deletes, 0);
  EXPECT_EQ(contents(stream), "one\ntwo\n");  // the owner's stream is intact
  EXPECT_EQ(host_delete(stream), 0);
  EXPECT_EQ(g_failing.deletes, 1);
}

// A borrowed stream deleted by its owner is never written through again.
TEST_F(DocumentTest, StreamDeletedByItsOwnerIsNotUsed) {
  Object* doc = make_document();
  ASSERT_EQ(host_delete(stream_), 0);
  // Cleared so that finish does not delete the stream a second time.
  stream_ = nullptr;
  // Only fills the buffer, so it still succeeds; the missing stream shows at the flush.
  EXPECT_EQ(put(doc, "late", {item_i32(attr::end_line, 1)}), 0);
  EXPECT_TRUE(failed(flush(doc, 1)));
  EXPECT_EQ(genio_doc(doc)->failed, 1);
  finish(doc);
}

TEST_F(DocumentTest, ConvertedTextIsNeverCutShort) {
  Object* doc = make_document();
  genio_doc(doc)->transcode = enccode::utf16le;
  WriteInterface w{};
  AttributeItem out = item_ptr(0, &w);
  ASSERT_EQ(wobmth(doc, nullptr, sel::export_interface, 1, &out), 0);
  const std::string long_text(3000, 'a');  // twice as long once converted: more than the buffer holds
  // Six bytes of UTF-8 become ten of UTF-16LE. The next entry grows from 3000 bytes to 6000, while
  // its quotes and the last entry stay at one byte a character.
  const PutEntry entries[] = {{"h\xc3\xa9llo", -1, wflag::convert, 0},
                              {long_text.data(), 3000, wflag::convert | wflag::quoted, 0},
                              {"as is", 5, 0, 0},
                              {nullptr, 0, -1, 0}};
  ASSERT_EQ(w.putit(w.state, nullptr, entries), 0);
  EXPECT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0);
  // The length is given because the text holds zero bytes.
  std::string expect("h\0\xe9\0l\0l\0o\0", 10);  // what iconv -f UTF-8 -t UTF-16LE gives
  expect += '"';
  for (int i = 0; i < 3000; ++i) expect += std::string("a\0", 2);
  expect += "\"as is";
  EXPECT_EQ(written(), expect);
  finish(doc);
}
TEST_F(DocumentTest, CaptureBufferGrowsLikeTheOutputBuffer) {
  Object* doc = make_document();
  GenioDocData* d = genio_doc(doc);
  d->capture_on = 1;
  WriteInterface w{};
  AttributeItem out = item_ptr(0, &w);
  ASSERT_EQ(wobmth(doc, nullptr, sel::export_interface, 1, &out), 0);
  const std::string big(5000, 'c');
  const PutEntry entries[] = {{big.data(), 5000, wflag::line_end, 0}, {nullptr, 0, -1, 0}};
  ASSERT_EQ(w.putit(w.state, nullptr, entries), 0);
  EXPECT_EQ(std::string(d->capture.bytes, static_cast<size_t>(d->capture.fill)), big + "\n");
  // While capturing, the text and its line end go to the capture buffer alone.
  EXPECT_EQ(d->output.fill, 0);
  d->capture_on = 0;
  finish(doc);
}
}  // namespace
