// Autocorrelations of the AR(1) fixture against numpy's ACF, Durbin-Levinson
// PACF and the Ljung-Box statistic with scipy's chi-square tail; the inverse
// autocorrelation, short and constant series, an interior missing value, and
// the allocation group that fails whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/core/faults.h"
#include "host/core/log.h"
#include "host/core/pools.h"
#include "subs/include/ztsscov.h"
#include "subs/series/series_rows.h"

namespace {

struct Acf {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  AutocorrelationState* state = nullptr;
  explicit Acf(int32_t lags, const AutocorrelationOptions* options = nullptr) {
    EXPECT_EQ(ztssci(pool, lags, 1, options, &state), 0);
  }
  ~Acf() {
    ztssct(&state);
    xmpoold(pool);
  }
};

AutocorrelationOptions everything() {
  AutocorrelationOptions o{};
  for (uint8_t& f : o.flags) f = 1;
  return o;
}

void expect_near(const double* got, const std::vector<double>& want, size_t from, double tolerance, const char* what) {
  for (size_t k = 0; k < want.size(); ++k)
    EXPECT_NEAR(got[k + from], want[k], tolerance * std::max(1.0, std::fabs(want[k]))) << what << " lag " << k + from;
}

TEST(Autocorrelation, Ar1MatchesTheReference) {
  const std::vector<double> x = series_rows::series("ar1");
  const AutocorrelationOptions all = everything();
  Acf a(10, &all);
  ASSERT_EQ(ztsscc(a.state, x.data(), int64_t(x.size()), 0, 10), 0);
  const AutocorrelationState& s = *a.state;
  expect_near(s.covariances, series_rows::series("acf_cov"), 0, 1e-10, "autocovariance");
  expect_near(s.acf.value, series_rows::series("acf"), 0, 1e-10, "ACF");
  expect_near(s.acf.se, series_rows::series("acf_se"), 0, 1e-10, "ACF standard error");
  expect_near(s.pacf.value, series_rows::series("pacf"), 0, 1e-10, "PACF");
  expect_near(s.white_noise, series_rows::series("ljung_box"), 1, 1e-10, "Ljung-Box");
  const std::vector<double> p = series_rows::series("ljung_box_p");
  for (size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(s.white_noise_probability[k + 1], p[k], 1e-10 * p[k] + 1e-300) << k + 1;
  // AR(1) with phi 0.5: PACF near 0.5 at lag 1, IACF near -phi / (1 + phi^2) = -0.4.
  EXPECT_NEAR(s.pacf.value[1], 0.5, 0.1);
  EXPECT_NEAR(s.iacf.value[1], -0.4, 0.1);
  EXPECT_EQ(s.lags_computed, 10);
  // Lag 0: ACF 1 with error 0: indicator +1, the rest missing.
  EXPECT_EQ(s.acf.indicator[0], 1.0);
  EXPECT_TRUE(std::isnan(s.acf.normalised[0]));
  EXPECT_TRUE(std::isnan(s.acf.probability[0]));
  // Lag 1: the derived statistics of the value and its error.
  const double z = s.acf.value[1] / s.acf.se[1];
  EXPECT_DOUBLE_EQ(s.acf.normalised[1], z);
  EXPECT_EQ(s.acf.indicator[1], 1.0);
  EXPECT_NEAR(s.acf.se[1], 1 / std::sqrt(200.0), 1e-15);
}

TEST(Autocorrelation, ShortConstantAndGappySeries) {
  {  // Ten values asked for twenty lags: lags 0 to 9, missing at 10, count 10, result 1.
    std::vector<double> x = {1, 3, 2, 5, 4, 6, 5, 8, 7, 9};
    Acf a(20);
    EXPECT_EQ(ztsscc(a.state, x.data(), 10, 0, 20), 1);
    EXPECT_EQ(a.state->lags_computed, 10);
    EXPECT_FALSE(std::isnan(a.state->acf.value[9]));
    EXPECT_TRUE(std::isnan(a.state->acf.value[10]));
    EXPECT_EQ(a.state->counts[10], 0);
  }
  {  // A constant series: autocovariance 0, every ACF value 0/0 = 0 after centring.
    std::vector<double> x(12, 4.0);
    Acf a(3);
    ASSERT_EQ(ztsscc(a.state, x.data(), 12, 0, 3), 0);
    EXPECT_EQ(a.state->covariances[0], 0.0);
    EXPECT_EQ(a.state->acf.value[2], 0.0);
  }
  {  // An interior missing value: the lags divide by their own pair counts and the
     // white-noise statistic takes the pair-count form.
    const double m = expr_missing();
    std::vector<double> x = {m, 1, 4, 2, m, 5, 3, 6, 2, m};
    Acf a(2);
    ASSERT_EQ(ztsscc(a.state, x.data(), 10, 0, 2), 0);
    const double mean = (1 + 4 + 2 + 5 + 3 + 6 + 2) / 7.0;
    std::vector<double> d = {1 - mean, 4 - mean, 2 - mean, m, 5 - mean, 3 - mean, 6 - mean, 2 - mean};
    double c1 = 0;
    int pairs = 0;
    for (int t = 0; t + 1 < 8; ++t)
      if (!std::isnan(d[size_t(t)]) && !std::isnan(d[size_t(t + 1)])) c1 += d[size_t(t)] * d[size_t(t + 1)], ++pairs;
    EXPECT_EQ(a.state->counts[1], pairs);
    EXPECT_NEAR(a.state->covariances[1], c1 / pairs, 1e-14);
    const double r1 = a.state->acf.value[1];
    EXPECT_NEAR(a.state->white_noise[1], r1 * r1 * pairs, 1e-14);
  }
  {  // Nothing present, bad arguments.
    const double m = expr_missing();
    std::vector<double> x = {m, m};
    Acf a(2);
    EXPECT_EQ(ztsscc(a.state, x.data(), 2, 0, 2), -10);
    EXPECT_EQ(ztsscc(a.state, x.data(), 0, 0, 2), -99);
  }
  AutocorrelationState* none = nullptr;
  EXPECT_EQ(ztssci(nullptr, 2, 1, nullptr, &none), -99);
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  EXPECT_EQ(ztssci(pool, -1, 1, nullptr, &none), -2);
  xmpoold(pool);
}

TEST(Autocorrelation, FailedAllocationFailsTheGroupAndFreesIt) {
  // The nth block of the group fails: -1, the message, and nothing of the
  // group left in the pool.
  for (int64_t nth : {1, 2, 5, 9}) {
    Pool* pool = wmrpc(0, 1024, 0, nullptr);
    const int64_t live = pool_blocks_live();
    faults::fail_nth(faults::Site::pool_allocation, nth);
    AutocorrelationState* s = reinterpret_cast<AutocorrelationState*>(&pool);
    std::string log;
    host_log_capture(&log);
    EXPECT_EQ(ztssci(pool, 5, 1, nullptr, &s), -1) << nth;
    host_log_capture(nullptr);
    faults::reset();
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(pool_blocks_live(), live) << nth;
    EXPECT_NE(log.find("Out of memory"), std::string::npos);
    xmpoold(pool);
  }
}

}  // namespace
