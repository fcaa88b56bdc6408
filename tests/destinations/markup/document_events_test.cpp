// The markup document's file and inline selectors as tagset events, written
// by the trace tagset: the opening and closing events of each kind of file
// with and without top and bottom matter (the flag stack always ends where
// it began), the on-load block, the frame layout, the raw-text markers, and
// the inline events, each pair of selectors leaving the stack as it was.
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/markup/document/document_files.h"
#include "support/class_builder.h"
#include "tests/destinations/markup/table_fixture.h"

using namespace testing_support;

namespace {

// An adapter double: its on-load count, and links named "<name>".
int32_t g_onloads = 0;
// Only the on-load count is answered. Other items come back as attr_not_set under a return of 0,
// so the document sees them as unset and not as a failed call.
Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::onload_count)
      answer_i32(items[i], g_onloads);
    else
      items[i].status = st::attr_not_set;
  }
  return 0;
}
// Item 0 is the caller's output buffer, so the search for the file path starts at item 1. A path
// of t.html gives <t.html>, and without a path the link is just <>.
Status adapter_href(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string link = "<";
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::file_path) link += std::string(items[i].text_view());
  link += ">";
  // The link is cut to the buffer's capacity before the copy: with room for 4 characters, <t.html>
  // is stored as <t.h. The length set below is that of the cut text.
  link.resize(std::min<size_t>(link.size(), items[0].v.counted.cap));
  std::copy(link.begin(), link.end(), static_cast<char*>(items[0].p.ptr));
  items[0].v.counted.len = static_cast<uint16_t>(link.size());
  items[0].p.text = static_cast<const char*>(items[0].p.ptr);
  return 0;
}

// Gives a document an adapter whose answers the test controls. The document only borrows the
// double: the fixture owns it, and every path that ends a document through this class detaches it
// first.
class MarkupFileEvents : public MarkupFileTest {
 protected:
  void SetUp() override {
    MarkupFileTest::SetUp();
    add_test_class(
        {"TEST", "MUPODA", "BASE.OBJECT", 0, {{sel::get_attrs, adapter_get}, {sel::full_href, adapter_href}}, {}});
    ASSERT_EQ(host_new_inst("test", "mupoda", &adapter_, nullptr), 0);
  }
  void TearDown() override {
    // A test that stops at a failed assertion can leave its document open and still pointing at
    // the double. Detaching comes before the delete so that the base teardown never meets a
    // document with a deleted adapter.
    if (doc_) markup_doc(doc_)->adapter = nullptr;
    host_delete(adapter_);
    MarkupFileTest::TearDown();
  }
  // A document of the trace tagset whose adapter is the double.
  Object* adapted(int32_t kind = 1) {
    Object* doc = open();
    if (doc) {
      // The adapter and kind are set only after open() has returned, so opening runs without the
      // double. The kind numbers are those listed in the table of
      // EveryKindOfFileEndsAtItsStartingDepth.
      markup_doc(doc)->adapter = adapter_;
      markup_doc(doc)->kind = kind;
    }
    return doc;
  }
  int32_t depth() const { return markup_doc(doc_)->calls->flags.depth(); }
  std::string end_and_read() {
    // The double is detached before closing, so whatever close() still writes is written without
    // an adapter.
    if (doc_) markup_doc(doc_)->adapter = nullptr;
    return close();
  }
  // Lines of an event; an empty event writes its line twice (its start and
  // finish lists both run, with the start's state).
  static int32_t events(const std::string& text, const std::string& event) {
    int32_t n = 0;
    // The blank after the name keeps "doc" from matching "doc_head", and the line-start check
    // skips names inside values. Finish lines match too, so an event with one start and one finish
    // counts 2, just as an empty one does.
    for (size_t at = text.find(event + " "); at != std::string::npos; at = text.find(event + " ", at + 1))
      if (at == 0 || text[at - 1] == '\n') ++n;
    return n;
  }
  Object* adapter_ = nullptr;
};

TEST_F(MarkupFileEvents, WithoutAnAdapterTheBodyInitializesAndHasNoScript) {
  ASSERT_NE(open(), nullptr);
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  ASSERT_EQ(call(sel::doc_end), 0) << log_;
  const std::string text = close();
  // A reverse search limited to position 0 is a starts-with test: initialize has to be the very
  // first event in the file.
  EXPECT_EQ(text.rfind("initialize start:", 0), 0u) << text;
  EXPECT_EQ(events(text, "javascript"), 0) << text;
  EXPECT_EQ(events(text, "code_link"), 0) << text;
  for (const char* e : {"doc", "doc_head", "doc_meta", "auth_oper", "doc_title", "stylesheet_link", "doc_body"})
    EXPECT_GE(events(text, e), 1) << e << "\n" << text;
  EXPECT_NE(text.find("doc_body finish:"), std::string::npos) << text;
  EXPECT_NE(text.find("doc finish:"), std::string::npos) << text;
}

TEST_F(MarkupFileEvents, OnLoadFunctionsInTheStartUpAndShutDownBlocks) {
  for (int32_t loads : {0, 3}) {
    SCOPED_TRACE(loads);
    g_onloads = loads;
    ASSERT_NE(adapted(), nullptr);
    ASSERT_EQ(call(sel::doc_start), 0) << log_;
    EXPECT_EQ(depth(), 2);  // the file and its body stay open
    ASSERT_EQ(call(sel::doc_end), 0) << log_;
    EXPECT_EQ(depth(), 0);
    const std::string text = end_and_read();
    EXPECT_EQ(events(text, "initialize"), 0) << text;
    EXPECT_EQ(events(text, "startup_function"), 2) << text;
    EXPECT_EQ(events(text, "shutdown_function"), 2) << text;
    // Each on-load function is an empty event in both the start-up and the shut-down block, and
    // each empty event takes two lines. Three functions therefore give 2 x 2 x 3 = 12 lines, and
    // none give 0.
    EXPECT_EQ(events(text, "windowload"), 4 * loads) << text;
    if (loads == 3) {
      EXPECT_NE(text.find("value=windowLoad_3()"), std::string::npos) << text;
      EXPECT_EQ(text.find("value=windowLoad_4()"), std::string::npos) << text;
    }
  }
}

// Every kind of file with and without its top and bottom matter ends with
// the flag stack at the depth it started from.
TEST_F(MarkupFileEvents, EveryKindOfFileEndsAtItsStartingDepth) {
  struct Kind {
    const char* what;
    int32_t kind;
    int32_t start;
  };
  // Contents and pages share one start selector, so only the document's kind tells them apart. All
  // seven kinds end through doc_end.
  const Kind kinds[] = {
      {"body", 1, sel::doc_start}, {"contents", 2, sel::contents_start},      {"pages", 3, sel::contents_start},
      {"frame", 4, sel::top_page}, {"style sheet", 5, sel::stylesheet_start}, {"code", 6, sel::code_start},
      {"data", 7, sel::data_start}};
  for (const Kind& k : kinds) {
    for (int32_t top : {0, 1}) {
      for (int32_t bottom : {0, 1}) {
        SCOPED_TRACE(std::string(k.what) + " no top " + std::to_string(top) + " no bottom " + std::to_string(bottom));
        ASSERT_NE(adapted(k.kind), nullptr);
        markup_doc(doc_)->prologue_off = top;
        markup_doc(doc_)->epilogue_off = bottom;
        // The log keeps growing across the combinations. Remembering its length limits the search
        // below to what this combination added.
        const size_t logged_before = log_.size();
        ASSERT_EQ(call(k.start), 0) << log_;
        ASSERT_EQ(call(sel::doc_end), 0) << log_;
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(log_.find("524", logged_before), std::string::npos) << log_;
        const std::string text = end_and_read();
        // Leaving out the bottom matter shows as one empty event, two lines, for every kind of
        // file. The matching event for the top is expected of the body file alone.
        EXPECT_EQ(events(text, "no_bottom"), 2 * bottom) << text;
        EXPECT_EQ(events(text, "no_top"), k.kind == 1 ? 2 * top : 0) << text;
      }
    }
  }
}

// Upper and lower case 'b' give the same layout, and a position of 0 is treated like 'l'. Top and
// bottom need one column, the sides two, and the contents come first for top, left and unset.
TEST(MarkupFrame, TheLayoutFollowsTheContentsPosition) {
  const struct {
    char position;
    const char* columns;
    bool contents_first;
  } cases[] = {{'b', "1", false}, {'B', "1", false}, {'t', "1", true},
               {'l', "2", true},  {'r', "2", false}, {0, "2", true}};
  for (const auto& c : cases) {
    const FrameLayout l = markup_frame_layout(c.position);
    EXPECT_STREQ(l.columns, c.columns) << c.position;
    EXPECT_EQ(l.contents_first, c.contents_first) << c.position;
  }
}

// The frame file: its code event carries the layout, the frames follow.
TEST_F(MarkupFileEvents, TheFrameFileWritesItsFrames) {
  ASSERT_NE(adapted(4), nullptr);
  // The items are read by position, three texts and then three objects, which is why their ids are
  // 0. One object is null, and the frame file must still be written through to its finish.
  ASSERT_EQ(call(sel::top_page, {item_text(0, "b"), item_text(0, "c"), item_text(0, "p"), item_obj(0, adapter_),
                                 item_obj(0, nullptr), item_obj(0, adapter_)}),
            0)
      << log_;
  ASSERT_EQ(call(sel::doc_end), 0) << log_;
  EXPECT_EQ(depth(), 0);
  const std::string text = end_and_read();
  const size_t code = text.find("top_code start:");
  ASSERT_NE(code, std::string::npos) << text;
  // Cutting out this one line makes sure the column count and type belong to the code event and
  // not to a later one.
  const std::string line = text.substr(code, text.find('\n', code) - code);
  // Two columns is what the layout test expects for a side or unset position, and it agrees with
  // the contents frame standing before the body frame below.
  EXPECT_NE(line.find("colcount=2"), std::string::npos) << line;
  EXPECT_NE(line.find("type=f"), std::string::npos) << line;
  EXPECT_LT(text.find("content_frame"), text.find("body_frame")) << text;
  EXPECT_NE(text.find("pages_frame"), std::string::npos) << text;
  EXPECT_NE(text.find("top_file finish:"), std::string::npos) << text;
}

TEST_F(MarkupFileEvents, RawTextMarkersAndTheSplitAndSpaceTexts) {
  ASSERT_NE(open(), nullptr);
  ASSERT_EQ(markup_set_text(doc_, MarkupText::raw_open, "["), 0);
  ASSERT_EQ(markup_set_text(doc_, MarkupText::raw_close, "]"), 0);
  const struct {
    const char* text;
    int32_t raw;
  } cases[] = {{"  [x]  ", 1}, {"[]", 0}, {"[X]", 1}, {"x]", 0}, {"[x", 0}, {"", 0}};
  // Blanks around the markers are ignored, but both markers must be there with something between
  // them: "  [x]  " is raw, while "[]" and "[x" are not. The answer starts as 7, so a method that
  // left it untouched would fail either way.
  for (const auto& c : cases) {
    AttributeItem items[2] = {item_text(0, c.text), item_i32(attr::positional, 7)};
    ASSERT_EQ(wobmth(doc_, nullptr, sel::no_clean, 2, items), 0);
    EXPECT_EQ(items[1].v.i32, c.raw) << '"' << c.text << '"';
  }
  // Without markers nothing is raw.
  ASSERT_EQ(markup_set_text(doc_, MarkupText::raw_open, ""), 0);
  ASSERT_EQ(markup_set_text(doc_, MarkupText::raw_close, ""), 0);
  AttributeItem items[2] = {item_text(0, "[x]"), item_i32(attr::positional, 7)};
  ASSERT_EQ(wobmth(doc_, nullptr, sel::no_clean, 2, items), 0);
  EXPECT_EQ(items[1].v.i32, 0);
  ASSERT_EQ(markup_set_text(doc_, MarkupText::split, "|"), 0);
  // The item goes in with an empty text, and the method is expected to put the split text in its
  // place.
  AttributeItem split = item_text(0, "");
  ASSERT_EQ(wobmth(doc_, nullptr, sel::get_split, 1, &split), 0);
  EXPECT_EQ(split.text_view(), "|");
}

// Each inline selector, or pair of them, leaves the flag stack where it was;
// a list finishes what it started, a rule is one element, every caption
// that was started is finished.
TEST_F(MarkupFileEvents, InlineSelectorsLeaveTheStackWhereItWas) {
  // Two points take four doubles. Coordinates are written as whole numbers cut toward zero, so 3.7
  // becomes 3, -2.2 becomes -2 and 2.9 becomes 2, where rounding would give 4 and 3.
  double points[] = {3.7, -2.2, 1.0, 2.9};
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::vector<AttributeItem>>> calls;
    std::vector<std::string> expected;  // lines that must be there, in order
  };
  // The newline after each coordinate pins the whole number, so 3.7 or 31 would not match. The
  // captions at T, L and an unknown X all send a start and a finish; the bottom one has its own
  // test below.
  const Case cases[] = {
      {"list",
       {{sel::list_start, {}}, {sel::list_entry, {item_text(0, "e")}}, {sel::list_end, {}}},
       {"contents_list start:", "list_entry start:", "contents_list finish:"}},
      {"rule", {{sel::line, {}}}, {"line start: event_name=line empty=1"}},
      {"break", {{sel::break_line, {}}}, {"breakline start:"}},
      {"anchor", {{sel::document_ref, {item_text(0, "a1")}}}, {"anchor start:"}},
      {"map and area",
       {{sel::map_start, {}},
        {sel::area,
         {item_text(attr::area_shape, "poly"), item_i32(attr::point_count, 2), item_ptr(attr::points, points)}},
        {sel::map_end, {}}},
       {"map start:", "map_area start:", "coordinate=3\n", "coordinate=-2\n", "coordinate=1\n", "coordinate=2\n",
        "map_area finish:", "map finish:"}},
      {"image", {{sel::image, {item_text(0, "i.png")}}}, {"image start:"}},
      {"link without adapter", {{sel::href, {item_text(0, "text"), item_text(0, "t.html")}}}, {"hyperlink start:"}},
      {"paragraph", {{sel::paragraph, {}}}, {"Paragraph start:"}},
      {"verbatim", {{sel::pre_start, {}}, {sel::pre_end, {}}}, {"verbatim start:", "verbatim finish:"}},
      {"centre", {{sel::center_start, {}}, {sel::center_end, {}}}, {"center start:", "center finish:"}},
      {"on-load",
       {{sel::OnLoad_Object_Start, {}}, {sel::OnLoad_Object_End, {}}},
       {"graph_fillin_block start:", "graph_onload start:", "graph_onload finish:"}},
      {"association",
       {{sel::association_start, {}}, {sel::association_end, {}}},
       {"association start:", "association finish:"}},
      {"top caption",
       {{sel::caption_start, {item_text(attr::caption_position, "T")}}, {sel::caption_end, {}}},
       {"caption start:", "caption finish:"}},
      {"left caption",
       {{sel::caption_start, {item_text(attr::caption_position, "L")}}, {sel::caption_end, {}}},
       {"caption start:", "caption finish:"}},
      {"another caption",
       {{sel::caption_start, {item_text(attr::caption_position, "X")}}, {sel::caption_end, {}}},
       {"caption start:", "caption finish:"}},
      {"stacked cell",
       {{sel::stacked_cell_start, {}},
        {sel::stacked_value_start, {item_text(attr::cell_text, "v")}},
        {sel::stacked_value_end, {}},
        {sel::stacked_cell_end, {}}},
       {"stacked_cell start:", "stacked_value start:", "stacked_value finish:", "stacked_cell finish:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(open(), nullptr);
    for (int32_t i = 0; i < 120; ++i) {  // more than the stack holds
      // The pair is copied on every round, so a call that writes into its items cannot change what
      // later rounds send.
      for (auto call_items : c.calls) ASSERT_EQ(call(call_items.first, call_items.second), 0) << log_;
      ASSERT_EQ(depth(), 0);
    }
    const std::string text = close();
    size_t at = 0;
    for (const std::string& e : c.expected) {
      // Each search starts where the previous text was found, which enforces the order. Once a
      // text is missing the position is no longer usable, hence the break below.
      at = text.find(e, at);
      EXPECT_NE(at, std::string::npos) << e << "\n" << text.substr(0, 2000);
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(log_.find("523"), std::string::npos);
  }
}

// A caption at the bottom sends nothing of its own.
TEST_F(MarkupFileEvents, ABottomCaptionSendsNoEvent) {
  // Both calls must succeed although neither writes anything: the end has to know that its start
  // sent no event, or it would write a finish with nothing to close.
  ASSERT_NE(open(), nullptr);
  ASSERT_EQ(call(sel::caption_start, {item_text(attr::caption_position, "B")}), 0) << log_;
  ASSERT_EQ(call(sel::caption_end), 0) << log_;
  EXPECT_EQ(close().find("caption"), std::string::npos);
}

TEST_F(MarkupFileEvents, AStringPutThroughTheTagset) {
  ASSERT_NE(open(), nullptr);
  // The two flags choose different events. With keep_blanks the text goes out as put_value with
  // a<b unchanged, and with end_line it goes out as put_value_cr with the sign escaped to a&lt;b.
  ASSERT_EQ(call(sel::put_string, {item_text(0, "a<b"), item_i32(attr::keep_blanks, 1)}), 0) << log_;
  ASSERT_EQ(call(sel::put_string, {item_text(0, "a<b"), item_i32(attr::end_line, 1)}), 0) << log_;
  const std::string text = close();
  EXPECT_NE(text.find("put_value start: event_name=put_value empty=1 state=start value=a<b dest_file=body\n"),
            std::string::npos)
      << text;  // raw: as it was given
  EXPECT_NE(text.find("put_value_cr start: event_name=put_value_cr empty=1 state=start value=a&lt;b dest_file=body\n"),
            std::string::npos)
      << text;
}

// An item of a type its event's row does not take answers the row's status
// (naming the event and the item) and sends no tagset event.
TEST_F(MarkupFileEvents, AnItemOfTheWrongTypeAnswersTheEventsStatus) {
  struct Case {
    const char* what;
    int32_t selector;
    std::vector<AttributeItem> items;
    const char* event;  // the tagset event the call would send
  };
  // In each case the leading items are well formed and only the last has the wrong type: a text
  // where a number is taken, or a number where a text is taken. The status can then come only from
  // that item.
  const Case cases[] = {
      {"put_string end_line", sel::put_string, {item_text(0, "a"), item_text(attr::end_line, "yes")}, "put_value"},
      {"href anchor", sel::href, {item_text(0, "t"), item_text(0, "t.html"), item_text(attr::anchor, "2")}, "hyperlink"},
      {"image alt_text", sel::image, {item_text(0, "i.png"), item_i32(attr::alt_text, 3)}, "image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(status_is(call(c.selector, c.items), ev::item_type)) << log_;
    // The refusal must come before the event is pushed, so the stack is still empty and the file
    // holds no line of that event.
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(events(close(), c.event), 0);
  }
}

}  // namespace
