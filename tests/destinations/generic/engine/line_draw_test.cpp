// put_line and put_rect on the recording device: positions relative to the
// minipage, colours set only when they change, leaders repeated at multiples of
// their unit with the text after them ending at the right limit.
#include "engine_fixture.h"

namespace testing_support {
namespace {

class Draw : public EngineTest {
 protected:
  Status put(const std::string& t, int32_t x = 0, int32_t y = 20) {
    return put_line(g_, t.data(), static_cast<int32_t>(t.size()), x, y, nullptr);
  }
  std::vector<DrawOp> texts() const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : e_->ops())
      if (op.op == drawop::text) out.push_back(op);
    return out;
  }
};

TEST_F(Draw, TextAtTheBaselineAndTheDrawnExtent) {
  ASSERT_EQ(put("Hi" + cmd("_") + "yo" + cmd("1R") + "!"), 0);
  const std::vector<DrawOp> ops = e_->ops();
  ASSERT_GE(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, drawop::colour) << "the default colour first";
  const std::vector<DrawOp> t = texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, "Hi");
  EXPECT_EQ(t[0].a[0], 100);
  EXPECT_EQ(t[0].a[1], 220);
  EXPECT_EQ(t[1].text, "yo");
  EXPECT_EQ(t[1].a[0], 130) << "after a hard space";
  EXPECT_TRUE(t[2].raw);
  EXPECT_EQ(t[2].text, "!");
  EXPECT_EQ(t[2].a[0], 150) << "raw text does not move the position";
  const MinipageRecord& page = g_->minipages[0];
  EXPECT_EQ(page.min_x, 100);
  EXPECT_EQ(page.max_x, 150);
  EXPECT_EQ(page.min_y, 212);
  EXPECT_EQ(page.max_y, 222);
}

TEST_F(Draw, ColourSetOnlyWhenItChanges) {
  ASSERT_EQ(set_color(g_, 0xFF0000), 0);
  ASSERT_EQ(set_color(g_, 0xFF0000), 0);
  ASSERT_EQ(put_rect(g_, 10, 20, 30, 40, 0xFF0000), 0);
  ASSERT_EQ(put_rect(g_, 10, 20, 0, 40, -1), 0) << "an empty rectangle draws nothing";
  const std::vector<DrawOp> ops = e_->ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].op, drawop::colour);
  EXPECT_EQ(ops[1].op, drawop::rect);
  EXPECT_EQ(std::vector<int32_t>(ops[1].a, ops[1].a + 5), (std::vector<int32_t>{110, 220, 140, 260, 1}));
  g_->colour_mode = 2;
  ASSERT_EQ(put_rect(g_, 0, 0, 5, 5, 0x00FF00), 0);
  EXPECT_EQ(e_->ops().back().a[4], 0x00FF00) << "colour mode 2: the colour travels with the call";
}

TEST_F(Draw, LeadersAtMultiplesOfTheirUnit) {
  for (const std::string unit : {".", ". "}) {
    host_draw_clear(e_->device);
    g_->device_colour_set = 0;
    ASSERT_EQ(put("Ch" + cmd("7P") + unit + cmd("8P") + "9"), 0) << unit;
    const int32_t d = 10 * static_cast<int32_t>(unit.size());
    const std::vector<DrawOp> t = texts();
    ASSERT_GE(t.size(), 4u);
    for (size_t i = 1; i + 1 < t.size(); ++i) {
      EXPECT_EQ(t[i].text, unit);
      EXPECT_EQ(t[i].a[0] % d, 0) << "leader " << i << " at " << t[i].a[0];
    }
    EXPECT_EQ(t[1].a[0], 130 - 10 + d) << "the first multiple after the unit's own end";
    EXPECT_EQ(t.back().text, "9");
    EXPECT_EQ(t.back().a[0] + 10, 100 + 1000) << "the text after the leaders ends at the right limit";
    EXPECT_LE(t[t.size() - 2].a[0] + d, t.back().a[0]);
  }
}

TEST_F(Draw, ALeaderUnitThatDoesNotMoveForwardEndsTheLine) {
  EXPECT_EQ(put("Ch" + cmd("7P") + cmd("8P") + "9"), st::reported) << "an empty unit";
  EXPECT_EQ(put("Ch" + cmd("7P") + cmd("-30x") + cmd("8P") + "9"), st::reported) << "a unit that moves back";
}

}  // namespace
}  // namespace testing_support
