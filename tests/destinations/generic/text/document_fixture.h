// A text-output document over a memory stream, for tests. Until the generic
// document's class exists, a test GENDOC.DOCUMENT stands in for it: new,
// delete, env_start/env_end over records of 115 slots, and the session block. A test subclass
// TESTDOC.DOCUMENT answers the hooks a destination provides: its special
// characters (925), whether to leave a text uncleaned (818), its formatting
// functions (2696) and its split text (848).
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/text/document.h"
#include "destinations/generic/text/streams.h"
#include "yol/include/control_blocks.h"
#include "text_fixture.h"

#include "host/core/narrowing.h"

namespace textout_test {

// What a test sets for the TESTDOC methods to answer, and what those methods note down for the
// test. All documents share it.
struct DocHooks {
  int32_t no_clean = 0;
  std::string split = " ";
  std::vector<std::string> functions;  // "name:argument:state" of each call
  std::string function_text;           // kept alive for the result record
};
// A static inside an inline function is one object for the whole program, so the test files and
// the class methods see the same settings.
inline DocHooks& hooks() {
  static DocHooks h;
  return h;
}

// Eight nested levels of environment records, shared by all documents. Since double_new clears
// them, creating a second document wipes the records of one still in use.
inline AttributeItem (&records())[8][kEnvSlots] {
  static AttributeItem r[8][kEnvSlots];
  return r;
}
// Index of the record in force, from 0 for the outermost to 7 for the last.
inline int& record_depth() {
  static int depth = 0;
  return depth;
}

#define TEST_METHOD(name)                                                                                       \
  inline Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, \
                     Callable*)

// The session settings a document reads (escape and function characters):
// what a new session starts with.
inline SessionControlBlock& test_session_block() {
  // Built once and kept for the whole run, and SetUp does not reset it. A test that changes the
  // escape character must put the old one back, or later tests clean their text by the wrong rule.
  static SessionControlBlock block = [] {
    SessionControlBlock b{};
    b.function_open = '{';
    b.function_close = '}';
    return b;
  }();
  return block;
}
TEST_METHOD(double_new) {
  (void)selector;
  // The parent must run first: the new object is taken from the first item afterwards, and its
  // data is filled in only if the parent succeeded.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  // records() returns a reference to the array, not a pointer, so sizeof covers all eight levels.
  std::memset(records(), 0, sizeof records());
  record_depth() = 0;
  gendoc_data(items[0].v.obj)->record = records()[0];
  gendoc_data(items[0].v.obj)->session = &test_session_block();
  return s;
}
TEST_METHOD(double_delete) {
  (void)selector, (void)count, (void)items;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}
TEST_METHOD(double_env_start) {
  (void)context, (void)selector;
  // Level 7 is the last of the eight, so a start there is refused before the depth moves past the
  // array.
  if (record_depth() == 7) return st::make(0x80008020u);
  AttributeItem* from = records()[record_depth()];
  AttributeItem* to = records()[++record_depth()];
  // The new level begins as a copy of the enclosing one, and the given items then replace single
  // slots. The enclosing record stays untouched, so ending the level needs no undoing.
  std::memcpy(to, from, sizeof(AttributeItem) * kEnvSlots);
  gen_each_item(count, items, [&](AttributeItem& it) {
    // Items without a positive id, and ids that map to slot 0, are passed over.
    if (int32_t slot = it.id > 0 ? gen_fast_path(it.id) : 0) to[slot] = it;
  });
  gendoc_data(self)->record = to;
  return 0;
}
TEST_METHOD(double_env_end) {
  (void)context, (void)selector, (void)count, (void)items;
  // An end without a matching start stays at the outermost record and still succeeds.
  if (record_depth() > 0) --record_depth();
  gendoc_data(self)->record = records()[record_depth()];
  return 0;
}

TEST_METHOD(testdoc_special) {
  (void)self, (void)context, (void)selector;
  auto* chars = static_cast<SpecialChars*>(textout::find_item(count, items, attr::special_chars)->v.ptr);
  // The expected texts of the cleaning tests rest on this table: with it "a<b>&c" becomes
  // "a&lt;b&gt;&amp;c". The blank is listed too, though cleaning replaces it only where blanks
  // count as special.
  const std::pair<char, const char*> table[] = {{'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}, {' ', "&nbsp;"}};
  for (const auto& [c, text] : table) {
    chars->chars[chars->count] = static_cast<uint8_t>(c);
    // The character and its replacement must share one index, so the count rises only here, after
    // the character is stored.
    Replacement& r = chars->replacements[chars->count++];
    r.length = static_cast<int32_t>(std::strlen(text));
    // Copied without the closing zero byte; the length alone tells where the text ends, 4 for
    // "&lt;" and 6 for "&nbsp;".
    std::memcpy(r.text, text, static_cast<size_t>(r.length));
  }
  return 0;
}
TEST_METHOD(testdoc_no_clean) {
  (void)self, (void)context, (void)selector;
  // The answer goes into the second item; a caller that sends only one gets no answer.
  if (count > 1) items[1].v.i32 = hooks().no_clean;
  return 0;
}
TEST_METHOD(testdoc_function) {
  (void)context, (void)selector;
  std::string name(textout::item_text_of(*textout::find_item(count, items, attr::function_name)));
  std::string argument(textout::item_text_of(*textout::find_item(count, items, attr::function_argument)));
  const AttributeItem* state = textout::find_item(count, items, attr::function_state);
  // A call without a state item is noted with "-", which keeps it apart from a state of 0: "sub:x
  // y:-" against "nbspace::0".
  hooks().functions.push_back(name + ":" + argument + ":" + (state ? std::to_string(textout::item_value(*state)) : "-"));
  auto* result = static_cast<GenString*>(textout::find_item(count, items, attr::function_result)->v.ptr);
  // The output shows which function ran: Newline with argument 3 gives "<br3>", and an unknown
  // name such as sup gives "[sup]", without its argument.
  const std::string text = name == "Newline" ? "<br" + argument + ">" : name == "nbspace" ? "&nbsp;" : "[" + name + "]";
  return set_gen_string(nullptr, self->pool, result, text.data(), size32(text.size()), 0,
                        genflag::verbatim);
}
TEST_METHOD(testdoc_split) {
  (void)self, (void)context, (void)selector;
  if (count < 1) return 0;
  items[0] = item_text(0, hooks().split);
  return 0;
}
#undef TEST_METHOD

// Registers the stand-in generic document and the test subclass.
inline void add_document_classes() {
  using testing_support::add_test_class;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // The attribute rows below find their fields by byte offset. GCC warns about offsetof on a type
  // that is not of standard layout, so the warning is off for these lines.
  const int32_t failed_at = static_cast<int32_t>(offsetof(DocumentData, failed));
  const int32_t encoding_name_at = static_cast<int32_t>(offsetof(DocumentData, encoding_name));
  const int32_t language_text_at = static_cast<int32_t>(offsetof(DocumentData, language_text));
  const int32_t translation_table_at = static_cast<int32_t>(offsetof(DocumentData, translation_table));
  const int32_t session_at = static_cast<int32_t>(offsetof(DocumentData, session));
#pragma GCC diagnostic pop
  constexpr int32_t rw = attraccess::read_write;
  // The session block can only be read as an attribute; double_new sets the field directly.
  add_test_class({"GENDOC",
                  "DOCUMENT",
                  "BASE.OBJECT",
                  int32_t(sizeof(DocumentData)),
                  {{sel::new_, double_new, 0},
                   {sel::delete_, double_delete},
                   {sel::env_start, double_env_start},
                   {sel::env_end, double_env_end},
                   {sel::new_envmgr, nullptr}},
                  {{attr::failed, failed_at, rw, ty::i32, 0, 0, 0},
                   {attr::encoding_name, encoding_name_at, rw, ty::text, kNameRoom, 0, 0},
                   {attr::language_text, language_text_at, rw, ty::text, kNameRoom, 0, 0},
                   {attr::translation_table, translation_table_at, rw, ty::text, kNameRoom, 0, 0},
                   {attr::session_block, session_at, attraccess::read_only, ty::pointer, 8, 0, 0}}});
  add_test_class({"TESTDOC",
                  "DOCUMENT",
                  "GENIO.DOCUMENT",
                  int32_t(sizeof(GenioDocData)),
                  {{sel::get_special_chars, testdoc_special},
                   {sel::no_clean, testdoc_no_clean},
                   {sel::format_function, testdoc_function},
                   {sel::get_split, testdoc_split}},
                  {}});
}

// Base of the document tests. A test calls make_document, sends text with put, flush or cleaned,
// compares written(), and ends with finish.
class DocumentTest : public TextSession {
 protected:
  void SetUp() override {
    TextSession::SetUp();
    // The settings outlive a test, so they are put back to their defaults here.
    hooks() = DocHooks{};
    add_document_classes();
  }

  // A document writing to a memory stream that it borrows (the test deletes it).
  Object* make_document(std::vector<AttributeItem> extra = {}) {
    // Each call replaces stream_, so finish the first document before making another.
    stream_ = new_memory_stream();
    extra.push_back(item_obj(attr::stream, stream_));
    Object* doc = new_object("testdoc", "document", extra);
    if (doc) {
      // Documents that a test creates through new_object directly do not get this call.
      EXPECT_EQ(wobmth(doc, nullptr, sel::charmap, 0, nullptr), 0);
    }
    return doc;
  }
  void finish(Object* doc) {
    // The document goes first because it still refers to the stream it borrows.
    EXPECT_EQ(host_delete(doc), 0);
    if (stream_) host_delete(stream_);
    stream_ = nullptr;
  }
  static Status put(Object* doc, std::string_view text, std::vector<AttributeItem> extra = {}) {
    // The text has to be the first item, with the named ones behind it.
    extra.insert(extra.begin(), item_text(0, text));
    return wobmth(doc, nullptr, sel::put_string, size32(extra.size()), extra.data());
  }
  static Status flush(Object* doc, int32_t everything) {
    // With 0 the flush stops at the last line end and keeps a partial line buffered; with 1 it
    // writes that as well.
    AttributeItem all = item_i32(attr::everything, everything);
    return wobmth(doc, nullptr, sel::flush_buf, 1, &all);
  }
  // What clean_string makes of a text.
  static std::string cleaned(Object* doc, std::string_view text, std::vector<AttributeItem> extra = {}) {
    // Both inserts go to the front, so the text ends up first and clear_first second. Clearing
    // makes the result this text alone, without what an earlier call left.
    extra.insert(extra.begin(), item_i32(attr::clear_first, 1));
    extra.insert(extra.begin(), item_text(0, text));
    Status s = wobmth(doc, nullptr, sel::clean_string, size32(extra.size()), extra.data());
    EXPECT_EQ(s, 0);
    const GenioDocData* d = genio_doc(doc);
    // Built from the fill count and not up to a zero byte; the copy stays valid when the next call
    // reuses the buffer.
    return std::string(d->clean.bytes, static_cast<size_t>(d->clean.fill));
  }
  std::string written() { return contents(stream_); }

  // Null when there is nothing left for finish to delete, as after a test has deleted the stream
  // itself.
  Object* stream_ = nullptr;
};

}  // namespace textout_test
