#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "host/core/narrowing.h"
#include "host/formats/formats.h"
#include "yol/numerics/triangle_index.h"
#include "yol/numerics/best_width.h"

namespace {
const double kMissing = std::bit_cast<double>(0xFFFF000000000000ull);

struct Best {
  int32_t width;
  int32_t decimals;
};

Best best(int32_t method, const std::vector<double>& values, Best start, BestState* state = nullptr) {
  Best b = start;
  EXPECT_EQ(zvbest(method, values.data(), 8, 8, size32(values.size()), &b.width,
                   &b.decimals, state),
            0);
  return b;
}

TEST(BestWidth, MethodsChooseDecimalsFromTheirRepresentativeValue) {
  // Method 1 goes by the larger absolute value: 12.5, not 3.
  Best m1 = best(1, {-12.5, 3}, {8, 0});
  EXPECT_EQ(m1.width, 8);
  EXPECT_EQ(m1.decimals, zpfmt(12.5, 8));
  EXPECT_EQ(m1.decimals, 5);
  // Method 2: a tenth of the largest.
  EXPECT_EQ(best(2, {50, 3}, {6, 0}).decimals, zpfmt(5, 6));
  // Method 3 leaves room for the sign of a negative column.
  EXPECT_EQ(best(3, {0.5}, {4, 0}).decimals, 2);
  EXPECT_EQ(best(3, {-0.5}, {4, 0}).decimals, 1);
  EXPECT_EQ(best(3, {-40, 8}, {8, 0}).decimals, zpfmt(40, 8));
  // Method 4 keeps to the caller's decimals when it would choose more.
  EXPECT_EQ(best(4, {1.25}, {8, 1}).decimals, 1);
  EXPECT_EQ(best(3, {1.25}, {8, 1}).decimals, zpfmt(0.125, 8));
  // Too wide for fixed decimals: the exponent form's negative code.
  EXPECT_LT(best(1, {1e12}, {8, 0}).decimals, 0);
}

TEST(BestWidth, MethodSixWidensToTheIntegerDigits) {
  Best b = best(6, {0.2, 999.6}, {1, 3});
  EXPECT_GE(b.width, 4);  // 999.6 rounds to 1000
  EXPECT_EQ(b.decimals, 3);
  EXPECT_EQ(best(6, {-999.4}, {1, 0}).width, 4);  // "-999"
  EXPECT_EQ(best(6, {5}, {10, 0}).width, 10);     // never narrower
}

TEST(BestWidth, NothingChangesWithoutAMethodAWidthOrValues) {
  EXPECT_EQ(best(0, {123456}, {3, 1}).width, 3);
  Best negative = best(1, {12.5}, {-1, 7});
  EXPECT_EQ(negative.width, -1);
  EXPECT_EQ(negative.decimals, 7);
  Best missing = best(1, {kMissing, kMissing}, {8, 7});
  EXPECT_EQ(missing.decimals, 7);
  // Missing values do not count among the others.
  EXPECT_EQ(best(1, {kMissing, 3}, {8, 0}).decimals, zpfmt(3, 8));
  int32_t w = 8;
  EXPECT_EQ(zvbest(1, nullptr, 8, 8, 1, &w, nullptr, nullptr), st::bad_item);
  EXPECT_EQ(zvbest(1, nullptr, 8, 8, -1, &w, &w, nullptr), st::bad_item);
}

TEST(BestWidth, AStateCarriesTheColumnAcrossCalls) {
  BestState state{};
  Best first = best(1, {3}, {8, 2}, &state);
  EXPECT_EQ(first.decimals, zpfmt(3, 8));
  EXPECT_EQ(state.set, 1);
  // The next batch starts from the width and decimals of the first call, and
  // from the smallest value seen then.
  Best second = best(1, {1}, {99, 99}, &state);
  EXPECT_EQ(second.width, 8);
  EXPECT_EQ(second.decimals, zpfmt(3, 8));
  Best third = best(1, {-12.5}, first, &state);
  EXPECT_EQ(third.decimals, zpfmt(12.5, 8));
  EXPECT_EQ(state.smallest, -12.5);
  EXPECT_EQ(state.largest, 3);
}

TEST(BestWidth, MethodFiveShowsEverySignificantDecimal) {
  BestState state{};
  Best b = best(5, {12.25, -3.5}, {20, 0}, &state);
  EXPECT_EQ(b.decimals, 2);
  EXPECT_EQ(b.width, 5);  // "12.25"; the caller's width does not count
  b = best(5, {-1234.125}, b, &state);
  EXPECT_EQ(b.decimals, 3);
  EXPECT_EQ(b.width, 9);  // "-1234.125"
}

TEST(BestWidth, ShortenedValuesWithAStride) {
  // Records of 12 bytes, each a 4-byte shortened double then 8 other bytes.
  const double values[] = {2.5, -640.0, 48.0};
  std::vector<unsigned char> records(sizeof values / sizeof values[0] * 12, 0xAB);
  for (size_t i = 0; i < 3; ++i) {
    uint64_t top = std::bit_cast<uint64_t>(values[i]) >> 32;
    auto word = static_cast<uint32_t>(top);  // the 4 high bytes, in this machine's order
    std::memcpy(records.data() + i * 12, &word, 4);
  }
  int32_t w = 8, d = 0;
  ASSERT_EQ(zvbest(1, records.data(), 4, 12, 3, &w, &d, nullptr), 0);
  EXPECT_EQ(d, zpfmt(640, 8));
  w = 1;
  ASSERT_EQ(zvbest(6, records.data(), 4, 12, 3, &w, &d, nullptr), 0);
  EXPECT_EQ(w, 4);  // "-640"
}

TEST(TriangleIndex, RowsOfALowerTriangleOneAfterAnother) {
  EXPECT_EQ(zisub(0, 0), 0);
  EXPECT_EQ(zisub(1, 0), 1);
  EXPECT_EQ(zisub(1, 1), 2);
  EXPECT_EQ(zisub(2, 0), 3);
  EXPECT_EQ(zisub(2, 5), 17);
  EXPECT_EQ(zisub(5, 2), 17);
  EXPECT_EQ(zisub(100000, 3), 5000050003LL);  // beyond 32 bits
  EXPECT_EQ(zisub(-1, 2), -1);
}
}  // namespace
