// Removing titles and footnotes from the sub-library's current segment: which
// elements go, whether the rest is shifted and stretched, and in what order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "destinations/generic/graph/graph.h"
#include "gap/gap.h"
#include "support/yol_session.h"

namespace {

// Checks the editing of a graph segment held in memory: deleting titles and footnotes, then
// shifting and scaling what is left so that the plot frame fills the freed space. Test segments
// are built from el() and graph(), attached to the sub-library anchor with ggbtbl, and changed in
// place by delete_titles_footnotes, which is not given the segment but finds it through the
// anchor. The anchor exists once a context has been created and its sub-libraries loaded, so the
// fixture does that first. scale_grseg takes its segment directly.
GraphElement el(int32_t kind, std::vector<double> points) {
  GraphElement e;
  e.kind = kind;
  e.points = std::move(points);
  return e;
}

// A 100 x 100 graph: two title lines on top, a footnote at the bottom, the
// plot area's frame and the area behind it, and one bar.
GraphSegment graph(bool with_frame, bool keeps_box) {
  GraphSegment s;
  s.name = "G";
  s.width = 100;
  s.height = 100;
  s.flags = keeps_box ? gseg::keep_box : 0;
  // Later checks rely on this order: 0 and 1 are titles, 2 the footnote, 3 the bar, then 4 the
  // area and 5 the frame if present. The second title has extra low bits in its kind and must
  // still be removed as a title.
  s.elements = {el(gseg::title, {10, 90, 90, 95}), el(gseg::title_alt | 0x5, {10, 80, 90, 85}),
                el(gseg::footnote, {10, 2, 90, 5}), el(gseg::drawing, {20, 20, 30, 50})};
  if (with_frame) {
    s.elements.push_back(el(gseg::area, {10, 20, 90, 20, 90, 70, 10, 70, 10, 20}));
    s.elements.push_back(el(gseg::frame, {10, 20, 90, 70}));
  }
  return s;
}

double low_y(const GraphElement& e) {
  // Points are stored as x, y pairs, so the y values sit at the odd indexes; the element must have
  // at least one pair.
  double y = e.points[1];
  for (size_t i = 1; i < e.points.size(); i += 2) y = std::min(y, e.points[i]);
  return y;
}
double high_y(const GraphElement& e) {
  double y = e.points[1];
  for (size_t i = 1; i < e.points.size(); i += 2) y = std::max(y, e.points[i]);
  return y;
}

class TitlesTest : public testing_support::YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    host_graph_clear_installs();
    ASSERT_EQ(ggznew("GIF", &context_), 0);
    ASSERT_EQ(ggsload(context_, 1), 0);
    anchor_ = ggxget(nullptr);
    ASSERT_NE(anchor_, nullptr);
  }
  void TearDown() override {
    // The segments attached by the tests are locals of the test bodies and are gone by now, so the
    // anchor must not keep pointing at one.
    anchor_->segment = nullptr;
    ggzfree(context_);
    host_graph_clear_installs();
    YolSession::TearDown();
  }
  GraphContext* context_ = nullptr;
  SubLibraryAnchor* anchor_ = nullptr;
};

TEST_F(TitlesTest, ModesRemoveTitlesFootnotesOrBothAndStretchTheRest) {
  struct Case {
    const char* what;
    int32_t mode;
    bool frame, keeps_box;
    std::vector<bool> deleted;      // title, second title, footnote, bar
    std::vector<int32_t> edits;
    double frame_low, frame_high;   // the frame's vertical extent afterwards
    bool has_box;
  };
  const double s23 = 100.0 / 80;  // footnotes removed: the 80 units above the frame's bottom fill the graph
  // Titles removed: the 70 units below the frame's top fill the graph, so its bottom moves from 20
  // to about 28.6. Both removed: the frame's own 50 units fill it, after a shift down by 20 and a
  // scale of 2. A box is expected only where the segment keeps one and was stretched.
  const Case cases[] = {
      {"titles", 1, true, true, {true, true, false, false}, {gseg::scale}, 20 * 100.0 / 70, 100, true},
      {"footnotes", 2, true, true, {false, false, true, false}, {gseg::shift_x, gseg::shift_y, gseg::scale}, 0,
       50 * s23, true},
      {"both", 3, true, true, {true, true, true, false}, {gseg::shift_x, gseg::shift_y, gseg::scale}, 0, 100, true},
      {"no frame: removed, not stretched", 3, false, true, {true, true, true, false}, {}, 0, 0, false},
      {"no box kept", 3, true, false, {true, true, true, false}, {gseg::shift_x, gseg::shift_y, gseg::scale}, 0, 100,
       false},
      {"mode 0 removes nothing", 0, true, true, {false, false, false, false}, {}, 20, 70, false},
  };
  for (const Case& c : cases) {
    GraphSegment s = graph(c.frame, c.keeps_box);
    ggbtbl(anchor_, &s);
    // Set anew for each case, since a stretch divides these values: the scale of 2 becomes 1.6 and
    // the text width of 40 becomes 32.
    anchor_->options = {2, 2, 30, 40};
    delete_titles_footnotes(nullptr, c.mode, 1, 1, 0, 0);
    for (size_t i = 0; i < c.deleted.size(); ++i) {
      EXPECT_EQ((s.elements[i].flags & gseg::deleted) != 0, c.deleted[i]) << c.what << " element " << i;
      EXPECT_EQ(s.elements[i].marks, c.deleted[i] ? 1 : 0) << c.what << " element " << i;
    }
    EXPECT_EQ(s.edits, c.edits) << c.what;
    EXPECT_EQ(s.has_box, c.has_box) << c.what;
    if (!c.frame) {
      EXPECT_EQ(s.elements[3].points, (std::vector<double>{20, 20, 30, 50})) << c.what;
      // Without a frame the segment has just four elements, so the lookups below would run past
      // the end.
      continue;
    }
    const GraphElement& frame = s.elements[5];
    if (c.mode != 0) {
      EXPECT_NEAR(low_y(frame), c.frame_low, 1e-9) << c.what;
      EXPECT_NEAR(high_y(frame), c.frame_high, 1e-9) << c.what;
      // The area behind the frame reaches the graph's edge on each removed side.
      const GraphElement& area = s.elements[4];
      EXPECT_EQ(area.points.size(), 10u) << c.what;
      // The area is redrawn with the same five points instead of being deleted, which shows as a
      // mark of 2 where removed elements have 1.
      EXPECT_EQ(area.marks, 2) << c.what;
      EXPECT_EQ(area.flags & gseg::deleted, 0) << c.what;
      if (c.mode & 2) {
        EXPECT_NEAR(low_y(area), 0, 1e-9) << c.what;
      }
      if (c.mode & 1) {
        EXPECT_NEAR(high_y(area), 100, 1e-9) << c.what;
      }
      // The options follow the stretch: x by 100 / 80 in every mode.
      EXPECT_NEAR(anchor_->options.scale_x, 2 / 1.25, 1e-9) << c.what;
      EXPECT_EQ(anchor_->options.text_width, static_cast<int16_t>(40 / 1.25)) << c.what;
    }
  }
}

TEST_F(TitlesTest, ShiftsComeBeforeTheScaleAndUseTheFrameBottom) {
  GraphSegment s = graph(true, false);
  ggbtbl(anchor_, &s);
  delete_titles_footnotes(nullptr, 2, 1, 2, 3.7, 5.9);
  ASSERT_EQ(s.edits, (std::vector<int32_t>{gseg::shift_x, gseg::shift_y, gseg::scale}));
  // Shifts of trunc(3.7) = 3 and trunc(5.9 - 20) = -14; then the scale (1.25, 2 * 1.25).
  EXPECT_NEAR(s.elements[3].points[0], (20 + 3) * 1.25, 1e-9);
  // The shift is cut toward zero: 5.9 - 20 is -14.1 and gives -14, not -15. The bar's lower edge
  // therefore lands at 6 * 2.5 = 15.
  EXPECT_NEAR(s.elements[3].points[1], (20 - 14) * 2.5, 1e-9);
}

TEST_F(TitlesTest, AnEmptySegmentOrNoneIsLeftAlone) {
  // Nothing has been attached at this point, so this is the case of no segment at all; the empty
  // one follows.
  EXPECT_EQ(delete_titles_footnotes(nullptr, 3, 1, 1, 0, 0), 0);
  GraphSegment empty;
  ggbtbl(anchor_, &empty);
  EXPECT_EQ(delete_titles_footnotes(nullptr, 3, 1, 1, 0, 0), 0);
  EXPECT_TRUE(empty.edits.empty());
}

TEST_F(TitlesTest, ScaleGrsegShiftsThenScales) {
  GraphSegment s = graph(false, false);
  EXPECT_EQ(scale_grseg(&s, 2, 3, 1, -1), &s);
  EXPECT_EQ(s.edits, (std::vector<int32_t>{gseg::shift_x, gseg::shift_y, gseg::scale}));
  // Shifting first gives x = (20 + 1) * 2 = 42 and y = (20 - 1) * 3 = 57; scaling first would give
  // 41 and 59.
  EXPECT_EQ(s.elements[3].points, (std::vector<double>{42, 57, 62, 147}));
}

}  // namespace
