// Byte replacement and translation, and the missing-value test.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "host/core/status.h"
#include "hostcm/strings.h"

namespace {
// Table 0 raises letters to upper case, 1 lowers them, and 4 leaves these bytes as they are. A
// refused number must leave the output unchanged.
TEST(ByteTranslate, NumberedHostTables) {
  // The whole buffer is compared: the bytes after the three given stay.
  char out[8] = {'.', '.', '.', '.', '.', '.', '.', '.'};
  auto whole = [&] { return std::string(out, sizeof out); };
  EXPECT_EQ(wztxxlt(0, "abZ", out, 3), 0);
  EXPECT_EQ(whole(), "ABZ.....");
  EXPECT_EQ(wztxxlt(1, out, out, 3), 0);  // in place
  EXPECT_EQ(whole(), "abz.....");
  EXPECT_EQ(wztxxlt(4, "a;Z", out, 3), 0);
  EXPECT_EQ(whole(), "a;Z.....");
  for (int32_t table : {5, -1, -2, INT32_MIN}) {
    EXPECT_EQ(wztxxlt(table, "abc", out, 3), st::bad_table) << table;
    EXPECT_EQ(whole(), "a;Z.....") << table;
  }
}

// The table of new bytes comes before the table of old ones. With l listed twice, the first match
// gives X and Y is never used.
TEST(ByteTranslate, FromTableToTableFirstPositionWins) {
  char text[] = "hello";
  wzstrns(text, 5, "HL", "hl", 2);
  EXPECT_EQ(std::string(text), "HeLLo");
  char again[] = "hello";
  wzstrns(again, 5, "XY", "ll", 2);
  EXPECT_EQ(std::string(again), "heXXo");
}

TEST(ByteTranslate, ReplaceOneByte) {
  char text[] = "a.b.c";
  vzttl(text, 5, '-', '.');
  EXPECT_EQ(std::string(text), "a-b-c");
  // The new byte comes first, then the old. Only 3 bytes are covered, so the second dash, at index
  // 3, stays.
  wzstrnc(text, 3, '+', '-');
  EXPECT_EQ(std::string(text), "a+b-c");
  wzstrnc(nullptr, 3, '+', '-');
}

// The count is in elements, not bytes; the 9 after the third shows that the fill stops there.
TEST(ByteFill, DoubleIntoEveryElement) {
  double values[4] = {0, 0, 0, 9};
  vzfdl(2.5, values, 3);
  EXPECT_EQ(values[0], 2.5);
  EXPECT_EQ(values[2], 2.5);
  EXPECT_EQ(values[3], 9);
}

// The cases are given as bits because NaN values cannot be told apart by comparison. 0xFFFE at the
// top is the nearest pattern below that must not count as missing.
TEST(MissingValue, TopSixteenBitsAllOnes) {
  const struct {
    uint64_t bits;
    int32_t missing;
  } cases[] = {
      {0xFFFF000000000000ull, 1}, {0xFFFFFFFFFFFFFFFFull, 1}, {0xFFFEFFFFFFFFFFFFull, 0},
      {0xFFF8000000000000ull, 0},  // an ordinary negative NaN
      {std::bit_cast<uint64_t>(1.0), 0}, {std::bit_cast<uint64_t>(-HUGE_VAL), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wzmis(std::bit_cast<double>(c.bits)), c.missing) << std::hex << c.bits;
}
}  // namespace
