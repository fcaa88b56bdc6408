/*
 * Checks which stream a document creates for its items and with what settings, how events refuse
 * wrong items, and how text is divided when the stream changes. Recording classes stand in for the
 * real streams: their new notes the class and file, their open the letter and type code, both in
 * one global that a test clears before the step it looks at. The document opens its stream while
 * it is being created, so all settings must be in place before new_object.
 */
#include <string>

#include "destinations/generic/include/gendoc/event_views.h"
#include "document_fixture.h"

namespace {
using textout_test::DocumentTest;

// What the document asked of the stream it made.
struct Opened {
  std::string stream_class;
  std::string file;
  // Stays -1 when no open came or the open carried no type code, which differs from a code of 0.
  int32_t type_code = -1;
  char letter = 0;
};
Opened g_opened;
// What the HTML, RTF and MARKUP documents answer when asked for their file code.
int32_t g_file_code = 0;

Status record_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  // Three stream classes share this method, so the name is taken from the object's own class.
  g_opened.stream_class = self->cls->layout->name;
  // The first item of a new is the slot for the new object, so the search begins behind it. The
  // text is copied because the record is read after the call has ended.
  for (int16_t id : {attr::name, attr::fileref, attr::catalog_name})
    if (AttributeItem* it = textout::find_item(count, items, id, 1)) g_opened.file = std::string(it->text_view());
  return call_fixed(self, context->parent, selector, count, items);
}
Status record_open(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The letter is the first item of the open, and 0 if there are no items. The parent's open is
  // not called.
  g_opened.letter = count > 0 ? static_cast<char>(items[0].v.b) : 0;
  if (AttributeItem* it = textout::find_item(count, items, attr::type_code)) g_opened.type_code = it->v.i32;
  return 0;
}
Status file_code(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  textout::find_item(count, items, attr::file_code)->v.i32 = g_file_code;
  return 0;
}

class Opening : public DocumentTest {
 protected:
  void SetUp() override {
    // Must come first: it registers TESTDOC.DOCUMENT, the parent of the document classes added
    // below.
    DocumentTest::SetUp();
    g_opened = {};
    using testing_support::add_test_class;
    for (const char* name : {"STREAM_FLATFILE", "STREAM_OBJECTSERVER", "STREAM_CATALOG"})
      add_test_class({"YOL", name, "YOL.STREAM_MEMORY", int32_t(sizeof(MemoryStreamData)),
                      {{sel::new_, record_new, 0}, {sel::open, record_open}}, {}});
    for (const char* package : {"HTML", "RTF", "MARKUP"})
      add_test_class({package, "DOCUMENT", "TESTDOC.DOCUMENT", int32_t(sizeof(GenioDocData)),
                      {{sel::get_file_code, file_code}}, {}});
  }
};

// With file code 0, html gets type code 28 and rtf 40, while markup follows its file code: 7 gives
// 53, 16 gives 28 and 99 gives 49. Setting keep_target changes the letter from O to A. The fileref
// ObjectServer selects the object server stream and ends lines with "\n" even though "\r\n" was
// asked for; another fileref, such as MYREF, uses the flat file stream.
TEST_F(Opening, StreamClassTypeCodeAndLineEnd) {
  struct Case {
    const char* package;
    std::vector<AttributeItem> items;
    int32_t markup_code;
    const char* stream_class;
    int32_t type_code;
    const char* terminator;
    int32_t object_server;
    char letter;
  } cases[] = {
      {"html", {item_text(attr::file_name, "a.html")}, 0, "YOL.STREAM_FLATFILE", 28, "\n", 0, 'O'},
      {"rtf", {item_text(attr::file_name, "a.rtf"), item_text(attr::line_terminator, "\r\n")}, 0,
       "YOL.STREAM_FLATFILE", 40, "\r\n", 0, 'O'},
      {"markup", {item_text(attr::file_name, "a.xml")}, 7, "YOL.STREAM_FLATFILE", 53, "\n", 0, 'O'},
      {"markup", {item_text(attr::file_name, "a.htm")}, 16, "YOL.STREAM_FLATFILE", 28, "\n", 0, 'O'},
      {"markup", {item_text(attr::file_name, "a.csv")}, 99, "YOL.STREAM_FLATFILE", 49, "\n", 0, 'O'},
      {"testdoc", {item_text(attr::file_name, "a.txt"), item_i32(attr::keep_target, 1)}, 0, "YOL.STREAM_FLATFILE",
       0, "\n", 0, 'A'},
      {"html", {item_text(attr::fileref, "ObjectServer"), item_text(attr::line_terminator, "\r\n")}, 0,
       "YOL.STREAM_OBJECTSERVER", 28, "\n", 1, 'O'},
      {"html", {item_text(attr::fileref, "MYREF")}, 0, "YOL.STREAM_FLATFILE", 28, "\n", 0, 'O'},
      {"html", {item_text(attr::catalog_name, "work.out")}, 0, "YOL.STREAM_CATALOG", 28, "\n", 0, 'O'},
  };
  for (Case& c : cases) {
    // Without this a row whose stream was never created could pass on the values of the row
    // before.
    g_opened = {};
    g_file_code = c.markup_code;
    Object* doc = new_object(c.package, "document", c.items);
    ASSERT_NE(doc, nullptr) << c.package;
    GenioDocData* d = genio_doc(doc);
    EXPECT_EQ(g_opened.stream_class, c.stream_class) << c.package << " " << c.type_code;
    EXPECT_EQ(g_opened.type_code, c.type_code) << c.package << " " << c.markup_code;
    EXPECT_EQ(g_opened.letter, c.letter);
    EXPECT_EQ(textout::owned_view(d->terminator), c.terminator);
    EXPECT_EQ(d->object_server, c.object_server);
    EXPECT_EQ(d->open, 1);
    // The document made this stream itself, so the test has only the document to delete.
    EXPECT_EQ(d->borrowed, 0);
    EXPECT_EQ(host_delete(doc), 0);
  }
}

// An open sent to the document by its adapter or a graph view puts what it
// gives first: the first item counts as much as any other (the document's own
// `new` puts its result slot there, which the open's row does not name). An
// item of a type its row does not take fails the open, naming it.
TEST_F(Opening, ADirectOpenReadsItsFirstItemAndRefusesAWrongType) {
  Object* doc = new_object("html", "document", {item_text(attr::file_name, "a.html")});
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(g_opened.file, "a.html");
  // Cleared so that the values below can come only from the second open.
  g_opened = {};
  EXPECT_EQ(send(doc, sel::open, item_text(attr::file_name, "b.html"), item_i32(attr::keep_target, 1)), 0) << log_;
  EXPECT_EQ(g_opened.file, "b.html");
  EXPECT_EQ(g_opened.letter, 'A');
  g_opened = {};
  const Status wrong = send(doc, sel::open, item_text(attr::file_name, "c.html"), item_text(attr::keep_target, "yes"));
  EXPECT_TRUE(status_is(wrong, ev::item_type));
  EXPECT_EQ(host_status_text(wrong), "The keep_target item of the open event is not of its type.");
  // The name is recorded when a stream is created, so an empty one shows that the bad item was
  // caught before that.
  EXPECT_EQ(g_opened.file, "") << "nothing is opened";
  EXPECT_EQ(host_delete(doc), 0);
}

TEST_F(DocumentTest, WrongItemCountsAreRefusedWithOneLine) {
  Object* doc = make_document();
  for (int32_t selector : {sel::put_string, sel::clean_string, sel::split_string, sel::append_2_clean}) {
    // Each selector must log exactly one error, so the lines of the one before are removed.
    log_.clear();
    EXPECT_EQ(wobmth(doc, nullptr, selector, 0, nullptr), tst::refused) << selector;
    EXPECT_EQ(count_lines_with("ERROR: "), 1) << selector;
  }
  EXPECT_EQ(wobmth(doc, nullptr, sel::start_insertion, 0, nullptr), tst::refused);
  finish(doc);
}

// put_string reads its named items after the text as its row types them:
// one of another type fails the call, naming it, and writes nothing.
TEST_F(DocumentTest, APutStringItemOfTheWrongTypeIsNamed) {
  Object* doc = make_document();
  const Status wrong = put(doc, "line", {item_text(attr::end_line, "yes")});
  EXPECT_TRUE(status_is(wrong, ev::item_type));
  EXPECT_EQ(host_status_text(wrong), "The end_line item of the put_string event is not of its type.");
  // Flushing this line shows that the refused text did not stay in the buffer either.
  ASSERT_EQ(put(doc, "kept", {item_i32(attr::end_line, 1)}), 0);
  ASSERT_EQ(flush(doc, 1), 0);
  EXPECT_EQ(written(), "kept\n");
  finish(doc);
}

TEST_F(DocumentTest, SwitchingStreamsWritesOnlyWholeLinesToTheStreamLeft) {
  Object* doc = make_document();
  Object* other = new_memory_stream();
  // Without items the event means the stream the document was created with.
  EXPECT_EQ(wobmth(doc, nullptr, sel::switch_stream, 0, nullptr), 0);  // already on its own stream
  ASSERT_EQ(put(doc, "line", {item_i32(attr::end_line, 1)}), 0);
  ASSERT_EQ(put(doc, "part"), 0);
  AttributeItem to = item_obj(attr::stream, other);
  ASSERT_EQ(wobmth(doc, nullptr, sel::switch_stream, 1, &to), 0);
  // The unfinished "part" stays in the buffer and becomes the start of the first line on the other
  // stream.
  EXPECT_EQ(written(), "line\n");
  ASSERT_EQ(put(doc, "-elsewhere", {item_i32(attr::end_line, 1)}), 0);
  // Empties the buffer, so nothing is carried along when the document switches back.
  ASSERT_EQ(flush(doc, 1), 0);
  EXPECT_EQ(contents(other), "part-elsewhere\n");
  ASSERT_EQ(wobmth(doc, nullptr, sel::switch_stream, 0, nullptr), 0);
  ASSERT_EQ(put(doc, "back"), 0);
  // Closing also writes the unfinished "back", which has no line end.
  EXPECT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0);
  EXPECT_EQ(written(), "line\nback");
  finish(doc);
  // The document only borrowed this stream, so the test deletes it, after the document.
  host_delete(other);
}
}  // namespace
