// A gridded layout on the capture device: what is placed while a region is
// open goes into that region's cell, and the layout table draws each region's
// objects inside its cell once the layout ends: a table in the first region,
// notes in the second stand side by side below what came before the layout,
// nothing is lost and nothing is drawn in the body flow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/printer/document/document.h"
#include "destinations/printer/document/layout_events.h"
#include "destinations/printer/pages/region_layout.h"
#include "destinations/printer/tables/region_cell.h"
#include "printer_fixture.h"

namespace {
using printer_test::PlainPagesTest;

class LayoutRegions : public PlainPagesTest {
 protected:
  Status paragraph(std::string_view text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }
  // A table of a head row and `rows` body rows: "Head1 Head2" over "r<row>c1 r<row>c2".
  void table(int rows) {
    ASSERT_EQ(::send(doc_, sel::table_start), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_start), 0);
    ASSERT_EQ(row({"Head1", "Head2"}), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_end), 0);
    ASSERT_EQ(::send(doc_, sel::body_start), 0);
    for (int r = 1; r <= rows; ++r)
      ASSERT_EQ(row({"r" + std::to_string(r) + "c1", "r" + std::to_string(r) + "c2"}), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::body_end), 0);
    ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  }
  // The first text drawn that begins with `word`; null when none is.
  const DrawOp* find(const std::vector<DrawOp>& drawn, std::string_view word) {
    for (const DrawOp& o : drawn)
      if (o.op == drawop::text && !o.raw && o.text.rfind(word, 0) == 0) return &o;
    return nullptr;
  }
  int count(const std::vector<DrawOp>& drawn, std::string_view word) {
    int n = 0;
    for (const DrawOp& o : drawn) n += o.op == drawop::text && !o.raw && o.text.rfind(word, 0) == 0;
    return n;
  }
};

TEST_F(LayoutRegions, TwoRegionsStandSideBySideWithAllTheirContent) {
  ASSERT_EQ(paragraph("Before the layout"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  Object* first = pso_open_region(doc_);
  ASSERT_NE(first, nullptr) << "the region's cell takes what is placed";
  table(3);
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  Object* second = pso_open_region(doc_);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  ASSERT_EQ(paragraph("Note one"), 0) << log_;
  ASSERT_EQ(paragraph("Note two"), 0) << log_;
  EXPECT_EQ(pso_region_count(second), 2);
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  EXPECT_EQ(pso_open_region(doc_), nullptr);
  ASSERT_EQ(paragraph("After the layout"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;

  const std::vector<DrawOp> drawn = ops();
  const DrawOp* before = find(drawn, "Before");
  const DrawOp* head = find(drawn, "Head1");
  const DrawOp* last_row = find(drawn, "r3c2");
  const DrawOp* note1 = find(drawn, "Note one");
  const DrawOp* note2 = find(drawn, "Note two");
  const DrawOp* after = find(drawn, "After");
  ASSERT_TRUE(before && head && last_row && note1 && note2 && after) << "nothing of the layout is lost";
  for (std::string_view word : {"Head1", "r1c1", "r3c2", "Note one", "Note two"})
    EXPECT_EQ(count(drawn, word), 1) << word << " drawn once";
  // The regions side by side, each in its half of the body: the table left,
  // the notes right, both from the layout's top.
  const int32_t middle = g_->printable_width / 2;
  EXPECT_LT(last_row->a[0], middle) << "the table stands in the first region";
  EXPECT_GE(note1->a[0], middle) << "the notes stand in the second region";
  EXPECT_GE(note2->a[0], middle);
  EXPECT_EQ(note1->a[1], head->a[1]) << "both regions start at the top of the layout";
  EXPECT_LT(note1->a[1], note2->a[1]) << "the notes one below the other";
  // Below what came before, above what follows.
  EXPECT_GT(head->a[1], before->a[1]);
  EXPECT_GT(note1->a[1], before->a[1]);
  EXPECT_GT(after->a[1], last_row->a[1]);
  EXPECT_GT(after->a[1], note2->a[1]);
}

// A page asked for while the open region is still empty keeps to that region;
// once it holds something, the output goes on in the next region.
TEST_F(LayoutRegions, APageRequestInALayoutIsTheNextRegion) {
  ASSERT_EQ(::send(doc_, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  Object* first = pso_open_region(doc_);
  ASSERT_EQ(::send(doc_, sel::region, item_i32(attr::break_request, 1)), 0) << log_;
  EXPECT_EQ(pso_open_region(doc_), first) << "an empty region is kept";
  ASSERT_EQ(paragraph("In the first"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region, item_i32(attr::break_request, 1)), 0) << log_;
  EXPECT_NE(pso_open_region(doc_), first);
  ASSERT_EQ(paragraph("In the second"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const std::vector<DrawOp> drawn = ops();
  const DrawOp* one = find(drawn, "In the first");
  const DrawOp* two = find(drawn, "In the second");
  ASSERT_TRUE(one && two);
  EXPECT_GT(two->a[0], one->a[0]);
  EXPECT_EQ(two->a[1], one->a[1]) << "side by side on one line";
}
}  // namespace

namespace {
// A region taller than the page cannot stand beside the others: what the
// regions hold goes on in the page flow after the layout, in order, over the
// pages it needs; every row is drawn once and none below the page's body.
TEST_F(LayoutRegions, ARegionTallerThanThePageGoesOnOverThePages) {
  constexpr int kRows = 150;
  ASSERT_EQ(::send(doc_, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  ASSERT_EQ(paragraph("Short region"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  table(kRows);
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const std::vector<DrawOp> drawn = ops();
  const int32_t bottom = g_->margins[1] + g_->printable_height;
  int pages = 1, next = 1;
  for (const DrawOp& o : drawn) {
    if (o.op == drawop::flush) ++pages;
    if (o.op != drawop::text || o.raw) continue;
    EXPECT_LE(o.a[1], bottom) << o.text << " on the page";
    if (o.text == "r" + std::to_string(next) + "c1") ++next;
  }
  EXPECT_EQ(next, kRows + 1) << "every row once, in order";
  EXPECT_GT(pages, 2) << "the rows go on over the pages";
  EXPECT_EQ(count(drawn, "Short region"), 1);
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(count(drawn, "r" + std::to_string(r) + "c2"), 1) << r;
}
}  // namespace

namespace {
// A document that ends with its layout still open closes the layout first:
// what the region holds is drawn, once.
TEST_F(LayoutRegions, TheDocumentsEndDrawsAnOpenLayout) {
  ASSERT_EQ(::send(doc_, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  ASSERT_EQ(paragraph("Left open"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::end_run), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  EXPECT_EQ(pso_open_region(doc_), nullptr);
  EXPECT_EQ(count(ops(), "Left open"), 1);
}
}  // namespace

namespace {
// A layout inside a region stands in that region. The generic layout gives a
// nested layout of no origin kind no table: its regions follow one another,
// and all of it goes into the outer region, beside the outer second region.
TEST_F(LayoutRegions, ALayoutInARegionStandsInThatRegion) {
  ASSERT_EQ(::send(doc_, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  Object* outer = pso_open_region(doc_);
  ASSERT_EQ(::send(doc_, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  ASSERT_EQ(paragraph("Inner A"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  ASSERT_EQ(paragraph("Inner B"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  EXPECT_EQ(pso_open_region(doc_), outer);
  EXPECT_EQ(pso_region_count(outer), 2) << "the inner regions' objects are the outer region's";
  ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  ASSERT_EQ(paragraph("Outer B"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const std::vector<DrawOp> drawn = ops();
  const DrawOp* a = find(drawn, "Inner A");
  const DrawOp* b = find(drawn, "Inner B");
  const DrawOp* outer_b = find(drawn, "Outer B");
  ASSERT_TRUE(a && b && outer_b) << "nothing lost";
  const int32_t middle = g_->printable_width / 2;
  EXPECT_LT(a->a[0], middle) << "the inner layout stays in the outer first region";
  EXPECT_LT(b->a[0], middle);
  EXPECT_LT(a->a[1], b->a[1]) << "one after the other";
  EXPECT_GE(outer_b->a[0], middle);
  EXPECT_EQ(outer_b->a[1], a->a[1]) << "beside the outer first region, from its top";
}
}  // namespace

namespace {
// A layout without rows or columns: each region stands at its own place and
// size inside the layout's area, below what came before; what follows goes
// below the area. A page asked for inside it keeps to the open region.
TEST_F(LayoutRegions, RegionsOfALayoutWithoutAGridStandWhereTheyArePlaced) {
  ASSERT_EQ(paragraph("Before the layout"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_start, item_text(attr::width, "6in"), item_text(attr::height, "2in")), 0)
      << log_;
  EXPECT_EQ(pso_open_region(doc_), nullptr) << "no layout table";
  ASSERT_EQ(::send(doc_, sel::region, item_text(attr::layout_x, "0in"), item_text(attr::layout_y, "0in"),
                   item_text(attr::width, "2in")),
            0)
      << log_;
  ASSERT_EQ(paragraph("West one"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region, item_i32(attr::break_request, 1)), 0) << log_;
  ASSERT_EQ(paragraph("West two"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region, item_text(attr::layout_x, "3in"), item_text(attr::layout_y, "1in"),
                   item_text(attr::width, "2in"), item_text(attr::height, "1in")),
            0)
      << log_;
  ASSERT_EQ(paragraph("East one"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  ASSERT_EQ(paragraph("After the layout"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;

  const std::vector<DrawOp> drawn = ops();
  const DrawOp* before = find(drawn, "Before");
  const DrawOp* west1 = find(drawn, "West one");
  const DrawOp* west2 = find(drawn, "West two");
  const DrawOp* east = find(drawn, "East one");
  const DrawOp* after = find(drawn, "After");
  ASSERT_TRUE(before && west1 && west2 && east && after) << "nothing of the layout is lost";
  for (std::string_view word : {"West one", "West two", "East one"}) EXPECT_EQ(count(drawn, word), 1) << word;
  // The paragraphs are centred in their regions: the first region is the
  // area's left two inches, the second two inches from three inches on.
  const int32_t inch_x = g_->res_x, inch_y = g_->res_y, left = g_->margins[0];
  EXPECT_LT(west1->a[0], left + 2 * inch_x) << "the first region at the area's left";
  EXPECT_GT(west1->a[1], before->a[1]) << "the area below what came before";
  EXPECT_LT(west2->a[0], left + 2 * inch_x) << "a page request keeps to the open region";
  EXPECT_GT(west2->a[1], west1->a[1]);
  EXPECT_GE(east->a[0], left + 3 * inch_x) << "the second region three inches right of the area's left";
  EXPECT_LT(east->a[0], left + 5 * inch_x);
  EXPECT_NEAR(east->a[0] - west1->a[0], 3 * inch_x, inch_x / 10) << "both centred in two inches";
  EXPECT_EQ(east->a[1] - west1->a[1], inch_y) << "an inch lower";
  EXPECT_GE(after->a[1], west1->a[1] + 2 * inch_y - inch_y / 4) << "what follows goes below the area";
  EXPECT_EQ(count(drawn, "After"), 1);
}

// A region layout whose height does not fit on the rest of the page begins a
// new page first; one that fits stays on the page.
TEST_F(LayoutRegions, ARegionLayoutTooHighForTheRestOfThePageBeginsANewPage) {
  struct Case {
    const char* height;
    int page;
  };
  for (const Case& c : {Case{"3in", 2}, Case{"0.5in", 1}}) {
    SCOPED_TRACE(c.height);
    TearDown();
    SetUp();
    // The page filled down to two inches above its body's bottom.
    const PsoDocData* d = pso_doc(doc_);
    for (int k = 0; d->levels[0].cursor < g_->printable_height - 2 * g_->res_y && k < 500; ++k)
      ASSERT_EQ(paragraph("Filler " + std::to_string(k)), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::layout_start, item_text(attr::height, c.height)), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
    ASSERT_EQ(paragraph("In the region"), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
    int on = 0;
    for (const auto& [page, words] : pages())
      for (const DrawOp& o : words)
        if (o.text == "In the region") on = page;
    EXPECT_EQ(on, c.page);
  }
}

// A region placed past the area, or with more than the area has room for, is
// cut to the area; a region fuller than its height goes on at the same place
// on the next sheet. Nothing is drawn outside the page's body, nothing lost.
TEST_F(LayoutRegions, ARegionStaysInsideItsLayoutsArea) {
  ASSERT_EQ(::send(doc_, sel::layout_start, item_text(attr::width, "3in"), item_text(attr::height, "1in")), 0)
      << log_;
  ASSERT_EQ(::send(doc_, sel::region, item_text(attr::layout_x, "20in"), item_text(attr::width, "9in")), 0)
      << log_;
  constexpr int kNotes = 12;
  for (int k = 1; k <= kNotes; ++k) ASSERT_EQ(paragraph("Note " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const int32_t right = g_->margins[0] + 3 * g_->res_x;
  const int32_t bottom = g_->margins[1] + g_->printable_height;
  int next = 1;
  for (const DrawOp& o : ops()) {
    if (o.op != drawop::text || o.raw) continue;
    EXPECT_LT(o.a[0], right) << o.text << " inside the area";
    EXPECT_LE(o.a[1], bottom) << o.text << " on the page";
    if (o.text == "Note " + std::to_string(next)) ++next;
  }
  EXPECT_EQ(next, kNotes + 1) << "every note once, in order";
}

// A region layout the document's end finds open is closed and drawn, once.
TEST_F(LayoutRegions, TheDocumentsEndDrawsAnOpenRegionLayout) {
  ASSERT_EQ(::send(doc_, sel::layout_start, item_text(attr::height, "1in")), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::region, item_text(attr::layout_x, "1in")), 0) << log_;
  ASSERT_EQ(paragraph("Left open"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  EXPECT_EQ(g_->minipage_depth, 0);
  EXPECT_EQ(count(ops(), "Left open"), 1);
}
}  // namespace
