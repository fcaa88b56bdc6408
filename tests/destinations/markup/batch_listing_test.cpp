// A line-printer listing as the markup body's verbatim events, written by
// the trace tagset and read back as a short form: "[" and "]" the container's
// start and finish, "P" a new page the adapter was asked for, a line's text,
// "_" an empty line.
#include <sstream>

#include "destinations/markup/views/batch_listing.h"
#include "support/class_builder.h"
#include "tests/destinations/markup/table_fixture.h"

using namespace testing_support;

namespace {

// Both globals are the callbacks' only link to the running test, since a method is a plain
// function. The table test sets the count before each listing, and listing() sets the document
// before its first line.
int32_t g_saved_titles = 0;
Object* g_document = nullptr;

// Answers the saved title count and marks any other item attr_not_set, while the call itself still
// returns 0. A caller therefore has to read each item's status.
Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::title_slot_count) {
      answer_i32(items[i], g_saved_titles);
      items[i].status = 0;
    } else {
      items[i].status = st::attr_not_set;
    }
  }
  return 0;
}
// A new page shows in the file as an event of its own.
Status adapter_new_page(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  return send(g_document, sel::event_out, item_text(0, "new_page"), item_i32(attr::empty, 1));
}

struct Line {
  char kind;
  char control;
  const char* text;
};

// Registers the double's class and makes one instance for each test. The base fixture is set up
// first and torn down last, so the instance lives entirely inside it.
class MarkupBatch : public MarkupFileTest {
 protected:
  void SetUp() override {
    MarkupFileTest::SetUp();
    add_test_class({"TEST", "MUPBAT", "BASE.OBJECT", 0,
                    {{sel::get_attrs, adapter_get}, {sel::new_page, adapter_new_page}}, {}});
    ASSERT_EQ(host_new_inst("test", "mupbat", &adapter_, nullptr), 0);
  }
  void TearDown() override {
    host_delete(adapter_);
    MarkupFileTest::TearDown();
  }

  // The listing's short form, and the container state after its end.
  std::string listing(const std::vector<Line>& lines, int32_t* depth_after = nullptr) {
    EXPECT_NE(open(), nullptr);
    g_document = doc_;
    BatchListingState state{};
    for (const Line& l : lines)
      EXPECT_EQ(markup_batch_line(&state, adapter_, doc_, l.kind, l.control, l.text), 0) << log_;
    EXPECT_EQ(markup_batch_end(&state, doc_), 0) << log_;
    EXPECT_EQ(state.container, batchcontainer::never);
    // The depth is read after the end call but before close(), while the document is still open.
    if (depth_after) *depth_after = markup_doc(doc_)->calls->flags.depth();
    return short_form(close());
  }

  static std::string short_form(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    auto add = [&out](const std::string& t) { out += (out.empty() ? "" : " ") + t; };
    bool second = false;  // an empty element writes its start line twice
    while (std::getline(in, line)) {
      if (line.rfind("verbatim_container start:", 0) == 0) add("[");
      if (line.rfind("verbatim_container finish:", 0) == 0) add("]");
      const bool empty = line.rfind("new_page start:", 0) == 0 || line.rfind("verbatim_text start:", 0) == 0;
      // The flag flips on each empty element's line. The first line of a pair sets it to true and
      // is kept, and the repeat sets it back to false and is skipped. This relies on the two lines
      // following each other with no other empty element between them.
      if (empty && (second = !second) == false) continue;
      if (line.rfind("new_page start:", 0) == 0) add("P");
      if (line.rfind("verbatim_text start:", 0) == 0) {
        // The 7 is the length of " value=", so "value=a dest_file=body" yields "a". The text ends
        // at the next blank, which is why the cases use one-word texts. With no blank left, the
        // oversized length makes substr run to the line's end.
        const size_t at = line.find(" value=");
        add(at == std::string::npos ? "_" : line.substr(at + 7, line.find(' ', at + 7) - at - 7));
      }
    }
    return out;
  }

  Object* adapter_ = nullptr;
};

TEST_F(MarkupBatch, LinesAndTheirContainers) {
  const struct {
    const char* what;
    int32_t saved_titles;
    std::vector<Line> lines;
    const char* form;
  } cases[] = {
      {"the first data line opens without a break", 0, {{'d', ' ', "a"}, {'d', ' ', "b"}}, "[ a b ]"},
      {"a 't' closes, the next line starts a page", 0, {{'d', ' ', "a"}, {'t', ' ', ""}, {'d', ' ', "b"}},
       "[ a ] P [ b ]"},
      {"a form feed", 0, {{'d', ' ', "a"}, {'d', '1', "b"}}, "[ a ] P [ b ]"},
      {"a form feed first is no break", 0, {{'d', '1', "a"}}, "[ a ]"},
      {"empty lines before 'O' and '-'", 0, {{'d', 'O', "a"}, {'d', '-', "b"}}, "[ _ a _ _ b ]"},
      {"an 'f' closes", 0, {{'d', ' ', "a"}, {'f', ' ', ""}, {'d', ' ', "b"}}, "[ a ] P [ b ]"},
      {"'h' lines without saved titles", 0, {{'h', ' ', "x"}, {'d', ' ', "a"}}, "[ x a ]"},
      {"'h' lines with saved titles", 2, {{'h', ' ', "x"}, {'d', ' ', "a"}}, "[ a ]"},
      {"'h' after a 'k' reopens", 0, {{'d', ' ', "a"}, {'k', ' ', ""}, {'h', ' ', "x"}, {'d', ' ', "b"}},
       "[ a ] [ x b ]"},
      {"a 'k' keeps the container at a form feed", 0, {{'d', ' ', "a"}, {'k', ' ', ""}, {'d', '1', "b"}}, "[ a b ]"},
      {"'k' lines only", 0, {{'k', ' ', ""}, {'K', ' ', ""}, {'b', ' ', ""}}, ""},
      {"an empty listing", 0, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_saved_titles = c.saved_titles;
    // Starting at -1 makes the check below fail unless listing() really stored a depth. Zero is
    // also expected of listings that never open a container.
    int32_t depth = -1;
    EXPECT_EQ(listing(c.lines, &depth), c.form);
    EXPECT_EQ(depth, 0);
  }
}

}  // namespace
