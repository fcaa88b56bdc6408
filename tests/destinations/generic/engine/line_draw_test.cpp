// put_line and put_rect on the recording device: positions relative to the
// minipage, colours set only when they change, leaders repeated at multiples of
// their unit with the text after them ending at the right limit.
#include <cstdio>

#include "engine_fixture.h"
#include "host/core/narrowing.h"
#include "host/graphics/image_module.h"

namespace testing_support {
namespace {

// Coordinates given to put are relative to the current minipage, which in these tests starts at
// 100, 200 and is 1000 wide. The default x of 0 and y of 20 therefore land at 100, 220 on the
// device.
class Draw : public EngineTest {
 protected:
  Status put(const std::string& t, int32_t x = 0, int32_t y = 20) {
    return put_line(g_, t.data(), size32(t.size()), x, y, nullptr);
  }
  // Keeps the order of the device's list but drops colour and rectangle operations, so the indexes
  // used by the tests count text runs.
  std::vector<DrawOp> texts() const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : e_->ops())
      if (op.op == drawop::text) out.push_back(op);
    return out;
  }
};

TEST_F(Draw, TextAtTheBaselineAndTheDrawnExtent) {
  // A character is 10 units wide here: "Hi" covers 100 to 120, the hard space 120 to 130, and "yo"
  // 130 to 150, where the raw byte is placed.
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
  // The extent comes from the same run: 100 to 150 across, and from 8 above the baseline at 220 to
  // 2 below it. The raw "!" adds nothing to the width.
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
  // Two set_color calls and a rectangle in the same colour leave one colour operation, and the
  // zero-width rectangle leaves none, hence two entries.
  const std::vector<DrawOp> ops = e_->ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].op, drawop::colour);
  EXPECT_EQ(ops[1].op, drawop::rect);
  // The corners are absolute: 100 + 10 and 200 + 20, then 30 and 40 further on. The fifth value is
  // 1 here, while in colour mode 2 the same place holds the colour.
  EXPECT_EQ(std::vector<int32_t>(ops[1].a, ops[1].a + 5), (std::vector<int32_t>{110, 220, 140, 260, 1}));
  g_->colour_mode = 2;
  ASSERT_EQ(put_rect(g_, 0, 0, 5, 5, 0x00FF00), 0);
  EXPECT_EQ(e_->ops().back().a[4], 0x00FF00) << "colour mode 2: the colour travels with the call";
}

TEST_F(Draw, LeadersAtMultiplesOfTheirUnit) {
  for (const std::string unit : {".", ". "}) {
    // Both units share one device, so the list of the first round has to go before the second is
    // drawn, or its texts would be counted again.
    host_draw_clear(e_->device);
    g_->device_colour_set = 0;
    ASSERT_EQ(put("Ch" + cmd("7P") + unit + cmd("8P") + "9"), 0) << unit;
    // The step is the width of one unit: 10 for "." and 20 for ". ".
    const int32_t d = 10 * size32(unit.size());
    const std::vector<DrawOp> t = texts();
    ASSERT_GE(t.size(), 4u);
    // The first text is "Ch" and the last is "9"; what lies between them are the leaders.
    for (size_t i = 1; i + 1 < t.size(); ++i) {
      EXPECT_EQ(t[i].text, unit);
      // The multiples are counted from the device's zero and not from the end of "Ch", which is
      // what makes leaders of different lines stand under each other.
      EXPECT_EQ(t[i].a[0] % d, 0) << "leader " << i << " at " << t[i].a[0];
    }
    // "Ch" ends at 120, which is itself a multiple of both steps, yet the first leader stands one
    // step later: at 130 for "." and at 140 for ". ".
    EXPECT_EQ(t[1].a[0], 130 - 10 + d) << "the first multiple after the unit's own end";
    EXPECT_EQ(t.back().text, "9");
    EXPECT_EQ(t.back().a[0] + 10, 100 + 1000) << "the text after the leaders ends at the right limit";
    // The last leader must end before "9" starts at 1090. For ". " this means it stands at 1060 at
    // the latest.
    EXPECT_LE(t[t.size() - 2].a[0] + d, t.back().a[0]);
  }
}

// A PNG of 300 by 150 pixels (grey, all black).
const char kPng[] = "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x01\x2C\x00\x00\x00\x96\x08\x00\x00\x00\x00\x41\x30\xEA\x0E\x00\x00\x00\x42\x49\x44\x41\x54\x78\xDA\xED\xC1\x01\x01\x00\x00\x00\x82\x20\xFF\xAF\x6E\x48\x40\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xC0\xBB\x01\xB0\x5E\x00\x01\xF1\xB3\x3E\x9D\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82";

TEST_F(Draw, ImagesInTheFlowAtTheirNaturalSize) {
  const std::string file = ::testing::TempDir() + "engine_image.png";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The data holds zero bytes, so its length comes from sizeof, less the terminator that the
  // literal adds.
  std::fwrite(kPng, 1, sizeof kPng - 1, f);
  std::fclose(f);
  ImageRecord image{};
  image.has_natural_size = 1;
  image.natural_width = 300;
  image.natural_height = 150;
  // The record borrows the characters of file, so the string has to outlive every use of the
  // handle.
  image.source = file.c_str();
  const uint64_t handle = gen_ref_add_image(&image);
  const std::string text = "a" + reference('I', handle) + "b";
  LineExtent e{};
  ASSERT_EQ(measure_line(g_, text.data(), size32(text.size()), nullptr, &e, nullptr), 0);
  // Each pixel becomes 300 / 150 = 2 units, so the image is 600 wide and 300 high, with "a" and
  // "b" adding 10 each. It stands on the baseline, so its height is the ascent.
  EXPECT_EQ(e.width, 10 + 600 + 10) << "150 pixels to the inch at 300 units";
  EXPECT_EQ(e.ascent, 300);
  ASSERT_EQ(put(text), 0);
  ASSERT_NE(g_->images, nullptr);
  std::vector<int32_t> operations;
  for (const auto& [op, call] : g_->images->calls) operations.push_back(op);
  // The order of the calls matters below: entry 0 carries the natural size and entry 3 the box.
  EXPECT_EQ(operations, (std::vector<int32_t>{2020, 5008, 9011, 9001, 9013}));
  EXPECT_EQ(g_->images->calls[0].second.natural_width, 300);
  const ImageCall& drawn = g_->images->calls[3].second;
  // The left edge follows "a" at 110 and the right edge is 600 further. The bottom is the baseline
  // at 220, so the top is -80, above the device's zero, and is not clamped.
  EXPECT_EQ(std::vector<int32_t>(drawn.box, drawn.box + 4), (std::vector<int32_t>{110, 220 - 300, 710, 220}));
  EXPECT_EQ(texts().back().a[0], 710) << "the text goes on after the image";
  // The handle leads back to this record, so the next put sees the new source without a new
  // registration.
  image.source = "/nonexistent/none.png";
  EXPECT_EQ(put(text), imgst::unreadable);
  gen_ref_forget_image(handle);
}

TEST(ImageFiles, NaturalSizesOfPngAndJpeg) {
  // The header of a baseline JPEG of 40 by 20 pixels: what the size is read from.
  const char jpeg[] = "\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x14\x00\x28\x01\x01\x11\x00"
                      "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\xFF\xD9";
  struct Case {
    const char* name;
    std::string bytes;
    Status status;
    int32_t width, height;
  };
  // The binary cases pass an explicit length, since a plain C string would stop at the first zero
  // byte. The first 20 bytes of a PNG end before the height, so the cut file has no complete size.
  const Case cases[] = {
      {"png", std::string(kPng, sizeof kPng - 1), 0, 300, 150},
      {"jpeg", std::string(jpeg, sizeof jpeg - 1), 0, 40, 20},
      {"a cut png", std::string(kPng, 20), imgst::unreadable, 0, 0},
      {"text", "not an image", imgst::unreadable, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string file = ::testing::TempDir() + "engine_size_" + c.name;
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    int32_t w = 0, h = 0;
    EXPECT_EQ(host_image_size(file, &w, &h), c.status) << c.name;
    // A failed read is judged by its status alone; the zeros in those cases are not compared.
    if (c.status == 0) {
      EXPECT_EQ(w, c.width) << c.name;
      EXPECT_EQ(h, c.height) << c.name;
    }
  }
}

// Leaders are repeated up to the text at the right limit, so a unit has to advance. The first case
// has nothing between the two commands and advances 0; the second holds just a shift of -30. Both
// must return st::reported instead of repeating forever.
TEST_F(Draw, ALeaderUnitThatDoesNotMoveForwardEndsTheLine) {
  EXPECT_EQ(put("Ch" + cmd("7P") + cmd("8P") + "9"), st::reported) << "an empty unit";
  EXPECT_EQ(put("Ch" + cmd("7P") + cmd("-30x") + cmd("8P") + "9"), st::reported) << "a unit that moves back";
}

}  // namespace
}  // namespace testing_support
