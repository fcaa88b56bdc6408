// PRINTER.COLOR: the 16-bit channels, the gray value, the monochrome pattern
// and the near-white mark; what is loaded into and released from the device.
#include <gtest/gtest.h>

#include "destinations/printer/document/colour.h"
#include "printer_fixture.h"

namespace {
using printer_test::PrinterTest;

// Checks the colour computation by itself, then colour objects made for an open document. The
// second test sets the mode in the document's page globals before it makes each object, since the
// result depends on the mode at that moment. The objects are given those globals, so they are
// deleted before the document.
TEST(PrinterColour, ValuesByColourMode) {
  const struct {
    const char* name;
    uint8_t rgb[3];
    int32_t mode;
    uint16_t channels[3];
    int32_t pattern;
    bool near_white;
  } cases[] = {
      {"gray (200,100,50)", {200, 100, 50}, psocolour::gray, {31996, 31996, 31996}, 50, false},
      {"white", {255, 255, 255}, 0, {65535, 65535, 65535}, 0, true},
      {"black", {0, 0, 0}, 0, {0, 0, 0}, 1, false},
      {"colour (200,100,50)", {200, 100, 50}, 0, {51400, 25700, 12850}, 50, false},
      {"light gray", {230, 230, 230}, 0, {59110, 59110, 59110}, 0, false},
      {"dark blue", {0, 0, 128}, 0, {0, 0, 32896}, 1, false},
  };
  for (const auto& c : cases) {
    // A channel is widened by 257, so 200 gives 51400 and 255 gives 65535. The gray row agrees
    // with weights of 0.30, 0.59 and 0.11: 15420 + 15163 + 1413.5, cut to 31996, in all three
    // channels.
    const PsoColourValue v = pso_colour_value(c.rgb[0], c.rgb[1], c.rgb[2], c.mode);
    EXPECT_EQ(v.record.red, c.channels[0]) << c.name;
    EXPECT_EQ(v.record.green, c.channels[1]) << c.name;
    EXPECT_EQ(v.record.blue, c.channels[2]) << c.name;
    EXPECT_EQ(v.gray_pattern, c.pattern) << c.name;
    EXPECT_EQ(v.near_white, c.near_white) << c.name;
  }
}

TEST_F(PrinterTest, AColourIsLoadedUnlessMonochrome) {
  std::vector<Object*> colours;
  auto new_colour = [&](PageGlobals* g, uint8_t* spec) {
    AttributeItem items[] = {item_ptr(attr::page_globals, g), item_ptr(attr::colour_spec, spec)};
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("printer", "color", &o, nullptr, 2, items), 0) << log_;
    if (o) colours.push_back(o);
    return o;
  };
  Object* doc = printer_document("c.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  PageGlobals* g = gendoc_data(doc)->globals;
  ASSERT_NE(g, nullptr);
  uint8_t spec[12] = {};
  // Bytes 8 to 10 hold red, green and blue; byte 11 stays zero here and is what later turns the
  // colour off.
  spec[8] = 200, spec[9] = 100, spec[10] = 50;
  for (int32_t mode : {0, psocolour::gray, psocolour::mono}) {
    g->colour_mode = mode;
    Object* colour = new_colour(g, spec);
    ASSERT_NE(colour, nullptr);
    PsoColourData* d = pso_colour(colour);
    EXPECT_EQ(d->keep != 0, mode == psocolour::mono) << mode;
    EXPECT_EQ(d->record.status, mode == psocolour::mono ? 0 : 1) << "the device marks what it loaded; mode " << mode;
    AttributeItem record = item_of(attr::device_record, ty::pointer);
    ASSERT_EQ(wobmth(colour, nullptr, sel::get_attrs, 1, &record), 0);
    EXPECT_EQ(record.v.ptr, &d->record);
    AttributeItem number = item_i32(attr::color, -1);
    ASSERT_EQ(wobmth(colour, nullptr, sel::get_attrs, 1, &number), 0);
    // The number takes the high byte of each channel: 31996 / 256 gives 124, or 0x7C. Monochrome
    // still answers the full colour.
    EXPECT_EQ(number.v.i32, mode == psocolour::gray ? 0x7C7C7C : 0xC86432) << mode;
  }
  spec[11] = 'c';
  Object* none = new_colour(g, spec);
  ASSERT_NE(none, nullptr);
  AttributeItem number = item_i32(attr::color, -1);
  EXPECT_TRUE(failed(wobmth(none, nullptr, sel::get_attrs, 1, &number))) << "no colour";
  for (Object* o : colours) EXPECT_EQ(host_delete(o), 0);
  // The loop left the mode at monochrome.
  g->colour_mode = 0;
  host_delete(doc);
}

}  // namespace
