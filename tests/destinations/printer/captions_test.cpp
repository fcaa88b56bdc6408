// The page's captions on the capture device: a kept title comes at the top
// of every page begun after it, a kept footnote at the bottom of every page
// with nothing drawn below its top; a caption that is not kept comes once; an
// empty caption text removes the page's caption of that letter.
#include <gtest/gtest.h>

#include <map>

#include "destinations/printer/document/captions.h"
#include "destinations/printer/pages/placement.h"
#include "printer_fixture.h"

#include "host/core/narrowing.h"

namespace {
using printer_test::CapturedPrinterTest;

class Captions : public CapturedPrinterTest {
 protected:
  void SetUp() override {
    CapturedPrinterTest::SetUp();
    ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  }

  Status paragraph(std::string_view text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }
  Status caption(std::string_view letter, std::string_view text, std::vector<AttributeItem> extra = {}) {
    extra.push_back(item_text(attr::caption_position, letter));
    extra.push_back(item_text(attr::cell_text, text));
    return wobmth(doc_, nullptr, sel::format_caption, size32(extra.size()), extra.data());
  }

  static const DrawOp* find(const std::vector<DrawOp>& texts, std::string_view word) {
    for (const DrawOp& o : texts)
      if (o.text == word) return &o;
    return nullptr;
  }
};

TEST_F(Captions, KeptTitleAndFootnoteComeOnEveryPage) {
  ASSERT_EQ(caption("T", "Heading"), 0) << log_;
  ASSERT_EQ(caption("B", "Foot"), 0) << log_;
  for (int k = 1; k <= 150; ++k) ASSERT_EQ(paragraph("Line " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_GE(by_page.size(), 3u);
  int lines = 0;
  for (const auto& [page, texts] : by_page) {
    SCOPED_TRACE(page);
    const DrawOp* foot = find(texts, "Foot");
    EXPECT_NE(foot, nullptr) << "every page has its footnote";
    if (!foot) continue;
    const DrawOp* heading = find(texts, "Heading");
    // The first page was begun before the title was given.
    EXPECT_EQ(heading != nullptr, page > 1);
    for (const DrawOp& o : texts) {
      if (o.text.rfind("Line ", 0) != 0) continue;
      ++lines;
      EXPECT_LT(o.a[1], foot->a[1] - pso_line_height(doc_) / 2) << o.text << " above the footnote";
      if (heading) {
        EXPECT_GT(o.a[1], heading->a[1]) << o.text << " below the title";
      }
    }
  }
  EXPECT_EQ(lines, 150);
}

TEST_F(Captions, ACaptionNotKeptComesOnce) {
  ASSERT_EQ(paragraph("First"), 0) << log_;
  ASSERT_EQ(caption("T", "Once", {item_i32(attr::caption_option, 0)}), 0) << log_;
  for (int k = 1; k <= 150; ++k) ASSERT_EQ(paragraph("Line " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_GE(by_page.size(), 3u);
  int seen = 0;
  for (const auto& [page, texts] : by_page) {
    if (!find(texts, "Once")) continue;
    ++seen;
    EXPECT_EQ(page, 2);
  }
  EXPECT_EQ(seen, 1);
}

TEST_F(Captions, AnEmptyFootnoteRemovesThePagesFootnote) {
  ASSERT_EQ(caption("B", "Foot"), 0) << log_;
  ASSERT_EQ(paragraph("Text"), 0) << log_;
  ASSERT_EQ(caption("B", ""), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_EQ(by_page.size(), 1u);
  EXPECT_EQ(find(by_page.begin()->second, "Foot"), nullptr);
  EXPECT_NE(find(by_page.begin()->second, "Text"), nullptr);
}
}  // namespace
