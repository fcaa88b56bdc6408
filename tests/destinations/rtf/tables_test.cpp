// RTF tables through the document's events: the rows wait until the table
// ends, then each row's cells with their right edges; a cell over two rows
// merges; a wide table is written in panels. LibreOffice reads the merge back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "rtf_fixture.h"

namespace {
using rtf_test::count_of;
using rtf_test::read_file;
using rtf_test::RtfTest;

class RtfTablesTest : public RtfTest {
 protected:
  std::string file_of(const std::string& name, const std::function<void(Object*)>& events) {
    Object* doc = rtf_document(name);
    if (!doc) return {};
    EXPECT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
    events(doc);
    EXPECT_EQ(send(doc, sel::doc_end), 0) << log_;
    EXPECT_EQ(send(doc, sel::close), 0) << log_;
    EXPECT_EQ(host_delete(doc), 0);
    return read_file(dir_ / name);
  }
  void cell(Object* doc, const std::string& text, int32_t rows = 1) {
    std::vector<AttributeItem> items = {item_text(attr::cell_text, text)};
    if (rows > 1) items.push_back(item_i32(attr::cell_row_span, rows));
    ASSERT_EQ(send(doc, sel::format_cell, items), 0) << log_;
  }
  void row(Object* doc, const std::vector<std::string>& texts, int32_t merged_rows = 1) {
    ASSERT_EQ(send(doc, sel::row_start), 0) << log_;
    for (size_t k = 0; k < texts.size(); ++k) cell(doc, texts[k], k == 0 ? merged_rows : 1);
    ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
  }
  // A table whose first column's cell spans the first two rows.
  void merged_table(Object* doc) {
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    row(doc, {"Tall", "b1", "c1"}, 2);
    row(doc, {"b2", "c2"});
    row(doc, {"a3", "b3", "c3"});
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  }
};

TEST_F(RtfTablesTest, RowsAreWrittenWhenTheTableEnds) {
  const std::string file = file_of("rows.rtf", [&](Object* doc) { merged_table(doc); });
  EXPECT_EQ(count_of(file, "\\trowd"), 3) << file;
  EXPECT_EQ(count_of(file, "\\clvmgf"), 1) << file;
  EXPECT_EQ(count_of(file, "\\clvmrg"), 1) << file;
  EXPECT_EQ(count_of(file, "{\\cell}"), 1) << file;
  // Three edges, rising, in every row.
  EXPECT_LT(file.find("{Tall\\cell}"), file.find("{b2\\cell}")) << file;
  EXPECT_LT(file.find("\\clvmrg"), file.find("{b2\\cell}")) << file;
  // A paragraph ends the table; one panel has none between panels.
  EXPECT_EQ(count_of(file, "\\pard\\par"), 1) << "one panel: no paragraph between panels\n" << file;
}

// A table far wider than the page goes in panels, each with the first column.
TEST_F(RtfTablesTest, AWideTableIsWrittenInPanels) {
  const std::string wide(60, 'w');
  const std::string file = file_of("wide.rtf", [&](Object* doc) {
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    row(doc, {"Id", wide + "1", wide + "2", wide + "3"});
    row(doc, {"Id2", "x1", "x2", "x3"});
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  });
  EXPECT_EQ(count_of(file, "{Id\\cell}"), 3) << file;
  EXPECT_EQ(count_of(file, "\\pard\\par"), 2 + 1) << file;  // between the three panels, and the end
  EXPECT_EQ(count_of(file, wide + "2\\cell}"), 1) << file;
}

// The adapter's data-panel setting NONE (-4) keeps that table in one panel,
// wider than the page; other settings split it as before.
TEST_F(RtfTablesTest, DataPanelNoneKeepsAWideTableInOnePanel) {
  const std::string wide(60, 'w');
  const struct {
    int32_t setting;
    int panels;
  } cases[] = {{-4, 1}, {-1, 3}};
  for (const auto& c : cases) {
    const std::string name = "panel" + std::to_string(-c.setting) + ".rtf";
    const std::string file = written(
        name,
        [&] {
          AttributeItem document = item_obj_out(attr::document_object);
          ASSERT_EQ(::send(adapter_, sel::get_attrs, document), 0) << log_;
          Object* doc = document.v.obj;
          ASSERT_NE(doc, nullptr);
          ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
          row(doc, {"Id", wide + "1", wide + "2", wide + "3"});
          row(doc, {"Id2", "x1", "x2", "x3"});
          ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
        },
        {item_i32(attr::datapanel, c.setting)});
    EXPECT_EQ(count_of(file, "{Id\\cell}"), c.panels) << c.setting << "\n" << file;
    EXPECT_EQ(count_of(file, "\\pard\\par"), c.panels) << c.setting << "\n" << file;
    EXPECT_EQ(count_of(file, "\\trowd"), 2 * c.panels) << c.setting << "\n" << file;
  }
}

// A table a view starts (it names the view's record) is placed at its x
// position when its style puts it on the right or in the middle; a table no
// view starts keeps its alignment words.
TEST_F(RtfTablesTest, AViewsTableIsPlacedAtItsXPosition) {
  int view_record = 0;
  const struct {
    const char* name;
    bool view;
    const char* justify;
    const char* want;
  } cases[] = {{"xr.rtf", true, "R", "\\trleft"}, {"xc.rtf", true, "C", "\\trleft"},
               {"xl.rtf", true, "L", "\\trql"}, {"ar.rtf", false, "R", "\\trqr"}};
  for (const auto& c : cases) {
    const std::string file = file_of(c.name, [&](Object* doc) {
      std::vector<AttributeItem> start = {item_text(attr::horizontal_justify, c.justify)};
      if (c.view) start.push_back(item_ptr(attr::view_record, &view_record));
      ASSERT_EQ(send(doc, sel::table_start, start), 0) << log_;
      row(doc, {"a", "b"});
      ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
    });
    EXPECT_EQ(count_of(file, c.want), 1) << c.name << "\n" << file;
    const size_t left = file.find("\\trleft");
    if (left != std::string::npos) {
      const int x = std::atoi(file.c_str() + left + 7);
      const size_t edge = file.find("\\cellx", left);
      ASSERT_NE(edge, std::string::npos);
      EXPECT_GT(x, 0) << c.name;
      EXPECT_EQ(std::atoi(file.c_str() + edge + 6) - x, 720) << "the first column starts at x\n" << file;
    }
  }
}

// The file with each run of x shown by its length.
std::string squeezed(const std::string& file) {
  std::string out;
  for (size_t i = 0; i < file.size();) {
    size_t j = i;
    while (j < file.size() && file[j] == 'x') ++j;
    if (j - i > 20) out += "<" + std::to_string(j - i) + " x>", i = j;
    else out += file[i++];
  }
  return out;
}

// A cell of a million characters (and a few that must be escaped), put in
// pieces, is written whole beside a short one.
TEST_F(RtfTablesTest, AMillionCharacterCellIsWrittenWhole) {
  std::string big(1000000, 'x');
  for (size_t at = 100000; at < big.size(); at += 250000) big[at] = '{';
  const std::string file = file_of("big.rtf", [&](Object* doc) {
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    // A text item holds at most 65,535 bytes: the cell's text comes in pieces.
    ASSERT_EQ(send(doc, sel::row_start), 0) << log_;
    cell(doc, "small");
    ASSERT_EQ(send(doc, sel::cell_start), 0) << log_;
    constexpr size_t kItem = 50000;
    for (size_t at = 0; at < big.size(); at += kItem)
      ASSERT_EQ(send(doc, sel::put_string, {item_text(0, std::string_view(big).substr(at, kItem))}), 0) << log_;
    ASSERT_EQ(send(doc, sel::cell_end), 0) << log_;
    ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
    row(doc, {"after", "end"});
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  });
  std::string escaped;
  for (char c : big) escaped += c == '{' ? std::string("\\{") : std::string(1, c);
  EXPECT_EQ(count_of(file, "{" + escaped + "\\cell}"), 1) << file.size() << "\n" << squeezed(file);
  EXPECT_EQ(count_of(file, "{small\\cell}"), 1);
  EXPECT_LT(file.find(escaped), file.find("{after\\cell}"));
  EXPECT_EQ(count_of(file, "\\trowd"), 2);
}

TEST_F(RtfTablesTest, LibreOfficeReadsTheMergedCellAndThePanels) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  file_of("merge.rtf", [&](Object* doc) { merged_table(doc); });
  const std::string wide(40, 'w');
  file_of("wide.rtf", [&](Object* doc) {
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    row(doc, {"Id", wide + "A", wide + "B", wide + "C"});
    row(doc, {"Id2", "x1", "x2", "x3"});
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  });
  const std::string profile = "-env:UserInstallation=file://" + (dir_ / "profile").string();
  const std::string convert = "cd '" + dir_.string() + "' && soffice '" + profile +
                              "' --headless --convert-to html merge.rtf wide.rtf >/dev/null 2>&1 && soffice '" +
                              profile + "' --headless --convert-to pdf wide.rtf >/dev/null 2>&1 && " +
                              "pdftotext -enc UTF-8 wide.pdf wide.txt";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  // The wide table: one table per panel, every cell's text in the PDF (long
  // words broken over lines there, the lines of cells side by side
  // interleaved: each cell's end is looked for).
  const std::string rtf = read_file(dir_ / "wide.rtf");
  const int panel_count = count_of(rtf, "\\pard\\par\n");  // between panels, and the table's end
  EXPECT_GE(panel_count, 2) << rtf;
  const std::string panels = read_file(dir_ / "wide.html");
  EXPECT_EQ(count_of(panels, "<table"), panel_count) << panels;
  std::string text = read_file(dir_ / "wide.txt");
  std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
  for (const char* t : {"wA", "wB", "wC", "x3", "Id2"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  const std::string html = read_file(dir_ / "merge.html");
  EXPECT_NE(html.find("rowspan=\"2\""), std::string::npos) << html;
  for (const char* text : {"Tall", "b1", "c1", "b2", "c2", "a3", "b3", "c3"})
    EXPECT_NE(html.find(text), std::string::npos) << text << "\n" << html;
  EXPECT_LT(html.find("b1"), html.find("b2"));
  EXPECT_LT(html.find("c2"), html.find("a3"));
}

}  // namespace

namespace {
using rtf_test::count_of;
using rtf_test::RtfTest;

// A cell of long text wraps: its column is no wider than the page leaves it.
TEST_F(RtfTest, ALongTextDoesNotWidenItsColumnPastThePage) {
  Object* doc = rtf_document("long.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
  ASSERT_EQ(send(doc, sel::row_start), 0) << log_;
  ASSERT_EQ(send(doc, sel::format_cell, {item_text(attr::cell_text, "Label")}), 0) << log_;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "A long note. ";
  ASSERT_EQ(send(doc, sel::format_cell, {item_text(attr::cell_text, text)}), 0) << log_;
  ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
  ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  ASSERT_EQ(send(doc, sel::doc_end), 0) << log_;
  ASSERT_EQ(send(doc, sel::close), 0) << log_;
  host_delete(doc);
  const std::string file = rtf_test::read_file(dir_ / "long.rtf");
  int32_t widest = 0;
  for (size_t at = file.find("\\cellx"); at != std::string::npos; at = file.find("\\cellx", at + 1))
    widest = std::max(widest, std::atoi(file.c_str() + at + 6));
  EXPECT_GT(widest, 0) << file;
  EXPECT_LE(widest, 12240) << "no wider than the paper\n" << file;
  EXPECT_EQ(count_of(file, "\\trowd"), 1) << file;
}
}  // namespace

namespace {
// A view's centred table of panels whose panels take one fixed width (table
// flag 0x04) stands where its widest panel would be centred: further left
// than where its first, narrower panel would.
TEST_F(RtfTablesTest, PanelsOfOneWidthArePlacedAtTheWidest) {
  int view_record = 0;
  const std::string wide(60, 'w');
  int32_t x[2] = {-1, -1};
  for (int fixed = 0; fixed < 2; ++fixed) {
    const std::string file = file_of("fixed" + std::to_string(fixed) + ".rtf", [&](Object* doc) {
      ASSERT_EQ(send(doc, sel::table_start,
                     {item_text(attr::horizontal_justify, "C"), item_ptr(attr::view_record, &view_record),
                      item_i32(attr::table_flags, fixed ? 0x4 : 0)}),
                0)
          << log_;
      row(doc, {"Id", wide + "1", wide + "2", wide + std::string(25, 'v') + "3"});
      ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
    });
    ASSERT_EQ(count_of(file, "{Id\\cell}"), 3) << file;
    const size_t left = file.find("\\trleft");
    ASSERT_NE(left, std::string::npos) << file;
    x[fixed] = std::atoi(file.c_str() + left + 7);
    for (size_t at = file.find("\\trleft", left + 1); at != std::string::npos; at = file.find("\\trleft", at + 1))
      EXPECT_EQ(std::atoi(file.c_str() + at + 7), x[fixed]) << "every panel at one x";
  }
  EXPECT_LT(x[1], x[0]);
  EXPECT_GE(x[1], 0);
}
}  // namespace
