#include "host/formats/formats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
TEST(Formats, BestDecimalsFitTheValueInTheWidth) {
  struct Case {
    double value;
    int32_t width;
    int32_t decimals;
  };
  const Case cases[] = {
      {12.5, 8, 5},       // 12.50000
      {-12.5, 8, 5},      // the sign is the caller's to leave room for
      {3, 8, 6},          // 3.000000
      {0.2, 4, 2},        // 0.20
      {999.6, 4, 0},      // rounds to 1000, which just fits
      {9.99, 3, 0},       // one decimal would carry into 10.0
      {12345, 5, 0},      // exactly fills the width
      {12345, 4, -1},     // too wide: exponent form
      {123456789, 8, -1}, // min(8 - 7, 8)
      {1e20, 12, -5},     // min(12 - 7, 8)
      {1e20, 19, -8},     // at most 8 exponent decimals
      {1.5, 40, 14},      // no more than 15 significant digits
      {7, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zpfmt(c.value, c.width), c.decimals) << c.value << " in " << c.width;
  EXPECT_EQ(zpfmt(std::bit_cast<double>(0xFFFF000000000000ull), 8), 0);
}

// The integer digits are counted after rounding to a whole number, so the
// decimals chosen never carry the text past the width: each case's text fits.
TEST(Formats, BestDecimalsAtRoundingEdgesStillFit) {
  struct Case {
    double value;
    int32_t width;
    int32_t decimals;
  };
  const Case cases[] = {
      {9.995, 5, 2},          // held as 9.99499..., "9.99"
      {9.9951, 4, 1},         // "10.0": the carry is counted before the decimals
      {-9.9951, 4, 1},        // the sign is not counted
      {0.5, 3, 1},            // ties to even: 0 whole, one digit
      {9.5, 3, 0},            // ties to even: 10 whole, no room left for a decimal
      {99999.5, 6, 0},        // rounds to 100000, exactly the width
      {999999.5, 6, -1},      // rounds to 1000000, too wide
      {0.0004, 6, 4},         // "0.0004"
      {0.3, 1, 0},            // no room for a point
      {-0.0, 4, 2},
      {5e-324, 10, 8},        // the smallest subnormal
      {1e300, 400, 0},        // 301 digits, no significant decimals left
      {1.7976931348623157e308, 20, -8},
  };
  for (const Case& c : cases) {
    const int32_t decimals = zpfmt(c.value, c.width);
    EXPECT_EQ(decimals, c.decimals) << c.value << " in " << c.width;
    if (decimals < 0) continue;
    char text[512];
    const int length = std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(c.value));
    EXPECT_LE(length, c.width) << text;
  }
}

TEST(Formats, WidthsAccumulateOverAColumn) {
  int32_t width = 1;
  int64_t widest = 0;
  for (double v : {12.25, -3.5, 100.0}) ASSERT_EQ(zfmtv(v, 1, 0, &width, &widest), 0);
  EXPECT_EQ(widest, 2);
  EXPECT_EQ(width, 6);  // "100.00"
  ASSERT_EQ(zfmtv(-1234.5, 1, 0, &width, &widest), 0);
  EXPECT_EQ(width, 8);  // "-1234.50"
  ASSERT_EQ(zfmtv(0.125, 1, 0, &width, &widest), 0);
  EXPECT_EQ(widest, 3);
  EXPECT_EQ(width, 9);  // "-1234.500"
  // 0.1 is not exact in binary, yet needs one decimal only.
  width = 1;
  widest = 0;
  ASSERT_EQ(zfmtv(0.1, 1, 0, &width, &widest), 0);
  EXPECT_EQ(widest, 1);
  EXPECT_EQ(width, 3);
  // Missing values are skipped; fixed decimals in mode 0.
  ASSERT_EQ(zfmtv(std::bit_cast<double>(0xFFFF000000000000ull), 1, 0, &width, &widest), 0);
  EXPECT_EQ(width, 3);
  width = 1;
  widest = 0;
  ASSERT_EQ(zfmtv(42, 0, 2, &width, &widest), 0);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(zfmtv(1, 1, 0, nullptr, &widest), st::bad_item);
}

// The shortened form: the most significant bytes, in this machine's order.
std::vector<unsigned char> shortened(double v, int32_t length) {
  auto bits = std::bit_cast<uint64_t>(v) >> (8 * (8 - length));
  std::vector<unsigned char> out(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) {
    auto byte = static_cast<unsigned char>(bits >> (8 * (length - 1 - i)));
    out[static_cast<size_t>(std::endian::native == std::endian::little ? length - 1 - i : i)] = byte;
  }
  return out;
}

TEST(Formats, ShortenedDoublesWiden) {
  EXPECT_EQ(wzrftrc(shortened(3.0, 4).data(), 4), 3.0);
  EXPECT_EQ(wzrftrc(shortened(-1024.5, 3).data(), 3), -1024.5);
  double tenth = wzrftrc(shortened(0.1, 4).data(), 4);
  EXPECT_NE(tenth, 0.1);
  EXPECT_NEAR(tenth, 0.1, 1e-7);
  double full = 123.456;
  EXPECT_EQ(wzrftrc(&full, 8), full);
  EXPECT_EQ(wzrftrc(&full, 0), full);
  EXPECT_EQ(wzrftrc(&full, 9), full);
  // A missing value keeps its top 16 bits.
  EXPECT_EQ(std::bit_cast<uint64_t>(wzrftrc(shortened(std::bit_cast<double>(0xFFFF000000000000ull), 2).data(), 2)) >> 48,
            0xFFFFu);
}

TEST(Formats, IntegersAreReadFromText) {
  struct Case {
    const char* text;
    int64_t value;
    int32_t used;
  };
  const Case cases[] = {
      {"42", 42, 2},
      {"  -7x", -7, 4},
      {"+15", 15, 3},
      {"", 0, 0},
      {"abc", 0, 0},
      {"-", 0, 0},
      {"99999999999999999999", INT64_MAX, 20},
      {"-99999999999999999999", INT64_MIN, 21},
      {"-9223372036854775808", INT64_MIN, 20},
  };
  for (const Case& c : cases) {
    int32_t used = -1;
    EXPECT_EQ(wzrlchr(c.text, static_cast<int32_t>(std::strlen(c.text)), &used), c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  EXPECT_EQ(wzrlchr("123", 2), 12);  // only the length given counts
  EXPECT_EQ(wzrlchr(nullptr, 5), 0);
}
}  // namespace
