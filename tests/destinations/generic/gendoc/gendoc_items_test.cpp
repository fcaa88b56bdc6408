// Item walks with a sieve: ids sharing their low six bits with the id looked
// for, or with the continuation id, must neither hide the item nor be taken
// for it, and a continuation is still followed wherever it stands.
#include <gtest/gtest.h>

#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"

#include "host/core/narrowing.h"

namespace {

struct Chain {
  // 139, 75 and 11 share their low six bits; so do 110, 238 and the continuation (174).
  std::vector<AttributeItem> tail = {item_i32(238, 4), item_i32(75, 5), item_i32(-1, 6), item_i32(11, 7)};
  std::vector<AttributeItem> head = {item_i32(139, 1), item_i32(110, 2), item_i32(11, 3),
                                     gen_continue(size32(tail.size()), tail.data()),
                                     item_i32(14, 8)};  // after the continuation: never read
  int32_t count() const { return size32(head.size()); }
};

TEST(GenFindItem, SharedLowBitsNeitherHideNorMatch) {
  Chain c;
  struct Case {
    int16_t id;
    const AttributeItem* want;
  };
  const Case cases[] = {
      {11, &c.head[2]},  {139, &c.head[0]}, {110, &c.head[1]}, {238, &c.tail[0]}, {75, &c.tail[1]},
      {-1, &c.tail[2]},  {14, nullptr},     {12, nullptr},     {kContinueList, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(gen_find_item(c.count(), c.head.data(), k.id), k.want);
  }
  EXPECT_EQ(gen_int_of(c.count(), c.head.data(), 75), 5);
  EXPECT_EQ(gen_int_of(c.count(), c.head.data(), 14, -9), -9);
}

TEST(GenEachItem, ASievedWalkVisitsEveryItemOfItsIds) {
  Chain c;
  std::vector<int32_t> seen;
  gen_each_item(c.count(), c.head.data(), [&](AttributeItem& it) {
    if (it.id == 11 || it.id == 238) seen.push_back(it.v.i32);
  }, gen_id_sieve({11, 238}));
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 4, 7}));
}

}  // namespace
