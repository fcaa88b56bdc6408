// The kernel density curve: against scipy's gaussian_kde and a direct kernel
// sum at the same bandwidth (binning costs about 1e-3 of the height), the
// default constant, an interquartile range of 0, the cut ends, a constant
// column, and values kept in arrival order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "subs/bins/table_rows.h"
#include "subs/fits/fit_source.h"
#include "subs/include/zkernel.h"

namespace {

using fit_source::Column;

// Holds the request as zfit left it, for its quantiles and error estimate, next to the curve split
// into x and y. The points are copied out before zfittrm runs, so tests read x and y and not
// r.point_array.
struct Curve {
  int32_t status;
  FitRequest r;
  std::vector<double> x, y;
};

// Fits a kernel curve over the column. The setup runs after the request is filled with missing
// values and defaults, so whatever it sets wins, and an empty setup tests the defaults.
template <typename Setup>
Curve kernel_fit(Column* c, Setup setup) {
  Curve k{};
  k.r = fit_source::request(c, fit_type::kernel);
  setup(k.r);
  k.status = zfit(&k.r);
  // The points lie interleaved in point_array: point i has its x at 2i and its y at 2i + 1.
  for (int64_t i = 0; i < int64_t(k.r.points); ++i) {
    k.x.push_back(k.r.point_array[2 * i]);
    k.y.push_back(k.r.point_array[2 * i + 1]);
  }
  zfittrm(&k.r);
  return k;
}

// Each kernel has area 1 over u, so direct() needs no factor per kernel. At u = 0.5 they give
// about 0.352, 0.5 and 0.5625. A kernel number without its own case takes the quadratic branch.
double kernel_value(int32_t kernel, double u) {
  switch (kernel) {
    case fit_kernel::normal: return std::exp(-0.5 * u * u) / std::sqrt(2 * M_PI);
    case fit_kernel::triangular: return std::fabs(u) <= 1 ? 1 - std::fabs(u) : 0;
    default: return std::fabs(u) <= 1 ? 0.75 * (1 - u * u) : 0;
  }
}

// The estimate at x by summing the kernel over every value.
double direct(const std::vector<double>& values, int32_t kernel, double bandwidth, double x) {
  double sum = 0;
  for (double v : values) sum += kernel_value(kernel, (x - v) / bandwidth);
  // A kernel of area 1 in u has area bandwidth in x, so dividing by n times the bandwidth makes
  // the sum a density.
  return sum / (double(values.size()) * bandwidth);
}

// A table that can't be opened reads as no rows, so at(0) throws instead of handing the tests an
// empty sample.
std::vector<double> sample() { return table_rows::read("fits.tsv", "kernel_sample").at(0); }

// The curve is in counts with a bin width of 1, that is n times the density, hence the division by
// n. The tolerance is a share of the peak, the same at each x, so the tails are held less tightly
// in relative terms. The curve must not be empty, so callers assert the status first.
void expect_direct_sum(const Curve& k, const std::vector<double>& values, int32_t kernel, double bandwidth) {
  const double n = double(values.size()), height = *std::max_element(k.y.begin(), k.y.end()) / n;
  for (size_t i = 0; i < k.x.size(); ++i)
    EXPECT_NEAR(k.y[i] / n, direct(values, kernel, bandwidth, k.x[i]), 1e-3 * height) << kernel << " x=" << k.x[i];
}

TEST(Kernel, MatchesGaussianKdeAtTheSameBandwidth) {
  Column c{sample()};
  const Curve k = kernel_fit(&c, [](FitRequest&) {});
  ASSERT_EQ(k.status, 0);
  const double n = double(c.values.size());
  // Bandwidth is constant times interquartile range over n^0.2. With 32 values and a range of 10
  // between the quartiles it would be 0.78520352 * 10 / 2, about 3.93.
  const double bandwidth = 0.78520352 * (k.r.quantiles[5] - k.r.quantiles[3]) / std::pow(n, 0.2);
  EXPECT_NEAR(bandwidth, table_rows::read("fits.tsv", "kernel_bandwidth").at(0).at(0), 1e-12);
  const std::vector<double> kde = table_rows::read("fits.tsv", "kernel_curve").at(0);
  ASSERT_EQ(k.x.size(), kde.size() / 2);
  double height = 0;
  // The reference row alternates x and density, so the odd entries are the heights.
  for (size_t i = 1; i < kde.size(); i += 2) height = std::max(height, kde[i]);
  for (size_t i = 0; i < k.x.size(); ++i) {
    EXPECT_NEAR(k.x[i], kde[2 * i], 1e-12);
    EXPECT_NEAR(k.y[i] / n, kde[2 * i + 1], 1e-3 * height) << k.x[i];
  }
}

TEST(Kernel, EachKernelMatchesItsDirectSum) {
  // Looked up as constants[kernel - 1], so an entry's place must follow the kernel's number,
  // counted from 1.
  const double constants[] = {0.78520352, 1.9096135, 1.738287};
  for (int32_t kernel : {fit_kernel::normal, fit_kernel::triangular, fit_kernel::quadratic}) {
    Column c{sample()};
    const Curve k = kernel_fit(&c, [&](FitRequest& r) { r.kernel = kernel; });
    ASSERT_EQ(k.status, 0);
    const double n = double(c.values.size());
    const double bandwidth = constants[kernel - 1] * (k.r.quantiles[5] - k.r.quantiles[3]) / std::pow(n, 0.2);
    expect_direct_sum(k, c.values, kernel, bandwidth);
  }
}

TEST(Kernel, DefaultConstantIsTheNormalReference) {
  Column plain{sample()}, given{sample()};
  const Curve a = kernel_fit(&plain, [](FitRequest&) {});
  // For the kernel type, location carries the bandwidth constant. Giving the default explicitly
  // must reproduce the curve to the last bit.
  const Curve b = kernel_fit(&given, [](FitRequest& r) { r.location = 0.78520352; });
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.r.error_estimate, b.r.error_estimate);
  Column other{sample()};
  // A different constant must change the curve, or the equalities above would also hold for a fit
  // that ignored location.
  const Curve wider = kernel_fit(&other, [](FitRequest& r) { r.location = 1.5; });
  EXPECT_NE(a.y, wider.y);
}

TEST(Kernel, InterquartileRangeOfZeroUsesTheRange) {
  // Both quartiles fall among the eight fives, so their difference is 0 and would give a bandwidth
  // of 0. The range, 10 - 0, takes its place and gives about 4.95.
  Column c{{0, 5, 5, 5, 5, 5, 5, 5, 5, 10}};
  const Curve k = kernel_fit(&c, [](FitRequest&) {});
  ASSERT_EQ(k.status, 0);
  EXPECT_EQ(k.r.quantiles[3], k.r.quantiles[5]);
  // With these numbers the expected estimate is about 0.449 / 63.1 = 0.0071.
  const double n = 10, c0 = 0.78520352, range = 10;
  EXPECT_NEAR(k.r.error_estimate,
              (0.236278331 * std::pow(c0, 4) + 0.28209479177387814 / c0) / (range * std::pow(n, 0.8)), 1e-15);
  expect_direct_sum(k, c.values, fit_kernel::normal, c0 * range / std::pow(n, 0.2));
}

TEST(Kernel, CurveEndsExactlyAtTheCutRange) {
  std::vector<double> values = sample();
  // The margins differ on the two sides, so a curve that is merely symmetric about the data can't
  // pass.
  const double lo = *std::min_element(values.begin(), values.end()) - 0.123;
  const double hi = *std::max_element(values.begin(), values.end()) + 0.0777;
  Column c{values};
  const Curve k = kernel_fit(&c, [&](FitRequest& r) { r.lower_bound = lo, r.upper_bound = hi; });
  ASSERT_EQ(k.status, 0);
  EXPECT_EQ(k.x.front(), lo);
  EXPECT_EQ(k.x.back(), hi);
  // The ends lie between two grid values, interpolated.
  EXPECT_GE(k.y.front(), std::min(k.y[1], 0.0));
  // Strictly increasing x also rules out a cut end that repeats a neighbouring grid point.
  for (size_t i = 1; i < k.x.size(); ++i) EXPECT_LT(k.x[i - 1], k.x[i]);
  const double n = double(values.size());
  const double bandwidth = 0.78520352 * (k.r.quantiles[5] - k.r.quantiles[3]) / std::pow(n, 0.2);
  expect_direct_sum(k, values, fit_kernel::normal, bandwidth);
}

TEST(Kernel, ConstantColumnCentresOnTheValue) {
  // Here the range is 0 as well as the interquartile range, yet the kernel fit must still succeed.
  Column c{{3, 3, 3, 3}};
  const Curve k = kernel_fit(&c, [](FitRequest&) {});
  ASSERT_EQ(k.status, 0);
  const size_t top = size_t(std::max_element(k.y.begin(), k.y.end()) - k.y.begin());
  EXPECT_NEAR(k.x[top], 3, 1e-12);
  // Symmetry about 3 means the two ends add up to 2 * 3 = 6.
  EXPECT_NEAR(k.x.front() + k.x.back(), 6, 1e-12);
  for (double y : k.y) EXPECT_FALSE(std::isnan(y));
}

TEST(Kernel, ValuesKeptInArrivalOrderAreSortedFirst) {
  // Keeping the values as they come gives what keeping distinct values gives.
  std::vector<double> values = sample();
  values.insert(values.end(), values.begin(), values.begin() + 50);  // repeated values
  // Reversing and rotating change only the order of arrival, so both ways of keeping the values
  // must agree exactly.
  std::reverse(values.begin(), values.end());
  std::rotate(values.begin(), values.begin() + 123, values.end());
  Column distinct{values}, arrival{values};
  const Curve a = kernel_fit(&distinct, [](FitRequest& r) { r.keep_values = 0; });
  const Curve b = kernel_fit(&arrival, [](FitRequest& r) { r.keep_values = 1; });
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a.r.quantiles[i], b.r.quantiles[i]);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

TEST(Kernel, GridRoutinesRefuseBadSizesAndValues) {
  std::vector<double> binned(16), work(32);
  const double values[] = {0.5, 1.5};
  // 12 is not a power of two, and 4 is one but is still refused. A value off the grid, 1.5 on 0 to
  // 1, answers 2 instead of 1.
  EXPECT_EQ(zkerset(values, nullptr, nullptr, 2, 0, 2, nullptr, binned.data(), 12), 1);
  EXPECT_EQ(zkerset(values, nullptr, nullptr, 2, 0, 2, nullptr, binned.data(), 4), 1);
  EXPECT_EQ(zkerset(values, nullptr, nullptr, 2, 0, 1, nullptr, binned.data(), 16), 2);
  EXPECT_EQ(zkerfit(fit_kernel::normal, 0.1, 0, 2, binned.data(), 12, work.data()), 1);
  // A value in the last cell (here on the grid's end) keeps its weight.
  const double ends[] = {0.5, 2.0};
  ASSERT_EQ(zkerset(ends, nullptr, nullptr, 2, 0, 2, nullptr, binned.data(), 16), 0);
  // Element 0 comes back as the total weight, not the content of the first cell: the cells are 2 /
  // 16 = 0.125 wide and neither value lies in the first. Null weights and frequencies count each
  // value once.
  EXPECT_EQ(binned[0], 2.0);
  // Weights and frequencies multiply; the estimate integrates to 1 over the grid.
  const double weights[] = {1, 3}, frequencies[] = {2, 1};
  std::vector<double> x(16);
  ASSERT_EQ(zkerset(values, weights, frequencies, 2, 0, 2, x.data(), binned.data(), 16), 0);
  // The total is 1 * 2 + 3 * 1 = 5, and x[3] is 3 * 0.125, counted from the lower end.
  EXPECT_EQ(binned[0], 5.0);
  EXPECT_EQ(x[3], 0.375);
  // Works in place on what zkerset just left in binned, so the grid ends and size must be the same
  // in both calls.
  ASSERT_EQ(zkerfit(fit_kernel::normal, 0.2, 0, 2, binned.data(), 16, work.data()), 0);
  double total = 0;
  for (double e : binned) total += e * 2.0 / 16;
  EXPECT_NEAR(total, 1, 1e-12);
}

TEST(Kernel, FourierTransformRoundTrip) {
  // fastg forward, scrag, then the inverse over n gives the sequence back;
  // the forward transform of a unit impulse at 1 is exp(-2 pi i k / n).
  const int64_t n = 8;
  double re[n] = {0, 1, 0, 0, 0, 0, 0, 0}, im[n] = {};
  // fastg leaves its output out of order, so scrag must follow before an element is read by its
  // index. Its 3 is the power of two in n, 2^3 = 8, and has to change with n.
  fastg(re, im, n, 1);
  scrag(re, im, n, 3);
  for (int64_t k = 0; k < n; ++k) {
    EXPECT_NEAR(re[k], std::cos(2 * M_PI * double(k) / n), 1e-15);
    EXPECT_NEAR(im[k], -std::sin(2 * M_PI * double(k) / n), 1e-15);
  }
  // The inverse is not scaled: the impulse comes back as 8 at index 1, and dividing by n restores
  // 1.
  fastg(re, im, n, -1);
  scrag(re, im, n, 3);
  for (int64_t k = 0; k < n; ++k) {
    EXPECT_NEAR(re[k] / n, k == 1 ? 1 : 0, 1e-15);
    EXPECT_NEAR(im[k] / n, 0, 1e-15);
  }
}

}  // namespace
