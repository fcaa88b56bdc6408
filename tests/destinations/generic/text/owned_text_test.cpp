// A text kept by a text-output object: set again shorter, from a part of
// itself, longer (within its block and beyond it), and empty, it always
// reads back as the text given.
#include <gtest/gtest.h>

#include <string>

#include "destinations/generic/include/text/text_items.h"
#include "host/core/pools.h"

namespace {

TEST(OwnedText, SetAgainReadsBackWhatWasGiven) {
  Pool* pool = wmrpc(1024, 1024, 0, nullptr);
  ASSERT_NE(pool, nullptr);
  textout::OwnedText slot{nullptr, 0};
  const std::string longer(300, 'x');
  ASSERT_EQ(textout::owned_set(pool, &slot, "count"), 0);
  EXPECT_EQ(textout::owned_view(slot), "count");
  ASSERT_EQ(textout::owned_set(pool, &slot, "v1"), 0);  // shorter: into the same bytes
  EXPECT_EQ(textout::owned_view(slot), "v1");
  EXPECT_EQ(slot.bytes[2], '\0');
  ASSERT_EQ(textout::owned_set(pool, &slot, textout::owned_view(slot).substr(1)), 0);  // a part of itself
  EXPECT_EQ(textout::owned_view(slot), "1");
  const char* block = slot.bytes;
  ASSERT_EQ(textout::owned_set(pool, &slot, "count"), 0);  // longer than the last, as long as the block
  EXPECT_EQ(slot.bytes, block);
  EXPECT_EQ(textout::owned_view(slot), "count");
  ASSERT_EQ(textout::owned_set(pool, &slot, "counts"), 0);  // longer than the block
  EXPECT_EQ(textout::owned_view(slot), "counts");
  ASSERT_EQ(textout::owned_set(pool, &slot, longer), 0);  // longer than the block: a new one
  EXPECT_EQ(textout::owned_view(slot), longer);
  ASSERT_EQ(textout::owned_set(pool, &slot, {}), 0);
  EXPECT_EQ(slot.bytes, nullptr);
  EXPECT_EQ(textout::owned_view(slot), "");
  textout::owned_free(pool, &slot);
  EXPECT_EQ(xmpoold(pool), 0);
}

}  // namespace
