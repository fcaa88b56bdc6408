// A stored graph on the printed pages, on the capture device: it stands on a
// page of its own between what comes before and after it, clipped to the
// region; a graph that is not there is reported and the pages go on. The
// scale of a graph drawn into a region smaller than the body.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "destinations/printer/document/graph_events.h"
#include "destinations/printer/document/page_of.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/graph_library.h"
#include "host/stores/libraries.h"
#include "graph_libraries.h"
#include "printer_fixture.h"

namespace {
using printer_test::CapturedPrinterTest;

class GraphPage : public CapturedPrinterTest {
 protected:
  void SetUp() override {
    CapturedPrinterTest::SetUp();
    libraries_.emplace();
    ASSERT_TRUE(libraries_->ok());
    ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  }
  void TearDown() override {
    CapturedPrinterTest::TearDown();
    libraries_.reset();
  }
  Status paragraph(std::string_view text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }
  Status graph(std::string_view entry) { return printer_test::GraphLibraries::graph(doc_, entry); }
  // The page (from 1) of each drawing the graph made, and of each word.
  std::vector<int> graph_pages() const {
    std::vector<int> out;
    int page = 1;
    for (const DrawOp& o : ops()) {
      if (o.op == drawop::flush) ++page;
      if (o.op == drawop::rect && o.a[4] == gseg::frame) out.push_back(page);
    }
    return out;
  }
  int page_of(const std::string& word) const {
    for (const auto& [page, texts] : pages())
      for (const DrawOp& o : texts)
        if (o.text == word) return page;
    return 0;
  }
  // "Before", the graph (then `after_graph`), "After" and the document's end:
  // the graph stands on the second page, between the two.
  void graph_between_paragraphs(const std::function<void()>& after_graph = [] {}) {
    ASSERT_EQ(paragraph("Before"), 0) << log_;
    ASSERT_EQ(graph("BARS"), 0) << log_;
    after_graph();
    ASSERT_EQ(paragraph("After"), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
    const std::vector<int> drawn = graph_pages();
    ASSERT_EQ(drawn.size(), 1u) << log_;
    EXPECT_EQ(page_of("Before"), 1);
    EXPECT_EQ(drawn[0], 2);
    EXPECT_EQ(page_of("After"), 3);
  }
  std::optional<printer_test::GraphLibraries> libraries_;
};

TEST_F(GraphPage, AGraphStandsOnAPageOfItsOwn) {
  graph_between_paragraphs();
  bool clipped = false, cleared = false;
  for (const DrawOp& o : ops()) {
    if (o.op == drawop::clip && !o.none) clipped = true;
    if (o.op == drawop::clip && o.none && clipped) cleared = true;
  }
  EXPECT_TRUE(clipped) << "clipped to the region";
  EXPECT_TRUE(cleared) << "the clip let go after it";
}

// Pages numbered "page X of Y" are recorded until the count is known: the
// graph's drawing is recorded with them and reaches its page at the replay.
TEST_F(GraphPage, AGraphOnRecordedPagesIsDrawnAtTheReplay) {
  pso_page_of_start(doc_);
  ASSERT_TRUE(pso_doc(doc_)->page_of_active) << log_;
  graph_between_paragraphs([&] { EXPECT_TRUE(graph_pages().empty()) << "nothing drawn before the count is known"; });
}

TEST_F(GraphPage, AGraphThatIsNotThereIsReportedAndThePagesGoOn) {
  ASSERT_EQ(paragraph("Before"), 0) << log_;
  EXPECT_TRUE(failed(graph("NONE")));
  EXPECT_NE(log_.find("NONE"), std::string::npos) << log_;
  ASSERT_EQ(paragraph("After"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  EXPECT_TRUE(graph_pages().empty());
  EXPECT_GT(page_of("After"), 0) << "the document goes on";
}

TEST(GrsegFit, TheRegionScalesTheGraph) {
  struct Case {
    int32_t at, size, body, before;
    double scale, offset;
  };
  const Case cases[] = {
      {0, 1000, 1000, 0, 1.0, 0.0},               // the whole body: as drawn
      {0, 500, 1000, 0, 0.495, 0.25},             // half the width from the left
      {500, 500, 1000, 500, 0.495, 50 / 0.495 + 0.25},  // the right half
      {0, 500, 1000, 500, 0.495, 50 / 0.495 + 0.25},    // the top half: half the body below it
  };
  for (const Case& c : cases) {
    const GrsegFit f = pso_grseg_fit(c.at, c.size, c.body, c.before);
    EXPECT_DOUBLE_EQ(f.scale, c.scale) << c.at << " " << c.size;
    EXPECT_DOUBLE_EQ(f.offset, c.offset) << c.at << " " << c.size;
  }
}
}  // namespace
