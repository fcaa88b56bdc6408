// Series transformations: forward and inverse forms, the back-transformed
// moments (closed forms and the normal quadrature against a fine direct
// integration), zpower's codes and the guarded quotient.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "host/parsing/expressions.h"
#include "subs/include/ztstran.h"

namespace {

// Checks the transformations of single values and vectors, the lookup of their names, and the
// median, mean and spread that come back after a transformation is undone. Expected moments come
// from closed forms, or from direct_moments, which integrates numerically and so checks the
// quadrature independently. Most routines answer with a status and write results through pointers,
// so the tests look at both. kBig is the bound that divide puts in place of a quotient that is too
// large, and its logarithm is the logit at the upper edge of the range.
constexpr double kBig = 1.3407807929943e154;

TEST(Transform, ForwardAndInverseCases) {
  // Status 0 is a value, 1 an argument outside the domain or range, and -1 a missing input. The
  // parameter is a shift for log and square root, sqrt(7 + 2) = 3, the power for Box-Cox, (4^0.5 -
  // 1) / 0.5 = 2, and a multiplier for logit: 0.5 times 1 is 0.5, whose logit is 0, while 0.5
  // times 3 exceeds 1 and fails.
  struct Case {
    const char* what;
    bool forward;
    int32_t kind;
    double x, parameter;
    int32_t status;
    double out;  // NAN: missing
  } cases[] = {
      {"log, shift 1, of 0", true, ts_transform::log, 0, 1, 0, 0},
      {"log, shift 1, of -1", true, ts_transform::log, -1, 1, 1, NAN},
      {"inverse log, shift 1, of 0", false, ts_transform::log, 0, 1, 0, 0},
      {"inverse log beyond the exponent limit", false, ts_transform::log, 710, 0, 1, NAN},
      {"square root, shift 2, of 7", true, ts_transform::sqrt, 7, 2, 0, 3},
      {"square root of a negative", true, ts_transform::sqrt, -1, 0, 1, NAN},
      {"inverse square root, shift 2, of 3", false, ts_transform::sqrt, 3, 2, 0, 7},
      {"Box-Cox 0.5 of 4", true, ts_transform::boxcox, 4, 0.5, 0, 2},
      {"Box-Cox 1e-9 is the log", true, ts_transform::boxcox, 4, 1e-9, 0, std::log(4.0)},
      {"inverse Box-Cox 0.5 of 2", false, ts_transform::boxcox, 2, 0.5, 0, 4},
      {"Box-Cox of a negative with a fractional power", true, ts_transform::boxcox, -4, 0.5, 1, NAN},
      {"logit, scale 0.5, of 1", true, ts_transform::logit, 1, 0.5, 0, 0},
      {"logit, scale 0.5, of 3", true, ts_transform::logit, 3, 0.5, 1, NAN},
      {"logit, scale 0.5, of 2: ln BIG", true, ts_transform::logit, 2, 0.5, 0, std::log(kBig)},
      {"inverse logit, scale 0.5, of 0", false, ts_transform::logit, 0, 0.5, 0, 1},
      {"none copies", true, ts_transform::none, 5, 0, 0, 5},
      {"missing input", true, ts_transform::log, NAN, 0, -1, NAN},
  };
  for (const Case& c : cases) {
    // Starting from 0 shows that a failed call really writes a missing value and does not leave
    // the output untouched.
    double out = 0;
    const double x = std::isnan(c.x) ? expr_missing() : c.x;
    const int32_t st = c.forward ? ztstf(x, c.kind, c.parameter, &out) : ztsti(x, c.kind, c.parameter, &out);
    EXPECT_EQ(st, c.status) << c.what;
    if (std::isnan(c.out)) EXPECT_TRUE(std::isnan(out)) << c.what;
    else EXPECT_NEAR(out, c.out, 1e-13 * std::max(1.0, std::fabs(c.out))) << c.what;
  }
}

TEST(Transform, VectorsReportAnyFailedElement) {
  const std::vector<double> x = {1, -1, 3};
  std::vector<double> y(3);
  // One bad element turns the status to 1 but does not spoil its neighbours: -1 becomes missing
  // while the log of 1 is still 0.
  EXPECT_EQ(ztstfv(x.data(), 3, ts_transform::log, 0, y.data()), 1);
  EXPECT_EQ(y[0], 0.0);
  EXPECT_TRUE(std::isnan(y[1]));
  EXPECT_EQ(ztstfv(x.data(), 0, ts_transform::log, 0, y.data()), -1);
  std::vector<double> back(3);
  // Only the first element is sent back, since y[1] is missing.
  EXPECT_EQ(ztstiv(y.data(), 1, ts_transform::log, 0, back.data()), 0);
  EXPECT_NEAR(back[0], 1, 1e-15);
}

TEST(Transform, NamesAndOptions) {
  EXPECT_EQ(ztstnm("LOG", 3), ts_transform::log);
  EXPECT_EQ(ztstnm("BOXCOX  ", 8), ts_transform::boxcox);
  // A name has to match in full and in upper case, though trailing blanks are ignored; 0 means no
  // match.
  EXPECT_EQ(ztstnm("LOGITS", 6), 0);
  EXPECT_EQ(ztstnm("log", 3), 0);
  EXPECT_EQ(ztstopt("MEDIAN", 6), ts_back::median);
  EXPECT_EQ(ztstopt("MEAN", 4), ts_back::mean);
  EXPECT_EQ(ztstopt("MODE", 4), 0);
}

TEST(Transform, LogNormalAndSquaredNormalMomentsInClosedForm) {
  double median, mean, sd;
  ASSERT_EQ(ztstle(0, 1, 0, &median, &mean, &sd), 0);
  EXPECT_DOUBLE_EQ(median, 1);
  EXPECT_DOUBLE_EQ(mean, std::exp(0.5));
  EXPECT_DOUBLE_EQ(sd, std::exp(0.5) * std::sqrt(std::exp(1.0) - 1));
  ASSERT_EQ(ztstle(1.5, 0.4, 2, &median, &mean, &sd), 0);
  // The mean is exp(mu + sigma^2 / 2) less the shift, with 0.4^2 / 2 = 0.08. The shift moves the
  // mean but not the standard deviation.
  EXPECT_DOUBLE_EQ(mean, std::exp(1.5 + 0.08) - 2);
  EXPECT_DOUBLE_EQ(sd, std::sqrt((std::exp(0.16) - 1) * std::exp(3 + 0.16)));
  ASSERT_EQ(ztstse(3, 0.5, 1, &median, &mean, &sd), 0);
  EXPECT_DOUBLE_EQ(median, 8);
  // For a square the mean gains the variance: 9 + 0.25 - 1 = 8.25, against the median 9 - 1 = 8.
  EXPECT_DOUBLE_EQ(mean, 9.25 - 1);
  EXPECT_DOUBLE_EQ(sd, std::sqrt((4 * 9 + 2 * 0.25) * 0.25));
  double rmse;
  ASSERT_EQ(ztstlm(0, 1, 0, &median, &rmse), 0);
  // The error is measured about the median, so the squared gap between mean exp(0.5) and median 1
  // is added to the variance.
  EXPECT_DOUBLE_EQ(rmse, std::sqrt(std::exp(1.0) * (std::exp(1.0) - 1) + std::pow(std::exp(0.5) - 1, 2)));
  // exp(800) is beyond the range of a double, hence status 1.
  EXPECT_EQ(ztstle(800, 1, 0, &median, &mean, &sd), 1);
  EXPECT_EQ(ztstle(0, expr_missing(), 0, &median, &mean, &sd), -1);
  EXPECT_EQ(median, 1.0);
}

// E[g(mu + sigma Z)] and its sd by Simpson's rule over +-12 sigma.
void direct_moments(const std::function<double(double)>& g, double mu, double sigma, double* mean, double* sd) {
  // Simpson's rule needs an even number of intervals; 24000 over a width of 24 gives steps of
  // 0.001. An odd n would break the 1, 4, 2, ..., 4, 1 weights.
  const int n = 24000;
  const double a = -12, h = 24.0 / n;
  double m1 = 0, m2 = 0;
  for (int i = 0; i <= n; ++i) {
    const double z = a + i * h, w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    const double phi = std::exp(-0.5 * z * z) / std::sqrt(2 * M_PI);
    const double v = g(mu + sigma * z);
    m1 += w * v * phi, m2 += w * v * v * phi;
  }
  *mean = m1 * h / 3;
  *sd = std::sqrt(m2 * h / 3 - *mean * *mean);
}

TEST(Transform, QuadratureMomentsMatchADirectIntegration) {
  // Logit with scale 0.2 around 0.3, and Box-Cox 0.5 around 4 (far from 0).
  double median, mean, sd, want_mean, want_sd;
  // The table takes one entry more than the 80 asked for. Filling it with missing values lets the
  // check further down show that the call built it.
  std::vector<double> weights(81, expr_missing());
  ASSERT_EQ(ztstge(0.3, 0.8, 0.2, 80, 10, weights.data(), &median, &mean, &sd), 0);
  direct_moments([](double y) { return 1 / (1 + std::exp(-y)) / 0.2; }, 0.3, 0.8, &want_mean, &want_sd);
  EXPECT_NEAR(median, 1 / (1 + std::exp(-0.3)) / 0.2, 1e-14);
  EXPECT_NEAR(mean, want_mean, 1e-8);
  EXPECT_NEAR(sd, want_sd, 1e-8);
  EXPECT_FALSE(std::isnan(weights[0]));  // built in place
  std::vector<double> fresh(81, expr_missing());
  ASSERT_EQ(ztstbe(4, 0.3, 0.5, 80, 10, fresh.data(), &median, &mean, &sd), 0);
  // The base 0.5 y + 1 is 3 at the centre with deviation 0.15, so even 12 sigma below it is 1.2
  // and the power stays well defined. The mean is 9 + 0.25 * 0.09 = 9.0225.
  direct_moments([](double y) { return std::pow(0.5 * y + 1, 2); }, 4, 0.3, &want_mean, &want_sd);
  EXPECT_NEAR(median, 9, 1e-13);
  EXPECT_NEAR(mean, want_mean, 1e-8);  // (0.5 y + 1)^2: 9 + 0.25 sigma^2
  EXPECT_NEAR(sd, want_sd, 1e-8);
  std::vector<double> none(2, expr_missing());
  EXPECT_EQ(ztstge(0.3, 0.8, 0.2, 0, 10, none.data(), &median, &mean, &sd), -1);
}

TEST(Transform, NegligibleSigmaIsTheLimitNotSigmaAsTheMean) {
  // sigma at most |mu| 2^-26.5: the mean is the median, the sd 0, answered -1;
  // never sigma written as the mean.
  double median, mean, sd;
  // 2^-26.5 is about 1.05e-8, so for mu 2 the limit is about 2.1e-8 and 1e-9 falls under it; for
  // mu 100 it is about 1.05e-6, above 1e-7. The outputs are filled although the status is -1.
  EXPECT_EQ(ztstge(2, 1e-9, 0.5, 40, 8, nullptr, &median, &mean, &sd), -1);
  EXPECT_EQ(mean, median);
  EXPECT_EQ(sd, 0.0);
  EXPECT_NEAR(median, 1 / (1 + std::exp(-2.0)) / 0.5, 1e-15);
  EXPECT_EQ(ztstbe(100, 1e-7, 0.5, 40, 8, nullptr, &median, &mean, &sd), -1);
  EXPECT_EQ(mean, median);
  EXPECT_EQ(sd, 0.0);
}

TEST(Transform, ZpowerCodes) {
  // A negative base is accepted with a whole power and refused with a fractional one. Overflow is
  // an error, but underflow is not: 0.5^2000 is simply 0 with code ok.
  struct Case {
    double base, power;
    int32_t code;
    double value;
  } cases[] = {
      {-8, 1.0 / 3, power_code::negative_base, NAN},
      {0, -1, power_code::zero_base, NAN},
      {2, 2000, power_code::overflow, NAN},
      {-2, 3, power_code::ok, -8},
      {-1, 7, power_code::ok, -1},
      {2, -3, power_code::ok, 0.125},
      {0, 2, power_code::ok, 0},
      {5, 0, power_code::ok, 1},
      {0.5, 2000, power_code::ok, 0},
      {9, 0.5, power_code::ok, 3},
  };
  for (const Case& c : cases) {
    int32_t code = -1;
    const double v = zpower(c.base, c.power, &code);
    EXPECT_EQ(code, c.code) << c.base << "^" << c.power;
    if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(v));
    else EXPECT_NEAR(v, c.value, 1e-15 * std::max(1.0, std::fabs(c.value))) << c.base << "^" << c.power;
  }
}

TEST(Transform, GuardedQuotientAndLogitScale) {
  EXPECT_EQ(divide(1, 0), kBig);
  EXPECT_EQ(divide(-1, 0), -kBig);
  EXPECT_EQ(divide(0, 0), 0.0);
  // The true quotient, 1e600, does not fit a double, so the bound is returned just as for a zero
  // divisor. The sign follows the numerator, and 0 / 0 is 0.
  EXPECT_EQ(divide(1e300, 1e-300), kBig);
  EXPECT_EQ(divide(6, 3), 2.0);
  const double x[] = {0.2, 37, 5};
  double scale;
  ASSERT_EQ(ztstgp(x, 3, &scale), 0);
  // The largest value, 37, goes with 100; the factor 0.999999 keeps even a value of 100 below 1
  // after scaling. Without a positive value there is no scale and the status is -1.
  EXPECT_DOUBLE_EQ(scale, 0.999999 / 100);
  const double zeros[] = {0, -3};
  EXPECT_EQ(ztstgp(zeros, 2, &scale), -1);
}

TEST(Transform, BoxCoxSeriesCorrection) {
  // lambda = 0.5: (1 + r e)^2 has mean 1 + r^2 exactly, one term.
  const double mu[] = {4, 2, 3}, sigma[] = {1, expr_missing(), 0};
  // c is working space with one place for each of the 8 terms the first call allows.
  double c[8], out[3];
  ASSERT_EQ(ztstbe1(mu, sigma, 3, 8, 0.5, c, out), 0);
  // Here r is sigma / mu = 1/4, so the result is 1 + 1/16 = 1.0625. Where sigma is missing or 0
  // the output is mu itself, 2 and 3.
  EXPECT_DOUBLE_EQ(out[0], 1 + 1.0 / 16);
  EXPECT_EQ(out[1], 2.0);
  EXPECT_EQ(out[2], 3.0);
  EXPECT_EQ(ztstbe1(mu, sigma, 3, 0, 0.5, c, out), -1);
  // A power of 1e-10 is refused as too close to 0, just as a count of zero terms is.
  EXPECT_EQ(ztstbe1(mu, sigma, 3, 4, 1e-10, c, out), -1);
}

}  // namespace
