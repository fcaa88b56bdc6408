// Nice bins and scales. zhist and zhist2 choose about ceil((2n)^(1/3)) bins
// (the oversmoothed rule) on nice widths; zqscale and round2 choose a nice
// increment whose neighbourhood, bounded by the geometric means of
// consecutive nice numbers, holds the raw interval's mantissa.
#include <algorithm>
#include <cmath>

#include "subs/include/zbin.h"
#include "subs/numeric_constants.h"

namespace {

constexpr double fuzz = numk::smallest_sd;  // 2^-26.5
constexpr double nice11[11] = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
constexpr int32_t most_bins = 214748364;
constexpr int32_t most_nice = 10;

// The empty range: one bin at a, as wide as a (1 at 0).
int32_t empty_range(double a, double out[2]) {
  out[0] = a;
  out[1] = a == 0 ? 1.0 : std::fabs(a);
  return 1;
}

// The range counts as empty when its width is lost in the rounding of its ends. The comparison
// includes equality so that a = b = 0 qualifies.
bool empty(double n, double a, double b) { return n <= 0.5 || b - a <= (std::fabs(a) + std::fabs(b)) * 0.5 * fuzz; }

// For n = 100 the cube root of 200 is 5.85, giving 6 bins. The cap is applied before the cast so
// that a huge n cannot overflow the integer.
int32_t bin_count(double n) { return static_cast<int32_t>(std::min<double>(std::ceil(std::cbrt(2.0 * n)), most_bins)); }

// The raw width v rounded down to a nice11 width.
double nice_width(double v) {
  double scale;
  // The table ascends, so the last match wins: a mantissa of 3.7 picks 3 and turns 37 into 30. The
  // small slack lets a mantissa a hair under a nice number still reach it.
  const double m = mantissa(v, &scale);
  double q = 10.0;
  if (m + 0.0001 <= 10.0)
    for (double n : nice11)
      if (n <= m + 0.0001) q = n;
  return v * q / m;
}

int32_t as_count(double v) { return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0)); }

// Picks the nice number for a raw interval and sets out's increment and index.
double choose_increment(const double* table, int32_t n, double raw, ScaleRecord* out, int32_t* j) {
  // Requires a positive raw interval. With the table 1, 2, 5, 10 and raw 37, d is 10 and 3.7 lies
  // between sqrt(10) = 3.16 and sqrt(50) = 7.07, so 5 is chosen. The caller multiplies by d to get
  // 50.
  const double d = std::pow(10.0, std::floor(std::log10(raw)));
  *j = n - 1;
  for (int32_t i = 0; i + 1 < n; ++i)
    if (raw / d < std::sqrt(table[i] * table[i + 1])) {
      *j = i;
      break;
    }
  out->index = *j;
  return d;
}

// The meaning of x depends on the anchor: for 'E' it is a position on the axis, from which offset
// is subtracted, while in the default case it is a whole multiple of inc.
void anchor_ends(ScaleRecord* out, double low, double high, double count, double inc, double x, double offset,
                 int32_t anchor) {
  switch (anchor) {
    case 'E':
      out->low = std::min(low, x - offset);
      out->high = std::max(high, out->low + count * inc);
      break;
    case 'L':
      out->low = low, out->high = low + count * inc;
      break;
    case 'U':
      out->high = high, out->low = std::min(low, high - count * inc);
      break;
    default:
      out->low = x * inc, out->high = (x + count) * inc;
  }
}

}  // namespace

// Puts the first bin's midpoint in out[0] and the width in out[1], and returns the count. For n =
// 100 on 0 to 10 the width is 1.5 and the first midpoint 0.75, so 7 bins cover 0 to 10.5.
int32_t zhist(double n, double a, double b, double out[2]) {
  if (a > b) std::swap(a, b);
  if (empty(n, a, b)) return empty_range(a, out);
  const int32_t k = bin_count(n);
  const double eps = (b - a) * fuzz;
  const double u = (b - a) / (2.0 * k) - eps;
  const double v = ((b - u) - (a + u)) / (k - 1);
  if (!(v > 0)) return empty_range(a, out);
  const double w = nice_width(v), h = w / 2;
  double g = std::floor((a + h + eps) / h) * h;
  const double i = std::ceil((b - h + eps) / h) * h;
  // Counts half widths between the outer midpoints. An odd count leaves half a bin over, and the
  // test below moves the start left when the gap at a is the larger one.
  const double j = std::floor((i - g + eps) / h);
  if (std::fmod(j, 2.0) == 1.0 &&
      (g - a) - (b - i) > std::max(std::fabs(g - a), std::fabs(b - i)) * 1.110223024625157e-13)
    g -= h;
  out[0] = g, out[1] = w;
  return as_count(std::floor((j + 3) / 2));
}

// Like zhist, but out[0] is the left edge of the first bin. The same 0 to 10 example gives edge 0,
// width 1.5 and 7 bins.
int32_t zhist2(double n, double a, double b, double out[2]) {
  if (a > b) std::swap(a, b);
  if (empty(n, a, b)) return empty_range(a, out);
  const int32_t k = bin_count(n);
  const double eps = (b - a) * fuzz;
  const double v = (b - a) / k;
  const double w = nice_width(v), h = w / 2;
  const double f = std::floor((a + eps) / h) * h;
  const double top = std::ceil((b + eps) / h);
  const double j = std::floor((top * h - f + eps) / h);
  out[0] = (a - f) > (top * h - b) && std::fmod(j, 2.0) == 1.0 ? f - h : f;
  out[1] = w;
  return as_count(std::floor((j + 1) / 2));
}

int32_t zqscale(double low, double high, int32_t intervals, int32_t nnice, const double* nice, ScaleRecord* out,
                int32_t sortflag, int32_t anchor) {
  // These defaults are set before validation, so the early error returns leave them in place.
  out->low = low, out->high = high, out->index = 2, out->increment = (high - low) * 0.5;
  if (intervals == 0) return -1;
  if (nnice < 1 || !nice || !std::isfinite(low) || !std::isfinite(high)) return -2;
  double table[most_nice];
  int32_t n = std::min(nnice, most_nice);
  std::copy(nice, nice + n, table);
  // The choice of increment compares neighbours, and round2 rejects fewer than two entries, so a
  // single nice number is doubled.
  if (n == 1) table[1] = table[0], n = 2;
  for (int32_t i = 0; i < n; ++i)
    if (!(table[i] >= 1 && table[i] <= 10)) return -2;
  if (low > high) std::swap(low, high);
  double scale_fuzz;
  const double t = std::max(std::fabs(low), std::fabs(high));
  // Tests whether the range still registers beside its larger end. If not, the range is widened: 5
  // to 5 becomes 0 to 10 when centred, 5 to 15 for 'L' and -5 to 5 for 'U'.
  if (t + (high - low) * 0.0001 != t) {
    scale_fuzz = (high - low) * fuzz;
  } else {  // a negligible range: widen it about its centre
    double v = std::fabs((low + high) * 0.5);
    if (v == 0) v = 1;
    if (anchor == 'L') high += 2 * v;
    else if (anchor == 'U') low -= 2 * v;
    else low -= v, high += v;
    scale_fuzz = v * fuzz;
  }
  if (sortflag == 'N') std::sort(table, table + n);
  out->low = low, out->high = high;
  if (intervals < 1) {
    // A negative interval count demands exactly that many intervals. The increment field carries
    // the count into round2, which replaces it with the real increment.
    out->increment = -static_cast<double>(intervals);
    return round2(table, n, scale_fuzz, out, anchor);
  }
  int32_t j;
  const double d = choose_increment(table, n, (high - low) / intervals, out, &j);
  const double inc = table[j] * d;
  out->increment = inc;
  // The fuzz pulls both ends inwards, so an end that misses a multiple by rounding does not cost
  // an extra interval.
  const double g = std::floor((low + scale_fuzz) / inc), i = std::ceil((high - scale_fuzz) / inc);
  const int32_t k = as_count((i - g) * (1 + fuzz));
  if (k < 0) {
    out->low = g * inc, out->high = i * inc;
    return -5;
  }
  anchor_ends(out, low, high, k, inc, anchor == 'E' ? (low + high) * 0.5 : g, k * 0.5 * inc, anchor);
  return k;
}

// Reads low, high and the wanted count from out, then returns exactly that count. The local table
// copy is needed because its entries may be scaled up below.
int32_t round2(const double* nice, int32_t nnice, double scale_fuzz, ScaleRecord* out, int32_t anchor) {
  const double low = out->low, high = out->high;
  const int32_t count = as_count(out->increment);
  if (count < 1 || nnice < 2 || nnice > most_nice) return -5;
  double table[most_nice];
  std::copy(nice, nice + nnice, table);
  int32_t j;
  const double d = choose_increment(table, nnice, (high - low) / count, out, &j);
  double inc = table[j] * d;
  double x = std::floor((low + scale_fuzz) / inc), z = std::ceil((high - scale_fuzz) / inc);
  int32_t e = as_count((z - x) * (1 + fuzz));
  // Steps to wider increments until the data fits. For 0 to 37 in 3 intervals, increment 10 needs
  // 4, so 20 is tried and needs 2. When the table runs out it is scaled by ten, at most four times
  // before giving up.
  for (int32_t decades = 0; count < e;) {
    if (++j >= nnice) {
      if (++decades >= 5) return -4;
      for (int32_t i = 0; i < nnice; ++i) table[i] *= 10;
      j = 0;
    }
    inc = table[j] * d;
    x = std::floor((low + scale_fuzz) / inc), z = std::ceil((high - scale_fuzz) / inc);
    e = as_count((z - x) * (1 + fuzz));
  }
  out->index = j, out->increment = inc;
  if (e < 0) return -5;
  // For 'E' the spare intervals are split between both sides: in that example one spare interval
  // of 20 moves the start from 0 to -10.
  anchor_ends(out, low, high, count, inc, anchor == 'E' ? x * inc : x, (count - e) * 0.5 * inc, anchor);
  return count;
}
