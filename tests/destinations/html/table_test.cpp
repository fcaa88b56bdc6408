// HTML tables written through a document: the TABLE element with its
// attributes in their fixed order, head/body/foot and row tags, and cells
// with spans, alignment, links, filler, preformatted and escaped text, in
// both presentation modes; the table view's table counter.
#include "destinations/generic/adapter/table_view_internal.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/html/tables/cell_keep.h"
#include "host/core/encodings.h"
#include "html_fixture.h"

namespace {
using namespace html_test;

AttributeItem letter(int16_t id, char c) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = c;
  return it;
}

class Table : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    element("Plain", {letter(attr::horizontal_justify, 'l')});
    doc_ = document();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    if (doc_) host_delete(doc_);
    HtmlTest::TearDown();
  }
  Status start(const std::string& table_style, int32_t columns = 2) {
    Status s = send(doc_, sel::table_start, {item_text(attr::style, table_style)});
    for (int32_t i = 0; i < columns && !failed(s); ++i)
      s = send(doc_, sel::colspec, {item_i32(attr::positional, 6), item_i32(attr::positional, 'L')});
    return s;
  }
  Status cell(std::string_view text, const std::string& cell_style, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), item_text(attr::style, cell_style));
    more.insert(more.begin(), item_text(attr::cell_text, text));
    Status s = send(doc_, sel::cell_start, more);
    return failed(s) ? s : send(doc_, sel::cell_end, {});
  }
  // One row of one cell in a plain table; the cell's lines only.
  std::string one_cell(std::string_view text, const std::string& cell_style, std::vector<AttributeItem> more = {}) {
    EXPECT_EQ(start("Plain", 2), 0) << log_;
    EXPECT_EQ(send(doc_, sel::row_start, {}), 0) << log_;
    written(doc_);
    EXPECT_EQ(cell(text, cell_style, std::move(more)), 0) << log_;
    std::string lines = written(doc_);
    EXPECT_EQ(send(doc_, sel::row_end, {}), 0) << log_;
    EXPECT_EQ(send(doc_, sel::table_end, {}), 0) << log_;
    written(doc_);
    return lines;
  }
  Object* doc_ = nullptr;
};

TEST_F(Table, RowsAndSectionsAroundCells) {
  element("Centred", {});  // the default justification centres the table
  ASSERT_EQ(start("Centred"), 0) << log_;
  for (int32_t section : {sel::head_start, sel::head_end, sel::body_start}) ASSERT_EQ(send(doc_, section, {}), 0);
  ASSERT_EQ(send(doc_, sel::row_start, {}), 0) << log_;
  ASSERT_EQ(cell("a", "Plain"), 0) << log_;
  ASSERT_EQ(cell("", "Plain"), 0) << log_;
  ASSERT_EQ(send(doc_, sel::row_end, {}), 0) << log_;
  for (int32_t section : {sel::body_end, sel::foot_start, sel::foot_end}) ASSERT_EQ(send(doc_, section, {}), 0);
  ASSERT_EQ(send(doc_, sel::table_end, {}), 0) << log_;
  EXPECT_EQ(written(doc_),
            "<CENTER>\n \n<TABLE >\n<thead>\n</thead>\n<tbody>\n<TR>\n <TD ALIGN=LEFT>a</TD>\n"
            " <TD ALIGN=LEFT>&nbsp;</TD>\n</TR>\n</tbody>\n<tfoot>\n</tfoot>\n</TABLE>\n</CENTER>\n");
}

TEST_F(Table, AttributesInTheirFixedOrderQuotedOrNot) {
  // Given in another order than they are written.
  element("Framed", {letter(attr::horizontal_justify, 'l'), item_text(attr::inline_style, "x:1"),
                     item_text(attr::background_color, "red"), item_text(attr::frame, "BOX"),
                     item_text(attr::rule_name, "T\"1"),
                     item_text(attr::rules, "ALL"), item_text(attr::extra_attributes, "summary=s")});
  ASSERT_EQ(start("Framed", 0), 0) << log_;
  EXPECT_EQ(written(doc_),
            " \n<TABLE  summary=s class=\"T&quot;1\" rules=ALL frame=BOX bgcolor=\"red\" "
            "style=\"x:1\">\n");
  // Written as CSS, the presentation attributes give way to the style writer.
  html_doc(doc_)->css = 1;
  ASSERT_EQ(send(doc_, sel::table_end, {}), 0) << log_;
  written(doc_);
  ASSERT_EQ(start("Framed", 0), 0) << log_;
  const std::string css = written(doc_);
  EXPECT_NE(css.find("<TABLE  summary=s class=\"T&quot;1\" rules=ALL frame=BOX style=\""),
            std::string::npos)
      << css;
  EXPECT_EQ(css.find("bgcolor"), std::string::npos) << css;
  ASSERT_EQ(send(doc_, sel::table_end, {}), 0) << log_;
}

TEST_F(Table, CellMarkup) {
  element("Num", {letter(attr::horizontal_justify, 'd'), letter(attr::vertical_justify, 't'),
                  item_text(attr::background_color, "#fff")});
  element("Pre", {letter(attr::horizontal_justify, 'l'), item_i32(attr::keep_blanks, 1)});
  element("Link", {letter(attr::horizontal_justify, 'l'), item_text(attr::url, "a.html#x"),
                   item_text(attr::link_target, "body"), item_text(attr::flyover, "say \"hi\"")});
  element("Around", {letter(attr::horizontal_justify, 'l'), item_text(attr::prehtml, "<i>"),
                     item_text(attr::posthtml, "</i>")});
  struct Case {
    const char* what;
    std::string_view text;
    const char* style;
    std::vector<AttributeItem> more;
    std::string lines;
  };
  const Case cases[] = {
      {"two columns, unquoted span", "x", "Plain", {item_i32(attr::cell_col_span, 2)},
       " <TD COLSPAN=2 ALIGN=LEFT>x</TD>\n"},
      {"first and last column give the span", "x", "Plain",
       {item_i32(attr::first_span_column, 1), item_i32(attr::last_span_column, 2)},
       " <TD COLSPAN=2 ALIGN=LEFT>x</TD>\n"},
      {"decimal alignment is RIGHT", "12.5", "Num", {}, " <TD ALIGN=RIGHT VALIGN=TOP bgcolor=\"#fff\">12.5</TD>\n"},
      {"a negative number keeps its sign", "-  3", "Num", {},
       " <TD ALIGN=RIGHT VALIGN=TOP bgcolor=\"#fff\" nowrap>-  3</TD>\n"},
      {"empty cell", "", "Plain", {}, " <TD ALIGN=LEFT>&nbsp;</TD>\n"},
      {"data text is escaped", "<&\">", "Plain", {}, " <TD ALIGN=LEFT>&lt;&amp;&quot;&gt;</TD>\n"},
      {"preformatted", "p", "Pre", {}, " <TD ALIGN=LEFT><PRE>\np</PRE>\n</TD>\n"},
      {"link with target", "go", "Link", {},
       " <TD title=\"say &quot;hi&quot;\" ALIGN=LEFT><a href=\"a.html#x\" Target=\"body\">go</a></TD>\n"},
      {"texts around an empty cell: no filler", "", "Around", {}, " <TD ALIGN=LEFT><i>&nbsp;</i></TD>\n"},
      {"plain text is written as it stands", "50%+x", "Plain", {}, " <TD ALIGN=LEFT>50%+x</TD>\n"},
      {"blanks only: one filler entity", "  ", "Plain", {}, " <TD ALIGN=LEFT>&nbsp;&nbsp;</TD>\n"},
      {"raw text is not cleaned", "<b>", "Plain", {item_i32(attr::control, 1)}, " <TD ALIGN=LEFT><b></TD>\n"},
      // The markup cell's decision: a split character, a zero byte or the
      // escape marker with a byte after it send the text through
      // split_string, which breaks it at its blanks.
      {"a split character splits at the blanks", "a b|c", "Plain", {item_i32(attr::word_mode, '|')},
       " <TD ALIGN=LEFT>a<br>b|c</TD>\n"},
      {"a zero byte is cleaned whole, not cut", std::string_view("a\0 <b", 5), "Plain", {},
       std::string(" <TD ALIGN=LEFT>a\0 &lt;b</TD>\n", 30)},
      {"otherwise a blank stays", "a b", "Plain", {}, " <TD ALIGN=LEFT>a b</TD>\n"},
      {"a percent sign is a directive only when asked", "5%", "Plain", {}, " <TD ALIGN=LEFT>5%</TD>\n"},
      {"a sign after blanks keeps to its digits", "  - 5", "Num", {},
       " <TD ALIGN=RIGHT VALIGN=TOP bgcolor=\"#fff\" nowrap>  - 5</TD>\n"},
      {"a minus sign inside a word is no sign", "abcd-5", "Plain", {}, " <TD ALIGN=LEFT>abcd-5</TD>\n"},
      // Byte 3, the session's escape character, is text in a data value
      // (one the cell carries its formatted value for); in a heading it acts.
      {"a data value keeps byte 3", "a\x03zb", "Plain", {item_text(attr::formatted_value, "a\x03zb")},
       " <TD ALIGN=LEFT>a\x03zb</TD>\n"},
      {"a heading's byte 3 is an escape", "a\x03zb", "Plain", {}, " <TD ALIGN=LEFT>ab</TD>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_cell(c.text, c.style, c.more), c.lines) << c.what;
}

// A cell style's font markup is made by the document once and kept in the
// cell's environment; later cells with the style copy it, and the font stack
// stays balanced. An environment that resolves again drops what it kept.
TEST_F(Table, CellFontMarkupIsKeptByTheStylesEnvironment) {
  element("Bold", {letter(attr::horizontal_justify, 'l'), item_text(attr::font_face, "Serif"),
                   item_i32(attr::font_weight, 7)});
  ASSERT_EQ(start("Plain", 2), 0) << log_;
  ASSERT_EQ(send(doc_, sel::row_start, {}), 0) << log_;
  const int32_t depth = html_doc(doc_)->font_depth;
  written(doc_);
  ASSERT_EQ(send(doc_, sel::cell_start, {item_text(attr::cell_text, "a"), item_text(attr::style, "Bold")}), 0);
  AttributeItem* record = genio_doc(doc_)->record;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record[envslot::cell_start_text].text_view(), "<font  face=\"Serif\"><b>");
  ASSERT_EQ(send(doc_, sel::cell_end, {}), 0) << log_;
  EXPECT_EQ(record[envslot::cell_end_text].text_view(), "</b></font>");
  // The second cell copies what the first kept (here marked, to see it used).
  record[envslot::cell_start_text] = item_text(record[envslot::cell_start_text].id, "<b>");
  record[envslot::cell_end_text] = item_text(record[envslot::cell_end_text].id, "</b>");
  ASSERT_EQ(cell("b", "Bold"), 0) << log_;
  EXPECT_EQ(written(doc_),
            " <TD ALIGN=LEFT><font  face=\"Serif\"><b>a</b></font></TD>\n <TD ALIGN=LEFT><b>b</b></TD>\n");
  EXPECT_EQ(html_doc(doc_)->font_depth, depth);
  ASSERT_EQ(send(record[envslot::self].v.obj, sel::resolve, {}), 0);
  EXPECT_FALSE(gen_slot_set(record[envslot::cell_start_text]));
  EXPECT_FALSE(gen_slot_set(record[envslot::cell_end_text]));
  ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
  ASSERT_EQ(send(doc_, sel::table_end, {}), 0);
}

// What a cell's style gives its markup (the start tag's attributes, or its
// inline style with a style sheet, and the texts around the content) is made
// once and kept in the cell's environment, marked with the presentation mode
// the tag was made in; later cells with the style take it from there, the
// cell's own span and nowrap still around the tag. A cell in the other mode
// makes its own; a style with an image is not kept; an environment that
// resolves again drops what it kept.
TEST_F(Table, CellStyleIsKeptByTheStylesEnvironment) {
  element("Num", {letter(attr::horizontal_justify, 'd'), item_text(attr::background_color, "#fff"),
                  item_text(attr::pretext, "[")});
  element("Pictured", {letter(attr::horizontal_justify, 'l'), item_text(attr::postimage, "p.png")});
  struct Case {
    const char* what;
    int32_t css;
    const char* tag;
  };
  const Case cases[] = {
      {"attributes", 0, " ALIGN=RIGHT bgcolor=\"#fff\""},
      {"an inline style", 1, " style=\" BackGround-Color:#fff; Text-align:RIGHT;\""},
  };
  ASSERT_EQ(start("Plain", 2), 0) << log_;
  ASSERT_EQ(send(doc_, sel::row_start, {}), 0) << log_;
  for (const Case& c : cases) {
    html_doc(doc_)->css = c.css;
    written(doc_);
    ASSERT_EQ(send(doc_, sel::cell_start, {item_text(attr::cell_text, "a"), item_text(attr::style, "Num")}), 0);
    AttributeItem* record = genio_doc(doc_)->record;
    ASSERT_NE(record, nullptr);
    AttributeItem& slot = record[envslot::cell_keep];
    ASSERT_EQ(slot.type, ty::pointer) << c.what;
    auto* kept = static_cast<htmlcell::CellKeep*>(slot.v.ptr);
    EXPECT_EQ(kept->mode, c.css ? '1' : '0') << c.what;
    EXPECT_EQ(kept->tag, c.tag) << c.what;
    EXPECT_EQ(kept->values[htmlcell::pre_text], "[") << c.what;
    ASSERT_EQ(send(doc_, sel::cell_end, {}), 0) << log_;
    // The second cell takes what the first kept (here changed, to see it used).
    kept->tag = " X=1";
    kept->values[htmlcell::pre_text] = "(";
    ASSERT_EQ(cell("-  3", "Num", {item_i32(attr::cell_col_span, 2)}), 0) << log_;
    EXPECT_EQ(written(doc_), " <TD" + std::string(c.tag) + ">[a</TD>\n <TD COLSPAN=2 X=1 nowrap>(-  3</TD>\n")
        << c.what;
  }
  // A style with an image keeps nothing: the document writes the image.
  ASSERT_EQ(cell("b", "Pictured"), 0) << log_;
  ASSERT_EQ(send(doc_, sel::cell_start, {item_text(attr::cell_text, "b"), item_text(attr::style, "Pictured")}), 0);
  EXPECT_FALSE(gen_slot_set(genio_doc(doc_)->record[envslot::cell_keep]));
  ASSERT_EQ(send(doc_, sel::cell_end, {}), 0) << log_;
  EXPECT_NE(written(doc_).find("p.png"), std::string::npos);
  ASSERT_EQ(send(doc_, sel::cell_start, {item_text(attr::cell_text, "a"), item_text(attr::style, "Num")}), 0);
  AttributeItem* record = genio_doc(doc_)->record;
  ASSERT_TRUE(gen_slot_set(record[envslot::cell_keep]));
  ASSERT_EQ(send(record[envslot::self].v.obj, sel::resolve, {}), 0);
  EXPECT_FALSE(gen_slot_set(record[envslot::cell_keep]));
  ASSERT_EQ(send(doc_, sel::cell_end, {}), 0) << log_;
  html_doc(doc_)->css = 0;
  ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
  ASSERT_EQ(send(doc_, sel::table_end, {}), 0);
}

// A cell reads the first of each item in the order the items stand, a
// continuation list where it stands (ahead of the items after it), however
// deep; the walk ends at a list that continues in itself.
TEST_F(Table, CellItemsAreReadInTheirOrderThroughContinuations) {
  AttributeItem first_text[] = {item_text(attr::cell_text, "a")};
  AttributeItem deeper[] = {item_list(kContinueList, first_text, 1)};
  AttributeItem raw[] = {item_i32(attr::control, 1)};
  AttributeItem nowrap_then_text[] = {item_i32(attr::no_wrap, 1), item_text(attr::cell_text, "c")};
  AttributeItem itself[2] = {item_text(attr::style, "Plain")};
  itself[1] = item_list(kContinueList, itself, 2);
  struct Case {
    const char* what;
    std::vector<AttributeItem> items;
    const char* line;
  };
  const Case cases[] = {
      {"a list in the middle comes first",
       {item_list(kContinueList, first_text, 1), item_text(attr::cell_text, "b")},
       " <TD ALIGN=LEFT>a</TD>\n"},
      {"two lists deep at the end", {item_list(kContinueList, deeper, 1)}, " <TD ALIGN=LEFT>a</TD>\n"},
      {"an item before the list wins", {item_text(attr::cell_text, "b"), item_list(kContinueList, first_text, 1)},
       " <TD ALIGN=LEFT>b</TD>\n"},
      {"raw text asked for at the end", {item_text(attr::cell_text, "<i>"), item_list(kContinueList, raw, 1)},
       " <TD ALIGN=LEFT><i></TD>\n"},
      {"the rest of a list after it ends", {item_list(kContinueList, nowrap_then_text, 2)},
       " <TD ALIGN=LEFT nowrap>c</TD>\n"},
      {"a list continuing in itself", {item_list(kContinueList, itself, 2), item_text(attr::cell_text, "d")},
       " <TD ALIGN=LEFT>d</TD>\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(start("Plain", 2), 0) << log_;
    ASSERT_EQ(send(doc_, sel::row_start, {}), 0) << log_;
    written(doc_);
    std::vector<AttributeItem> items = c.items;
    items.insert(items.begin(), item_text(attr::style, "Plain"));
    ASSERT_EQ(send(doc_, sel::cell_start, items), 0) << c.what << log_;
    ASSERT_EQ(send(doc_, sel::cell_end, {}), 0) << log_;
    EXPECT_EQ(written(doc_), c.line) << c.what;
    ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
    ASSERT_EQ(send(doc_, sel::table_end, {}), 0);
  }
}

// A kept cell style's markup is joined into a few pieces once, by the first
// cell after the font markup is kept too, and later cells write those; the
// bytes are the pieces' own. Joined again when the kept font markup changes.
TEST_F(Table, KeptCellMarkupIsJoinedOnce) {
  element("Serif", {letter(attr::horizontal_justify, 'l'), item_text(attr::font_face, "Serif"),
                    item_text(attr::prehtml, "<i>"), item_text(attr::posthtml, "</i>")});
  ASSERT_EQ(start("Plain", 2), 0) << log_;
  ASSERT_EQ(send(doc_, sel::row_start, {}), 0) << log_;
  written(doc_);
  for (const char* text : {"a", "", "-  3"}) ASSERT_EQ(cell(text, "Serif"), 0) << log_;
  EXPECT_EQ(written(doc_),
            " <TD ALIGN=LEFT><font  face=\"Serif\"><i>a</i></font></TD>\n"
            " <TD ALIGN=LEFT><font  face=\"Serif\"><i>&nbsp;</i></font></TD>\n"
            " <TD ALIGN=LEFT nowrap><font  face=\"Serif\"><i>-  3</i></font></TD>\n");
  ASSERT_EQ(send(doc_, sel::cell_start, {item_text(attr::cell_text, "b"), item_text(attr::style, "Serif")}), 0);
  AttributeItem* record = genio_doc(doc_)->record;
  ASSERT_EQ(record[envslot::cell_keep].type, ty::pointer);
  auto* kept = static_cast<htmlcell::CellKeep*>(record[envslot::cell_keep].v.ptr);
  ASSERT_NE(kept->joined, nullptr);
  EXPECT_EQ(kept->joined->open, " <TD ALIGN=LEFT");
  EXPECT_EQ(kept->joined->middle, "><font  face=\"Serif\">");
  EXPECT_EQ(kept->joined->tag, " <TD ALIGN=LEFT><font  face=\"Serif\">");
  EXPECT_EQ(kept->joined->before, "<i>");
  EXPECT_EQ(kept->joined->close, "</i></font></TD>");
  // Other font markup kept (here marked): the markup is joined again with it.
  record[envslot::cell_start_text] = item_text(record[envslot::cell_start_text].id, "<b>");
  record[envslot::cell_end_text] = item_text(record[envslot::cell_end_text].id, "</b>");
  ASSERT_EQ(send(doc_, sel::cell_end, {}), 0) << log_;
  ASSERT_EQ(cell("c", "Serif"), 0) << log_;
  EXPECT_EQ(written(doc_), " <TD ALIGN=LEFT><font  face=\"Serif\"><i>b</i></b></TD>\n"
                           " <TD ALIGN=LEFT><b><i>c</i></b></TD>\n");
  EXPECT_EQ(kept->joined->middle, "><b>");
  ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
  ASSERT_EQ(send(doc_, sel::table_end, {}), 0);
}

// What is not joined: a style with a link or preformatted text, and any
// style in a document that converts what it writes. Its cells write the
// same bytes piece by piece.
TEST_F(Table, CellMarkupNotJoined) {
  element("Link", {letter(attr::horizontal_justify, 'l'), item_text(attr::link_target, "body")});
  element("Pre", {letter(attr::horizontal_justify, 'l'), item_i32(attr::keep_blanks, 1)});
  struct Case {
    const char* what;
    const char* style;
    int32_t transcode;
    const char* line;
  };
  const Case cases[] = {
      {"a link target", "Link", enccode::none, " <TD ALIGN=LEFT> Target=\"body\"x</TD>\n"},
      {"preformatted", "Pre", enccode::none, " <TD ALIGN=LEFT><PRE>\nx</PRE>\n</TD>\n"},
      {"a converting document", "Plain", enccode::utf8, " <TD ALIGN=LEFT>x</TD>\n"},
  };
  for (const Case& c : cases) {
    genio_doc(doc_)->transcode = c.transcode;
    ASSERT_EQ(start("Plain", 2), 0) << log_;
    ASSERT_EQ(send(doc_, sel::row_start, {}), 0) << log_;
    written(doc_);
    for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(cell("x", c.style), 0) << log_;
    ASSERT_EQ(send(doc_, sel::cell_start, {item_text(attr::cell_text, "x"), item_text(attr::style, c.style)}), 0);
    const AttributeItem& slot = genio_doc(doc_)->record[envslot::cell_keep];
    ASSERT_EQ(slot.type, ty::pointer) << c.what;
    EXPECT_EQ(static_cast<htmlcell::CellKeep*>(slot.v.ptr)->joined, nullptr) << c.what;
    ASSERT_EQ(send(doc_, sel::cell_end, {}), 0) << log_;
    EXPECT_EQ(written(doc_), std::string(c.line) + c.line + c.line) << c.what;
    ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
    ASSERT_EQ(send(doc_, sel::table_end, {}), 0);
  }
  genio_doc(doc_)->transcode = enccode::none;
}

// The body's font element cannot hold a table: it is closed before a table
// and opened again after it, unless the table stands inside other font markup
// or the document writes its presentation as CSS.
TEST_F(Table, TheBodysFontStepsAsideForATable) {
  element("Body", {item_text(attr::font_face, "Serif")});
  ASSERT_EQ(send(doc_, sel::env_start, {item_text(attr::style, "Body")}), 0) << log_;
  ASSERT_EQ(html_body_font_start(doc_), 0) << log_;
  ASSERT_EQ(send(doc_, sel::env_end, {}), 0);
  written(doc_);
  const std::string table = " \n<TABLE >\n<TR>\n <TD ALIGN=LEFT>x</TD>\n</TR>\n</TABLE>\n";
  struct Case {
    const char* what;
    bool css;
    bool inner_font;
    std::string lines;
  } cases[] = {
      {"the body's font alone", false, false, "</font>\n" + table + "<font  face=\"Serif\">\n"},
      {"inside more font markup", false, true, table},
      {"presentation as CSS", true, false, ""},  // no font markup at all
  };
  for (const Case& c : cases) {
    html_doc(doc_)->css = c.css;
    if (c.inner_font) {
      ASSERT_EQ(send(doc_, sel::font_start, {}), 0);
    }
    written(doc_);
    ASSERT_EQ(start("Plain", 1), 0) << log_;
    ASSERT_EQ(send(doc_, sel::row_start, {}), 0);
    ASSERT_EQ(cell("x", "Plain"), 0) << log_;
    ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
    ASSERT_EQ(send(doc_, sel::table_end, {}), 0) << log_;
    const std::string lines = written(doc_);
    if (c.css) {
      EXPECT_EQ(lines.find("font"), std::string::npos) << lines;
    } else {
      EXPECT_EQ(lines, c.lines) << c.what;
    }
    if (c.inner_font) {
      ASSERT_EQ(send(doc_, sel::font_end, {}), 0);
    }
    EXPECT_EQ(html_doc(doc_)->font_depth, 1) << c.what;
    EXPECT_EQ(html_doc(doc_)->table_depth, 0) << c.what;
  }
  html_doc(doc_)->css = 0;
}

TEST_F(Table, CellsAsCss) {
  element("Num", {letter(attr::horizontal_justify, 'd'), item_text(attr::background_color, "#fff")});
  html_doc(doc_)->css = 1;
  const std::string lines = one_cell("1", "Num");
  EXPECT_EQ(lines.rfind(" <TD style=\"", 0), 0u) << lines;
  for (const char* gone : {"ALIGN=", "bgcolor=", "<font"}) EXPECT_EQ(lines.find(gone), std::string::npos) << lines;
}

TEST_F(Table, RowSpanCoversTheColumnBelow) {
  ASSERT_EQ(start("Plain", 2), 0) << log_;
  ASSERT_EQ(send(doc_, sel::row_start, {}), 0);
  ASSERT_EQ(cell("tall", "Plain", {item_i32(attr::cell_row_span, 2)}), 0) << log_;
  ASSERT_EQ(cell("b", "Plain"), 0);
  ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
  ASSERT_EQ(send(doc_, sel::row_start, {}), 0);
  written(doc_);
  ASSERT_EQ(send(doc_, sel::cell_start, {item_text(attr::cell_text, "c"), item_text(attr::style, "Plain")}), 0);
  // The first column is still covered: the cell lands in the second.
  auto* c = gencell_data(genio_doc(doc_)->cell);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->first_column ? c->first_column->number : 0, 2);
  ASSERT_EQ(send(doc_, sel::cell_end, {}), 0);
  ASSERT_EQ(send(doc_, sel::row_end, {}), 0);
  ASSERT_EQ(send(doc_, sel::table_end, {}), 0);
  EXPECT_EQ(written(doc_), " <TD ALIGN=LEFT>c</TD>\n</TR>\n</TABLE>\n");
}

TEST_F(Table, TheViewCountsTablesInItsDocument) {
  Object* view = nullptr;
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
  ASSERT_EQ(host_new_inst("html", "table_view", &view, &own_pool), 0) << log_;
  ASSERT_NE(view, nullptr);
  gen_table_view_data(view)->document = doc_;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(send(view, sel::pre_table, {}), 0);
  EXPECT_EQ(genio_doc(doc_)->table_counter, 3);
  gen_table_view_data(view)->document = nullptr;
  host_delete(view);
}

}  // namespace
