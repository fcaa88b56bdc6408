// MARKUP.ODA without its presentation: documents of a recording class are
// handed to it as its files, so that what init, term, end_run, close_files
// and delete send them, in which order and while what is still alive, can be
// read back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../generic/gendoc/gendoc_fixture.h"
#include "destinations/markup/adapter/oda.h"
#include "destinations/markup/quvxml.h"
#include "destinations/oda/quvoda.h"
#include "host/collections/associative_array.h"
#include "host/core/tasks.h"
#include "yol/include/output_paths.h"
#include "tests/destinations/markup/server_double.h"

using namespace testing_support;

namespace {

// One message a document received, with the state of the adapter at that moment.
struct Sent {
  std::string document;
  std::string what;
  bool tables_live;  // the adapter's event table and dictionaries were there
};

// What the documents' methods share with the tests. `failing` is written without a blank, as
// "contents:doc_end", unlike the "contents: doc_end" that `sent()` returns.
struct Recorder {
  std::vector<Sent> sent;
  Object* adapter = nullptr;
  std::string failing;  // "name:what" that answers a failure
};
// The class methods below are plain functions without access to the fixture, so they reach the
// record through this one static object. The fixture empties it before and after each test.
Recorder& rec() {
  static Recorder r;
  return r;
}

// The instance data of the recording class. `open` is what the document answers when asked whether
// it is open; a name keeps at most 15 characters.
struct DocData {
  char name[16];
  int32_t open;
};
// The data lies directly behind the object's header, so it is found by stepping over `Object`.
DocData* doc_of(Object* o) { return reinterpret_cast<DocData*>(reinterpret_cast<char*>(o) + sizeof(Object)); }

// The adapter's tables are looked at while the message is being handled, because by the time the
// test reads the list they may be gone. With no adapter set, they count as not live.
Status record(Object* self, const std::string& what) {
  bool live = false;
  if (Object* a = rec().adapter) {
    MarkupOdaData* d = markup_oda(a);
    live = d->events && d->memory && d->iterations && d->streams && d->options;
  }
  // Recorded before the answer is chosen, so a message that is told to fail still appears in the
  // list.
  rec().sent.push_back({doc_of(self)->name, what, live});
  return rec().failing == std::string(doc_of(self)->name) + ":" + what ? st::reported : 0;
}

// Item 0 carries the event's number. The other parts are written in the order the items came,
// which is why one sender gives "depth=3 finish" and another "finish depth=20". Items of other
// kinds leave no trace.
Status doc_event(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string what = "event";
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (i == 0) what += " " + std::to_string(it.v.i32);
    else if (it.id == attr::contents_depth) what += " depth=" + std::to_string(it.v.i32);
    else if (it.id == attr::finish) what += " finish";
    else if (it.id == attr::name) what += " name=" + std::string(it.text_view());
  }
  return record(self, what);
}
Status doc_end_run(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  return record(self, "end_run");
}
Status doc_end(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  return record(self, "doc_end");
}
// The document counts as closed even when `failing` makes this message answer a failure.
Status doc_close(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  doc_of(self)->open = 0;
  return record(self, "close");
}
// Fills in the open flag alone; other items stay as the caller passed them, and the answer is
// still 0.
Status doc_get(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::open_flag) items[i] = item_i32(attr::open_flag, doc_of(self)->open);
  return 0;
}

// Accepts messages the tests do not look at, so that they neither fail nor clutter the expected
// lists.
Status doc_ignore(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

class MarkupOda : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    host_register_module("quvoda", quvoda);
    host_register_module("quvxml", quvxml);
    // The tests look for these two texts in the log, with the destination's name in place of %1.
    host_message_define(580, 512, "%1 has no usable body file.");
    host_message_define(580, 743, "M743 %1");
    add_test_class({"TMUP", "DOC", "BASE.OBJECT", static_cast<int32_t>(sizeof(DocData)),
                    {{sel::event_out, doc_event},
                     {sel::end_run, doc_end_run},
                     {sel::doc_end, doc_end},
                     {sel::close, doc_close},
                     {sel::get_attrs, doc_get},
                     {sel::set_attrs, doc_ignore},
                     {sel::env_start, doc_ignore},
                     {sel::env_end, doc_ignore}},
                    {}});
    server_ = std::make_unique<ServerDouble>();
    ASSERT_TRUE(server_->ready());
    rec() = Recorder{};
    // The adapter is entered in the record after it is made, since `record` reads its data.
    ASSERT_EQ(host_new_inst("markup", "oda", &adapter_, nullptr, 0, nullptr), 0) << log_;
    rec().adapter = adapter_;
  }
  // The adapter is deleted before the record is emptied, because deleting it still sends the
  // remaining files their end and close.
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    rec() = Recorder{};
    server_.reset();
    GendocTest::TearDown();
  }

  // Makes a recording document and hands it over as the file that `id` stands for. It is marked
  // open first, so the adapter finds an open document if it asks. The adapter then ends and closes
  // it, so tests do not delete it.
  Object* file(int16_t id, const char* name) {
    Object* doc = nullptr;
    EXPECT_EQ(host_new_inst("tmup", "doc", &doc, nullptr, 0, nullptr), 0);
    std::snprintf(doc_of(doc)->name, sizeof doc_of(doc)->name, "%s", name);
    doc_of(doc)->open = 1;
    EXPECT_EQ(::send(adapter_, sel::set_attrs, item_obj(id, doc)), 0);
    return doc;
  }
  MarkupOdaData* data() { return markup_oda(adapter_); }
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const Sent& s : rec().sent) out.push_back(s.document + ": " + s.what);
    return out;
  }

  Object* adapter_ = nullptr;
  std::unique_ptr<ServerDouble> server_;
};

TEST_F(MarkupOda, NewEntersOptionsAndByvarsAndSetsGraphTitles) {
  MarkupOdaData* d = data();
  EXPECT_EQ(d->gtitle, 1);
  EXPECT_EQ(d->gfootnote, 1);
  ASSERT_NE(d->memory, nullptr);
  EXPECT_EQ(assoc_array_count(d->memory), 2);
  // Collected by key, so the test does not depend on the order in which the dictionary lists its
  // entries. Each entry must be the same object as the adapter's field.
  std::map<std::string, Object*> entries;
  for (int32_t i = 0; i < 2; ++i) {
    AttributeItem key{}, value{};
    ASSERT_TRUE(assoc_array_entry(d->memory, i, &key, &value));
    entries[std::string(key.text_view())] = value.v.obj;
  }
  EXPECT_EQ(entries, (std::map<std::string, Object*>{{"options", d->options}, {"byvars", d->byvars}}));
  // The event table is lent as a pointer, with its count.
  AttributeItem table[] = {item_of(attr::adapter_event_table, ty::pointer), item_of(attr::adapter_event_count, ty::i32)};
  ASSERT_EQ(::send(adapter_, sel::get_attrs, std::span(table)), 0);
  EXPECT_EQ(table[0].v.ptr, d->events);
  EXPECT_EQ(table[1].v.i32, 223);
}

TEST_F(MarkupOda, TermEndsContentsLevelsThenTheProcedure) {
  file(attr::adapter_document, "body");
  // Three open levels are closed from the inside out: 3 and 2 with event 9, level 1 with event
  // 177. Event 64 then ends the procedure, and the depth is left at 1.
  data()->contents_depth = 3;
  ASSERT_EQ(::send(adapter_, sel::term), 0) << log_;
  // What follows is the generic level's term.
  std::vector<std::string> own = sent();
  // The minimum keeps `resize` from padding a shorter list with empty strings, which would blur
  // the message of a failed comparison.
  own.resize(std::min<size_t>(own.size(), 5));
  EXPECT_EQ(own, (std::vector<std::string>{"body: end_run", "body: event 9 depth=3 finish",
                                              "body: event 9 depth=2 finish", "body: event 177 depth=1 finish",
                                              "body: event 64 finish"}));
  EXPECT_EQ(data()->contents_depth, 1);
}

TEST_F(MarkupOda, InitSendsTheProcedureNamedInANestedList) {
  file(attr::adapter_document, "body");
  AttributeItem inner[] = {item_text(attr::name, "FREQ")};
  // Both the request and its nested list carry a name; the nested "FREQ" is the one sent, not
  // "OUTER".
  ASSERT_EQ(::send(adapter_, sel::init, item_text(attr::name, "OUTER"), item_list(attr::continuation, inner, 1)), 0)
      << log_;
  ASSERT_FALSE(rec().sent.empty());
  EXPECT_EQ(sent().front(), "body: event 64 name=FREQ");
  EXPECT_EQ(data()->in_procedure, 1);
}

// A failing step is the answer, but the steps after it still run and the
// parent's term still ends the procedure.
TEST_F(MarkupOda, ATermThatFailsStillCleansUpAndSaysSo) {
  file(attr::adapter_document, "body");
  file(attr::contents_document, "contents");
  // Starting the procedure first gives `term` something to end, and the events this sends are then
  // dropped from the record.
  ASSERT_EQ(::send(adapter_, sel::init), 0) << log_;
  rec().sent.clear();
  rec().failing = "body:end_run";
  EXPECT_EQ(::send(adapter_, sel::term), st::reported);
  EXPECT_EQ(sent(), (std::vector<std::string>{"body: end_run", "contents: end_run", "body: event 64 finish"}));
  EXPECT_EQ(data()->in_procedure, 0);

  // `failing` is still set. `end_run` alone follows the same rule, reaching the contents file
  // after the body's failure, but does not end a procedure.
  rec().sent.clear();
  EXPECT_EQ(::send(adapter_, sel::end_run), st::reported);
  EXPECT_EQ(sent(), (std::vector<std::string>{"body: end_run", "contents: end_run"}));
}

// Every file is closed though one fails; the first failure is the answer.
TEST_F(MarkupOda, CloseFilesClosesEveryFileAfterAFailure) {
  file(attr::adapter_document, "body");
  file(attr::contents_document, "contents");
  file(attr::pages_document, "pages");
  file(attr::frame_document, "frame");
  rec().failing = "contents:doc_end";
  EXPECT_EQ(::send(adapter_, sel::close_files), st::reported);
  EXPECT_EQ(sent(), (std::vector<std::string>{"contents: doc_end", "pages: doc_end", "pages: close", "frame: doc_end",
                                              "frame: close", "body: doc_end", "body: close"}));
  for (MarkupFile kind : {MarkupFile::body, MarkupFile::contents, MarkupFile::pages, MarkupFile::frame})
    EXPECT_EQ(markup_oda_file(data(), kind), nullptr);
}

TEST_F(MarkupOda, CloseFilesCanCloseOneFile) {
  file(attr::adapter_document, "body");
  file(attr::frame_document, "frame");
  // Kind 4 is the frame file, and the body stays open and attached.
  EXPECT_EQ(::send(adapter_, sel::close_files, item_i32(attr::close_file_kind, 4)), 0);
  EXPECT_EQ(sent(), (std::vector<std::string>{"frame: doc_end", "frame: close"}));
  EXPECT_NE(markup_oda_file(data(), MarkupFile::body), nullptr);
}

// The body's end runs the tagset's events: it is written while the event
// table and the dictionaries are still there.
TEST_F(MarkupOda, DeleteClosesTheFilesBeforeWhatTheyBorrow) {
  file(attr::adapter_document, "body");
  file(attr::data_document, "data");
  ASSERT_EQ(host_delete(adapter_), 0) << log_;
  adapter_ = nullptr;
  // `record` would otherwise read the data of a deleted adapter if a message still came.
  rec().adapter = nullptr;
  // Two files with an end and a close each. The count is checked first, as the loop below would
  // pass on an empty list.
  ASSERT_EQ(rec().sent.size(), 4u);
  for (const Sent& s : rec().sent) EXPECT_TRUE(s.tables_live) << s.document << " " << s.what;
}

// A tagsets' context that has ended: no end is written, the file is closed
// and the log names the destination.
TEST_F(MarkupOda, ADeadTagContextClosesWithoutTheEnd) {
  file(attr::adapter_document, "body");
  TaskContext* tags = nullptr;
  ASSERT_EQ(xytrcrt(host_current_context(), "_O_TAGS", 7, 0, &tags), 0);
  data()->tag_context = tags;
  std::snprintf(data()->oda.destination_name, sizeof data()->oda.destination_name, "%s", "MARKUP");
  // The context is only marked as ended, which is enough for the end to be left out; the answer is
  // still 0.
  host_context_mark_dead(tags, true);
  EXPECT_EQ(::send(adapter_, sel::close_files), 0);
  EXPECT_EQ(sent(), (std::vector<std::string>{"body: close"}));
  EXPECT_NE(log_.find("M743 MARKUP"), std::string::npos) << log_;
  // The mark is taken back before TearDown deletes the adapter that was given this context.
  host_context_mark_dead(tags, false);
}

// A by-group directory of a destination split by by-group whose new body
// cannot start: the destination is reported closed (512).
TEST_F(MarkupOda, AByGroupBodyThatCannotStartClosesTheDestination) {
  // An adapter whose new body fails, as one in a directory that cannot be
  // written does.
  add_test_class({"TMUP", "SPLIT", "MARKUP.ODA", static_cast<int32_t>(sizeof(MarkupOdaData)),
                  {{sel::new_body, [](Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items,
                                      Callable*) -> Status {
                     // The mode is written into the record, which shows that the destination's own
                     // `newfile`, 5 here, is what is passed on.
                     rec().sent.push_back({"adapter", "new_body " + std::to_string(count ? items[0].v.i32 : 0), true});
                     (void)self;
                     // This status does not reach the caller: the directory's start logs the
                     // message and answers `st::reported` instead.
                     return st::stream_not_written;
                   }}},
                  {}});
  Object* split = nullptr;
  // The class inherits all but `new_body` from MARKUP.ODA, so the real directory handling runs and
  // meets the failing method.
  ASSERT_EQ(host_new_inst("tmup", "split", &split, nullptr, 0, nullptr), 0) << log_;
  MarkupOdaData* d = markup_oda(split);
  d->newfile = 5;
  std::snprintf(d->oda.destination_name, sizeof d->oda.destination_name, "%s", "MARKUP");
  // A zeroed node has no flags, so the first send is an ordinary directory. The same node is then
  // marked as a by-group's.
  OutputPathNode node{};
  EXPECT_EQ(::send(split, sel::directory_start, item_ptr(0, &node)), 0) << log_;
  EXPECT_TRUE(rec().sent.empty());  // not a by-group: no new body
  node.flags = pathflag::by_group;
  EXPECT_EQ(::send(split, sel::directory_start, item_ptr(0, &node)), st::reported);
  EXPECT_EQ(sent(), (std::vector<std::string>{"adapter: new_body 5"}));
  EXPECT_NE(log_.find("MARKUP has no usable body file."), std::string::npos) << log_;
  // TearDown knows only `adapter_`, so this second adapter is deleted here.
  host_delete(split);
}

// A longer name is cut without an error: 40 characters go in and the first 30 come back.
TEST_F(MarkupOda, ADeviceNameKeepsThirtyCharacters) {
  ASSERT_EQ(::send(adapter_, sel::set_attrs, item_text(attr::device, std::string(40, 'd'))), 0);
  AttributeItem got = item_of(attr::device, ty::text);
  ASSERT_EQ(::send(adapter_, sel::get_attrs, std::span(&got, 1)), 0);
  EXPECT_EQ(got.text_view(), std::string(30, 'd'));
}

}  // namespace

namespace {

// Objects nested past any fixed table open and close their contents entries
// in order; an end without its start leaves the depth at 0.
TEST_F(MarkupOda, NestedObjectsAtAnyDepthCloseTheirEntriesInOrder) {
  file(attr::adapter_document, "body");
  constexpr int32_t kDepth = 20;
  for (int32_t i = 0; i < kDepth; ++i)
    ASSERT_EQ(::send(adapter_, sel::add_object, item_text(attr::label, "L"), item_i32(attr::link_only, 1),
                     item_i32(attr::has_children, 1)),
              0)
        << log_;
  EXPECT_EQ(data()->object_depth, kDepth);
  EXPECT_EQ(data()->contents_depth, kDepth);
  // The opening events are dropped, so the list below holds the closing ones alone.
  rec().sent.clear();
  // Two more ends than starts are sent, 22 against 20. The surplus ones answer 0, send no event
  // and do not take the depths below 0.
  for (int32_t i = 0; i < kDepth + 2; ++i)
    ASSERT_EQ(::send(adapter_, sel::end_object, item_i32(attr::has_children, 1)), 0) << log_;
  ASSERT_EQ(rec().sent.size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(sent().front(), "body: event 9 finish depth=20");
  EXPECT_EQ(sent().back(), "body: event 9 finish depth=1");
  EXPECT_EQ(data()->object_depth, 0);
  EXPECT_EQ(data()->contents_depth, 0);
}

// One request and its outcome. An empty `sent` means that nothing may reach the document, not even
// the events for the part of the request that was well formed.
struct ElementCase {
  const char* why;
  std::vector<AttributeItem> items;
  int32_t selector;
  Status status;
  std::vector<std::string> sent;
};

TEST_F(MarkupOda, GenericElementsAreCheckedBeforeAnyEventIsSent) {
  file(attr::adapter_document, "body");
  // In the accepted start, event 127 opens the element, each attribute sends 129, 127 finishes,
  // 130 carries the data and 128 closes. The switch "true  " counts as TRUE despite its lower case
  // and trailing blanks.
  const ElementCase cases[] = {
      {"an attribute name without its value",
       {item_text(attr::element_tag, "t"), item_text(attr::element_attribute_name, "a")},
       sel::element_open,
       st::too_few_items,
       {}},
      {"a value before its name",
       {item_text(attr::element_tag, "t"), item_text(attr::element_attribute_name, "a"), item_text(attr::element_tag, "u"),
        item_text(attr::element_attribute_value, "1")},
       sel::element_open,
       st::too_few_items,
       {}},
      {"a switch that is neither TRUE nor FALSE",
       {item_text(attr::element_tag, "t"), item_text(attr::finish, "maybe")},
       sel::element_open,
       st::too_few_items,
       {}},
      {"a start with two attributes and data, closed at once",
       {item_text(attr::element_tag, "t"), item_text(attr::element_attribute_name, "a"),
        item_text(attr::element_attribute_value, "1"), item_text(attr::element_attribute_name, "b"),
        item_text(attr::element_attribute_value, "2"), item_text(attr::text, "x"), item_text(attr::finish, "true  ")},
       sel::element_open,
       0,
       {"body: event 127", "body: event 129", "body: event 129", "body: event 127 finish", "body: event 130",
        "body: event 128"}},
      {"an end", {item_text(attr::element_tag, "t")}, sel::element_close, 0, {"body: event 128"}},
  };
  for (const ElementCase& c : cases) {
    rec().sent.clear();
    // A copy, because the items are sent as a span that can be written to while the cases are
    // constant.
    std::vector<AttributeItem> items = c.items;
    EXPECT_EQ(::send(adapter_, c.selector, std::span(items)), c.status) << c.why;
    EXPECT_EQ(sent(), c.sent) << c.why;
  }
}

}  // namespace

namespace {

struct ByView {
  char text[16];
};
// Answers the by-line item from the stored text and leaves other items alone.
Status by_get(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto* v = reinterpret_cast<ByView*>(reinterpret_cast<char*>(self) + sizeof(Object));
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::byline) items[i] = item_text(attr::byline, v->text);
  return 0;
}

// The by-line of the current by-group: after the pending anchor, one event
// one level below the contents depth; none without the BYLINE option.
TEST_F(MarkupOda, TheByLineFollowsThePendingAnchor) {
  file(attr::adapter_document, "body");
  add_test_class({"TMUP", "BYVIEW", "BASE.OBJECT", static_cast<int32_t>(sizeof(ByView)), {{sel::get_attrs, by_get}}, {}});
  Object* view = nullptr;
  ASSERT_EQ(host_new_inst("tmup", "byview", &view, nullptr, 0, nullptr), 0);
  std::snprintf(reinterpret_cast<ByView*>(reinterpret_cast<char*>(view) + sizeof(Object))->text, 16, "%s", "Sex=F");
  genoda_set_by_view(data(), view);
  // This marks an anchor as pending. Event 4 with an empty name writes it and the mark falls back
  // to 0; the by-line then goes out as event 11 at depth 2 + 1 = 3.
  data()->references_started = 1;
  data()->contents_depth = 2;
  host_option_set("BYLINE", "");
  ASSERT_EQ(::send(adapter_, sel::byline), 0) << log_;
  EXPECT_EQ(sent(), (std::vector<std::string>{"body: event 4 name=", "body: event 11 depth=3"}));
  EXPECT_EQ(data()->references_started, 0);
  rec().sent.clear();
  host_option_set("NOBYLINE", "");
  ASSERT_EQ(::send(adapter_, sel::byline), 0) << log_;
  EXPECT_TRUE(rec().sent.empty());
  host_option_set("BYLINE", "");
  // The adapter lives until TearDown, so its pointer is cleared before the view it refers to is
  // deleted.
  data()->by_view = nullptr;
  host_delete(view);
}

}  // namespace

namespace {

// The by-group view is a class of the markup package, asked in any case.
TEST_F(MarkupOda, TheByViewIsAnsweredInAnyCase) {
  // The package is asked for as "Markup" while the class is registered in capitals, so the package
  // name is matched in any case too.
  for (const char* name : {"by_view", "BY_VIEW", "By_View"}) {
    ClassRecord* cls = nullptr;
    ASSERT_EQ(host_find_class("Markup", name, &cls), 0) << name << log_;
    // The markup module's own, over the common by-group view.
    EXPECT_EQ(cls->layout->name, "MARKUP.BY_VIEW");
    EXPECT_EQ(cls->parent->layout->name, "GENDOC.BY_VIEW");
  }
}

}  // namespace
