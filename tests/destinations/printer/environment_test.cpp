// PRINTER.ENVIRONMENT: unset lengths resolve to their defaults in device
// units (the margins and indent to the missing mark); texts and numbers are
// set; the font is the manager's object, as the engine reads it.
#include <gtest/gtest.h>

#include <fstream>

#include "destinations/generic/include/gendoc/env_record.h"
#include "printer_fixture.h"

namespace {
using printer_test::PrinterTest;

// Opens style environments on a document and reads the resolved record that comes back, then asks
// the environment manager directly for image numbers. A start message fills the caller's list item
// with a record indexed by slot, and an end message for the same kind of element closes it. Styles
// are defined before the document that uses them is made.
TEST_F(PrinterTest, UnsetLengthsTakeTheirDefaults) {
  Object* doc = printer_document("e.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  AttributeItem open[] = {item_i32(attr::element_kind, sel::paragraph_start), item_text(attr::style, "Body"),
                          item_list(attr::resolved, nullptr, 0)};
  ASSERT_EQ(wobmth(doc, nullptr, sel::env_start, 3, open), 0) << log_;
  AttributeItem* record = open[2].p.items;
  // FAIL returns from the test at once, so the document is deleted first.
  if (!record) {
    host_delete(doc);
    FAIL() << "no record\n" << log_;
  }
  // Border width and spacing (34, 35) are the rules' to settle after the lengths.
  EXPECT_EQ(record[34].type, ty::i32);
  EXPECT_EQ(record[36].v.i32, 0);
  // The missing mark, 0x80000001, is negative as a signed number and differs from a length of
  // zero, so an unset margin can be told from one set to 0.
  for (int32_t slot : {44, 45, 46, 47, 50})
    EXPECT_EQ(record[slot].v.i32, static_cast<int32_t>(0x80000001u)) << "the missing mark, slot " << slot;
  EXPECT_EQ(record[1].type, ty::text);
  EXPECT_EQ(record[99].type, ty::i32);
  ASSERT_EQ(record[envslot::font].type, ty::object) << "the engine measures with the manager's font";
  EXPECT_NE(record[envslot::font].v.obj, nullptr);
  EXPECT_EQ(send(doc, sel::env_end, {item_i32(attr::element_kind, sel::paragraph_start)}), 0) << log_;
  host_delete(doc);
}

}  // namespace

namespace {
using printer_test::PrinterTest;

// A red PNG of two by one pixels.
constexpr char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x00\x08\xfe\x01\xff"
    "\xc6\x9e\x79\xf7\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

TEST_F(PrinterTest, PicturesOfTheStyleAreReadOnceAndRefusedOncePerText) {
  // The %1 puts the picture's text into the log line, so that messages can be counted for each
  // text.
  host_message_define(580, 500, "M500 %1");
  host_message_define(580, 501, "M501 %1");
  host_message_define(580, 585, "M585 %1");
  {
    std::ofstream out(dir_ / "red.png", std::ios::binary);
    // The size comes from the array, less its terminator, because the data has zero bytes inside.
    out.write(kPng, sizeof kPng - 1);
  }
  // The same slot 3 is read back from the resolved record below.
  const int16_t image_id = gen_slot_id(3);
  const std::string red = "FILE:" + (dir_ / "red.png").string();
  element("Red", {item_text(image_id, red)});
  element("Web", {item_text(image_id, "HTTP://example.org/a.png")});
  element("Gone", {item_text(image_id, "FILE:/no/such/a.png")});
  Object* doc = printer_document("i.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  // Web and Gone come twice to show that the second use logs nothing more. They count as drawn
  // because the default picture takes their place.
  const struct {
    const char* element;
    bool drawn;
  } cases[] = {{"Red", true}, {"Web", true}, {"Web", true}, {"Gone", true}, {"Gone", true}};
  for (const auto& c : cases) {
    AttributeItem open[] = {item_i32(attr::element_kind, sel::paragraph_start), item_text(attr::style, c.element),
                            item_list(attr::resolved, nullptr, 0)};
    ASSERT_EQ(wobmth(doc, nullptr, sel::env_start, 3, open), 0) << log_;
    const AttributeItem& slot = open[2].p.items[3];
    EXPECT_EQ(slot.type, ty::text) << c.element;
    // A picture that can be drawn leaves a 19-character inline mark in the slot in place of the
    // style's text.
    EXPECT_EQ(slot.text_view().size(), c.drawn ? 19u : 0u) << c.element;
    if (c.drawn) {
      EXPECT_EQ(slot.text_view().substr(0, 3), "\x03I:") << c.element;
    }
    // Each start is closed before the next style is opened.
    EXPECT_EQ(send(doc, sel::env_end, {item_i32(attr::element_kind, sel::paragraph_start)}), 0) << log_;
  }
  EXPECT_EQ(count_in_log("M585 HTTP://example.org/a.png"), 1) << log_;
  EXPECT_EQ(count_in_log("M500 FILE:/no/such/a.png"), 1) << log_;
  EXPECT_EQ(count_in_log("M501"), 0) << "the built-in default picture stands in\n" << log_;
  host_delete(doc);
}

}  // namespace

namespace {
using printer_test::PrinterTest;

TEST_F(PrinterTest, TheManagerNumbersImagesAndMakesTheLibraryOnce) {
  Object* doc = printer_document("n.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  Object* manager = gendoc_data(doc)->env_mgr;
  ASSERT_NE(manager, nullptr);
  PageGlobals* g = gendoc_data(doc)->globals;
  // The library does not exist until an image is first asked for.
  ASSERT_EQ(g->images, nullptr);
  for (int32_t n = 1; n <= 2; ++n) {
    AttributeItem inner = item_i32(attr::image_number, 0);
    // The second item only points to a further list, and the number must reach the item in there
    // too. Both start at 0, so the 1 and then the 2 come from the manager.
    AttributeItem items[] = {item_i32(attr::image_number, 0), item_list(kContinueList, &inner, 1)};
    ASSERT_EQ(wobmth(manager, nullptr, sel::ensure_image, 2, items), 0);
    EXPECT_EQ(items[0].v.i32, n);
    EXPECT_EQ(inner.v.i32, n) << "continuations are followed";
    EXPECT_NE(g->images, nullptr);
  }
  host_delete(doc);
}

}  // namespace
