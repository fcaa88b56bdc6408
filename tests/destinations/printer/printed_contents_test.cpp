// Printed contents in front of the body: the contents pages come first in
// the file although they are drawn at the document's end; each entry shows
// dot leaders and the number of the page its output begins on, the number
// that page itself shows; the outline goes to the pages as they stand in
// the file. The contents pages are numbered i, ii, ...
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "destinations/printer/document/printed_contents.h"
#include "printer_fixture.h"
#include "toc_entry.h"

namespace {
using printer_test::PrinterTest;

class PrintedContents : public PrinterTest {
 protected:
  Status entry(std::string_view label, std::string_view style, bool folder = false) {
    return printer_test::toc_entry(doc_, label, style, folder);
  }
  Status close_folder() { return ::send(doc_, sel::toc, item_i32(attr::closing_page, 1)); }
  Status paragraph(const std::string& text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }
  // An output: its entry, then `lines` paragraphs naming it.
  void output(const std::string& name, int lines) {
    ASSERT_EQ(entry(name, "ContentItem"), 0) << log_;
    for (int k = 0; k < lines; ++k) ASSERT_EQ(paragraph(name + " line " + std::to_string(k)), 0) << log_;
  }
  std::string page(int k) const {
    return testing_support::run("pdftotext -layout -f " + std::to_string(k) + " -l " + std::to_string(k) + " " +
                                (dir_ / "toc.pdf").string() + " -");
  }
  int page_count() const {
    const std::string info = testing_support::run("pdfinfo " + (dir_ / "toc.pdf").string());
    std::smatch m;
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
  }
  // The first physical page that shows `text`; 0 when none does.
  int page_with(const std::string& text, int pages) const {
    for (int k = 1; k <= pages; ++k)
      if (page(k).find(text) != std::string::npos) return k;
    return 0;
  }

  Object* doc_ = nullptr;
};

TEST_F(PrintedContents, TheContentsComeFirstAndNameThePagesTheBodyShows) {
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  doc_ = printer_document("toc.pdf", {item_i32(attr::pdf, 1), item_i32(attr::contents_flag, 1), item_i32(attr::bookmarkgen, 1)});
  ASSERT_NE(doc_, nullptr);
  ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  ASSERT_EQ(entry("Alpha procedure", "ContentProcName", true), 0);
  output("Early output", 3);
  output("Middle output", 120);
  ASSERT_EQ(close_folder(), 0);
  ASSERT_EQ(entry("Beta procedure", "ContentProcName", true), 0);
  output("Late output", 90);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  host_delete(doc_);
  doc_ = nullptr;
  if (!testing_support::have("pdftotext") || !testing_support::have("pdfinfo")) GTEST_SKIP() << "readers missing";

  const int pages = page_count();
  ASSERT_GT(pages, 3);
  const std::string first = page(1);
  EXPECT_NE(first.find("Table of Contents"), std::string::npos) << first;
  EXPECT_EQ(first.find("line 0"), std::string::npos) << "no body on the contents page\n" << first;
  EXPECT_NE(first.find(" i\n"), std::string::npos) << "the contents page is numbered i\n" << first;
  // Every entry: its label, leaders, and the number the page of its output shows.
  for (const std::string name : {"Early output", "Middle output", "Late output"}) {
    SCOPED_TRACE(name);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m, std::regex(name + "\\s*(\\. ?){3,}\\s*(\\d+)"))) << first;
    const int shown = std::stoi(m[2]);
    const int physical = page_with(name + " line 0", pages);
    ASSERT_GT(physical, 1) << "the body follows the contents";
    EXPECT_NE(page(physical).find(" " + std::to_string(shown) + "\n"), std::string::npos)
        << "the page shows the entry's number\n" << page(physical);
  }
  // The outline goes to the page in the file.
  if (testing_support::have("qpdf")) {
    const std::string outline = testing_support::run("qpdf --json --json-key=outlines " + (dir_ / "toc.pdf").string());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(outline, m, std::regex("\"destpageposfrom1\": (\\d+),[^}]*\"title\": \"Late output\"")))
        << outline;
    EXPECT_EQ(std::stoi(m[1]), page_with("Late output line 0", pages)) << outline;
  }
  EXPECT_LT(first.find("Alpha procedure"), first.find("Early output"));
  EXPECT_LT(first.find("Middle output"), first.find("Beta procedure"));
  EXPECT_LT(first.find("Beta procedure"), first.find("Late output"));
}

TEST(PrinterPageLabels, RomanForTheContentsPages) {
  EXPECT_EQ(pso_roman(1), "i");
  EXPECT_EQ(pso_roman(4), "iv");
  EXPECT_EQ(pso_roman(14), "xiv");
  EXPECT_EQ(pso_roman(1999), "mcmxcix");
  EXPECT_EQ(pso_roman(0), "0");
  EXPECT_EQ(pso_roman(4000), "4000");
}
}  // namespace
