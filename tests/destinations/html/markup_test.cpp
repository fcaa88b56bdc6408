// Text markup: font tags or spans, the entity table of text cleaning, inline
// functions, the markup test of cleaning, and the simple tags.
#include "destinations/html/document/html_writer.h"
#include "host/core/encodings.h"
#include "html_fixture.h"

namespace {
using namespace html_test;

class Markup : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    element("Bold", {item_i32(attr::font_weight, 7)});
    element("Font", {item_text(attr::font_face, "Arial"), size_item(attr::font_size, 12, 1),
                     item_text(attr::foreground_color, "red")});
    element("Plain", {});
    doc_ = document();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    if (doc_) host_delete(doc_);
    HtmlTest::TearDown();
  }
  std::string fonts(const std::string& element_name, int32_t css) {
    html_doc(doc_)->css = css;
    EXPECT_EQ(within(doc_, element_name, [&] { return send(doc_, sel::font_start); }), 0) << log_;
    EXPECT_EQ(within(doc_, element_name, [&] { return send(doc_, sel::font_end); }), 0) << log_;
    return written(doc_);
  }
  std::string put(std::string_view text) {
    EXPECT_EQ(send(doc_, sel::put_string, {item_text(0, text), item_i32(attr::word_mode, -1)}), 0) << log_;
    return written(doc_);
  }
  Object* doc_ = nullptr;
};

TEST_F(Markup, FontTagsOrNothing) {
  EXPECT_EQ(fonts("Bold", 0), "<b></b>");
  // A size with a unit (12pt) keeps its resolved form: the HTML font size 4.
  EXPECT_EQ(fonts("Font", 0), "<font  face=\"Arial\" size=\"4\" color=\"red\"></font>");
  EXPECT_EQ(fonts("Font", 1), "");
  EXPECT_EQ(html_doc(doc_)->font_depth, 0);
}

// Past fifty open fonts the stack grows, so every closing tag still matches.
TEST_F(Markup, DeepFontNestingClosesEveryTag) {
  constexpr int kDepth = 60;
  ASSERT_EQ(within(doc_, "Bold",
                   [&] {
                     for (int i = 0; i < kDepth; ++i)
                       if (Status s = send(doc_, sel::font_start); failed(s)) return s;
                     for (int i = 0; i < kDepth; ++i)
                       if (Status s = send(doc_, sel::font_end); failed(s)) return s;
                     return Status{0};
                   }),
            0);
  std::string want;
  for (int i = 0; i < kDepth; ++i) want += "<b>";
  for (int i = 0; i < kDepth; ++i) want += "</b>";
  EXPECT_EQ(written(doc_), want);
}

TEST_F(Markup, UserTextIsEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"a<b", "a&lt;b"},
      {"R&D", "R&amp;D"},
      {"\"q\"", "&quot;q&quot;"},
      {"&lt;", "&amp;lt;"},
      {std::string("\x01\x02\x04"), "&#169;&#174;&#153;"},
      {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(put(text), want) << text;
}

// Ready-made markup stays uncleaned only where the document cleans its own text.
TEST_F(Markup, NoCleanOnlyForTheDocumentsOwnMarkup) {
  const std::pair<std::string, int32_t> cases[] = {
      {"<b>", 1}, {"  <>  ", 1}, {"<", 0}, {"x<b>", 0}, {"   ", 0}, {"", 0}, {"<b> x", 0},
  };
  for (const auto& [text, want] : cases) {
    AttributeItem answer = item_i32(0, 7);
    html_doc(doc_)->own_markup = 1;
    ASSERT_EQ(send(doc_, sel::no_clean, {item_text(0, text), answer}), 0);
    AttributeItem ask[] = {item_text(0, text), item_i32(0, 7)};
    ASSERT_EQ(wobmth(doc_, nullptr, sel::no_clean, 2, ask), 0);
    EXPECT_EQ(ask[1].v.i32, want) << "'" << text << "'";
    html_doc(doc_)->own_markup = 0;
    ask[1].v.i32 = 7;
    ASSERT_EQ(wobmth(doc_, nullptr, sel::no_clean, 2, ask), 0);
    EXPECT_EQ(ask[1].v.i32, 0) << "user text '" << text << "'";
  }
}

TEST_F(Markup, InlineFunctions) {
  struct Case {
    const char* name;
    int32_t state;
    const char* argument;
    std::string want;
  };
  const Case cases[] = {
      {"nbspace", 0, "", ""},           {"Newline", 69, "2", "2"},     {"super", 69, "2", "<sup>2</sup>"},
      {"sub", 69, "i", "<sub>i</sub>"}, {"span", 1, "x", "x</span>"}, {"span", 0, "x", "<span>x"},
  };
  for (const Case& c : cases) {
    GenString result{};
    ASSERT_EQ(send(doc_, sel::format_function, {item_text(attr::function_name, c.name),
                                                item_i32(attr::function_state, c.state),
                                                item_text(attr::function_argument, c.argument),
                                                item_ptr(attr::function_result, &result)}),
              0);
    EXPECT_EQ(std::string(result.text ? result.text : "", static_cast<size_t>(result.length)), c.want) << c.name;
    free_gen_string(doc_->pool, &result);
    EXPECT_EQ(genio_doc(doc_)->capture_on, 0);
  }
  EXPECT_EQ(written(doc_), "");
}

// An inline capture longer than the capture buffer's first size is kept whole.
TEST_F(Markup, LongInlineFunctionIsKeptWhole) {
  const std::string argument(5000, 'x');
  GenString result{};
  ASSERT_EQ(send(doc_, sel::format_function, {item_text(attr::function_name, "super"),
                                              item_text(attr::function_argument, argument),
                                              item_ptr(attr::function_result, &result)}),
            0);
  EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), "<sup>" + argument + "</sup>");
  free_gen_string(doc_->pool, &result);
}

// The writer keeps a cell's pieces and copies in itself and moves to the
// heap past that; either way the queue comes out whole and in order, copies
// made before the move included, and the writer can be used again.
TEST_F(Markup, WriterQueuesOfAnyLength) {
  struct Case {
    int pieces;
    size_t copy_length;
  } cases[] = {{3, 10}, {40, 10}, {3, 600}, {50, 2000}};
  for (const Case& c : cases) {
    HtmlWriter w(doc_);
    std::string want;
    for (int i = 0; i < c.pieces; ++i) {
      const std::string number = std::to_string(i);
      w.put("<").copy(number);
      want += "<" + number;
    }
    const std::string long_text(c.copy_length, 'x');
    w.copy(long_text).copy_escaped("a<b").put("", hflag::end);
    want += long_text + "a&lt;b\n";
    ASSERT_EQ(w.write(), 0);
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(written(doc_), want) << c.pieces << " pieces, a copy of " << c.copy_length;
    // The same writer again: a short queue after a long one.
    w.put("<").copy("again");
    ASSERT_EQ(w.write(), 0);
    EXPECT_EQ(written(doc_), "<again") << c.pieces << " pieces, a copy of " << c.copy_length;
  }
}

// A direct writer puts pieces straight into the buffer while they can go
// there plainly; a piece that needs the write interface (a quote, a
// conversion, no room) waits, and every piece after it waits too, so the
// bytes are the queued writer's in the same order.
TEST_F(Markup, DirectWriterWritesWhatTheQueueWrites) {
  struct Case {
    const char* what;
    int32_t transcode;
    size_t long_piece;
  };
  const Case cases[] = {
      {"plain document", enccode::none, 0},
      {"converting document", enccode::utf8, 0},
      {"a piece longer than the buffer", enccode::none, 5000},
      {"a piece that fills the buffer", enccode::none, 4090},
  };
  for (const Case& c : cases) {
    genio_doc(doc_)->transcode = c.transcode;
    const std::string long_text(c.long_piece, 'y');
    std::string out[2];
    for (HtmlWriter::Mode mode : {HtmlWriter::Mode::queued, HtmlWriter::Mode::direct}) {
      HtmlWriter w(doc_, mode);
      w.put("<a").put("b", hflag::conv).copy("12").put(long_text).put("tail", hflag::line);
      w.put("q", hflag::quote).put("", hflag::end).copy("z", hflag::end).put("!");
      ASSERT_EQ(w.write(), 0) << c.what;
      EXPECT_TRUE(w.empty());
      out[mode == HtmlWriter::Mode::direct] = written(doc_);
    }
    EXPECT_EQ(out[0], "<ab12" + long_text + "tail\nq\"\nz\n!") << c.what;
    EXPECT_EQ(out[1], out[0]) << c.what;
  }
  genio_doc(doc_)->transcode = enccode::none;
}

// A failed document takes nothing from either writer, and both say so.
TEST_F(Markup, WritersLeaveAFailedDocumentAlone) {
  GenioDocData* d = genio_doc(doc_);
  d->failed = 1;
  const int32_t fill = d->output.fill;
  for (HtmlWriter::Mode mode : {HtmlWriter::Mode::queued, HtmlWriter::Mode::direct}) {
    HtmlWriter w(doc_, mode);
    w.put("<a").put("b", hflag::line);
    EXPECT_EQ(w.write(), st::reported);
    EXPECT_EQ(d->output.fill, fill);
  }
  d->failed = 0;
}

TEST_F(Markup, SimpleTags) {
  const std::pair<int32_t, std::string> cases[] = {
      {sel::break_line, "<br> \n"}, {sel::paragraph, "<P>\n"},        {sel::pre_start, "<PRE>\n"},
      {sel::pre_end, "</PRE>\n"},   {sel::center_start, "<CENTER>\n"}, {sel::center_end, "</CENTER>\n"},
      {sel::line, "<HR>\n"},
  };
  for (const auto& [selector, want] : cases) {
    ASSERT_EQ(send(doc_, selector), 0);
    EXPECT_EQ(written(doc_), want);
  }
  ASSERT_EQ(send(doc_, sel::line, {item_i32(attr::node_size, 3)}), 0);
  EXPECT_EQ(written(doc_), "<HR SIZE=3>\n");
}

TEST_F(Markup, StyledTextIsASpan) {
  element("Link", {item_text(attr::url, "a.html?x=1&y=\"2\""), item_text(attr::font_face, "Arial")});
  html_doc(doc_)->css = 0;
  ASSERT_EQ(send(doc_, sel::format_text, {item_text(0, "a<b"), item_text(attr::style, "Link")}), 0) << log_;
  EXPECT_EQ(written(doc_),
            "<span  style=\" Font-Family: Arial;\"> <a href=\"a.html?x=1&amp;y=&quot;2&quot;\">a&lt;b</a></span>");
  EXPECT_EQ(html_doc(doc_)->css, 0);
}
}  // namespace
