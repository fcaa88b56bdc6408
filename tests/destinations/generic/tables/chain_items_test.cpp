// ChainItems answers the first item of an id along the continuation lists,
// whether it walks or reads its index: the same item gen_find_item finds, for
// ids present once, twice, behind a continuation, after it (never read) and
// absent, and with more ids than the index takes. ChainSlots answers the
// same for the ids an event names, read in one walk.
#include <gtest/gtest.h>
#include <algorithm>

#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "destinations/generic/include/tables/chain_items.h"

namespace {

TEST(ChainItems, EveryReadFindsWhatTheWalkFinds) {
  std::vector<AttributeItem> tail = {item_i32(12, 3), item_i32(11, 4), item_i32(13, 5)};
  std::vector<AttributeItem> head = {item_i32(10, 1), item_i32(11, 2), item_i32(10, 6)};
  for (int16_t id = 50; id < 70; ++id) head.push_back(item_i32(id, 0));  // a long chain is indexed
  head.push_back(gen_continue(static_cast<int32_t>(tail.size()), tail.data()));
  head.push_back(item_i32(14, 7));  // after the continuation: not read
  const int16_t ids[] = {15, 10, 11, 12, 13, 14, 15, 11, 10, 69};
  ChainItems in(static_cast<int32_t>(head.size()), head.data());
  for (int16_t id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(static_cast<int32_t>(head.size()), head.data(), id));
  }
  EXPECT_EQ(in.i32(11), 2);
  EXPECT_EQ(in.i32(13), 5);
  EXPECT_FALSE(in.has(14));
  EXPECT_EQ(in.i32(15, -1), -1);
}

TEST(ChainItems, MoreIdsThanTheIndexTakesAreStillFound) {
  std::vector<AttributeItem> many;
  for (int16_t id = 200; id < 400; ++id) many.push_back(item_i32(id, id * 2));
  ChainItems in(static_cast<int32_t>(many.size()), many.data());
  for (int16_t id : {401, 200, 399, 300, 250}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(static_cast<int32_t>(many.size()), many.data(), id));
  }
  const ChainItems copy(in);
  EXPECT_EQ(copy.i32(399), 798) << "a copy reads the same items";
}

// 10 and 266 share their low byte, so the walk cannot tell them apart by it
// alone (522 shares it too and is not read); 14 sits after the continuation
// and 15 is nowhere.
constexpr auto kSlotIds = chain_ids(15, 10, 266, 11, 12, 13, 14);

TEST(ChainSlots, EachIdFindsWhatTheWalkFinds) {
  std::vector<AttributeItem> tail = {item_i32(12, 3), item_i32(11, 4), item_i32(266, 8), item_i32(13, 5)};
  std::vector<AttributeItem> head = {item_i32(10, 1), item_i32(11, 2), item_i32(10, 6), item_i32(522, 9)};
  head.push_back(gen_continue(static_cast<int32_t>(tail.size()), tail.data()));
  head.push_back(item_i32(14, 7));
  const ChainSlots in(static_cast<int32_t>(head.size()), head.data(), kSlotIds);
  for (int16_t id : kSlotIds.ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(in.find(id), gen_find_item(static_cast<int32_t>(head.size()), head.data(), id));
  }
  EXPECT_EQ(in.i32(10), 1) << "the first of an id stays";
  EXPECT_EQ(in.i32(266), 8) << "an id sharing another's low byte";
  EXPECT_EQ(in.i32(13), 5);
  EXPECT_FALSE(in.has(14)) << "after a continuation nothing is read";
  EXPECT_EQ(in.i32(15, -1), -1);
}

TEST(ChainSlots, ShortAndLoopingChains) {
  constexpr auto ids = chain_ids(20, 21);
  const ChainSlots none(0, nullptr, ids);
  EXPECT_FALSE(none.has(20));
  // Found early: the walk ends, the answer is the first item all the same.
  AttributeItem both[] = {item_i32(21, 1), item_i32(20, 2), item_i32(20, 3)};
  const ChainSlots early(3, both, ids);
  EXPECT_EQ(early.i32(20), 2);
  EXPECT_EQ(early.i32(21), 1);
  // A list continued into itself is walked a bounded number of times.
  AttributeItem loop[2] = {item_i32(21, 4), {}};
  loop[1] = gen_continue(2, loop);
  const ChainSlots looped(2, loop, ids);
  EXPECT_EQ(looped.i32(21), 4);
  EXPECT_FALSE(looped.has(20));
}

}  // namespace
