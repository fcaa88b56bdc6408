// The printer's page regions on the capture device: an empty region draws
// nothing; a region begun in pdfmark output sends the two prologue lines
// before its background; monochrome paints no background; the end of a
// physical page is counted.
#include <gtest/gtest.h>

#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/page_rules.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/printer_device.h"
#include "printer_fixture.h"

namespace {
using PageFlow = printer_test::CapturedPrinterTest;

// Neither a plain render, nor a final one, nor a flush of the document may produce a drawing call
// while the region holds nothing.
TEST_F(PageFlow, AnEmptyRegionDrawsNothing) {
  EXPECT_EQ(pso_render_page(doc_, 0), 0);
  EXPECT_EQ(pso_render_page(doc_, renderflag::final), 0);
  EXPECT_TRUE(ops().empty());
  EXPECT_EQ(send(doc_, sel::flush), 0) << log_;
  EXPECT_TRUE(ops().empty());
}

TEST_F(PageFlow, PrologueLinesComeBeforeTheBackgroundInPdfmarkOutput) {
  for (const bool marks : {true, false}) {
    host_draw_clear(capture_);
    // A fresh level puts the region back to not begun, with 0xCCDDEE as its background. Without
    // this the second round would find it already begun and draw nothing.
    pso_doc(doc_)->levels[0] = PsoLevel{0, 0, 0, 0, 0xCCDDEE, -1, 0};
    // Pdfmark output needs 0x100 set and 0x4 clear; the other round clears 0x100 alone.
    g_->flags = marks ? (g_->flags | 0x100) & ~0x4 : g_->flags & ~0x100;
    ASSERT_EQ(pso_render_page(doc_, renderflag::begin), 0);
    const std::vector<DrawOp> drawn = ops();
    ASSERT_FALSE(drawn.empty());
    size_t k = 0;
    if (marks) {
      // The size is checked before the loop indexes the first two calls.
      ASSERT_GE(drawn.size(), 2u);
      for (std::string_view line : kPdfmarkPrologue) {
        EXPECT_EQ(drawn[k].op, drawop::text);
        EXPECT_TRUE(drawn[k].raw);
        EXPECT_EQ(drawn[k].text, line);
        ++k;
      }
    }
    ASSERT_LT(k, drawn.size());
    EXPECT_EQ(drawn[k].op, drawop::background) << "then the page is painted";
    int raw = 0, rects = 0;
    for (const DrawOp& o : drawn) raw += o.op == drawop::text && o.raw, rects += o.op == drawop::rect;
    EXPECT_EQ(raw, marks ? 2 : 0);
    EXPECT_EQ(rects, 1) << "the sheet in the region's background colour";
    // Beginning the region again without resetting the level must leave the number of calls
    // unchanged.
    ASSERT_EQ(pso_render_page(doc_, renderflag::begin), 0);
    EXPECT_EQ(ops().size(), drawn.size()) << "a begun region is not painted again";
  }
}

// The level has the same background colour as in the test above, so the missing paint is due to
// colour mode 2. The mode is put back to 0 at the end.
TEST_F(PageFlow, MonochromePaintsNoBackground) {
  g_->colour_mode = 2;
  pso_doc(doc_)->levels[0] = PsoLevel{0, 0, 0, 0, 0xCCDDEE, -1, 0};
  ASSERT_EQ(pso_render_page(doc_, renderflag::begin), 0);
  for (const DrawOp& o : ops()) {
    EXPECT_NE(o.op, drawop::rect);
    EXPECT_NE(o.op, drawop::background);
  }
  g_->colour_mode = 0;
}

TEST_F(PageFlow, ThePhysicalPageEndsOnce) {
  PsoDocData* d = pso_doc(doc_);
  const int32_t ordinal = d->physical_page, completed = d->completed_pages;
  // Content is marked by hand so that there is a page to end. Ending it moves both counters by
  // one, clears the mark and flushes the device once.
  d->page_has_content = 1;
  ASSERT_EQ(pso_next_physical_page(doc_), 0);
  EXPECT_EQ(d->physical_page, ordinal + 1);
  EXPECT_EQ(d->completed_pages, completed + 1);
  EXPECT_EQ(d->page_has_content, 0);
  int flushes = 0;
  for (const DrawOp& o : ops()) flushes += o.op == drawop::flush;
  EXPECT_EQ(flushes, 1);
}

}  // namespace
