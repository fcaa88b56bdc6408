// Images and image maps: the IMG element from its items and the current
// element, the MAP and its AREA lines, and link regions collected from a
// replay (the callback the drawing device reports them to).
#include <cmath>
#include <limits>
#include <optional>

#include "destinations/generic/include/graph/hot_spots.h"
#include "graph_replay_double.h"
#include "html_fixture.h"

namespace {
using namespace html_test;

class Images : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    element("Pic", {item_text(attr::rule_name, "Pic"), item_text(attr::element_id, "p\"1")});
    element("Plain", {});
    doc_ = document({item_text(attr::base, "http://h/")});
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    // A fatal assertion in SetUp skips the test body but not TearDown, so doc_ can still be null
    // here. The document goes before the base fixture it was made in is torn down.
    if (doc_) host_delete(doc_);
    HtmlTest::TearDown();
  }
  // Sends the selector with the named element current and returns what the document wrote. The
  // items are taken by value because send gets a mutable span, which the const case tables could
  // not supply.
  std::string run(const std::string& element_name, int32_t selector, std::vector<AttributeItem> items) {
    EXPECT_EQ(within(doc_, element_name, [&] { return ::send(doc_, selector, std::span<AttributeItem>(items)); }), 0) << log_;
    return written(doc_);
  }
  Object* doc_ = nullptr;
};

TEST_F(Images, ImageElement) {
  struct Case {
    const char* element;
    std::vector<AttributeItem> items;
    std::string want;
  };
  const Case cases[] = {
      // Nothing but the source: border 0, and the element's class and id (escaped).
      {"Pic", {item_text(0, "g.png")}, "<img src=\"http://h/g.png\" border=\"0\" class=\"Pic\" id=\"p&quot;1\">\n"},
      {"Plain",
       {item_text(0, "a b.png"), item_i32(attr::width, 640), item_i32(attr::height, 480),
        item_text(attr::alt_text, "Sales <\"Q1\">"), item_text(attr::map_name, "m_map"), item_i32(attr::no_base_url, 1)},
       "<img src=\"a%20b.png\" border=\"0\" width=\"640\" height=\"480\" alt=\"Sales &lt;&quot;Q1&quot;&gt;\" "
       "usemap=\"#m_map\">\n"},
      // A source that tries to leave its quotes stays inside them.
      {"Plain", {item_text(0, "x\" onerror=\"y"), item_i32(attr::no_base_url, 1)},
       "<img src=\"x%22%20onerror=%22y\" border=\"0\">\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.element, sel::image, c.items), c.want) << c.want;
}

TEST_F(Images, MapAndAreas) {
  EXPECT_EQ(run("Plain", sel::map_start, {item_text(0, "idx_map")}), " \n<MAP NAME=\"idx_map\">\n");
  EXPECT_EQ(run("Plain", sel::map_end, {}), "</MAP>\n");
  double two[] = {10.7, 20.2};
  // Two x,y pairs, so four numbers go with a point_count of 2. The -5.5 separates truncation from
  // rounding down: it must come out as -5, not -6.
  double rect[] = {0, 0, 99.9, -5.5};
  struct Case {
    std::vector<AttributeItem> items;
    std::string want;
  };
  const Case cases[] = {
      // Coordinates are truncated; the last is followed by a blank.
      {{item_text(attr::area_shape, "POINT"), item_text(attr::area_text, "TITLE=\"t\""),
        item_text(attr::href_text, "x.html"), item_i32(attr::point_count, 1), item_ptr(attr::points, two)},
       "   <AREA SHAPE=\"POINT\" TITLE=\"t\"\nHREF=\"http://h/x.html\" COORDS=\"10,20 \" >"},
      // Neither URL nor fragment: no HREF and no quote left open for it.
      {{item_text(attr::area_shape, "RECT"), item_text(attr::event_target, "_top"), item_i32(attr::point_count, 2),
        item_ptr(attr::points, rect)},
       "   <AREA SHAPE=\"RECT\" \nTARGET=\"_top\" COORDS=\"0,0,99,-5 \" >"},
      // A fragment alone links into the base URL; 811 drops the base.
      {{item_text(attr::area_shape, "RECT"), item_text(attr::transfer, "IDX3")},
       "   <AREA SHAPE=\"RECT\" \nHREF=\"http://h/#IDX3\" >"},
      {{item_text(attr::area_shape, "RECT"), item_text(attr::href_text, "y.html"), item_text(attr::transfer, "a"),
        item_i32(attr::no_base_url, 1)},
       "   <AREA SHAPE=\"RECT\" \nHREF=\"y.html#a\" >"},
  };
  for (const Case& c : cases) EXPECT_EQ(run("Plain", sel::area, c.items), c.want) << c.want;
}

// Coordinates a page cannot hold leave their area out, with a note.
TEST_F(Images, AreaWithUnusableCoordinatesIsLeftOut) {
  // Besides the two non-finite values, 1e12 and -1e12 are finite but far outside the 32-bit
  // integer range.
  const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(), 1e12, -1e12};
  for (double v : bad) {
    // The bad value comes second, after a usable 1, so the empty result also shows that no partly
    // written area stays in the output.
    double points[] = {1, v};
    // Cleared for each value, so the count of 1 below belongs to this value alone.
    log_.clear();
    EXPECT_EQ(run("Plain", sel::area, {item_text(attr::area_shape, "RECT"), item_i32(attr::point_count, 1),
                                       item_ptr(attr::points, points)}),
              "")
        << v;
    EXPECT_EQ(count_in_log("NOTE: An image map area is left out"), 1) << v;
  }
}

class LinkRegions : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    pool_ = wmrpc(0, 1024, 0, nullptr);
    web_ = GraphWebOutput{ggwbout, pool_, nullptr};
  }
  void TearDown() override {
    // The regions are released while the pool handed to web_ still exists; deleting the pool first
    // would reverse that dependency.
    hot_spots_release(&web_);
    xmpoold(pool_);
    HtmlTest::TearDown();
  }
  // Reports one region straight to the callback, as a replay would. A given count replaces only
  // the declared point_count; the coordinates are still filled from points, so the two can
  // disagree.
  Status report(int32_t points, std::string_view text, std::optional<double> count = std::nullopt) {
    GraphHotSpot h{};
    h.point_count = count ? *count : points;
    // Each coordinate holds its own index, two per point. Filling stops at 100 points, or 200
    // numbers, even when 101 are declared.
    for (int32_t i = 0; i < 2 * std::min(points, 100); ++i) h.points[i] = i;
    h.text_length = static_cast<double>(text.size());
    h.text = text.empty() ? nullptr : text.data();
    // Exactly four bytes with no terminator, so readers must pass the length 4.
    std::memcpy(h.shape, "POLY", 4);
    h.collector = &web_;
    return ggwbout(&h);
  }
  int kept() const {
    int n = 0;
    for (HotSpot* h = hot_spots_of(web_); h; h = h->next) ++n;
    return n;
  }
  Pool* pool_ = nullptr;
  GraphWebOutput web_{};
};

TEST_F(LinkRegions, KeptNewestFirstWithTheirTextAndPoints) {
  ASSERT_EQ(report(2, "HREF=\"a\""), 0);
  ASSERT_EQ(report(100, "HREF=\"b\""), 0);
  HotSpot* h = hot_spots_of(web_);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(h->text, h->text_length), "HREF=\"b\"");
  EXPECT_EQ(h->point_count, 100);
  // 100 points give 200 numbers, so index 199 is the last one and holds 199 from report.
  EXPECT_EQ(hot_spot_points(h)[199], 199);
  EXPECT_EQ(std::string(h->shape, 4), "POLY");
  ASSERT_NE(h->next, nullptr);
  EXPECT_EQ(std::string(h->next->text, h->next->text_length), "HREF=\"a\"");
}

TEST_F(LinkRegions, UnusableRegionsAreLeftOutWithANote) {
  struct Case {
    int32_t points;
    const char* text;
    double count;
  };
  // In order: one point more than the 100 accepted above, no points, empty text (passed as a null
  // pointer), and a NaN count over two filled points.
  const Case cases[] = {{101, "HREF=\"x\"", 101}, {0, "HREF=\"x\"", 0}, {2, "", 2}, {2, "t", std::nan("")}};
  for (const Case& c : cases) {
    log_.clear();
    // The status stays 0 for a rejected region; only the note tells that it was dropped.
    EXPECT_EQ(report(c.points, c.text, c.count), 0);
    EXPECT_EQ(count_in_log("NOTE: A link region of the graph is left out"), 1) << c.points << " " << c.text;
  }
  // All four cases share one collector, so a single check at the end covers them all.
  EXPECT_EQ(kept(), 0);
}

}  // namespace
