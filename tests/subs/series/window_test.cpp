// Moving windows against numpy's windows with the missing-value rules, the
// rescaling, the exponentially weighted average and the Hodrick-Prescott
// filter against the dense solve of its normal equations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "subs/include/ztsmov.h"
#include "subs/series/series_rows.h"

namespace {

// Runs the moving-window, rescaling, exponential-average and trend-filter routines on short series
// and judges the results by stored reference rows, closed forms or hand-worked numbers. The
// routines write into buffers owned by the test, and expect_series then compares such a buffer
// with the expected values. A NaN in the expected values stands for a missing output, while M puts
// the library's own missing value into an input. Return values are checked too, because they carry
// counts of missing outputs or failure codes.
const double M = expr_missing();

// The tolerance is absolute for expected values up to 1 in size and relative above that: an
// expected 200 with 1e-13 allows a difference of 2e-11. A NaN where a number is expected fails as
// well, since no comparison with NaN holds.
void expect_series(const std::vector<double>& got, const std::vector<double>& want, double tolerance,
                   const char* what) {
  // The sizes must agree before got is indexed by want's positions. A failure here returns from
  // this helper alone, so the calling test goes on to its next check.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // NaN compares unequal even to itself, so missing outputs need their own test. It accepts
    // every NaN and does not tell one kind of missing value from another.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << what << " at " << i;
      continue;
    }
    EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i]))) << what << " at " << i;
  }
}

TEST(Windows, MatchNumpyWindowsWithTheMissingValueRules) {
  const std::vector<double> x = series_rows::series("gappy");
  const int64_t n = int64_t(x.size());
  // Each reference row holds k, the lead and then the expected outputs. The rows of window_mean0
  // decide which windows are tried, and the other tables are searched for the same pair.
  for (const auto& row : series_rows::read("window_mean0")) {
    const int32_t k = int32_t(row[0]), lead = int32_t(row[1]);
    auto want = [&](const char* kind) {
      for (const auto& r : series_rows::read(kind))
        if (r[0] == k && r[1] == lead) return std::vector<double>(r.begin() + 2, r.end());
      // An absent pair gives an empty vector, which expect_series reports as a size mismatch, so a
      // gap in the reference data is not passed over silently.
      return std::vector<double>{};
    };
    std::vector<double> out(static_cast<size_t>(n));
    ztsmsum(x.data(), n, nullptr, k, lead, 0, 0, window_kind::values, out.data());
    expect_series(out, want("window_mean0"), 1e-13, "mean, present values");
    ztsmsum(x.data(), n, nullptr, k, lead, 1, 0, window_kind::values, out.data());
    expect_series(out, want("window_mean1"), 1e-13, "mean, complete windows");
    ztsmsum(x.data(), n, nullptr, k, lead, 0, -1, window_kind::values, out.data());
    expect_series(out, want("window_fullsum0"), 1e-13, "sum scaled to the full window");
    ztsmcsm(x.data(), n, nullptr, k, lead, 0, 1, 0, out.data());
    expect_series(out, want("window_var0"), 1e-10, "variance");
    // The ordering routine works in storage lent by the caller, here k + 2 entries, and both calls
    // below can share it because nothing is read from it between them.
    std::vector<int32_t> work(size_t(k) + 2);
    ztsmord(x.data(), n, k, lead, work.data(), 0, window_order::median, out.data());
    expect_series(out, want("window_median0"), 1e-15, "median");
    ztsmord(x.data(), n, k, lead, work.data(), 0, window_order::range, out.data());
    expect_series(out, want("window_range0"), 1e-13, "range");
  }
}

TEST(Windows, SumExampleByItsAlgorithm) {
  // k = 3, lead 1 on (1, 2, missing, 4): means 1.5, 1.5, 3, 4 from the present
  // values; with complete windows only the first stays: three missing outputs,
  // two of them where the input is present.
  const double x[] = {1, 2, M, 4};
  double out[4];
  // The window at index i runs from i - 1 to i + 1 and is clipped at the ends. Index 2 sees 2,
  // missing, 4 and gives 3; index 3 sees missing, 4 and gives 4.
  EXPECT_EQ(ztsmsum(x, 4, nullptr, 3, 1, 0, 0, window_kind::values, out), 0);
  expect_series({out, out + 4}, {1.5, 1.5, 3, 4}, 1e-15, "mode 0");
  // Clipping does not make a window incomplete: index 0 sees just 1 and 2 and keeps 1.5. The
  // answer 2 counts indices 1 and 3, and leaves out index 2, whose own input is missing.
  EXPECT_EQ(ztsmsum(x, 4, nullptr, 3, 1, 1, 0, window_kind::values, out), 2);
  expect_series({out, out + 4}, {1.5, NAN, NAN, NAN}, 1e-15, "mode 1");
  // A bad window leaves the output and answers n.
  out[0] = 7;
  // The window is bad because the lead equals its length of 2.
  EXPECT_EQ(ztsmsum(x, 4, nullptr, 2, 2, 0, 0, window_kind::values, out), 4);
  EXPECT_EQ(out[0], 7.0);
}

TEST(Windows, SmallCases) {
  const double equal[] = {5, 5, 5, 5};
  double out[4];
  ztsmcsm(equal, 4, nullptr, 3, 1, 0, 1, 0, out);
  for (double v : out) EXPECT_EQ(v, 0.0);
  const double four[] = {3, 1, 2, 4};
  int32_t work[6];
  // With a lead of 2 the window at index 1 covers all four values; sorted they are 1, 2, 3, 4, and
  // the middle pair averages to 2.5.
  ztsmord(four, 4, 4, 2, work, 0, window_order::median, out);
  EXPECT_EQ(out[1], 2.5);
  const double ewa[] = {2, M, 4};
  // The gap repeats the last average, 2, and the next value gives 0.5 * 4 + 0.5 * 2 = 3.
  EXPECT_EQ(ztsmewa(ewa, 3, 0.5, 0, out), 0);
  expect_series({out, out + 3}, {2, 2, 3}, 1e-15, "ewa");
  // In this mode one missing input blanks the whole output, including the position before the gap.
  EXPECT_EQ(ztsmewa(ewa, 3, 0.5, 1, out), 1 + 2);
  expect_series({out, out + 3}, {NAN, NAN, NAN}, 0, "ewa after a missing value");
  // Weighted: the weights follow the window's positions; a mean of squares.
  double weights[] = {1, 2, 1};
  const double w_x[] = {1, 2, 3, 4};
  ztsmsum(w_x, 4, weights, 3, 1, 0, -1, window_kind::squares, out);
  // Squares 1, 4, 9 under weights 1, 2, 1 add up to 18, and the weights' sum of 4 brings that to
  // 4.5.
  EXPECT_DOUBLE_EQ(out[1], (1 * 1 + 2 * 4 + 1 * 9) / 4.0);
}

TEST(Windows, Rescaling) {
  const double x[] = {0, 5, 10};
  double out[3];
  int64_t count = -1;
  EXPECT_EQ(ztsmscl(x, 3, -1, 1, 0, out, &count), 0);
  expect_series({out, out + 3}, {-1, 0, 1}, 1e-15, "onto [-1, 1]");
  // Reversed bounds are legal and turn the series over.
  EXPECT_EQ(ztsmscl(x, 3, 1, -1, 0, out, &count), 0);
  expect_series({out, out + 3}, {1, 0, -1}, 1e-15, "onto [1, -1]");
  const double flat[] = {7, 7, 7};
  // A constant series has no range to divide by, so it gets status 1 and zeros rather than a
  // division by zero.
  EXPECT_EQ(ztsmscl(flat, 3, -1, 1, 0, out, &count), 1);
  expect_series({out, out + 3}, {0, 0, 0}, 0, "constant");
  const double gap[] = {0, M, 10};
  // With the flag at 1 a missing value makes the call fail and count reports how many there were;
  // with 0 the gap stays in place and the rest is rescaled.
  EXPECT_EQ(ztsmscl(gap, 3, 0, 1, 1, out, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ztsmscl(gap, 3, 0, 1, 0, out, &count), 0);
  expect_series({out, out + 3}, {0, NAN, 1}, 1e-15, "missing kept");
  EXPECT_EQ(ztsmscl(gap, 0, 0, 1, 0, out, &count), -99);
}

TEST(HodrickPrescott, MatchesTheDenseSolve) {
  for (const char* name : {"monthly", "ar1"}) {
    const std::vector<double> x = series_rows::series(name);
    const std::vector<double> want = series_rows::series(std::string("hp_") + name);
    const int64_t n = int64_t(x.size());
    const size_t size = x.size();
    std::vector<double> work(3 * size), trend(size), cycle(size);
    ASSERT_EQ(ztshpf(x.data(), n, 1600, work.data(), trend.data(), cycle.data()), 0);
    expect_series(trend, want, 1e-8, name);
    for (int64_t i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(cycle[size_t(i)], x[size_t(i)] - trend[size_t(i)]);
  }
}

TEST(HodrickPrescott, LinearSeriesAndSmallCases) {
  std::vector<double> x(30), work(90), trend(30), cycle(30);
  // A straight line has zero second differences, so the penalty vanishes and the trend equals the
  // input whatever lambda is.
  for (int i = 0; i < 30; ++i) x[size_t(i)] = 3 - 0.25 * i;
  for (double lambda : {1.0, 1600.0, 1e6}) {
    ASSERT_EQ(ztshpf(x.data(), 30, lambda, work.data(), trend.data(), cycle.data()), 0);
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(cycle[size_t(i)], 0, 1e-9) << lambda;
  }
  // Without a penalty the trend must be the input bit for bit, hence the exact comparison.
  ASSERT_EQ(ztshpf(x.data(), 30, 0, work.data(), trend.data(), cycle.data()), 0);
  EXPECT_EQ(trend, x);
  EXPECT_EQ(ztshpf(x.data(), 30, -1, work.data(), trend.data(), cycle.data()), -99);
  // Only the cycle wanted; then runs around missing values filtered apart.
  ASSERT_EQ(ztshpf(x.data(), 30, 100, work.data(), nullptr, cycle.data()), 0);
  EXPECT_NEAR(cycle[5], 0, 1e-9);
  // The gap splits the line into indices 0 to 9 and 11 to 29. Each part is still straight, so the
  // trend meets the input right beside the gap.
  x[10] = M;
  int64_t failed = -1;
  ASSERT_EQ(ztshpfm(x.data(), 30, 100, work.data(), trend.data(), cycle.data(), &failed), 0);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(std::isnan(trend[10]));
  EXPECT_NEAR(trend[9], x[9], 1e-9);
  EXPECT_NEAR(trend[11], x[11], 1e-9);
}

TEST(HodrickPrescott, BandFactorisation) {
  // [[4, 2, 1], [2, 5, 2], [1, 2, 6]] with band 2: solve for (7, 9, 9) = A (1, 1, 1).
  double main[] = {4, 5, 6}, first[] = {2, 2, 0}, second[] = {1, 0, 0};
  // Row 0 of d is the diagonal and row j holds the elements j places right of it, indexed by
  // matrix row; the trailing zeros lie outside the matrix.
  double* d[] = {main, first, second};
  ASSERT_EQ(lrbchol(d, 3, 2, 1e-12), 0);
  double b[] = {7, 9, 9};
  // The factor replaces the matrix in d, so the order is fixed: factorise, forward solve, then
  // back substitution, each solve overwriting b.
  lrbchl2(d, b, 3, 2);
  lbbksub(d, b, 3, 2);
  for (double v : b) EXPECT_NEAR(v, 1, 1e-14);
  double singular_main[] = {1, 1}, singular_first[] = {1, 0};
  double* s[] = {singular_main, singular_first};
  // For [[1, 1], [1, 1]] the second pivot is 1 - 1 * 1 = 0, below the tolerance, so the
  // factorisation reports failure.
  EXPECT_EQ(lrbchol(s, 2, 1, 1e-12), 1);
}

}  // namespace
