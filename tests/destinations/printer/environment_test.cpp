// PRINTER.ENVIRONMENT: unset lengths resolve to their defaults in device
// units (the margins and indent to the missing mark); texts and numbers are
// set; the font is the manager's object, as the engine reads it.
#include <gtest/gtest.h>

#include "destinations/generic/include/gendoc/env_record.h"
#include "printer_fixture.h"

namespace {
using printer_test::PrinterTest;

TEST_F(PrinterTest, UnsetLengthsTakeTheirDefaults) {
  Object* doc = printer_document("e.pdf", {item_i32(attr::pdf, 1)});
  ASSERT_NE(doc, nullptr);
  AttributeItem open[] = {item_i32(attr::element_kind, sel::paragraph_start), item_text(attr::style, "Body"),
                          item_list(attr::resolved, nullptr, 0)};
  ASSERT_EQ(wobmth(doc, nullptr, sel::env_start, 3, open), 0) << log_;
  AttributeItem* record = open[2].p.items;
  if (!record) {
    host_delete(doc);
    FAIL() << "no record\n" << log_;
  }
  // Border width and spacing (34, 35) are the rules' to settle after the lengths.
  EXPECT_EQ(record[34].type, ty::i32);
  EXPECT_EQ(record[36].v.i32, 0);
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
