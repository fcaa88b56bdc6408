#include "host/stores/pack.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <vector>

#include "host/stores/itemstore.h"
#include "host/core/vector_sink.h"

namespace {
using Bytes = std::vector<uint8_t>;

Status append(Bytes* member, int64_t limit, const char* format, ...) {
  VectorSink sink(*member);
  va_list args;
  va_start(args, format);
  Status s = pack::append(sink, limit, format, &args);
  va_end(args);
  return s;
}

Status read(const Bytes& member, size_t* position, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Status s = pack::read(member, position, format, &args);
  va_end(args);
  return s;
}

TEST(Pack, FormatsAreCheckedGroupByGroup) {
  for (const char* format : {"s", " i  l ", "*S", "b c L d", "16777216c", "3s *i"}) {
    EXPECT_TRUE(pack::valid(format)) << format;
  }
  for (const char* format : {"", "  ", "0c", "16777217c", "*", "s*", "*3s", "x", "sq"}) {
    EXPECT_FALSE(pack::valid(format)) << format;
  }
  EXPECT_FALSE(pack::valid(nullptr));
  Bytes member;
  EXPECT_EQ(append(&member, 100, "s q", 1), is_st::bad_request);
  EXPECT_TRUE(member.empty());  // a bad format writes nothing, not even its good groups
}

// Alignment counts from the member's first byte, whatever the sink already holds.
TEST(Pack, ValuesAreAlignedFromTheMembersFirstByte) {
  const int16_t pair[2] = {-1, 2};
  Bytes member = {0xAA, 0xBB, 0xCC};
  ASSERT_EQ(append(&member, 100, "i S 2s", 0x01020304, 'z', pair), 0);
  EXPECT_EQ(member, (Bytes{0xAA, 0xBB, 0xCC, 0, 1, 2, 3, 4, 'z', 0, 0xFF, 0xFF, 0, 2}));
}

// Arrays go out through a buffer: counts whose elements straddle its end, and
// elements that follow their count off their own alignment, still round-trip.
TEST(Pack, ArraysLongerThanOneBufferRoundTrip) {
  std::vector<int64_t> longs(300);
  for (size_t k = 0; k < longs.size(); ++k) longs[k] = static_cast<int64_t>(k) * -0x0102030405LL;
  std::vector<int16_t> shorts(777, -7);
  Bytes member;
  // The count stands at 0, so the int64 elements start at 4, off their 8-byte places.
  ASSERT_EQ(append(&member, 1 << 20, "*l c 777s", 300, longs.data(), 'x', shorts.data()), 0);
  EXPECT_EQ(member.size(), 4u + 300 * 8 + 2 + 777 * 2);

  size_t position = 0;
  char c = 0;
  int32_t count = 0;
  std::vector<int64_t> back(300);
  std::vector<int16_t> back_shorts(777);
  ASSERT_EQ(read(member, &position, "i", &count), 0);
  ASSERT_EQ(count, 300);
  ASSERT_EQ(read(member, &position, "*l c 777s", count, back.data(), &c, back_shorts.data()), 0);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(back, longs);
  EXPECT_EQ(back_shorts, shorts);
}

// A group past the limit, or with a bad count or pointer, is refused whole;
// the groups before it stay (the item store takes them back itself).
TEST(Pack, RefusedGroupsWriteNothingOfThemselves) {
  const int32_t ints[2] = {1, 2};
  Bytes member;
  EXPECT_EQ(append(&member, 8, "s 2i", 5, ints), is_st::too_long);  // 4 + 8 would pass 8
  EXPECT_EQ(member, (Bytes{0, 5}));
  member.clear();
  EXPECT_EQ(append(&member, 100, "c *i", 1, -1, ints), is_st::bad_request);
  EXPECT_EQ(append(&member, 100, "2i", nullptr), is_st::bad_request);
  EXPECT_EQ(member, Bytes{1});
  EXPECT_EQ(append(&member, 100, "*i", 0, nullptr), 0);  // an empty counted array is its count
  EXPECT_EQ(member, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}
}  // namespace
