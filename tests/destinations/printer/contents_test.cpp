// The printer document's contents tree (toc) and the marks its end writes in
// pdfmark output: the viewer settings only when there are contents, the
// document information always, its texts cut to 256 bytes.
#include <gtest/gtest.h>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/printer/pages/outline.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/printer_device.h"
#include "printer_fixture.h"
#include "toc_entry.h"

namespace {
using printer_test::CapturedPrinterTest;

// Builds contents trees by sending toc messages to a captured document, then checks the nodes
// directly or the pdfmark text that reaches the capture device. An entry goes under the folder
// that is open, and a closing message steps back to the parent. Entries get their destination
// later, when an object is placed, and the outline is written from the finished tree. The tests
// set flags and some node fields by hand, so these must be in place before the call that reads
// them.
class Contents : public CapturedPrinterTest {
 protected:
  Status entry(std::string_view label, std::string_view style, bool folder = false) {
    return printer_test::toc_entry(doc_, label, style, folder);
  }
  // The label is read by its stored length, not up to a terminator.
  static std::string label(const ContentsNode* n) { return std::string(n->label.text, size_t(n->label.length)); }
  static std::vector<std::string> children(const ContentsNode* n) {
    std::vector<std::string> out;
    for (const ContentsNode* c = n->first_child; c; c = c->next_sibling) out.push_back(label(c));
    return out;
  }
  // The pass-through pieces written, one string.
  std::string marks() const {
    // Each raw piece is followed by one space, so the expected strings can span several pieces.
    // Ordinary text is skipped. What was drawn since the last clear is included, which is why
    // tests clear the capture before the call they check.
    std::string out;
    for (const DrawOp& o : host_draw_ops(capture_))
      if (o.op == drawop::text && o.raw) out += o.text + " ";
    return out;
  }
};

TEST_F(Contents, WithoutContentsNothingIsBuilt) {
  // The entry is still answered with success; it just leaves no node behind.
  g_->flags &= ~psoopt::contents_marks;
  ASSERT_EQ(entry("Proc", "ContentProcName", true), 0);
  EXPECT_EQ(pso_doc(doc_)->contents_root->child_count, 0);
}

TEST_F(Contents, FoldersHoldTheirEntriesUntilClosed) {
  g_->flags |= psoopt::contents_marks;
  PsoDocData* d = pso_doc(doc_);
  ASSERT_EQ(::send(doc_, sel::toc, item_i32(attr::closing_page, 1)), 0);
  EXPECT_EQ(d->current_parent, d->contents_root) << "closing at the root changes nothing";
  // Filled by hand in place of a placement, so that the next entry which asks for the anchor has
  // something to take.
  d->pending_anchor->destination = 7;
  d->pending_anchor->page_number = 3;
  ASSERT_EQ(::send(doc_, sel::toc, item_text(attr::name, "Means"), item_text(attr::style, "ContentProcName"),
                 item_i32(attr::toc_folder, 1), item_i32(attr::toc_takes_anchor, 1)),
            0);
  // Means was sent as a folder and is still open, so both tables become its children. The closing
  // message after them makes Freq a sibling of Means instead.
  ASSERT_EQ(entry("Table (1)", "ContentItem"), 0);
  ASSERT_EQ(entry("Table (2)", "ContentItem"), 0);
  ASSERT_EQ(::send(doc_, sel::toc, item_i32(attr::closing_page, 1)), 0);
  ASSERT_EQ(entry("Freq", "ContentProcName"), 0);
  EXPECT_EQ(children(d->contents_root), (std::vector<std::string>{"Means", "Freq"}));
  const ContentsNode* means = d->contents_root->first_child;
  EXPECT_EQ(children(means), (std::vector<std::string>{"Table (1)", "Table (2)"}));
  EXPECT_EQ(means->child_count, 2);
  EXPECT_EQ(std::string(means->style_name, size_t(means->style_name_length)), "ContentProcName");
  EXPECT_EQ(means->destination, 7) << "the anchor the placement recorded";
  EXPECT_EQ(means->page_number, 3);
  // Taking the anchor empties it, so a later entry cannot pick up the same place again.
  EXPECT_EQ(d->pending_anchor->destination, 0);
  EXPECT_EQ(means->first_child->next_sibling->previous_sibling, means->first_child);
  EXPECT_EQ(d->last_added, means->next_sibling);
}

TEST_F(Contents, TheEndWritesViewerSettingsAndInformation) {
  struct Case {
    const char* name;
    bool contents;
    int32_t mode;
    bool records;
    const char* docview;  // the DOCVIEW mark's pieces, empty for none
  };
  const Case cases[] = {
      {"no contents: no viewer settings", false, 1, false, ""},
      {"contents", true, 1, false, "[ /PageMode /UseOutlines /Page 1 /DOCVIEW pdfmark"},
      {"outline not shown", true, 2, false, "[ /Page 1 /DOCVIEW pdfmark"},
      {"no outline", true, 0, false, ""},
  };
  // The title is 300 characters, over the limit of 256, and the author holds parentheses and a
  // backslash, which need escaping in a PostScript string. Subject and keywords are emptied so
  // that the information mark holds just these two texts.
  set_gen_string(nullptr, g_->pool, &g_->title, std::string(300, 'T').data(), 300, kNoSplit, genflag::verbatim);
  set_gen_string(nullptr, g_->pool, &g_->author, "A (b) \\c", 8, kNoSplit, genflag::verbatim);
  g_->subject.length = g_->keywords.length = 0;
  g_->flags = (g_->flags | psoopt::pdf_marks | psoopt::contents_marks) & ~0x4;
  PsoDocData* d = pso_doc(doc_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_draw_clear(capture_);
    // Only the count is set, with no child node behind it; it goes back to zero after the loop so
    // that nothing later trusts it.
    d->contents_root->child_count = c.contents ? 1 : 0;
    // With contents present, 1 asks for the outline to be shown, 2 writes the viewer mark without
    // the page mode, and 0 writes no viewer mark.
    g_->bookmark_list = c.mode;
    ASSERT_EQ(pso_end_marks(doc_), 0) << log_;
    const std::string m = marks();
    if (*c.docview) EXPECT_NE(m.find(c.docview), std::string::npos) << m;
    else EXPECT_EQ(m.find("DOCVIEW"), std::string::npos) << m;
    const std::string info = "[ /Title (" + std::string(256, 'T') + ") /Author (A \\(b\\) \\\\c) /DOCINFO pdfmark";
    EXPECT_NE(m.find(info), std::string::npos) << m;
  }
  d->contents_root->child_count = 0;
}

// Where the contents entries go: the next placed object's place, for the
// entries before it and the folders around it; one destination mark per
// anchor name.
TEST_F(Contents, EntriesTakeThePlaceOfTheNextObject) {
  g_->flags |= psoopt::contents_marks | psoopt::pdf_marks;
  g_->flags &= ~0x4;
  PsoDocData* d = pso_doc(doc_);
  ASSERT_EQ(entry("Proc", "ContentProcName", true), 0);
  ASSERT_EQ(entry("First", "ContentItem"), 0);
  ASSERT_EQ(entry("Second", "ContentItem"), 0);
  // The destination is the physical page, 3, while the page number is one less than the next
  // number to be given: 5 - 1 = 4.
  d->physical_page = 3;
  d->next_page_number = 5;
  const MinipageRecord& m = *current_minipage(g_);
  LineBox box{};
  box.w[lbox::ascent] = 40;
  box.w[lbox::depth] = 10;
  ASSERT_EQ(::send(doc_, sel::set_attrs, item_text(attr::reference_name, "IDX")), 0);
  // The folder and both entries have waited for this call. The line's top is its baseline less the
  // ascent, 300 + m.top - 40, and its height is ascent plus depth, 40 + 10 = 50.
  ASSERT_EQ(pso_place_toc(doc_, nullptr, box, false, 300), 0);
  const ContentsNode* proc = d->contents_root->first_child;
  for (const ContentsNode* n : std::vector<const ContentsNode*>{proc, proc->first_child, proc->first_child->next_sibling}) {
    SCOPED_TRACE(label(n));
    EXPECT_EQ(n->destination, 3);
    EXPECT_EQ(n->page_number, 4);
    EXPECT_EQ(n->x, m.left);
    EXPECT_EQ(n->y, 300 + m.top - 40);
    EXPECT_EQ(n->height, 50);
  }
  ASSERT_EQ(entry("Third", "ContentItem"), 0);
  ASSERT_EQ(pso_place_toc(doc_, nullptr, box, true, 300), 0);
  const ContentsNode* third = proc->first_child->next_sibling->next_sibling;
  EXPECT_EQ(third->y, 0) << "the first item of its page: its place reaches to the region's top";
  // The bottom edge is where it would be for any other item, 300 + m.top + 10; only the top moves
  // up to 0, so the height grows by the same amount.
  EXPECT_EQ(third->height, 300 + m.top - 40 + 50);
  const std::string m1 = marks();
  size_t dests = 0;
  // The search is case-sensitive, so the /Dest key inside a mark is not counted.
  for (size_t p = m1.find("/DEST"); p != std::string::npos; p = m1.find("/DEST", p + 1)) ++dests;
  EXPECT_EQ(dests, 1u) << "one mark for the one anchor name\n" << m1;
  EXPECT_NE(m1.find("[ /Dest /IDX /View [ /XYZ"), std::string::npos) << m1;
}

TEST_F(Contents, TheOutlineHoldsEveryEntryWithItsCountAndPage) {
  g_->flags |= psoopt::contents_marks | psoopt::pdf_marks;
  g_->flags &= ~0x4;
  PsoDocData* d = pso_doc(doc_);
  ASSERT_EQ(entry("Proc", "ContentProcName", true), 0);
  ASSERT_EQ(entry(std::string(300, 'L'), "ContentItem"), 0);
  ASSERT_EQ(entry("B (x)", "ContentItem"), 0);
  // Destinations are set by hand since nothing is placed in this test; they come out as the /Page
  // values.
  d->contents_root->first_child->destination = 2;
  d->contents_root->first_child->first_child->destination = 2;
  d->contents_root->first_child->first_child->next_sibling->destination = 4;
  host_draw_clear(capture_);
  ASSERT_EQ(pso_put_toc_pdfmark(doc_, d->contents_root), 0);
  const std::string m = marks();
  EXPECT_NE(m.find("[ /Title (Proc) /Count 2 /Page 2 /View [ /XYZ"), std::string::npos) << m;
  // The closing parenthesis right after 256 letters shows the cut is exact. An entry without
  // children has no /Count, so /Page follows its title.
  EXPECT_NE(m.find("[ /Title (" + std::string(256, 'L') + ") /Page 2 "), std::string::npos) << "cut to 256";
  EXPECT_NE(m.find("[ /Title (B \\(x\\)) /Page 4 "), std::string::npos) << m;
  EXPECT_EQ(m.find("ContentTitle"), std::string::npos) << "the root gives no entry";
}
}  // namespace

namespace {
// The style element of an entry puts its texts before and after the entry's
// title in the outline; an entry whose style gives none keeps its label.
TEST_F(Contents, TheStyleTextsStandAroundAnOutlineTitle) {
  // The texts belong to the style that Proc names carry; the style of the plain entry is left
  // without any.
  element("ContentProcName", {item_text(attr::pretext, "The "), item_text(attr::posttext, " procedure")});
  g_->flags |= psoopt::contents_marks | psoopt::pdf_marks;
  g_->flags &= ~0x4;
  PsoDocData* d = pso_doc(doc_);
  ASSERT_EQ(entry("Means", "ContentProcName", true), 0);
  ASSERT_EQ(entry("Table", "ContentItem"), 0);
  d->contents_root->first_child->destination = 1;
  d->contents_root->first_child->first_child->destination = 1;
  host_draw_clear(capture_);
  ASSERT_EQ(pso_put_toc_pdfmark(doc_, d->contents_root), 0) << log_;
  const std::string m = marks();
  EXPECT_NE(m.find("[ /Title (The Means procedure) /Count 1 "), std::string::npos) << m;
  EXPECT_NE(m.find("[ /Title (Table) /Page 1 "), std::string::npos) << m;
  EXPECT_EQ(std::string(d->contents_root->first_child->label.text, 5), "Means") << "the node keeps its own label";
}
}  // namespace
