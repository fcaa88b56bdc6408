// Cross-correlations: identical series, a delayed copy, a constant series,
// trimmed ends, and the covariance by its definition.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/core/pools.h"
#include "subs/include/ztsccf.h"
#include "subs/series/series_rows.h"

namespace {

// Checks the cross-correlation routines on series whose answers are known beforehand. Each test
// builds at least one Ccf, which makes a pool and sets up a state with it; ztssccc then fills that
// state, and the test reads its positive and negative halves by lag. The destructor hands back the
// state before the pool, and that order must stay.
struct Ccf {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  CrossCorrelationState* state = nullptr;
  Ccf(int64_t nobs, int32_t lags) { EXPECT_EQ(ztsscci(pool, nobs, lags, nullptr, &state), 0); }
  ~Ccf() {
    ztsscct(&state);
    xmpoold(pool);
  }
};

TEST(CrossCorrelation, IdenticalSeriesAreSymmetricWithOneAtLagZero) {
  const std::vector<double> x = series_rows::series("ar1");
  Ccf c(200, 5);
  ASSERT_EQ(ztssccc(c.state, x.data(), x.data(), 200, 0, 5), 0);
  EXPECT_NEAR(c.state->positive.ccf.value[0], 1, 1e-14);
  EXPECT_NEAR(c.state->negative.ccf.value[0], 1, 1e-14);
  for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(c.state->positive.ccf.value[k], c.state->negative.ccf.value[k]);
  EXPECT_EQ(c.state->negative.lags[3], -3);
  // The error at lag 4 comes from the full length, 1/sqrt(200), not from the 196 pairs that lag
  // has.
  EXPECT_NEAR(c.state->positive.ccf.se[4], 1 / std::sqrt(200.0), 1e-15);
}

TEST(CrossCorrelation, DelayedCopyPeaksAtItsDelayInTheNegativeDirection) {
  // y[t] = x[t - 2]: pairs y[t + k] with x[t] line up at k = 2.
  const std::vector<double> x = series_rows::series("ar1");
  std::vector<double> y(200, expr_missing());
  for (size_t t = 2; t < 200; ++t) y[t] = x[t - 2];
  Ccf c(200, 4);
  ASSERT_EQ(ztssccc(c.state, x.data(), y.data(), 200, 0, 4), 0);
  const double* negative = c.state->negative.ccf.value;
  EXPECT_EQ(std::max_element(negative, negative + 5) - negative, 2);
  // The covariance by its definition: centred copies, complete pairs, and the
  // lag's own pair count since y has missing values.
  double xm = 0, ym = 0;
  // Each mean runs over the series' own present values, 200 for x and 198 for y; means over the
  // matched pairs alone would give another covariance.
  for (size_t t = 0; t < 200; ++t) xm += x[t];
  for (size_t t = 2; t < 200; ++t) ym += y[t];
  xm /= 200, ym /= 198;
  double sum = 0;
  int pairs = 0;
  // Lag 1 has 199 positions; t = 0 meets the missing y[1], which leaves 198 pairs as the divisor.
  for (size_t t = 0; t + 1 < 200; ++t)
    if (!std::isnan(y[t + 1])) sum += (y[t + 1] - ym) * (x[t] - xm), ++pairs;
  EXPECT_EQ(c.state->negative.counts[1], pairs);
  EXPECT_NEAR(c.state->negative.covariances[1], sum / pairs, 1e-13);
}

TEST(CrossCorrelation, ConstantSeriesAndTrimmedEnds) {
  {
    const std::vector<double> x = {1, 2, 3, 4, 5}, flat(5, 3.0);
    Ccf c(5, 2);
    // A flat series has zero variance to divide by, so the run answers -12, keeps that code in
    // first_failure and leaves the correlation missing.
    EXPECT_EQ(ztssccc(c.state, x.data(), flat.data(), 5, 0, 2), -12);
    EXPECT_EQ(c.state->first_failure, -12);
    EXPECT_TRUE(std::isnan(c.state->positive.ccf.value[0]));
  }
  {
    const double m = expr_missing();
    const std::vector<double> x = {m, 1, 3, 2, 5}, y = {m, 2, 1, 4, 3};
    Ccf c(5, 1);
    ASSERT_EQ(ztssccc(c.state, x.data(), y.data(), 5, 0, 1), 0);
    EXPECT_EQ(c.state->length, 4);
    EXPECT_EQ(c.state->positive.counts[0], 4);
  }
  Ccf c(3, 1);
  const double m = expr_missing();
  const std::vector<double> none = {m, m, m};
  EXPECT_EQ(ztssccc(c.state, none.data(), none.data(), 3, 0, 1), -10);
  EXPECT_EQ(ztssccc(c.state, none.data(), none.data(), 0, 0, 1), -99);
}

}  // namespace
