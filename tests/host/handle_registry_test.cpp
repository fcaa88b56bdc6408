/*
 * Checks that a handle finds only the object it was issued for. Its low 32 bits name a slot and
 * the bits above hold a generation, so a slot can be reused while the older handle finds nothing.
 * A wrong kind bit or a made-up value must find nothing either.
 */
#include "host/stores/handle_registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
TEST(HandleRegistry, AReusedSlotDoesNotAnswerAnOldHandle) {
  HandleRegistry<int> r;
  uint64_t first = r.add(std::make_unique<int>(1));
  ASSERT_NE(r.find(first), nullptr);
  EXPECT_EQ(*r.remove(first), 1);
  EXPECT_EQ(r.find(first), nullptr);
  uint64_t second = r.add(std::make_unique<int>(2));
  EXPECT_EQ(second & 0xFFFFFFFFu, first & 0xFFFFFFFFu);  // the same slot
  EXPECT_NE(second, first);                              // a new generation
  EXPECT_EQ(r.find(first), nullptr);
  EXPECT_EQ(*r.find(second), 2);
  EXPECT_EQ(r.size(), 1);
}

TEST(HandleRegistry, HandlesOfAnotherKindAndNonsenseFindNothing) {
  constexpr uint64_t kKind = uint64_t{1} << 63;
  // Bit 63 is taken by the kind, so the generation gets the 31 bits from 32 to 62.
  HandleRegistry<int, kKind, 0x7FFFFFFFu> kinded;
  HandleRegistry<int> plain;
  uint64_t h = kinded.add(std::make_unique<int>(3));
  EXPECT_EQ(*kinded.find(h), 3);
  EXPECT_EQ(kinded.find(h & ~kKind), nullptr);
  EXPECT_EQ(plain.find(h), nullptr);
  EXPECT_EQ(plain.find(0), nullptr);
  EXPECT_EQ(plain.find(0xFFFFFFFFFFFFFFFFu), nullptr);
}

TEST(HandleRegistry, GenerationWrapsSkippingZero) {
  HandleRegistry<int, 0, 0x3u> r;  // a two-bit generation wraps quickly
  uint64_t h = 0;
  // Two bits without 0 leave three generations, so five rounds pass the wrap.
  for (int i = 0; i < 5; ++i) {
    h = r.add(std::make_unique<int>(i));
    EXPECT_NE(h >> 32, 0u) << "generation 0 is never used";
    r.remove(h);
  }
  EXPECT_EQ(r.find(h), nullptr);
}
}  // namespace
