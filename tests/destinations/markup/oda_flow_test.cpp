// MARKUP.ODA around output objects, read through the events it sends to a
// recording body: references (`full_href`), contents entries (`make_dir`,
// `end_dir`), pages (`new_page`), system titles and footnotes, procedure
// titles and notes. Each event is written as its name and the items a
// tagset reads, so that a case reads like the trace a tagset would see.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../generic/gendoc/gendoc_fixture.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/adapter/oda.h"
#include "destinations/markup/quvxml.h"
#include "destinations/oda/include/tree_view.h"
#include "destinations/oda/quvoda.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/services/title_store.h"
#include "host/services/titles.h"
#include "tests/destinations/markup/event_recorder.h"
#include "tests/destinations/markup/server_double.h"
#include "yol/include/output_paths.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

using namespace testing_support;

namespace {

// A procedure title: its justification and text (the text's handle is the
// text itself, which the string manager below copies out).
struct Title {
  char justification;
  const char* text;
};
// The title class is registered with sizeof(Title) as its data size, so a Title lies directly
// behind the Object header. This holds only for objects of that class.
Title* title_of(Object* o) { return reinterpret_cast<Title*>(reinterpret_cast<char*>(o) + sizeof(Object)); }

// Answers by item id, filling just the justification and the text and leaving other items as they
// came. The text goes out as a bare pointer, which the caller treats as a string handle and takes
// to strings_get.
Status title_export(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::horizontal_justify) items[i].v.b = static_cast<uint8_t>(title_of(self)->justification);
    if (items[i].id == attr::text) items[i].v.ptr = const_cast<char*>(title_of(self)->text);
  }
  return 0;
}

// The other half of title_export: item 0 brings back the handle, which is really a C string, and
// item 3 receives it as text. With fewer than four items nothing is written and the status is
// still 0.
Status strings_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count >= 4) items[3] = item_text(attr::buffer, static_cast<const char*>(items[0].v.ptr));
  return 0;
}

// Joins a real MARKUP.ODA adapter to a recording document. A test sends the adapter a selector and
// compares the strings that gather in the shared body; the list grows until it is cleared, so a
// test that looks at one step alone clears it first.
class MarkupFlow : public GendocTest {
 protected:
  // Modules and test classes are registered before the first host_new_inst that names them, and
  // the title stores are emptied so that titles of an earlier test do not appear in this one's
  // events.
  void SetUp() override {
    GendocTest::SetUp();
    host_register_module("quvoda", quvoda);
    host_register_module("quvxml", quvxml);
    host_title_store_reset();
    host_titles_reset();
    add_recording_document();
    add_test_class({"TMUF", "TITLE", "BASE.OBJECT", static_cast<int32_t>(sizeof(Title)),
                    {{sel::export_interface, title_export}}, {}});
    add_test_class({"TMUF", "STRINGS", "BASE.OBJECT", 0, {{sel::get_string, strings_get}}, {}});
    server_ = std::make_unique<ServerDouble>();
    ASSERT_TRUE(server_->ready());
    // The body is shared by the tests, so it starts afresh here, before the adapter and the
    // document exist. The file name set next is the one that references show when a case gives
    // none of its own.
    body() = Body{};
    body().texts[attr::file_path] = "b.xml";
    body().numbers[attr::open_flag] = 1;
    ASSERT_EQ(host_new_inst("markup", "oda", &adapter_, nullptr, 0, nullptr), 0) << log_;
    ASSERT_EQ(host_new_inst("trec", "doc", &doc_, nullptr, 0, nullptr), 0);
    // Links the two: from here on the adapter has a document to send its events to.
    ASSERT_EQ(::send(adapter_, sel::set_attrs, item_obj(attr::adapter_document, doc_)), 0);
    pool_ = host_current_context()->pool;
  }
  // Titles and string managers made by a test go first, then the adapter, and only then the body
  // and the server double it worked with. The adapter can be null when an assertion ended SetUp
  // early.
  void TearDown() override {
    for (Object* o : owned_) host_delete(o);
    if (adapter_) host_delete(adapter_);
    body() = Body{};
    server_.reset();
    host_title_store_reset();
    GendocTest::TearDown();
  }

  MarkupOdaData* data() { return markup_oda(adapter_); }
  std::vector<std::string>& events() { return body().events; }

  // Puts an empty item in front as the place for the answer: full_href writes the reference there
  // and changes the item's id to href_text. The vector is taken by value, so a case's own items
  // stay as they were.
  std::string href(std::vector<AttributeItem> items) {
    items.insert(items.begin(), item_text(0, ""));
    EXPECT_EQ(::send(adapter_, sel::full_href, std::span(items)), 0) << log_;
    EXPECT_EQ(items[0].id, attr::href_text);
    return std::string(items[0].text_view());
  }

  // Adds one level to the output path. The node pointer goes in as the parent and comes back as
  // the new node; a null parent begins a top-level entry. Nodes come from the context's pool, so
  // tests do not delete them.
  OutputPathNode* level(OutputPathNode* parent, std::string_view name, std::string_view label = {},
                        uint32_t flags = 0) {
    OutputPathNode* node = parent;
    EXPECT_EQ(yolv::yoladdp(&node, pool_, 0, name.data(), size32(name.size()), 0, label.data(),
                            size32(label.size()), 0, flags),
              0);
    // Numbers the levels 1, 2, 3 in the order they are made, so no two nodes of a test share an
    // id. This is not the depth: the third node made in the folder test is still written with d=2.
    node->level_id = ++levels_;
    return node;
  }
  // The items have no ids of their own, so their order counts: the node, the body file, and the
  // reference that the events show as href.
  Status make_dir(OutputPathNode* node) {
    return ::send(adapter_, sel::make_dir, item_ptr(0, node), item_text(0, "b.xml"), item_text(0, "b.xml#IDX"));
  }

  // The fixture owns the object and deletes it in TearDown. The text is only pointed at, so it has
  // to outlive the title, as a string literal does.
  Object* title(char justification, const char* text) {
    Object* t = nullptr;
    EXPECT_EQ(host_new_inst("tmuf", "title", &t, nullptr, 0, nullptr), 0);
    *title_of(t) = {justification, text};
    owned_.push_back(t);
    return t;
  }

  Object* adapter_ = nullptr;
  Object* doc_ = nullptr;
  Pool* pool_ = nullptr;
  int32_t levels_ = 0;
  std::vector<Object*> owned_;
  std::unique_ptr<ServerDouble> server_;
};

// ---- references ----

struct HrefCase {
  const char* why;
  // An attribute not named in these two maps is set to an empty text or to 0 before the case runs.
  std::map<int16_t, std::string> adapter_texts;
  std::map<int16_t, int32_t> adapter_numbers;
  std::vector<AttributeItem> items;
  std::string expected;
};

TEST_F(MarkupFlow, ReferencesTakeTheirPrefixByHowThePathWasNamed) {
  // With its ending the name is 604 bytes, and "#IDX" makes the reference 608, well past 512.
  const std::string long_name = std::string(600, 'n') + ".xml";
  // The kind of path decides the joint: a slash by default, a dot for a catalog. A URL takes the
  // path's place and gets no joint added. That holds for a blank URL as well, so the graphics path
  // "g" does not show up in the reference.
  const HrefCase cases[] = {
      {"a physical path is joined to the name", {{attr::path_path, "out"}}, {}, {item_i32(attr::lookup_id, 0)},
       "out/b.xml"},
      {"a catalog path puts a dot between path and name",
       {{attr::path_path, "work"}}, {{attr::path_kind, attr::file_catalog}}, {item_i32(attr::lookup_id, 0)},
       "work.b.xml"},
      {"a path URL stands before the name as it is",
       {{attr::path_path, "out"}, {attr::path_url, "http://h/x/"}}, {}, {item_i32(attr::lookup_id, 0)},
       "http://h/x/b.xml"},
      {"a blank graphics-path URL gives no prefix",
       {{attr::gpath_path, "g"}, {attr::gpath_url, "   "}}, {{attr::gpath_kind, 1}},
       {item_i32(attr::lookup_id, 0), item_i32(attr::use_graphics_path, 1)}, "b.xml"},
      {"a given anchor ends the reference", {}, {}, {item_text(attr::transfer, "A7")}, "b.xml#A7"},
      {"a given file name takes no anchor of its own", {}, {}, {item_text(attr::file_path, "c.xml")}, "c.xml"},
      {"a reference longer than 512 bytes stays whole", {}, {},
       {item_text(attr::file_path, long_name), item_text(attr::transfer, "IDX")}, long_name + "#IDX"},
  };
  // The cases share one adapter, so all four texts and both kinds are set each time. Otherwise the
  // "out" of the first case would still stand before the names in the later ones.
  for (const HrefCase& c : cases) {
    for (int16_t id : {attr::path_path, attr::path_url, attr::gpath_path, attr::gpath_url})
      ASSERT_EQ(::send(adapter_, sel::set_attrs, item_text(id, c.adapter_texts.count(id) ? c.adapter_texts.at(id) : "")), 0);
    for (int16_t id : {attr::path_kind, attr::gpath_kind})
      ASSERT_EQ(::send(adapter_, sel::set_attrs, item_i32(id, c.adapter_numbers.count(id) ? c.adapter_numbers.at(id) : 0)), 0);
    EXPECT_EQ(href(c.items), c.expected) << c.why;
  }
}

// ---- contents entries ----

TEST_F(MarkupFlow, AFolderReachedTwiceHasOneEntry) {
  // Labels have to be on for the first leaf to be written as "Summary statistics". The second leaf
  // has no label and falls back to its name.
  host_option_set("LABEL", "");
  OutputPathNode* proc = level(nullptr, "Means");
  OutputPathNode* first = level(proc, "Summary", "Summary statistics", pathflag::leaf);
  OutputPathNode* second = level(proc, "Moments", {}, pathflag::leaf);
  // The folder is passed twice, as happens when each leaf is reached through its parent. Four
  // calls give three events, because the first call marks the folder as announced and the second
  // finds the mark.
  for (OutputPathNode* node : {proc, first, proc, second}) ASSERT_EQ(make_dir(node), 0) << log_;
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "proc_branch s=ContentProcName t=Means href=b.xml#IDX listed=1 n=Means d=1",
                          "leaf s=ContentItem t=Summary statistics href=b.xml#IDX listed=1 n=Summary d=2",
                          "leaf s=ContentItem t=Moments href=b.xml#IDX listed=1 n=Moments d=2"}));
  EXPECT_TRUE(proc->flags & pathflag::announced);
  events().clear();
  // Only a folder that was announced gets a closing event. The one made next never went through
  // make_dir, so the same call for it sends nothing, and one event is all that is left.
  ASSERT_EQ(::send(adapter_, sel::dirf, item_ptr(0, proc)), 0) << log_;
  OutputPathNode* never = level(nullptr, "Other");
  ASSERT_EQ(::send(adapter_, sel::dirf, item_ptr(0, never)), 0) << log_;
  EXPECT_EQ(events(), (std::vector<std::string>{"proc_branch d=2 /"}));
}

TEST_F(MarkupFlow, WithoutLabelsAnEntryCarriesTheName) {
  // With labels off, the leaf's label "Summary statistics" is passed over and its name is written
  // both as the text t and as n.
  host_option_set("NOLABEL", "");
  OutputPathNode* proc = level(nullptr, "Means");
  OutputPathNode* leaf = level(proc, "Summary", "Summary statistics", pathflag::leaf);
  ASSERT_EQ(make_dir(proc), 0) << log_;
  ASSERT_EQ(make_dir(leaf), 0) << log_;
  EXPECT_EQ(events().back(), "leaf s=ContentItem t=Summary href=b.xml#IDX listed=1 n=Summary d=2");
  host_option_set("LABEL", "");
}

// ---- pages ----

TEST_F(MarkupFlow, ANewPageBreaksAnchorsAndTitlesTheNext) {
  // Marks a page as already open, so that the new one has something to break from.
  data()->page_open = 1;
  ASSERT_EQ(::send(adapter_, sel::new_page, item_i32(attr::page_begin, 1)), 0) << log_;
  // The pages file's entry links to the anchor the page begins with.
  EXPECT_EQ(events(), (std::vector<std::string>{"pagebreak s=Body", "anchor n=IDX",
                                                "page_anchor s=PagesItem href=b.xml#IDX", "page_setup d=1",
                                                "page_setup / d=1", "no_system_titles"}));
  // Both counters move from 0 to 1 here; the closing call below moves only the first, which is how
  // the two come to differ.
  EXPECT_EQ(data()->page_counter, 1);
  EXPECT_EQ(data()->page_number, 1);
  events().clear();
  // Closing: the page counter only, and no page anchor.
  ASSERT_EQ(::send(adapter_, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::closing_page, 1)), 0);
  EXPECT_EQ(data()->page_counter, 2);
  EXPECT_EQ(data()->page_number, 1);
  // rfind with position 0 tests only the start of the string, so this catches a page_anchor event
  // whatever items follow its name.
  for (const std::string& e : events()) EXPECT_NE(e.rfind("page_anchor", 0), 0u) << e;
}

// ---- system titles ----

struct TitleCase {
  const char* why;
  // A line number left out between two others still takes up a row, as the second case shows.
  std::vector<std::pair<int32_t, std::vector<std::pair<char, const char*>>>> lines;  // line number, (justify, text)
  std::vector<std::string> events;
};

TEST_F(MarkupFlow, SystemTitlesAreAContainerOfOneTwoOrFourColumns) {
  // The columns depend on all the lines together. Centred titles alone need one column of 100%,
  // left with right two of 50%, and a centred title beside a side one needs 33 + 17 + 17 + 33 =
  // 100. The centred title then spans the middle two, 34%, and a missing left title becomes an
  // empty cell of 33%, so the right one keeps its place. Empty cells have no closing event.
  const TitleCase cases[] = {
      {"a left and a right title share a line half and half",
       {{1, {{'L', "Left"}, {'R', "Right"}}}},
       {"system_title_group d=1", "title_container s=SysTitleAndFooterContainer", "title_container_specs",
        "title_container_spec cw=50% j=C", "title_container_spec cw=50% j=C", "title_container_specs /",
        "title_container_row", "system_title t=Left s=SystemTitle d=1 w=50% j=L", "system_title / d=1",
        "system_title t=Right s=SystemTitle d=1 w=50% j=R", "system_title / d=1", "title_container_row /",
        "title_container /", "system_title_group / d=1"}},
      {"lines 1 and 4 leave two empty rows",
       {{1, {{'C', "One"}}}, {4, {{'C', "Four"}}}},
       {"system_title_group d=1", "title_container s=SysTitleAndFooterContainer", "title_container_specs",
        "title_container_spec cw=100% j=C", "title_container_specs /", "title_container_row",
        "system_title t=One s=SystemTitle d=1 j=C", "system_title / d=1", "title_container_row /",
        "title_container_row", "system_title s=SystemTitle span=1 d=1", "title_container_row /",
        "title_container_row", "system_title s=SystemTitle span=1 d=1", "title_container_row /",
        "title_container_row", "system_title t=Four s=SystemTitle d=1 j=C", "system_title / d=1",
        "title_container_row /", "title_container /", "system_title_group / d=1"}},
      {"four columns: a centred title beside a right one after an empty third, alone over all four",
       {{1, {{'C', "Mid"}, {'R', "Right"}}}, {2, {{'C', "Alone"}}}},
       {"system_title_group d=1", "title_container s=SysTitleAndFooterContainer", "title_container_specs",
        "title_container_spec cw=33% j=C", "title_container_spec cw=17% j=C", "title_container_spec cw=17% j=C",
        "title_container_spec cw=33% j=C", "title_container_specs /", "title_container_row",
        "system_title s=SystemTitle w=33% d=1", "system_title t=Mid s=SystemTitle d=1 w=34% span=2 j=C",
        "system_title / d=1", "system_title t=Right s=SystemTitle d=1 w=33% j=R", "system_title / d=1",
        "title_container_row /", "title_container_row", "system_title t=Alone s=SystemTitle d=1 span=4 j=C",
        "system_title / d=1", "title_container_row /", "title_container /", "system_title_group / d=1"}},
  };
  for (const TitleCase& c : cases) {
    host_title_store_reset();
    for (const auto& [number, parts] : c.lines) {
      TitleLineBuilder line;
      // The justification goes in before the text it applies to, so one line can hold a left and a
      // right part.
      for (const auto& [j, text] : parts) line.justify(j).text(text);
      ASSERT_EQ(line.store(titlestore::titles, number), 0);
    }
    events().clear();
    ASSERT_EQ(::send(adapter_, sel::system_titles, item_i32(0, 0), item_i32(0, 0)), 0) << c.why << log_;
    EXPECT_EQ(events(), c.events) << c.why;
  }
}

TEST_F(MarkupFlow, FootnotesAreWrittenOncePerPageAndOnlyTitlesSayThereAreNone) {
  AttributeItem answer = item_i32(attr::titles_written, -1);
  // The first item chooses between footnotes, 1, and titles, 0. Nothing is stored yet, and the
  // three calls together send two events, none of them about footnotes.
  ASSERT_EQ(::send(adapter_, sel::system_titles, item_i32(0, 1), item_i32(0, 0), answer), 0);
  ASSERT_EQ(::send(adapter_, sel::system_titles, item_i32(0, 0), item_i32(0, 1)), 0);
  ASSERT_EQ(::send(adapter_, sel::system_titles, item_i32(0, 0), item_i32(0, 0)), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"page_setup d=1", "no_system_titles"}));
  // The footnote is stored after a footnote call that found none. That empty call does not use up
  // the page's one writing, so the next call still sends the group.
  ASSERT_EQ(TitleLineBuilder().text("Foot").store(titlestore::footnotes, 1), 0);
  events().clear();
  ASSERT_EQ(::send(adapter_, sel::system_titles, item_i32(0, 1), item_i32(0, 0)), 0);
  // The events are not cleared before the repeated call, so an unchanged count means that it added
  // nothing.
  const size_t once = events().size();
  EXPECT_GT(once, 0u);
  EXPECT_EQ(events().front(), "system_footer_group d=1");
  ASSERT_EQ(::send(adapter_, sel::system_titles, item_i32(0, 1), item_i32(0, 0)), 0);
  EXPECT_EQ(events().size(), once) << "the second call of the page writes nothing";
}

// ---- graph titles ----

// A graph's title lines go out whole, each segment as it was given; a
// segment after a link record is left out.
TEST_F(MarkupFlow, GraphTitleSegmentsAreWrittenWhole) {
  // Long enough to show up a segment that was cut to a buffer or split into several puts: it has
  // to arrive in one put event.
  const std::string long_text(5000, 'x');
  ASSERT_EQ(TitleLineBuilder().text(long_text).store(titlestore::titles, 1), 0);
  // Only the segment directly after the link is dropped; "B" comes later and is written again.
  ASSERT_EQ(TitleLineBuilder().text("A").link("u").text("skipped").text("B").store(titlestore::titles, 2), 0);
  ASSERT_EQ(::send(adapter_, sel::graph_titles, item_ptr(0, nullptr)), 0) << log_;
  EXPECT_EQ(events(), (std::vector<std::string>{"title d=1 s=SystemTitle", "put " + long_text, "title s=SystemTitle /",
                                                "title d=1 s=SystemTitle", "put A", "put B", "title s=SystemTitle /"}));
}

// ---- procedure titles and notes ----

TEST_F(MarkupFlow, ProcedureNotesAreNamedByTheirPrefixAndTenAreShown) {
  Object* strings = nullptr;
  ASSERT_EQ(host_new_inst("tmuf", "strings", &strings, nullptr, 0, nullptr), 0);
  owned_.push_back(strings);
  // The prefix picks the event and is removed from the text: "%2z" makes a warning, "%z" an error,
  // and no prefix a plain procedure title. The blank after "%z" belongs to the text and stays.
  // Lower-case justifications come out as capitals.
  std::vector<Object*> titles = {title('c', "%2zMind the gap"), title('L', "%z Bad"), title('r', "Plain")};
  // Brings the list to 3 + 8 = 11 titles, one more than is shown.
  for (int i = 0; i < 8; ++i) titles.push_back(title(0, "More"));
  // The list travels as a count and a pointer to the vector's own storage, so the vector must not
  // grow between here and the send.
  AttributeItem list = item_of(attr::title_slots, kObjectArrayType);
  list.v.counted.len = static_cast<uint16_t>(titles.size());
  list.p.ptr = titles.data();
  ASSERT_EQ(::send(adapter_, sel::new_title, item_obj(attr::string_manager, strings), list,
                   item_i32(attr::title_position, 2)),
            0)
      << log_;
  // Ten titles of one event each, plus the opening and closing of the group, make 12. The ASSERT
  // stops the test before the indexes up to 11 are used on a shorter list.
  ASSERT_EQ(events().size(), 12u) << "a group around the first ten";
  EXPECT_EQ(events()[0], "proc_note_group d=1");
  EXPECT_EQ(events()[1], "warning s=warncontent j=C d=1 t=Mind the gap");
  EXPECT_EQ(events()[2], "error s=errorcontent j=L d=1 t= Bad");
  EXPECT_EQ(events()[3], "proc_title s=ProcTitle j=R d=1 mark=1 t=Plain");
  EXPECT_EQ(events()[11], "proc_note_group / d=1");
}

// ---- the tree view ----

// A tree's two columns are described to the tagset, inside one heading over
// both when the tree has a title.
TEST_F(MarkupFlow, TreeColumnsAreDescribedUnderTheirTitle) {
  // The session routes the markup tree view to the root one until the markup
  // table classes land; the class itself is the markup module's.
  host_catalog_route("markup", "tree_view", "quvxml");
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
  Object* view = nullptr;
  ASSERT_EQ(host_new_inst("markup", "tree_view", &view, &own_pool), 0) << log_;
  // Checks that the route led to the markup class before the instance data is read as
  // TreeViewData, which would be meaningless for an object of another class.
  ASSERT_EQ(view->cls->layout->name, "MARKUP.TREE_VIEW");
  auto* d = data_of<TreeViewData>(view, view->cls);
  d->view.adapter = adapter_;
  // The line only points at these two buffers, and the numbers beside them are the text lengths: 9
  // for "Intercept" and 7 for "1.5 + x".
  char left[] = "Intercept", right[] = "1.5 + x";
  TreeLine line{nullptr, nullptr, 9, 9, left, 7, 7, right};
  d->first_line = &line;
  // Runs the same view without a title and then with one. The heading text and its length are
  // separate fields and have to be set together.
  for (const char* title : {"", "Model"}) {
    std::snprintf(d->heading, sizeof d->heading, "%s", title);
    d->heading_length = static_cast<int32_t>(std::strlen(title));
    events().clear();
    ASSERT_EQ(::send(view, sel::header_specs), 0) << log_;
    std::vector<std::string> expected = {"table_headers", "sub_header_colspec col=1 j=l s=none", "sub_header_colspec col=2 j=l s=none",
                                         "table_headers /"};
    if (*title) {
      // With a title the heading opens straight after table_headers and closes just before its
      // end, so both column descriptions fall inside it, and it covers columns 1 to 2.
      expected.insert(expected.begin() + 1, "header_spec t=Model from=1 to=2 s=none");
      expected.insert(expected.end() - 1, "header_spec /");
    }
    EXPECT_EQ(events(), expected) << title;
  }
  // The counter lives in the document's body, not in the view: pre_table takes the 4 set here and
  // leaves 5 behind.
  body().numbers[attr::table_counter] = 4;
  ASSERT_EQ(::send(view, sel::pre_table), 0) << log_;
  EXPECT_EQ(body().numbers[attr::table_counter], 5) << "every tree is one more table";
  // The line is a local of this test and the adapter belongs to the fixture, so both are taken out
  // of the view before it is deleted and its deletion finds neither.
  d->first_line = nullptr;
  d->view.adapter = nullptr;
  host_delete(view);
}

}  // namespace
