// RTF.DOCUMENT's text events: paragraphs and captions as tables of one
// cell, text and links inside a cell being built, line breaks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/rtf/tables/row_cells.h"
#include "destinations/rtf/tables/rtf_table.h"
#include "rtf_fixture.h"

namespace {
using rtf_test::read_file;
using rtf_test::RtfTest;

using rtf_test::count_of;

class RtfEventsTest : public RtfTest {
 protected:
  // The body of a file: what the events wrote between the start and the end.
  std::string body_of(const std::string& name, const std::function<void(Object*)>& events) {
    Object* doc = rtf_document(name);
    if (!doc) return {};
    EXPECT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
    events(doc);
    EXPECT_EQ(send(doc, sel::doc_end), 0) << log_;
    EXPECT_EQ(send(doc, sel::close), 0) << log_;
    EXPECT_EQ(host_delete(doc), 0);
    const std::string file = read_file(dir_ / name);
    const size_t info = file.find("{\\info");
    return info == std::string::npos ? file : file.substr(info);
  }
  // A table of one row whose one cell gets what `inside` sends.
  void in_a_cell(Object* doc, const std::function<void()>& inside) {
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    ASSERT_EQ(send(doc, sel::row_start), 0) << log_;
    ASSERT_EQ(send(doc, sel::cell_start, {item_text(attr::cell_text, "")}), 0) << log_;
    inside();
    ASSERT_EQ(send(doc, sel::cell_end), 0) << log_;
    ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  }
};

TEST_F(RtfEventsTest, AParagraphIsATableOfOneCell) {
  const std::string body = body_of("para.rtf", [&](Object* doc) {
    EXPECT_EQ(send(doc, sel::paragraph_start, {item_text(attr::cell_text, "Para {one}")}), 0) << log_;
    EXPECT_EQ(send(doc, sel::paragraph_end), 0) << log_;
  });
  EXPECT_EQ(count_of(body, "\\trowd"), 1) << body;
  EXPECT_EQ(count_of(body, "Para \\{one\\}"), 1) << body;
  EXPECT_LT(body.find("\\trowd"), body.find("Para")) << body;
}

// Inside a cell a paragraph's text is the cell's: one row, one cell.
TEST_F(RtfEventsTest, AParagraphInACellIsTheCellsText) {
  const std::string body = body_of("cellpara.rtf", [&](Object* doc) {
    in_a_cell(doc, [&] {
      EXPECT_EQ(send(doc, sel::paragraph_start, {item_text(attr::cell_text, "inner")}), 0) << log_;
      EXPECT_EQ(send(doc, sel::paragraph_end), 0) << log_;
    });
  });
  EXPECT_EQ(count_of(body, "\\trowd"), 1) << body;
  EXPECT_EQ(count_of(body, "\\cell}"), 1) << body;
  EXPECT_NE(body.find("inner\\cell"), std::string::npos) << body;
}

TEST_F(RtfEventsTest, OnlyACaptionAboveIsWritten) {
  for (const char* where : {"T", "B"}) {
    const std::string body = body_of(std::string("caption") + where + ".rtf", [&](Object* doc) {
      EXPECT_EQ(send(doc, sel::caption_start,
                     {item_text(attr::cell_text, "The caption"), item_text(attr::caption_position, where)}),
                0)
          << log_;
      EXPECT_EQ(send(doc, sel::caption_end), 0) << log_;
    });
    EXPECT_EQ(count_of(body, "The caption"), where[0] == 'T' ? 1 : 0) << where << body;
  }
}

// A link in the body is a field; inside a cell, the cell shows it.
TEST_F(RtfEventsTest, LinksInTheBodyAndInACell) {
  const std::string body = body_of("links.rtf", [&](Object* doc) {
    EXPECT_EQ(send(doc, sel::href, {item_text(0, "here"), item_text(0, "a.rtf#Tab2")}), 0) << log_;
    in_a_cell(doc, [&] {
      EXPECT_EQ(send(doc, sel::href, {item_text(0, "there"), item_text(0, "http://x.org/p")}), 0) << log_;
    });
  });
  EXPECT_NE(body.find("{\\field{\\*\\fldinst { HYPERLINK \"a.rtf\" \\\\l \"Tab2\"}}{\\fldrslt {here}}}"),
            std::string::npos)
      << body;
  const size_t cell = body.find("\\trowd");
  ASSERT_NE(cell, std::string::npos) << body;
  EXPECT_NE(body.find("HYPERLINK \"http://x.org/p\"}}{\\fldrslt {there}}}", cell), std::string::npos) << body;
}

// A row asking for blank lines before it gets a blank row of that height,
// with the same cells, empty.
TEST_F(RtfEventsTest, ASpacerRowBeforeARow) {
  const std::string body = body_of("spacer.rtf", [&](Object* doc) {
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    // (A table's first row takes the blank lines before the table instead.)
    ASSERT_EQ(send(doc, sel::row_start, {item_i32(attr::table_section, 0)}), 0) << log_;
    ASSERT_EQ(send(doc, sel::format_cell, {item_text(attr::cell_text, "head")}), 0) << log_;
    ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
    ASSERT_EQ(send(doc, sel::row_start, {item_text(attr::space_code, "3")}), 0) << log_;
    ASSERT_EQ(send(doc, sel::format_cell, {item_text(attr::cell_text, "x")}), 0) << log_;
    ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  });
  const size_t spacer = body.find("\\trowd\\trkeep\\trrh-150");
  ASSERT_NE(spacer, std::string::npos) << body;
  EXPECT_LT(spacer, body.find("x\\cell}")) << body;
  EXPECT_EQ(count_of(body, "{\\row}"), 3) << body;
}

TEST_F(RtfEventsTest, LineBreaksInTheBodyAndInACell) {
  const std::string body = body_of("breaks.rtf", [&](Object* doc) {
    EXPECT_EQ(send(doc, sel::put_string, {item_text(0, "a")}), 0);
    EXPECT_EQ(send(doc, sel::break_line), 0);
    EXPECT_EQ(send(doc, sel::put_string, {item_text(0, "b")}), 0);
    in_a_cell(doc, [&] {
      EXPECT_EQ(send(doc, sel::put_string, {item_text(0, "c")}), 0);
      EXPECT_EQ(send(doc, sel::break_line), 0);
      EXPECT_EQ(send(doc, sel::put_string, {item_text(0, "d")}), 0);
    });
  });
  EXPECT_NE(body.find("a{\\line}b"), std::string::npos) << body;
  EXPECT_NE(body.find("c{\\line}d"), std::string::npos) << body;
  EXPECT_EQ(body.find('\x03'), std::string::npos) << body;
}

// An item of a type its event's row does not take answers the row's status
// and writes nothing of the event; the others of the event still do.
TEST_F(RtfEventsTest, AnItemOfTheWrongTypeAnswersTheEventsStatus) {
  struct Case {
    const char* what;
    int32_t selector;
    std::vector<AttributeItem> items;
  };
  const Case cases[] = {
      {"put_string end_line", sel::put_string, {item_text(0, "lost"), item_text(attr::end_line, "yes")}},
      {"href no_base_url", sel::href, {item_text(0, "lost"), item_text(0, "a.rtf"), item_text(attr::no_base_url, "1")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status answered = 0;
    const std::string body = body_of("typed.rtf", [&](Object* doc) {
      answered = send(doc, c.selector, c.items);
      EXPECT_EQ(send(doc, sel::put_string, {item_text(0, "kept"), item_i32(attr::end_line, 1)}), 0) << log_;
    });
    EXPECT_TRUE(status_is(answered, ev::item_type)) << c.what << ": " << std::hex << answered;
    EXPECT_EQ(body.find("lost"), std::string::npos) << c.what << body;
    EXPECT_NE(body.find("kept"), std::string::npos) << c.what << body;
  }
}

}  // namespace

namespace {
TEST(RtfCells, TheParagraphWordsOfACellsStyle) {
  struct Case {
    char align;
    int32_t weight, slant;
    bool head;
    std::string want;
  } cases[] = {
      {'C', 0, 0, false, "\\qc"}, {'r', 4, 0, false, "\\qr\\b"}, {'L', 3, 1, false, "\\ql\\i"},
      {'D', 0, 0, false, "\\ql"}, {'D', 0, 0, true, "\\qr"},    {0, 7, 2, true, "\\b\\i"},
  };
  for (const Case& c : cases) {
    std::vector<AttributeItem> style(envslot::cell_end_text + 1);
    if (c.align) {
      style[envslot::horizontal] = item_of(0, ty::byte);
      style[envslot::horizontal].v.b = c.align;
    }
    style[envslot::font_weight] = item_i32(0, c.weight);
    style[envslot::font_style] = item_i32(0, c.slant);
    EXPECT_EQ(rtf_cell_words(style.data(), c.head), c.want) << c.align << c.weight << c.slant;
  }
  EXPECT_EQ(rtf_cell_words(nullptr, false), "");
}
}  // namespace

namespace {
TEST(RtfCells, TheBlankRowBeforeARow) {
  struct Case {
    char control;
    std::string want;
  } cases[] = {{'3', "\\trowd\\trkeep\\trrh-150"}, {'1', "\\trowd\\trkeep\\trrh-50"}, {'B', "\\trowd\\trkeep\\trrh-80"},
               {'b', "\\trowd\\trkeep\\trrh-80"},  {'0', ""},                        {'-', ""},
               {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(rtf_spacer_definition(c.control), c.want) << int(c.control);
}
}  // namespace

namespace {
// What a cell's text reckons it needs: 0.6 of the font's size a character, a
// capital 0.75, nothing for a control byte or a UTF-8 continuation byte, the
// longest line between line breaks; the last step rounds down.
TEST(RtfCells, TheWidthACellsTextReckons) {
  struct Case {
    std::string text;
    int32_t half_points, want;
  } cases[] = {{"", 20, 0},
               {"abc", 20, 360},
               {"ABC", 20, 450},
               {"a\x03nBCD", 20, 450},
               {"ab\x03n", 20, 240},
               {"a\x03", 20, 120},
               {"caf\xC3\xA9", 20, 480},
               {std::string("\x01\x02x\x7F", 4), 20, 240},
               {"A", 21, 157},
               {std::string(100, 'W'), 24, 18000}};
  for (const Case& c : cases) EXPECT_EQ(rtf_text_width(c.text, c.half_points), c.want) << c.text;
}
}  // namespace
