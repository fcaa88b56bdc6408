// The remote-client stream (with a recording client, and its log fallback) and
// the catalog-entry stream.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/stores/files.h"
#include "host/core/pools.h"
#include "host/remote/remote_host.h"
#include "host/remote/remote_comm.h"
#include "host/core/tasks.h"
#include "text_fixture.h"

namespace remote_catalog_test {
using textout_test::TextSession;

// Kept at namespace level because the client block takes a plain function as its callback.
// connect() empties it, so each test with a client starts from nothing.
std::vector<std::string> g_texts;
int32_t record_text(RemoteCommBlock*, void*, const char* text) {
  g_texts.emplace_back(text);
  return 0;
}

class RemoteStream : public TextSession {
 protected:
  // Publishes a client block with an owner of the test.
  RemoteCommBlock* connect() {
    // The block comes from the remote memory that owner_ records. owner_ is a member of the
    // fixture, so it stays valid while the test's streams use the block.
    owner_.memory = host_remote_memory();
    auto* b = static_cast<RemoteCommBlock*>(remote_alloc(owner_.memory, sizeof(RemoteCommBlock)));
    std::memcpy(b->tag, kRemoteCommTag, sizeof kRemoteCommTag);
    b->owner = &owner_;
    b->uses = 1;  // the client's own
    b->htmltext = record_text;
    // Publishes the block's address as an integer under the agreed name. The length leaves out the
    // terminating zero. A stream made before this call would have no published block from this
    // test to find.
    EXPECT_EQ(xytnsl(host_current_context(), 0, kRemoteCommName, int32_t(sizeof kRemoteCommName - 1),
                     reinterpret_cast<int64_t>(b)),
              0);
    g_texts.clear();
    return b;
  }
  Object* remote(std::string_view type) {
    return new_object("yol", "stream_objectserver", {item_text(attr::value_type, type)});
  }
  RemoteOwner owner_{};
};

// An empty type counts as a document type and case is ignored, so "Rtf" and "XML" are sent as well
// as "html". "markup" is not among the client's types, so its text never reaches g_texts.
TEST_F(RemoteStream, OnlyDocumentTypesOfTheClientAreSent) {
  RemoteCommBlock* b = connect();
  for (const char* type : {"", "html", "XML", "Rtf", "LATEX", "markup"}) {
    Object* s = remote(type);
    EXPECT_EQ(write(s, std::string("<p>") + type), 0);
    host_delete(s);
  }
  EXPECT_EQ(g_texts, (std::vector<std::string>{"<p>", "<p>html", "<p>XML", "<p>Rtf", "<p>LATEX"}));
  Object* one = remote("HTML");
  Object* two = remote("HTML");
  // One use is the client's own and each live stream adds one, giving 3 here. Deleting a stream
  // gives its use back, so the count returns to 1 before the block is dropped.
  EXPECT_EQ(b->uses, 3);  // two streams share the block
  host_delete(one);
  EXPECT_EQ(b->uses, 2);
  host_delete(two);
  EXPECT_EQ(b->uses, 1);
  // The client's copy is terminated: bytes after the data are never read or written.
  std::unique_ptr<char[]> exact(new char[10]);  // no spare byte: a write past it is caught
  std::memset(exact.get(), 'q', 10);
  Object* s = remote("HTML");
  EXPECT_EQ(write(s, std::string_view(exact.get(), 10)), 0);
  EXPECT_EQ(g_texts.back(), std::string(10, 'q'));
  host_delete(s);
  EXPECT_TRUE(remote_comm_drop(b));  // the client's own use was the last
}

// The tag is spoiled after publishing, so the name is still found but the block is not accepted.
// The use count stays at 1, which shows that the stream took no share in it, and the write still
// succeeds.
TEST_F(RemoteStream, ABlockWithoutTheTagIsNotTaken) {
  RemoteCommBlock* b = connect();
  b->tag[0] = 'x';
  Object* s = remote("HTML");
  EXPECT_EQ(write(s, "<p>"), 0);
  EXPECT_TRUE(g_texts.empty());
  EXPECT_EQ(b->uses, 1);
  host_delete(s);
  EXPECT_TRUE(remote_comm_drop(b));
}

// The first write has 5 bytes, which the file line reports as its length. "ab" is logged at its
// line end while "cd" waits. "e" joins it, and the lone line end then sends out "cde" with length
// 3.
TEST_F(RemoteStream, WithoutAClientLinesGoToTheLog) {
  Object* s = remote("HTML");
  EXPECT_EQ(write(s, "ab\ncd"), 0);
  EXPECT_EQ(count_lines_with("** len=   2 ** ab"), 1);
  EXPECT_EQ(write(s, "e"), 0);  // a partial line adds to the pending one
  EXPECT_EQ(write(s, "\n"), 0);
  EXPECT_EQ(count_lines_with("** len=   3 ** cde"), 1);
  EXPECT_EQ(count_lines_with("** file=OBJECTSERVER len=    5 **"), 1);
  // The explicit length 4 keeps the zero byte, which would otherwise end the string after "x". The
  // log names its offset, 1, and shows a blank in its place.
  EXPECT_EQ(write(s, std::string("x\0y\n", 4)), 0);
  EXPECT_EQ(count_lines_with("NULL found in ***text data at offset 1!!"), 1);
  EXPECT_EQ(count_lines_with("** len=   3 ** x y"), 1);
  EXPECT_EQ(wobmth(s, nullptr, sel::read, 0, nullptr), tst::refused);
  host_delete(s);
}

class CatalogStream : public TextSession {
 protected:
  // Reads the entry back through the file layer, not through the stream, so it checks what was
  // really stored. An entry that can't be opened gives an empty list, which fails a comparison
  // with expected records.
  std::vector<std::string> records(std::string_view entry) {
    std::vector<std::string> out;
    const FileNameBlock block = file_name_block("WORK", "CATS", entry, "SOURCE", file_read);
    HostFile* f = nullptr;
    if (xhoopen(&block, &f) != 0) return out;
    char buffer[256];
    int32_t length = 0, id = 0;
    while (xhoread(f, buffer, sizeof buffer, &length, &id) == 0) out.emplace_back(buffer, size_t(length));
    xhoclos(f);
    return out;
  }
};

// "x" stays pending until the next write brings its line end, and that same write completes "y".
// "la" and "st" join into "last", which has no line end and is written by close.
TEST_F(CatalogStream, OneRecordALineAndTheLastLineAtClose) {
  Object* s = new_object("yol", "stream_catalog",
                         {item_text(attr::name, "lines.source"), item_text(attr::stream_path, "work.cats")});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(write(s, "x"), 0);
  EXPECT_EQ(write(s, "\ny\n"), 0);
  EXPECT_EQ(write(s, "la"), 0);  // two partial writes make one line
  EXPECT_EQ(write(s, "st"), 0);
  EXPECT_EQ(wobmth(s, nullptr, sel::close, 0, nullptr), 0);
  EXPECT_EQ(records("lines"), (std::vector<std::string>{"x", "y", "last"}));
  host_delete(s);
}

// The entry name alone is not enough: creation fails with a specific status and leaves the object
// pointer null. The second attempt does give a catalog, but its entry name contains a path step
// and is refused.
TEST_F(CatalogStream, WithoutACatalogNameNothingIsOpened) {
  Object* s = nullptr;
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  AttributeItem name = item_text(attr::name, "lines.source");
  EXPECT_EQ(host_new_inst("yol", "stream_catalog", &s, &task, 1, &name), st::make(0x801220E8u));
  EXPECT_EQ(s, nullptr);
  AttributeItem bad[] = {item_text(attr::name, "../x.source"), item_text(attr::stream_path, "work.cats")};
  EXPECT_TRUE(failed(host_new_inst("yol", "stream_catalog", &s, &task, 2, bad)));
}

}  // namespace remote_catalog_test
