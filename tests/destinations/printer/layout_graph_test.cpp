// Pictures and stored graphs in printed layouts, on the capture device: an
// image paragraph stands in the page flow, or in the open region; a stored
// graph inside a region is written to a picture file under a temporary
// fileref ("PS#I0000", then "PS#I0001") and drawn in its region's cell, not
// on a page of its own; the filerefs are given back when the last layout
// ends; a graph that is not there is reported and the rest is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "destinations/printer/document/layout_events.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/pages/region_layout.h"
#include "destinations/printer/tables/region_cell.h"
#include "graph_libraries.h"
#include "host/stores/filerefs.h"
#include "host/stores/libraries.h"
#include "host/core/messages.h"
#include "printer_fixture.h"
#include "support/consumers.h"

namespace {
using printer_test::GraphLibraries;
using printer_test::PlainPagesTest;
using printer_test::PrinterTest;

constexpr char kDefaultPicture[] = "ENTRY:QUVHELP.C0C0C.MSGQUEST";

bool assigned(const char* name) {
  char fileref[8];
  std::memset(fileref, ' ', 8);
  std::memcpy(fileref, name, std::strlen(name));
  std::string path;
  return !failed(xxrpath(fileref, &path)) && std::filesystem::exists(path);
}

class LayoutGraph : public PlainPagesTest {
 protected:
  void SetUp() override {
    PlainPagesTest::SetUp();
    graphs_.emplace();
    ASSERT_TRUE(graphs_->ok());
  }
  void TearDown() override {
    PlainPagesTest::TearDown();
    graphs_.reset();
  }
  Status paragraph(std::string_view text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }
  Status image(std::string_view reference) { return ::send(doc_, sel::image, item_text(0, reference)); }
  void open_two_regions() {
    ASSERT_EQ(::send(doc_, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
    ASSERT_EQ(paragraph("Left words"), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::region), 0) << log_;
  }
  std::vector<DrawOp> drawn(int32_t op) const {
    std::vector<DrawOp> out;
    for (const DrawOp& o : ops())
      if (o.op == op) out.push_back(o);
    return out;
  }
  const DrawOp* word(std::string_view text) const {
    for (const DrawOp& o : words_)
      if (o.text.rfind(text, 0) == 0) return &o;
    return nullptr;
  }
  // The pages ended, and the graph frames drawn directly (a graph on a page of its own).
  int flushes() const { return static_cast<int>(drawn(drawop::flush).size()); }
  int direct_frames() const {
    int n = 0;
    for (const DrawOp& o : drawn(drawop::rect)) n += o.a[4] == gseg::frame;
    return n;
  }
  // A picture is drawn at its size, inside the second region: the right half of the body.
  void expect_in_second_region(const DrawOp& picture) const {
    EXPECT_GE(picture.a[2], g_->printable_width / 2);
    EXPECT_GT(picture.a[4], 0) << "drawn with a width";
    EXPECT_GT(picture.a[5], 0) << "and a height";
    EXPECT_LE(picture.a[2] + picture.a[4], g_->printable_width) << "fitted into the region";
  }
  void finish() {
    ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
    words_ = drawn(drawop::text);
  }
  std::optional<GraphLibraries> graphs_;
  std::vector<DrawOp> words_;
};

// In the page flow and in an open region, a picture is a paragraph of its
// own: between what comes before and after it, or in its region's half of
// the body; the placement state is as it was.
TEST_F(LayoutGraph, AnImageIsAParagraphOfTheFlowOrOfTheOpenRegion) {
  ASSERT_EQ(paragraph("Before"), 0) << log_;
  const int32_t state = pso_doc(doc_)->placement_state;
  ASSERT_EQ(image(kDefaultPicture), 0) << log_;
  EXPECT_EQ(pso_doc(doc_)->placement_state, state);
  ASSERT_EQ(paragraph("Between"), 0) << log_;
  open_two_regions();
  ASSERT_EQ(image(kDefaultPicture), 0) << log_;
  EXPECT_EQ(pso_region_count(pso_open_region(doc_)), 1) << "the picture went into the open region";
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  finish();
  const std::vector<DrawOp> pictures = drawn(drawop::image);
  ASSERT_EQ(pictures.size(), 2u) << log_;
  const DrawOp *before = word("Before"), *between = word("Between"), *left = word("Left words");
  ASSERT_TRUE(before && between && left);
  // The image write draws at (C, D): a[2], a[3].
  EXPECT_GT(pictures[0].a[3], before->a[1]);
  EXPECT_LT(pictures[0].a[3], between->a[1]);
  EXPECT_GT(pictures[0].a[4], 0) << "drawn with a width";
  EXPECT_GT(pictures[0].a[5], 0) << "and a height";
  expect_in_second_region(pictures[1]);
  EXPECT_GT(pictures[1].a[3], between->a[1]);
  EXPECT_EQ(flushes(), 1) << "one page";
}

// Two graphs in a region: "PS#I0000" then "PS#I0001", each a picture file;
// both drawn in the region's cell on the layout's page, none on a page of
// its own; the names are given back when the layout ends.
TEST_F(LayoutGraph, GraphsInARegionArePicturesOfTheRegion) {
  ASSERT_EQ(paragraph("Before"), 0) << log_;
  open_two_regions();
  ASSERT_EQ(GraphLibraries::graph(doc_, "BARS"), 0) << log_;
  EXPECT_TRUE(assigned("PS#I0000"));
  EXPECT_FALSE(assigned("PS#I0001"));
  ASSERT_EQ(GraphLibraries::graph(doc_, "BARS"), 0) << log_;
  EXPECT_TRUE(assigned("PS#I0001"));
  EXPECT_EQ(pso_region_count(pso_open_region(doc_)), 2);
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  EXPECT_FALSE(assigned("PS#I0000")) << "released at the last layout's end";
  EXPECT_FALSE(assigned("PS#I0001"));
  ASSERT_EQ(paragraph("After"), 0) << log_;
  finish();
  EXPECT_EQ(direct_frames(), 0) << "no graph on a page of its own";
  const std::vector<DrawOp> pictures = drawn(drawop::image);
  ASSERT_EQ(pictures.size(), 2u) << log_;
  const DrawOp *before = word("Before"), *left = word("Left words"), *after = word("After");
  ASSERT_TRUE(before && left && after);
  for (const DrawOp& p : pictures) {
    expect_in_second_region(p);
    EXPECT_GT(p.a[3], before->a[1]);
    EXPECT_LT(p.a[3], after->a[1]);
  }
  EXPECT_LT(pictures[0].a[3], pictures[1].a[3]) << "one below the other";
  EXPECT_EQ(flushes(), 1) << "everything on one page";
}

// Bad input: a graph entry that is not there is reported, and what the
// region and the pages hold besides is drawn; the document does not fail.
TEST_F(LayoutGraph, AGraphThatIsNotThereIsReportedAndTheRestIsDrawn) {
  open_two_regions();
  EXPECT_TRUE(failed(GraphLibraries::graph(doc_, "NONE")));
  EXPECT_NE(log_.find("NONE"), std::string::npos) << log_;
  ASSERT_EQ(GraphLibraries::graph(doc_, "BARS"), 0) << log_;
  ASSERT_EQ(paragraph("Right words"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  ASSERT_EQ(paragraph("After"), 0) << log_;
  finish();
  EXPECT_TRUE(word("Left words") && word("Right words") && word("After")) << log_;
  EXPECT_EQ(drawn(drawop::image).size(), 1u);
}

// Past the 10,000 names of "PS#I" and four digits a graph in a region is
// reported once and drawn on a page of its own: never a longer or a reused name.
TEST_F(LayoutGraph, PastTheLastNameAGraphIsDrawnOnAPageOfItsOwn) {
  open_two_regions();
  pso_doc(doc_)->image_filerefs = 10000;
  ASSERT_EQ(GraphLibraries::graph(doc_, "BARS"), 0) << log_;
  ASSERT_EQ(GraphLibraries::graph(doc_, "BARS"), 0) << log_;
  EXPECT_EQ(count_in_log("more than 10,000 graphs"), 1) << log_;
  EXPECT_FALSE(assigned("PS#I0000"));
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  finish();
  EXPECT_EQ(direct_frames(), 2);
  EXPECT_TRUE(drawn(drawop::image).empty());
}

// An association (a table with its heading caption) in a region is framed by
// a "layoutContainer" table placed in the region: the region holds the frame,
// the frame's cell the heading and the table, all drawn once in the region's
// half below the layout's top. Outside a layout nothing frames it.
TEST_F(LayoutGraph, AnAssociationInARegionIsFramedByAContainerTable) {
  auto association = [&](std::string_view heading, std::string_view cell) {
    ASSERT_EQ(::send(doc_, sel::association_start), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::format_caption, item_text(attr::caption_position, "T"),
                     item_text(attr::cell_text, heading)),
              0)
        << log_;
    ASSERT_EQ(::send(doc_, sel::table_start), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::row_start), 0);
    ASSERT_EQ(::send(doc_, sel::cell_start, item_text(attr::cell_text, cell)), 0);
    ASSERT_EQ(::send(doc_, sel::cell_end), 0);
    ASSERT_EQ(::send(doc_, sel::row_end), 0);
    ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::association_end), 0) << log_;
  };
  association("Flow heading", "Flow cell");
  open_two_regions();
  Object* region = pso_open_region(doc_);
  association("Region heading", "Region cell");
  EXPECT_EQ(pso_open_region(doc_), region) << "the region is the region again";
  EXPECT_EQ(pso_region_count(region), 1) << "the frame alone";
  EXPECT_NE(log_.find("layoutContainer"), std::string::npos) << "the frame asks for its style: " << log_;
  ASSERT_EQ(::send(doc_, sel::layout_end), 0) << log_;
  finish();
  const DrawOp *flow = word("Flow cell"), *left = word("Left words"), *heading = word("Region heading"),
               *cell = word("Region cell");
  ASSERT_TRUE(flow && left && heading && cell) << log_;
  int drawn_cell = 0;
  for (const DrawOp& o : words_) drawn_cell += o.text == "Region cell";
  EXPECT_EQ(drawn_cell, 1);
  EXPECT_LT(flow->a[0], g_->printable_width / 2);
  EXPECT_GE(heading->a[0], g_->printable_width / 2);
  EXPECT_GE(cell->a[0], g_->printable_width / 2);
  EXPECT_LT(heading->a[1], cell->a[1]) << "the heading above its table";
  EXPECT_GT(cell->a[1], flow->a[1]);
}

// The same layout written to a PDF: the picture is on the page, beside the
// region's words (pdfimages and pdftotext read it; qpdf checks the file).
class LayoutGraphPdf : public PrinterTest {
 protected:
  std::optional<GraphLibraries> graphs_;
};

TEST_F(LayoutGraphPdf, TheGraphIsAPictureOnThePage) {
  graphs_.emplace();
  ASSERT_TRUE(graphs_->ok());
  host_printer_describe(PrinterDescription{});
  ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("graph.pdf")),
                     item_i32(attr::pdf, 1)}),
            0)
      << log_;
  Object* doc = pso_oda(adapter_)->document;
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(::send(doc, sel::layout_start, item_i32(attr::layout_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc, sel::region), 0) << log_;
  ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, "Beside the graph")), 0) << log_;
  ASSERT_EQ(::send(doc, sel::paragraph_end), 0) << log_;
  ASSERT_EQ(::send(doc, sel::region), 0) << log_;
  ASSERT_EQ(GraphLibraries::graph(doc, "BARS"), 0) << log_;
  ASSERT_EQ(::send(doc, sel::layout_end), 0) << log_;
  ASSERT_EQ(host_delete(adapter_), 0) << log_;
  adapter_ = nullptr;
  graphs_.reset();
  using testing_support::have;
  using testing_support::run;
  if (!have("qpdf") || !have("pdfimages") || !have("pdftotext")) GTEST_SKIP() << "qpdf or poppler-utils missing";
  const std::string file = (dir_ / "graph.pdf").string();
  bool ok = false;
  const std::string checked = run("qpdf --check " + file + " 2>&1", &ok);
  EXPECT_TRUE(ok) << checked;
  // After a head of two lines, one line per picture: its page, number and type.
  std::istringstream listed(run("pdfimages -list " + file));
  std::string line;
  std::vector<std::string> pictures;
  for (int n = 0; std::getline(listed, line); ++n) {
    std::istringstream fields(line);
    std::string page, number, type;
    if (n >= 2 && fields >> page >> number >> type && type == "image") pictures.push_back(page);
  }
  EXPECT_EQ(pictures, std::vector<std::string>{"1"}) << "one picture, on page 1";
  EXPECT_NE(run("pdftotext -f 1 -l 1 " + file + " -").find("Beside the graph"), std::string::npos);
}
}  // namespace
