// RTF.ODA's page starts: sections with their header and footer, the header
// distance, the first section of a file, blank lines and the pre-page text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "rtf_fixture.h"

namespace {
using rtf_test::read_file;
using rtf_test::RtfTest;

using rtf_test::count_of;

TEST(RtfPages, TheHeaderDistance) {
  struct Case {
    int32_t top;
    bool line;
    int32_t want;
  } cases[] = {{300, true, 360}, {300, false, 720}, {1440, true, 1800}, {1440, false, 1440}, {0, true, 360}};
  for (const Case& c : cases) EXPECT_EQ(rtf_header_distance(c.top, c.line), c.want) << c.top << " " << c.line;
}

using RtfPagesTest = RtfTest;

// The file's first section has no "\sect" before it; each later one has.
// A start-page start (the default) writes no page break: the section starts
// on a new page by itself.
TEST_F(RtfPagesTest, EachPageStartIsASectionWithItsHeaderAndFooter) {
  const std::string file = written("pages.rtf", [&] {
    EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::first_page, 1)}), 0) << log_;
    EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
  });
  EXPECT_EQ(count_of(file, "\\sectd\\linex0\\endnhere"), 2) << file;
  EXPECT_EQ(count_of(file, "\\sect\\sectd"), 1) << file;
  EXPECT_EQ(count_of(file, "{\\header\\pard\\plain\\qc"), 2) << file;
  EXPECT_EQ(count_of(file, "{\\footer\\pard\\plain\\qc{"), 2) << file;
  EXPECT_EQ(count_of(file, "\\headery"), 2) << file;
  EXPECT_EQ(file.find("{\\page}"), std::string::npos) << file;
  EXPECT_EQ(file.find("\\sbknone"), std::string::npos) << file;
  EXPECT_EQ(file.find("{\\par}"), std::string::npos) << file;
}

// Each margin is the style's part and the device's unprintable offset;
// without globals the page is Letter with margins of an inch.
TEST(RtfPages, TheMarginsComeFromThePageGlobals) {
  auto g = std::make_unique<PageGlobals>();
  g->printable_width = 9000;
  g->printable_height = 12000;
  const int32_t margins[4] = {100, 200, 300, 400}, offsets[4] = {10, 20, 30, 40};  // left, top, right, bottom
  std::copy(std::begin(margins), std::end(margins), g->margins);
  std::copy(std::begin(offsets), std::end(offsets), g->offsets);
  const RtfPage page = rtf_page_of(g.get());
  EXPECT_EQ(page.width, 9000);
  EXPECT_EQ(page.height, 12000);
  EXPECT_EQ(page.left, 110);
  EXPECT_EQ(page.top, 220);
  EXPECT_EQ(page.right, 330);
  EXPECT_EQ(page.bottom, 440);
  EXPECT_EQ(rtf_page_setup(page), "\\paperw9440\\paperh12660\\margl110\\margr330\\margt220\\margb440");
  const RtfPage letter = rtf_page_of(nullptr);
  EXPECT_EQ(letter.width + letter.left + letter.right, 12240);
  EXPECT_EQ(letter.left, 1440);
}

// Without the date and the page number the header has no line for them.
TEST_F(RtfPagesTest, TheDateAndPageNumberLineFollowsTheOptions) {
  const std::string on = written("on.rtf", [&] { EXPECT_EQ(page({item_i32(attr::page_begin, 1)}), 0); });
  EXPECT_NE(on.find("\\pvmrg\\phmrg\\posxr\\posy0"), std::string::npos) << on;
  EXPECT_NE(on.find("{ PAGE }"), std::string::npos) << on;
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  ASSERT_EQ(host_option_set("NONUMBER", ""), 0);
  const std::string off = written("off.rtf", [&] { EXPECT_EQ(page({item_i32(attr::page_begin, 1)}), 0); });
  host_options_reset();
  EXPECT_EQ(off.find("\\pvmrg"), std::string::npos) << off;
  EXPECT_EQ(off.find("{ PAGE }"), std::string::npos) << off;
}

// Body-title mode: the header keeps the date and page number and closes
// with an empty footer; the page after the first ends with an explicit break
// in the body, after its footnotes.
TEST_F(RtfPagesTest, BodyTitleModeKeepsTheTitlesInTheBody) {
  const std::string file = written(
      "body.rtf",
      [&] {
        EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::first_page, 1)}), 0) << log_;
        EXPECT_EQ(page({item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
      },
      {item_i32(attr::bodytitle, 1)});
  EXPECT_EQ(count_of(file, "\\sectd\\linex0\\endnhere\\sbknone"), 2) << file;
  EXPECT_EQ(count_of(file, "{ }}}\n{\\footer\\pard\\plain\\qc{ }}"), 2) << file;
  EXPECT_EQ(count_of(file, "{\\footer\\pard\\plain\\qc{\n"), 0) << file;
  EXPECT_EQ(count_of(file, "{\\pard\\plain\\qc{\n"), 1) << file;  // the first page's footnotes
}

// The pre-page text is written at one page start only.
TEST_F(RtfPagesTest, ThePrePageTextOnce) {
  const std::string file = written("prepage.rtf", [&] {
    ASSERT_EQ(send(adapter_, sel::set_attrs, {item_text(attr::prepage, "Before {the} page")}), 0);
    EXPECT_EQ(page({item_i32(attr::page_begin, 1)}), 0) << log_;
    EXPECT_EQ(page({item_i32(attr::page_begin, 1)}), 0) << log_;
  });
  EXPECT_EQ(count_of(file, "Before \\{the\\} page"), 1) << file;
}

// Blank lines between outputs, but none right after a page start.
TEST_F(RtfPagesTest, BlankLinesBetweenOutputs) {
  const std::string file = written("blank.rtf", [&] {
    EXPECT_EQ(page({item_i32(attr::page_begin, 1)}), 0) << log_;
    EXPECT_EQ(send(adapter_, sel::vspace, {item_i32(0, 2)}), 0);  // the page start's: none
    EXPECT_EQ(send(adapter_, sel::vspace, {item_i32(0, 3)}), 0);
  });
  EXPECT_EQ(count_of(file, "\\pard\\par\\par\\par"), 1) << file;
  EXPECT_EQ(count_of(file, "\\pard\\par\\par\\par\\par"), 0) << file;
}

}  // namespace

namespace {
using rtf_test::read_file;
using rtf_test::count_of;

// With the by-line option off nothing is written, yet the caller hears that
// the by-line was taken care of; on, a given text is written.
TEST_F(RtfPagesTest, TheByLineFollowsItsOption) {
  for (const bool on : {false, true}) {
    ASSERT_EQ(host_option_set(on ? "BYLINE" : "NOBYLINE", ""), 0);
    const std::string name = on ? "byon.rtf" : "byoff.rtf";
    const std::string file = written(name, [&] {
      std::vector<AttributeItem> items = {item_i32(attr::entire_page, 1), item_text(attr::into_set, "Sex=F"),
                                          item_i32(attr::byline_answer, 0)};
      EXPECT_EQ(wobmth(adapter_, nullptr, sel::byline, size32(items.size()), items.data()), 0) << log_;
      EXPECT_EQ(item_int(items[2]), 1);
    });
    EXPECT_EQ(count_of(file, "Sex=F"), on ? 1 : 0) << file;
  }
}
}  // namespace
