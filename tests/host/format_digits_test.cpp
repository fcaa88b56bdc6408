// The fast digits (std::to_chars) against printf, the reference: every numeric
// format and form code must write the same bytes and status either way.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/formats/format_digits.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"

namespace {

// Integers, fractions, negatives, exact binary ties (0.125), decimal ties that
// are not exact (2.675), carries (9.995), the 1e15 edge of exact integers,
// extremes, missing and non-finite values, and a spread over magnitudes.
std::vector<double> sample_values() {
  std::vector<double> v = {0.0, -0.0, 1, -1, 7, 42, -42, 100, 1000, 123456, -987654321, 2147483647, -2147483648.0,
                           0.5, -0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.625, 0.045, 2.675, -2.675, 1.005, 9.995,
                           99.95, 9.999999999, 0.05, 0.95, 0.995, 1.0 / 3, -2.0 / 3, 1234.5678, -1234.5678,
                           12345.6789, 1e15, 1e15 - 1, -1e15, 999999999999999.9, 1e15 + 0.5, 1e16, 123456789012345678.0,
                           1e-5, -1e-5, 1.23456789e-10, 5e-324, DBL_MIN, DBL_MAX, -DBL_MAX, 1e100, 1e-100, 1e21, 1e22,
                           host_missing_value('.'), host_missing_value('A'), host_missing_value('_'),
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  const double mantissas[] = {1.0, 1.25, 2.675, 4.5, 9.99, 9.9999, 3.14159265358979, -5.55555};
  for (int e = -12; e <= 20; e += 2)
    for (double m : mantissas) v.push_back(m * std::pow(10.0, e));
  for (int i = 1; i < 400; i += 37) v.insert(v.end(), {i * 0.25, -i * 1.5, i / 7.0, 1000.0 + i});
  return v;
}

struct Written {
  Status status;
  std::string text;
  bool operator==(const Written&) const = default;
};

Written write(int64_t handle, double value, int32_t width, int32_t decimals, int32_t flags) {
  char out[40];
  FormatRequest r;
  r.width = width;
  r.decimals = decimals;
  r.value = &value;
  r.out = out;
  r.out_length = 32;
  r.flags = flags;
  const Status s = handle < 0 ? zfmt(&r) : xffmt(handle, &r);
  return {s, std::string(out, static_cast<size_t>(r.written))};
}

// Both paths for one request; records the first few differences.
struct Compare {
  int differences = 0;
  void check(const char* what, int64_t handle, double value, int32_t width, int32_t decimals, int32_t flags) {
    fmtdigits::use_reference(true);
    const Written reference = write(handle, value, width, decimals, flags);
    fmtdigits::use_reference(false);
    const Written fast = write(handle, value, width, decimals, flags);
    if (fast == reference || ++differences > 10) return;
    ADD_FAILURE() << what << " value " << value << " width " << width << " decimals " << decimals << " flags "
                  << flags << ": fast [" << fast.text << "] " << fast.status << ", reference [" << reference.text
                  << "] " << reference.status;
  }
  ~Compare() { fmtdigits::use_reference(false); }
};

TEST(FormatDigits, DigitsEqualPrintf) {
  char fast[fmtdigits::kRoom], reference[fmtdigits::kRoom];
  for (double value : sample_values()) {
    for (int32_t d : {0, 1, 2, 3, 5, 10, 14, 20, 32, 60, 98}) {
      for (bool exponent : {false, true}) {
        auto digits = exponent ? fmtdigits::exponent : fmtdigits::fixed;
        fmtdigits::use_reference(true);
        const int32_t n = digits(value, d, reference);
        fmtdigits::use_reference(false);
        const int32_t m = digits(value, d, fast);
        ASSERT_EQ(std::string(fast, static_cast<size_t>(m)), std::string(reference, static_cast<size_t>(n)))
            << value << " decimals " << d << (exponent ? " exponent" : " fixed");
      }
    }
  }
}

// Values whose scaled fraction lands on or next to one half: exact binary
// ties (k/2^j), decimal ties that are not exact (x.xx5), their neighbours one
// step either side, and a seeded spread of magnitudes and digits.
std::vector<double> near_ties() {
  std::vector<double> v;
  for (int k = 1; k < 4000; k += 7) {
    v.push_back(k / 8.0);
    v.push_back(k / 1024.0);
    v.push_back(-k / 64.0);
    const double decimal_tie = (k * 10 + 5) / 1000.0;
    v.insert(v.end(), {decimal_tie, std::nextafter(decimal_tie, 0.0), std::nextafter(decimal_tie, 1e300)});
  }
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-9, 16);
  for (int i = 0; i < 3000; ++i) v.push_back(mantissa(random) * std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1));
  return v;
}

TEST(FormatDigits, FixedDigitsNearRoundingTiesEqualPrintf) {
  char fast[fmtdigits::kRoom], reference[fmtdigits::kRoom];
  int differences = 0;
  for (double value : near_ties())
    for (int32_t d = 0; d <= 24 && differences < 10; ++d) {
      fmtdigits::use_reference(true);
      const std::string want(reference, static_cast<size_t>(fmtdigits::fixed(value, d, reference)));
      fmtdigits::use_reference(false);
      const std::string got(fast, static_cast<size_t>(fmtdigits::fixed(value, d, fast)));
      if (got != want) ADD_FAILURE() << ++differences << ": " << value << " decimals " << d << " [" << got << "] printf [" << want << "]";
    }
}

TEST(FormatDigits, FormatsWriteTheSameFieldsAsThePrintfPath) {
  const std::vector<double> values = sample_values();
  Compare compare;
  for (const char* name : {"F", "BEST", "E", "COMMA", "DOLLAR", "PERCENT", "Z", "PVALUE", "SIZEKMG"}) {
    int64_t handle = -1;
    ASSERT_EQ(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kFormatLookup, nullptr, &handle), 0);
    for (double value : values)
      for (int32_t width = 1; width <= 32; ++width)
        for (int32_t decimals : {-1, 0, 1, 2, 3, 6, 10})
          for (int32_t flags : {0, fmtreq::fit}) compare.check(name, handle, value, width, decimals, flags);
  }
  EXPECT_EQ(compare.differences, 0);
}

TEST(FormatDigits, FormCodesWriteTheSameFieldsAsThePrintfPath) {
  const std::vector<double> values = sample_values();
  Compare compare;
  std::vector<int32_t> codes = {99};
  for (int32_t k = 0; k <= 10; ++k) codes.insert(codes.end(), {k, -k - 1, 70 + k % 10, 80 + k % 10});
  for (double value : values)
    for (int32_t width = 1; width <= 32; ++width)
      for (int32_t code : codes)
        for (int32_t flags : {0, fmtreq::fit}) compare.check("code", -1, value, width, code, flags);
  EXPECT_EQ(compare.differences, 0);
}

// The best form writes modest values straight into the field; it must choose
// the same text as the printf path everywhere, above all where it hands over:
// values whose scaled digits reach the 2^49 limit of integer rounding, whole
// numbers at the 1e15 edge, texts that round to zero or to one more digit.
std::vector<double> best_form_edges() {
  std::vector<double> v = near_ties();
  const double limit = 0x1p49;
  for (double base : {limit, limit / 10, limit / 1e5, limit / 1e9, 1e15, 1e14, 99999.5, 9.5, 0.5, 0.05})
    for (double value : {base, std::nextafter(base, 0.0), std::nextafter(base, 1e300), base - 0.5, base + 0.5, base * 0.999999999})
      v.insert(v.end(), {value, -value});
  for (double value : {0.0, -0.0, 9.9999999999999, 99999.99999999999, 0.49999999999999994, 1e-15, 4e-15})
    v.insert(v.end(), {value, -value});
  v.insert(v.end(), {host_missing_value('.'), host_missing_value('Z'), std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()});
  return v;
}

TEST(FormatDigits, BestFormNearItsEdgesEqualsThePrintfPath) {
  int64_t best = -1;
  ASSERT_EQ(xfrname(nullptr, "BEST", 4, kFormatLookup, nullptr, &best), 0);
  Compare compare;
  for (double value : best_form_edges())
    for (int32_t width = 1; width <= 24; ++width)
      for (int32_t flags : {0, fmtreq::fit}) {
        compare.check("BEST", best, value, width, -1, flags);
        compare.check("code 99", -1, value, width, 99, flags);
      }
  EXPECT_EQ(compare.differences, 0);
}

}  // namespace
