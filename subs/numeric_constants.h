// Constants and small helpers shared by the numeric library's routines (not
// part of its public headers).
#pragma once
#include <cmath>
#include <cstdint>

#include "host/parsing/expressions.h"

namespace numk {
// Overflow and "counts as zero", written in decimal as the library always has.
constexpr double big = 1.3407807929943e154;
constexpr double tiny = 1.491668147e-154;
constexpr double largest = 1.7976931348623157e+308;
constexpr double ln_sqrt_2pi = 0.9189385332046728;
constexpr double ln2 = 0.6931471805599453;
constexpr double one_over_sqrt_pi = 0.5641895835477563;
constexpr double one_over_sqrt2 = 0.7071067811865476;
// exp of an argument below this is 0 in the library's view, above the other overflows.
constexpr double exp_underflow = -708.3964185;
constexpr double exp_limit = 709.78271289339;
constexpr double two_to_53 = 9007199254740992.0;
// The smallest standard deviation a normal component is read with (2^-26.5).
constexpr double smallest_sd = 1.053671212772351e-08;
}  // namespace numk

// The polynomial with the given coefficients, highest power first, at x.
inline double polynomial(const double* coefficients, int32_t count, double x) {
  double value = coefficients[0];
  for (int32_t i = 1; i < count; ++i) value = value * x + coefficients[i];
  return value;
}

// v (> 0) scaled by a power of 10 into (1, 10]; *scale is that power.
inline double mantissa(double v, double* scale) {
  double p = std::pow(10.0, std::floor(std::log10(v)));
  double m = v / p;
  while (m <= 1.0) m *= 10.0, p /= 10.0;
  while (m > 10.0) m /= 10.0, p *= 10.0;
  *scale = p;
  return m;
}

inline double numeric_missing() { return expr_missing(); }
// A value no routine computes with: missing (a NaN pattern), any other NaN, or infinite.
inline bool numeric_unusable(double value) { return !std::isfinite(value); }
