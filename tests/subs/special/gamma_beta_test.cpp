// The fixed points of the gamma and beta families.
#include <gtest/gtest.h>

#include <cmath>

#include "subs/include/zibeta.h"
#include "subs/include/zigamma.h"
#include "subs/include/zloggam.h"
#include "subs/include/zlogbet.h"

namespace {

// Checks the log gamma, digamma, trigamma, incomplete gamma and beta routines and their quantiles
// against closed forms, known constants and each other. The plain routines return a status or a
// value and write further results through pointers. The log-scale ones take a request whose flags
// select the work and write the answers back into that same request. Far-tail cases work with
// logarithms, since the probabilities themselves round to 0 or 1.
TEST(Gamma, FixedPoints) {
  EXPECT_NEAR(zlgamma(0.5), std::log(std::sqrt(M_PI)), 1e-15);
  EXPECT_EQ(zlgamma(1), 0.0);
  EXPECT_EQ(zlgamma(2), 0.0);
  EXPECT_EQ(zlgamma(-3), -99.0);
  EXPECT_EQ(zlgamma(0), -99.0);
  // This is ln 9! = ln 362880.
  EXPECT_NEAR(zlgamma(10), 12.801827480081469, 1e-13);
  double psi;
  ASSERT_EQ(zdigama(1, &psi), 0);
  EXPECT_NEAR(psi, -0.5772156649015328, 1e-15);
  ASSERT_EQ(zdigama(0.5, &psi), 0);
  // The digamma function at one half is minus Euler's constant minus 2 ln 2.
  EXPECT_NEAR(psi, -1.9635100260214235, 1e-14);
  int32_t pole;
  EXPECT_NEAR(ztigama(5, &pole), 0.2213229557371153, 4e-16);
  EXPECT_EQ(pole, 0);
  // The recurrence ties this to the value at 5: it is smaller by 1/25 = 0.04.
  EXPECT_NEAR(ztigama(6, &pole), 0.1813229557371153, 4e-16);
}

TEST(Gamma, Poles) {
  // Poles sit at zero and the negative integers. At -1e17 the spacing of doubles exceeds 1, so
  // every double of that size is an integer and counts as a pole.
  for (double x : {0.0, -2.0, -3.0, -1e6, -1e17}) {
    double psi;
    EXPECT_EQ(zdigama(x, &psi), 1) << x;
    int32_t pole;
    EXPECT_EQ(ztigama(x, &pole), -1e35) << x;
    EXPECT_EQ(pole, 1) << x;
  }
}

TEST(Gamma, IncompleteGammaEnds) {
  double p, q, d;
  ASSERT_EQ(zigamma(0, 2.5, &p, &q, &d), 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  EXPECT_EQ(d, 0.0);
  ASSERT_EQ(zigamma(0, 1, &p, &q, &d), 0);
  // The density x^(a-1) e^(-x) / Gamma(a) at x = 0 is 1 for a shape of 1 but 0 for larger shapes
  // such as 2.5.
  EXPECT_EQ(d, 1.0);
  // A shape of 0 puts all the mass at zero, so any positive x already has the whole probability
  // below it.
  ASSERT_EQ(zigamma(3.0, 0, &p, &q, &d), 0);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);
  EXPECT_EQ(d, 0.0);
  ASSERT_EQ(zigamma(1, 2, &p, &q, &d), 0);
  // For shape 2 the lower tail is 1 - (1 + x) e^(-x), which at x = 1 is 1 - 2/e.
  EXPECT_NEAR(p, 1 - 2 / std::exp(1.0), 1e-15);
  // The series needs more than its 2,000 terms at the centre of a shape of 1e8.
  EXPECT_EQ(zigamma(1e8, 1e8, &p, &q, &d), 1);
  EXPECT_EQ(p, -2.0);
  EXPECT_EQ(q, -2.0);
  EXPECT_EQ(d, 0.0);
}

TEST(Gamma, ChiSquareUpperTail) {
  // With 2 degrees of freedom the upper tail is exactly e^(-x/2). The tolerance is absolute, so at
  // 700 this merely shows that the result is practically 0.
  for (double x : {0.0, 0.3, 2.0, 17.5, 700.0}) EXPECT_NEAR(zpgx2(x, 2), std::exp(-x / 2), 1e-15) << x;
  EXPECT_NEAR(zpgx2(3.841458820694124, 1), 0.05, 1e-14);
}

TEST(Gamma, LogScaleQuantile) {
  GammaLogRequest r{};
  // Shape 1 is the exponential distribution, whose median is ln 2.
  r.flags = gamma_request::quantile, r.shape = 1, r.p = 0.5, r.tolerance = 1e-12;
  ASSERT_EQ(zloggam(&r), 0);
  EXPECT_NEAR(r.x, std::log(2.0), 1e-7);
  EXPECT_EQ(r.flags, gamma_request::quantile);
  r = GammaLogRequest{};
  r.flags = gamma_request::quantile, r.shape = 1, r.p = 0.99999999;
  EXPECT_EQ(zloggam(&r), 1);
  // A request must ask for something and carry no unknown bits: 0 asks for nothing, while 8, 9 and
  // -1 all contain the bit 8.
  for (int32_t flags : {0, 8, 9, -1}) {
    r = GammaLogRequest{};
    r.flags = flags, r.shape = 1, r.x = 1;
    EXPECT_EQ(zloggam(&r), 1) << flags;
  }
}

// Far in the upper tail, where P(a, x) is 1 in double precision, the log
// probabilities still hold both tails.
TEST(Gamma, LogScaleFarTail) {
  GammaLogRequest r{};
  r.flags = gamma_request::probabilities | gamma_request::density, r.shape = 2.5, r.x = 2000;
  ASSERT_EQ(zloggam(&r), 0);
  EXPECT_EQ(r.method, gamma_method::asymptotic);
  const double log_q = r.log_upper;
  // The expansion of the upper tail for shape a has correction terms (a-1)/x and (a-1)(a-2)/x^2;
  // with a = 2.5 and x = 2000 these are 1.5/2000 and 0.75/4e6.
  EXPECT_NEAR(log_q, 1.5 * std::log(2000.0) - 2000 - std::lgamma(2.5) + std::log1p(1.5 / 2000 + 0.75 / 4e6), 1e-9);
  // Since ln(1 - q) is about -q for tiny q, the lower log is -e^(log_q). Here log_q is near -1989,
  // so that underflows to 0.
  EXPECT_NEAR(r.log_lower, -std::exp(log_q), 1e-300);
  EXPECT_NEAR(r.log_density, 1.5 * std::log(2000.0) - 2000 - std::lgamma(2.5), 1e-9);
  // The integration agrees with the expansion.
  GammaLogRequest integrated{};
  integrated.shape = 2.5, integrated.x = 2000, integrated.tolerance = 1e-13;
  ASSERT_EQ(zintgam(&integrated), 0);
  EXPECT_NEAR(integrated.log_upper, log_q, 1e-6 * std::fabs(log_q));
}

TEST(Beta, FixedPoints) {
  struct Case {
    double x, a, b, value, density;
  } cases[] = {{0.3, 1, 1, 0.3, 1}, {0.5, 2, 2, 0.5, 1.5}, {0.5, 2, 1, 0.25, 1}, {0.5, 2, 3, 11.0 / 16, 1.5},
               {0, 2, 3, 0, 0},     {1, 2, 3, 1, 0}};
  for (const Case& c : cases) {
    double value, density;
    ASSERT_EQ(zibeta(c.x, c.a, c.b, &value, &density), 0);
    EXPECT_NEAR(value, c.value, 1e-15) << c.x << " " << c.a << " " << c.b;
    EXPECT_NEAR(density, c.density, 1e-14) << c.x << " " << c.a << " " << c.b;
  }
  EXPECT_EQ(zlbeta(1, 1), 0.0);
  EXPECT_EQ(zlbeta(0, 1), 99.0);
}

TEST(Beta, StatusAtTheExtremes) {
  // The 7s show whether a failing call writes its outputs: a huge shape leaves them alone, while a
  // shape of 0 or below overwrites them with -1 and 0.
  double value = 7, density = 7;
  EXPECT_EQ(zibeta(0.5, 1e16, 2, &value, &density), 1);
  EXPECT_EQ(value, 7.0);
  EXPECT_EQ(density, 7.0);  // untouched
  for (double a : {0.0, -1.0}) {
    EXPECT_EQ(zibeta(0.5, a, 2, &value, &density), -1);
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(density, 0.0);
  }
}

TEST(Beta, InverseAndFQuantile) {
  double x;
  ASSERT_EQ(zprobin(0.5, 2, 2, &x), 0);
  EXPECT_NEAR(x, 0.5, 1e-7);
  ASSERT_EQ(zprobin(0, 2, 3, &x), 0);
  EXPECT_EQ(x, 0.0);
  ASSERT_EQ(zprobin(1, 2, 3, &x), 0);
  EXPECT_EQ(x, 1.0);
  double f;
  ASSERT_EQ(zqf(0.95, 2, 10, &f), 0);
  // With 2 numerator degrees the quantile has a closed form: 5 * (0.05^(-0.2) - 1) = 4.1028.
  EXPECT_NEAR(f, 4.102821015130399, 1e-6 * f);
  ASSERT_EQ(zqf(0.95, 1, 1, &f), 0);
  EXPECT_NEAR(f, 161.4476387, 1e-6 * f);
  EXPECT_EQ(zqf(0.95, 2, 0, &f), 1);
  EXPECT_EQ(zqunf(1, 3, 4), 0.0);
}

// Where the incomplete beta is 1 in double precision, the log scale still
// holds the upper tail; the quantile of a tiny p comes back.
TEST(Beta, LogScaleFarTail) {
  BetaLogRequest r{};
  // The mean is 20/320 = 0.0625, so x = 0.9 lies far out in the upper tail.
  r.flags = beta_request::probabilities, r.x = 0.9, r.a = 20, r.b = 300;
  ASSERT_EQ(zlogbet(&r), 0);
  EXPECT_EQ(r.method, beta_method::fraction);
  EXPECT_LT(r.log_upper, -600);
  EXPECT_EQ(r.log_lower, -std::exp(r.log_upper));
  // The integration runs over the tail that holds the mean; it cannot judge
  // convergence once that tail's log is 0 in double precision, and says so.
  BetaLogRequest integrated{};
  integrated.x = 0.9, integrated.a = 20, integrated.b = 300;
  EXPECT_EQ(BetaIntegration(&integrated), 1);
  BetaLogRequest q{};
  // Near zero the distribution for shapes 2 and 3 is about 6x^2, so x is near 4e-101. Feeding it
  // back must recover ln p = -460.5 to about one part in a million.
  q.flags = beta_request::quantile, q.p = 1e-200, q.a = 2, q.b = 3;
  ASSERT_EQ(zlogbet(&q), 0);
  BetaLogRequest back{};
  back.flags = beta_request::probabilities, back.x = q.x, back.a = 2, back.b = 3;
  ASSERT_EQ(zlogbet(&back), 0);
  EXPECT_NEAR(back.log_lower, std::log(1e-200), 1e-6 * 460);
}

}  // namespace
