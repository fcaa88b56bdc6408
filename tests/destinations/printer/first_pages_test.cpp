// The first printed pages, driven through the printer adapter as a view
// drives it: titles, two footnotes and 300 paragraphs written as a PDF and as
// PostScript with marks, read back by the programs their users open them
// with. Every page holds the titles, the footnotes, its number and the date.
#include <gtest/gtest.h>

#include <string>

#include "host/core/options.h"
#include "host/graphics/printer_device.h"
#include "host/services/title_store.h"
#include "printer_fixture.h"
#include "support/consumers.h"

namespace {
using printer_test::PrinterTest;
using testing_support::have;
using testing_support::run;
constexpr int kParagraphs = 300;
constexpr std::string_view kFakeDate = "1:00pm Saturday, August 3, 1985";

class FirstPages : public PrinterTest {
 protected:
  void TearDown() override {
    host_title_store_reset();
    PrinterTest::TearDown();
  }

  void write(const std::string& name, std::vector<AttributeItem> kind) {
    host_printer_describe(PrinterDescription{});
    ASSERT_EQ(host_option_set("DEBUG", "pso_fake_date"), 0);
    ASSERT_EQ(TitleLineBuilder().text("Quarterly Report").store(titlestore::titles, 1), 0);
    ASSERT_EQ(TitleLineBuilder().text("Second Title").store(titlestore::titles, 2), 0);
    ASSERT_EQ(TitleLineBuilder().text("First footnote").store(titlestore::footnotes, 1), 0);
    ASSERT_EQ(TitleLineBuilder().text("Second footnote").store(titlestore::footnotes, 2), 0);
    kind.insert(kind.begin(), {item_obj(attr::style, copy_style_), item_text(attr::file_path, path(name))});
    ASSERT_EQ(present(kind), 0) << log_;
    Object* doc = pso_oda(adapter_)->document;
    ASSERT_NE(doc, nullptr);
    for (int k = 1; k <= kParagraphs; ++k) {
      ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, "Paragraph " + std::to_string(k))), 0)
          << log_;
      ASSERT_EQ(::send(doc, sel::paragraph_end), 0) << log_;
    }
    ASSERT_EQ(host_delete(adapter_), 0) << log_;
    adapter_ = nullptr;
  }

  // pdftotext of one page.
  static std::string page_text(const std::filesystem::path& pdf, int page) {
    const std::string k = std::to_string(page);
    return run("pdftotext -layout -f " + k + " -l " + k + " " + pdf.string() + " -");
  }

  // The page count pdfinfo gives of a PDF qpdf finds sound; 0 when there is none.
  static int checked_pages(const std::filesystem::path& pdf) {
    bool ok = false;
    const std::string checked = run("qpdf --check " + pdf.string() + " 2>&1", &ok);
    EXPECT_TRUE(ok) << checked;
    const std::string info = run("pdfinfo " + pdf.string());
    const size_t at = info.find("Pages:");
    EXPECT_NE(at, std::string::npos) << info;
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
  }

  void check_pdf(const std::filesystem::path& pdf) {
    const int pages = checked_pages(pdf);
    ASSERT_GT(pages, 2) << "300 paragraphs take several pages";
    int next = 1;
    for (int page = 1; page <= pages; ++page) {
      const std::string text = page_text(pdf, page);
      EXPECT_NE(text.find("Quarterly Report"), std::string::npos) << "page " << page;
      EXPECT_NE(text.find("Second Title"), std::string::npos) << "page " << page;
      EXPECT_NE(text.find("First footnote"), std::string::npos) << "page " << page;
      EXPECT_NE(text.find("Second footnote"), std::string::npos) << "page " << page;
      EXPECT_LT(text.find("First footnote"), text.find("Second footnote")) << "in their order, page " << page;
      EXPECT_NE(text.find(kFakeDate), std::string::npos) << "page " << page;
      EXPECT_NE(text.find(" " + std::to_string(page) + "\n"), std::string::npos) << "its number, page " << page;
      while (text.find("Paragraph " + std::to_string(next) + "\n") != std::string::npos) ++next;
    }
    EXPECT_EQ(next, kParagraphs + 1) << "every paragraph, in order, on consecutive pages";
  }
};

TEST_F(FirstPages, AsPdf) {
  write("pages.pdf", {item_i32(attr::pdf, 1)});
  if (!have("qpdf") || !have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf(dir_ / "pages.pdf");
}

TEST_F(FirstPages, AsPostScriptWithMarks) {
  write("pages.ps", {item_i32(attr::postscript, 1), item_i32(attr::pdfmark, 1)});
  if (!have("ps2pdf") || !have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "ghostscript or poppler-utils missing";
  ASSERT_TRUE(postscript_to_pdf("pages"));
  check_pdf(dir_ / "pages.pdf");
}
// In two text columns: each page's titles and footnotes stay across the
// page, the paragraphs run down the left column and then the right one,
// and every paragraph is there once, in order.
TEST_F(FirstPages, AsPdfInTwoColumns) {
  write("columns.pdf", {item_i32(attr::pdf, 1), item_i32(attr::printer_columns, 2)});
  if (!have("qpdf") || !have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "qpdf or poppler-utils missing";
  const std::filesystem::path pdf = dir_ / "columns.pdf";
  const int pages = checked_pages(pdf);
  ASSERT_GE(pages, 2);
  int next = 1;
  for (int page = 1; page <= pages; ++page) {
    const std::string k = std::to_string(page);
    // Without -layout the text comes in reading order: one column, then the next.
    const std::string text = run("pdftotext -f " + k + " -l " + k + " " + pdf.string() + " -");
    EXPECT_NE(text.find("Quarterly Report"), std::string::npos) << "page " << page;
    EXPECT_NE(text.find("Second footnote"), std::string::npos) << "page " << page;
    const std::string layout = page_text(pdf, page);
    EXPECT_NE(layout.find("Paragraph " + std::to_string(next)), std::string::npos) << "page " << page;
    bool side_by_side = false;
    for (size_t line = layout.find("Paragraph "); line != std::string::npos; line = layout.find('\n', line + 1)) {
      const size_t end = layout.find('\n', line + 1);
      const std::string row = layout.substr(line, end - line);
      if (row.find("Paragraph ") != row.rfind("Paragraph ")) side_by_side = true;
    }
    if (page < pages) {
      EXPECT_TRUE(side_by_side) << "two columns on page " << page << "\n" << layout;
    }
    while (text.find("Paragraph " + std::to_string(next) + "\n") != std::string::npos) ++next;
  }
  EXPECT_EQ(next, kParagraphs + 1) << "every paragraph, in order";
}
}  // namespace
