/*
 * Builds each kind of item twice, once through its constructor and once by zeroing the block and
 * setting the fields by hand, and compares the two as raw bytes. A constructor that leaves padding
 * or an unused part of a union unset therefore fails even when every field reads back right. A
 * second test covers the limit of a text item's count.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "host/core/attribute.h"

namespace {

using Bytes = std::array<unsigned char, sizeof(AttributeItem)>;

Bytes bytes_of(const AttributeItem& it) {
  Bytes b;
  std::memcpy(b.data(), &it, sizeof it);
  return b;
}

// The item a zeroed block patched field by field gives: caches compare items
// by their bytes, so every constructor must leave the bytes it does not set zero.
AttributeItem patched(int16_t id, uint16_t type, void (*set)(AttributeItem&)) {
  AttributeItem it;
  // Clears the padding and the unused union bytes as well, which setting the fields alone would
  // not do.
  std::memset(&it, 0, sizeof it);
  it.id = id;
  it.type = type;
  set(it);
  return it;
}

TEST(AttributeItems, EveryConstructorSetsEachByteAsAZeroedItemPatchedInPlace) {
  // Static, because the lambdas below name these without a capture; a capturing lambda would not
  // convert to the plain function pointer patched() takes.
  static char text[] = "abc";
  static AttributeItem list[2];
  struct Case {
    const char* name;
    AttributeItem built;
    AttributeItem expected;
  };
  const Case cases[] = {
      {"of", item_of(-7, ty::object), patched(-7, ty::object, [](AttributeItem&) {})},
      {"i32 negative", item_i32(12, -1), patched(12, ty::i32, [](AttributeItem& it) { it.v.i32 = -1; })},
      {"i64", item_i64(13, -2), patched(13, ty::i64, [](AttributeItem& it) { it.v.i64 = -2; })},
      {"double", item_double(14, -0.5), patched(14, ty::dbl, [](AttributeItem& it) { it.v.d = -0.5; })},
      {"ptr", item_ptr(15, text), patched(15, ty::pointer, [](AttributeItem& it) { it.v.ptr = text; })},
      {"flag negative", item_flag(16, -3), patched(16, ty::flag, [](AttributeItem& it) { it.p.flag = -3; })},
      {"text", item_text(17, text), patched(17, ty::text, [](AttributeItem& it) {
         it.v.counted.len = 3;
         it.p.text = text;
       })},
      {"list", item_list(18, list, 2), patched(18, ty::list, [](AttributeItem& it) {
         it.v.counted.len = 2;
         it.p.items = list;
       })},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes_of(c.built), bytes_of(c.expected)) << c.name;
  EXPECT_EQ(item_text(17, text).text_view(), "abc");
}

TEST(AttributeItems, ATextLongerThanACountHoldsIsCutToTheLargestCount) {
  // 0x10005 is six past 0xFFFF. A count merely truncated to 16 bits would come out as 5, so the
  // check tells clamping from wrapping.
  static const std::string long_text(0x10005, 'x');
  const AttributeItem it = item_text(1, long_text);
  EXPECT_EQ(it.v.counted.len, 0xFFFF);
  EXPECT_EQ(it.v.counted.cap, 0);
  EXPECT_EQ(it.v.counted.unused, 0u);
}

}  // namespace
