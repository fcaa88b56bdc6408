// The kro cases on a capturing easel: what each option draws, the frames'
// coordinates, text boxes at their edges, and every host service that fails.
#include <algorithm>

#include "host/graphics/draw_device.h"
#include "host/graphics/printer_easel.h"
#include "host/graphics/window_env.h"
#include "selftest/kro_boxes.h"
#include "selftest_fixture.h"

namespace testing_support {
namespace {

class KroTest : public SelftestTest {
 protected:
  void SetUp() override {
    SelftestTest::SetUp();
    host_easel_capture(true);
  }
  void TearDown() override {
    host_window_fail(winfail::none);
    host_easel_capture(false);
    SelftestTest::TearDown();
  }
  static std::vector<DrawOp> ops_of(int32_t op) {
    std::vector<DrawOp> out;
    for (const DrawOp& d : host_easel_last_ops())
      if (d.op == op) out.push_back(d);
    return out;
  }
  static std::string texts() {
    std::string all;
    for (const DrawOp& d : ops_of(drawop::text)) all += d.text + "|";
    return all;
  }
};

TEST_F(KroTest, OptionsDecideWhatIsDrawn) {
  run("kroprt");
  const std::vector<DrawOp> plain = host_easel_last_ops();
  const std::vector<DrawOp> left = ops_of(drawop::text);
  ASSERT_FALSE(left.empty()) << log_;
  // Left justified: every line of the first box starts at its area's left edge.
  for (const DrawOp& t : left) EXPECT_TRUE(t.a[0] == 22 || t.a[0] == 52) << t.a[0] << " " << t.text;
  EXPECT_TRUE(has_line("Total size = 2550x3300 (x24) (8.5x11 inches)")) << log_;
  EXPECT_TRUE(has_line("device name = " + std::string(8, ' '))) << log_;

  // Unknown options are ignored: the same drawing.
  run("kroprtxyz");
  EXPECT_EQ(texts().size(), std::string([&] {
              std::string all;
              for (const DrawOp& d : left) all += d.text + "|";
              return all;
            }()).size());
  EXPECT_EQ(host_easel_last_ops().size(), plain.size());

  // Full justification draws one character at a time.
  run("kroprtjusf");
  for (const DrawOp& t : ops_of(drawop::text)) EXPECT_EQ(t.text.size(), 1u) << t.text;
  EXPECT_GT(ops_of(drawop::text).size(), left.size());

  // Twenty characters a line, unmeasured.
  run("kroprtfewnsz");
  for (const DrawOp& t : ops_of(drawop::text)) EXPECT_LE(t.text.size(), 20u) << t.text;

  // "not": the window and the easel, nothing drawn, the printer released.
  const int32_t releases = host_window_printer_releases();
  log_.clear();
  run("kroprtnot");
  for (const DrawOp& d : host_easel_last_ops())
    EXPECT_TRUE(d.op != drawop::text && d.op != drawop::line && d.op != drawop::rect) << d.op;
  EXPECT_FALSE(has_line("device name = " + std::string(8, ' '))) << log_;
  EXPECT_EQ(host_window_printer_releases(), releases + 1);
}

TEST_F(KroTest, PrinterInformationIsReported) {
  run("kroprtinfo");
  EXPECT_TRUE(has_line("gpdb rc=0")) << log_;
  EXPECT_TRUE(has_line("rows=3000, cols=1800, xpix_mm=11.811, ypix_mm=11.811")) << log_;
  EXPECT_TRUE(has_line("dbi=300x300; colors=16777216")) << log_;
}

TEST_F(KroTest, EachFailingServiceIsReported) {
  struct Case {
    const char* name;
    int32_t service;
    const char* line;
    bool rc;  // the case answers -1
  } cases[] = {
      {"kroprt", winfail::open, "Unable to open xu!", true},
      {"kroprt", winfail::window, "Unable to get window.", true},
      {"kroprt", winfail::pane, "Unable to get pane.", true},
      {"kroprt", winfail::show, "Unable to xuiwnd.", false},
      {"kroprt", winfail::easel, "Unable to get printer easel.", false},
      {"kroprt", winfail::info, "Unable to get printer info.", true},
      {"kroprtfntr", winfail::font, "ERROR: bad rc from xugdfns", false},
      {"kroprtinfo", winfail::open, "Unable to open xu!", true},
      {"kroprtinfo", winfail::window, "Unable to get window.", true},
      {"kroprtinfo", winfail::pane, "Unable to get pane.", true},
      {"kroprtinfo", winfail::easel, "Unable to get printer easel.", true},
  };
  for (const Case& c : cases) {
    log_.clear();
    host_window_fail(c.service);
    run(c.name);
    host_window_fail(winfail::none);
    EXPECT_TRUE(has_line(c.line)) << c.name << " " << c.service << "\n" << log_;
    EXPECT_EQ(!lines_with("NOTE: Test '").empty(), c.rc) << c.name << " " << c.service << "\n" << log_;
  }
}

TEST_F(KroTest, FramesForEvenAndOddLineWidths) {
  PrinterDevice* easel = nullptr;
  ASSERT_EQ(yuggpre(&easel, -1, -1, 400, 400, 0, nullptr), 0);
  host_draw_clear(easel);
  EXPECT_EQ(box_of_lines(easel, 10, 0, 0, 100, 50), 0);  // even: half less one
  EXPECT_EQ(box_of_lines(easel, 5, 0, 0, 100, 50), 0);   // odd: half
  EXPECT_EQ(box_of_rects(easel, 10, 30, 150, 200, 250), 0);
  std::vector<std::vector<int32_t>> got;
  for (const DrawOp& d : host_draw_ops(easel))
    if (d.op == drawop::line || d.op == drawop::rect) got.push_back({d.a[0], d.a[1], d.a[2], d.a[3]});
  const std::vector<std::vector<int32_t>> want = {
      {4, 4, 104, 4},       {104, 4, 104, 54},   {104, 54, 4, 54},     {4, 54, 4, 4},
      {2, 2, 102, 2},       {102, 2, 102, 52},   {102, 52, 2, 52},     {2, 52, 2, 2},
      // rectangles as left, top, right, bottom: widths x2 - x1 + w - 1 and w - 1
      {30, 150, 30 + 179, 150 + 9}, {200, 150, 200 + 9, 150 + 109}, {30, 250, 30 + 179, 250 + 9},
      {30, 150, 30 + 9, 150 + 109},
  };
  EXPECT_EQ(got, want);
  host_easel_end(easel);
}

TEST_F(KroTest, TextBoxesAtTheirEdges) {
  PrinterDevice* easel = nullptr;
  ASSERT_EQ(yuggpre(&easel, -1, -1, 2000, 2000, 0, nullptr), 0);
  EaselState state{};
  ASSERT_EQ(yugstat(easel, &state), 0);
  auto drawn = [&] {
    std::vector<DrawOp> t;
    for (const DrawOp& d : host_draw_ops(easel))
      if (d.op == drawop::text) t.push_back(d);
    host_draw_clear(easel);
    return t;
  };
  host_draw_clear(easel);
  // A negative area draws nothing.
  EXPECT_EQ(box_of_text(easel, state.font, "some words", 10, 'l', 0, 0, 20, 20, 0), 0);
  EXPECT_TRUE(drawn().empty());
  // Lower than one line (the test font's pitch is 12): one line, centred.
  EXPECT_EQ(box_of_text(easel, state.font, "one line only", 0, 'l', 0, 100, 500, 104, 0), 0);
  std::vector<DrawOp> t = drawn();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "one line only");
  EXPECT_EQ(t[0].a[1], 100 + (4 - 12) / 2 + 8);
  // A word wider than the area: lines of what fits, at least one character.
  EXPECT_EQ(box_of_text(easel, state.font, "abcdefgh", 0, 'c', 0, 0, 5, 500, 0), 0);
  t = drawn();
  ASSERT_EQ(t.size(), 8u);
  for (const DrawOp& d : t) EXPECT_EQ(d.text.size(), 1u);
  // Right and centred lines take the extra space before them.
  EXPECT_EQ(box_of_text(easel, state.font, "ab", 0, 'r', 0, 0, 100, 50, 0), 0);
  EXPECT_EQ(drawn()[0].a[0], 80);
  EXPECT_EQ(box_of_text(easel, state.font, "ab", 0, 'c', 0, 0, 100, 50, 0), 0);
  EXPECT_EQ(drawn()[0].a[0], 40);
  // Full: the blanks take the extra space, the last letter ends at the edge.
  EXPECT_EQ(box_of_text(easel, state.font, "a b c", 0, 'f', 0, 0, 100, 50, 0), 0);
  t = drawn();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[4].a[0], 90);
  // A line without blanks is drawn character by character with no extra space.
  EXPECT_EQ(box_of_text(easel, state.font, "abc", 0, 'f', 0, 0, 100, 50, 0), 0);
  t = drawn();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[2].a[0], 20);
  host_easel_end(easel);
}

}  // namespace
}  // namespace testing_support
