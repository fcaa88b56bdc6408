// RTF.ODA's procedure titles and note lines: where a page start puts the
// procedure titles, the severity banners of note lines, at most ten lines,
// page numbers that start again, and the width of one text column.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "rtf_fixture.h"
#include "support/title_line_double.h"

namespace {
using rtf_test::count_of;
using rtf_test::read_file;
using rtf_test::RtfTest;

class RtfTitlesTest : public RtfTest {
 protected:
  void SetUp() override {
    RtfTest::SetUp();
    testing_support::add_title_line_class("TRTF");
  }
  Object* line(std::string_view text) {
    Object* t = make("TRTF", "TITLE");
    testing_support::set_title_line(t, 'c', yolstxt(manager_, text.data(), size32(text.size())));
    return t;
  }
  static AttributeItem list_of(std::vector<Object*>& lines, int16_t id) {
    AttributeItem list = item_of(id, 26);
    list.v.counted.len = static_cast<uint16_t>(lines.size());
    list.p.ptr = lines.data();
    return list;
  }
  // The parent keeps the procedure titles until a page start writes them.
  void keep_titles(std::vector<Object*>& lines) {
    ASSERT_EQ(send(adapter_, sel::title,
                   {item_obj(attr::positional, manager_), list_of(lines, attr::positional), item_i32(attr::note_line, 0)}),
              0)
        << log_;
  }
  Status notes(std::vector<Object*>& lines) {
    return send(adapter_, sel::new_title,
                {item_obj(attr::string_manager, manager_), list_of(lines, attr::title_slots),
                 item_i32(attr::write_now, 1)});
  }
};

// At a start-page start the procedure titles are in the header, so that
// every page shows them; otherwise they follow the footer, in the body.
TEST_F(RtfTitlesTest, ProcedureTitlesInTheHeaderAtAStartPageStart) {
  for (const int32_t startpage : {1, 0}) {
    const std::string file = written("proc" + std::to_string(startpage) + ".rtf", [&] {
      ASSERT_EQ(send(adapter_, sel::set_attrs, {item_i32(attr::startpage_option, startpage)}), 0);
      std::vector<Object*> lines = {line("The {Means} Procedure"), nullptr, line("   ")};
      keep_titles(lines);
      EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::first_page, 1)}), 0) << log_;
      EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
    });
    EXPECT_EQ(count_of(file, "The \\{Means\\} Procedure"), 2) << startpage << "\n" << file;
    const size_t title = file.find("The \\{Means\\} Procedure");
    const size_t header = file.find("{\\header"), footer = file.find("{\\footer");
    ASSERT_NE(title, std::string::npos);
    if (startpage) {
      EXPECT_LT(header, title) << file;
      EXPECT_LT(title, footer) << file;
    } else {
      EXPECT_GT(title, footer) << file;
    }
    EXPECT_EQ(count_of(file, "ProcTitle"), 0) << "style names are not text\n" << file;
  }
}

// Note lines: a severity marker becomes a banner cell beside the rest of
// the line; after a second percent sign it is text. At most ten lines.
TEST_F(RtfTitlesTest, NoteLinesWithBannersAndTenAtMost) {
  const std::string file = written("notes.rtf", [&] {
    EXPECT_EQ(page({item_i32(attr::page_begin, 1)}), 0) << log_;
    std::vector<Object*> lines = {line("%2zMind the gap"), line("%%2zNot a marker"), line("Plain {note}")};
    EXPECT_EQ(notes(lines), 0) << log_;
    std::vector<Object*> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back(line("Line " + std::to_string(i) + "."));
    EXPECT_EQ(notes(twelve), 0) << log_;
  });
  EXPECT_EQ(count_of(file, "Mind the gap"), 1) << file;
  EXPECT_EQ(count_of(file, "%2zMind"), 0) << file;
  EXPECT_EQ(count_of(file, "%%2zNot a marker"), 1) << file;
  EXPECT_EQ(count_of(file, "Plain \\{note\\}"), 1) << file;
  EXPECT_EQ(count_of(file, "Line 10."), 1) << file;
  EXPECT_EQ(count_of(file, "Line 11."), 0) << file;
  // The warning line is a row of two cells (banner and content); the others one.
  const size_t at = file.find("Mind the gap");
  const size_t row = file.rfind("\\trowd", at);
  EXPECT_EQ(count_of(file.substr(row, at - row), "\\cellx"), 2) << file.substr(row, at - row);
}

// Page numbering starts again where the first-page-number option changed
// between page starts; the file's first section takes it from "\pgnstart".
TEST_F(RtfTitlesTest, PageNumbersStartAgainWhenTheOptionChanges) {
  ASSERT_EQ(host_option_set("PAGENO", "3"), 0);
  const std::string file = written("restart.rtf", [&] {
    EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::first_page, 1)}), 0) << log_;
    EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
    ASSERT_EQ(host_option_set("PAGENO", "1"), 0);
    EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
    EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
  });
  host_options_reset();
  EXPECT_EQ(count_of(file, "\\pgnstart3"), 1) << file;
  EXPECT_EQ(count_of(file, "\\pgnrestart\\pgnstarts1"), 1) << file;
  EXPECT_EQ(count_of(file, "\\pgnrestart"), 1) << file;
}

TEST(RtfColumns, TheWidthOfOneTextColumn) {
  struct Case {
    int32_t width, gutter, columns, want;
  } cases[] = {{9000, 360, 2, 4410}, {9000, 360, 1, 9000}, {9000, 360, 0, 9000},
               {9000, 1440, 2, 4140}, {9000, 361, 3, 2880}, {9000, 0, 3, 3000}};
  for (const Case& c : cases)
    EXPECT_EQ(rtf_column_width(c.width, c.gutter, c.columns), c.want) << c.width << " " << c.gutter << " " << c.columns;
}

// A paragraph in a section of two text columns is a table one column wide;
// the next section without columns gives the page's width back.
TEST_F(RtfTitlesTest, AParagraphTakesOneColumnsWidth) {
  int32_t page_width = 0;
  const std::string file = written(
      "columns.rtf",
      [&] {
        EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::first_page, 1)}), 0) << log_;
        GenOdaData* a = reinterpret_cast<GenOdaData*>(reinterpret_cast<char*>(adapter_) + sizeof(Object));
        auto* g = static_cast<PageGlobals*>(a->page_globals);
        ASSERT_NE(g, nullptr);
        page_width = rtf_page_of(g).width;
        g->printer_columns = 2;
        EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
        Object* doc = a->document;
        EXPECT_EQ(send(doc, sel::paragraph_start, {item_text(attr::cell_text, "In a column")}), 0) << log_;
        g->printer_columns = 0;
        EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
        EXPECT_EQ(send(doc, sel::paragraph_start, {item_text(attr::cell_text, "Across the page")}), 0) << log_;
      });
  ASSERT_GT(page_width, 0);
  EXPECT_NE(file.find("\\cols2"), std::string::npos) << file;
  const auto right_edge = [&](std::string_view text) {
    const size_t at = file.find(text);
    const size_t cellx = file.rfind("\\cellx", at);
    return at == std::string::npos || cellx == std::string::npos ? -1 : std::stoi(file.substr(cellx + 6));
  };
  EXPECT_EQ(right_edge("In a column"), rtf_column_width(page_width, kRtfColumnGutter, 2)) << file;
  EXPECT_EQ(right_edge("Across the page"), page_width) << file;
}
}  // namespace
