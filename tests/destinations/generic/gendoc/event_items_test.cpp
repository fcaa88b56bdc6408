// EventItems answers the first item of an id along the continuation lists,
// whether it walks or reads its index: the same item gen_find_item finds, for
// ids present once, twice, behind a continuation, after it (never read) and
// absent, and with more ids than the index takes.
#include <gtest/gtest.h>
#include <algorithm>

#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "destinations/generic/include/gendoc/event_items.h"

#include "host/core/narrowing.h"

namespace {

TEST(EventItems, EveryReadFindsWhatTheWalkFinds) {
  std::vector<AttributeItem> tail = {item_i32(12, 3), item_i32(11, 4), item_i32(13, 5)};
  std::vector<AttributeItem> head = {item_i32(10, 1), item_i32(11, 2), item_i32(10, 6)};
  for (int16_t id = 50; id < 70; ++id) head.push_back(item_i32(id, 0));  // a long chain is indexed
  head.push_back(gen_continue(size32(tail.size()), tail.data()));
  head.push_back(item_i32(14, 7));  // after the continuation: not read
  const int16_t ids[] = {15, 10, 11, 12, 13, 14, 15, 11, 10, 69};
  EventItems in(size32(head.size()), head.data());
  for (int16_t id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(size32(head.size()), head.data(), id));
  }
  EXPECT_EQ(in.i32(11), 2);
  EXPECT_EQ(in.i32(13), 5);
  EXPECT_FALSE(in.has(14));
  EXPECT_EQ(in.i32(15, -1), -1);
}

TEST(EventItems, MoreIdsThanTheIndexTakesAreStillFound) {
  std::vector<AttributeItem> many;
  for (int16_t id = 200; id < 400; ++id) many.push_back(item_i32(id, id * 2));
  EventItems in(size32(many.size()), many.data());
  for (int16_t id : {401, 200, 399, 300, 250}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(size32(many.size()), many.data(), id));
  }
  const EventItems copy(in);
  EXPECT_EQ(copy.i32(399), 798) << "a copy reads the same items";
}

}  // namespace
