// The normal family's fixed points and the normal mixture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/parsing/expressions.h"
#include "subs/include/zmxnorm.h"
#include "subs/include/zprbnrm.h"

namespace {

TEST(Normal, FixedPoints) {
  EXPECT_EQ(zprbnrm(0), 0.5);
  for (double x : {1003.79, 5000.0, 1e300}) {
    EXPECT_EQ(zferf(x), 1.0);
    EXPECT_EQ(zferf(-x), -1.0);
    EXPECT_EQ(zferfc(x), 0.0);
    EXPECT_EQ(zferfc(-x), 2.0);
  }
  EXPECT_EQ(zprobit(0), -std::sqrt(1416.792837));
  EXPECT_EQ(zprobit(1), 7.941345326170997);
  EXPECT_EQ(zprobit(0.5), 0.0);
  EXPECT_EQ(zlnSumOfExp(3.25, 3.25), 3.25 + 0.6931471805599453);
  EXPECT_EQ(LogSumOfExpProb(-0.1, -0.2, 1), 0.0);  // ln(e^-0.1 + e^-0.2) > 0, clipped
  EXPECT_GT(LogSumOfExpProb(-0.1, -0.2, 0), 0.0);
  // Independent values.
  EXPECT_NEAR(zprbnrm(1.96), 0.9750021048517795, 1e-15);
  EXPECT_NEAR(zprobit(0.975), 1.959963984540054, 1e-9);
  EXPECT_NEAR(zferf(1), 0.8427007929497149, 1e-15);
}

// Far in the left tail the quantile comes from Newton's method on ln Phi.
TEST(Normal, FarTailQuantileSolvesLogPhi) {
  for (double p : {1e-300, 1e-200, 1e-17}) {
    const double z = zprobit(p);
    EXPECT_EQ(z, szprobit(p));
    double lp, lq, ld;
    ASSERT_EQ(zlognrm(z, &lp, &lq, &ld), 0);
    EXPECT_NEAR(lp, std::log(p), 1e-12 * std::fabs(std::log(p))) << p;
  }
}

// Below 5 the Mills ratio is the exponential form, from 5 on the continued fraction.
TEST(Normal, MillsRatioChangesFormAtFive) {
  double below, at;
  ASSERT_EQ(zmillsr(4.999, &below), 0);
  EXPECT_EQ(below, std::exp(4.999 * 4.999 / 2 + 0.9189385332046728) * zprbnrm(-4.999));
  ASSERT_EQ(zmillsr(5.0, &at), 0);
  double fraction;
  ASSERT_EQ(zcnfmill(5.0, &fraction), 0);
  EXPECT_EQ(at, fraction);
  EXPECT_NEAR(below, at + 0.001 * (1 - 5 * at), 1e-8);  // R'(x) = x R(x) - 1
}

TEST(Normal, InverseGaussianHasNoMassBelowZero) {
  for (double x : {-1e300, -2.0, -1e-300, 0.0}) EXPECT_EQ(zprbigs(x, 3.0), 0.0) << x;
  EXPECT_GT(zprbigs(0.05, 3.0), 0.0);
}

struct Mixture {
  std::vector<double> weights, means, sds;
  NormalMixture request(double x) {
    NormalMixture r{};
    r.n = static_cast<int64_t>(weights.size());
    r.weights = weights.data(), r.means = means.data(), r.sds = sds.data(), r.x = x;
    return r;
  }
};

TEST(Mixture, ValidationCodes) {
  struct Case {
    Mixture m;
    int32_t code;
  };
  std::vector<Case> cases = {
      {{{0.5, 0.51}, {0, 1}, {1, 1}}, 20},                                   // the running sum passes 1
      {{{0.5, 0.49}, {0, 1}, {1, 1}}, 20},                                   // the sum falls short of 1
      {{{0.2, 0.2, 0.2, 0.2, 0.2}, {0, 1, 2, 3, 4}, {1, 1, 1, -1, 1}}, 13},  // 2n + 3
      {{{0.5, 0.0}, {0, 1}, {1, 1}}, 3},                                     // n + 1: a weight of 0
      {{{1.5}, {0}, {1}}, 1},                                                // n + 0
      {{{0.5, 0.5}, {0, std::nan("")}, {1, 1}}, 5},                                   // a mean that is no number
      {{{0.5, 0.5}, {0, 1}, {1, HUGE_VAL}}, 5},
  };
  for (Case& c : cases) {
    NormalMixture r = c.m.request(0);
    EXPECT_EQ(zmxnorm(&r), c.code) << c.m.weights[0] << " " << c.m.weights.back();
    EXPECT_EQ(r.state & mixture_state::validated, 0);
  }
}

// One component: ln Phi, ln(1 - Phi) and ln phi of the standardised point;
// its quantile is mean + sd Phi^-1(p).
TEST(Mixture, OneComponentIsTheNormal) {
  Mixture m{{1.0}, {3.0}, {2.0}};
  for (double x : {-30.0, 0.0, 3.0, 4.5, 40.0}) {
    NormalMixture r = m.request(x);
    ASSERT_EQ(zmxnorm(&r), 0);
    double lp, lq, ld;
    ASSERT_EQ(zlognrm((x - 3.0) / 2.0, &lp, &lq, &ld), 0);
    EXPECT_NEAR(r.log_distribution, lp, 1e-12 * std::fabs(lp) + 1e-300);
    EXPECT_NEAR(r.log_survival, lq, 1e-12 * std::fabs(lq) + 1e-300);
    EXPECT_NEAR(r.log_density, ld - std::log(2.0), 1e-12 * std::fabs(ld));
  }
  for (double p : {1e-6, 0.2, 0.5, 0.9, 0.999999}) {
    NormalMixture r = m.request(0);
    r.options = mixture_option::quantile, r.p = p;
    ASSERT_EQ(zmxnorm(&r), 0) << p;
    EXPECT_NEAR(r.x, 3.0 + 2.0 * zprobit(p), 1e-05) << p;
  }
}

TEST(Mixture, ZeroDeviationIsReadAsTheSmallest) {
  Mixture m{{1.0}, {0.0}, {0.0}};
  NormalMixture r = m.request(1.053671212772351e-08);
  ASSERT_EQ(zmxnorm(&r), 0);
  EXPECT_NEAR(std::exp(r.log_distribution), zprbnrm(1.0), 1e-12);
}

TEST(Mixture, QuantileSortsTheComponentsByMean) {
  Mixture m{{0.7, 0.3}, {2.0, -1.0}, {1.5, 0.5}};
  NormalMixture r = m.request(0);
  r.options = mixture_option::quantile, r.p = 0.4;
  ASSERT_EQ(zmxnorm(&r), 0);
  EXPECT_EQ(m.means, (std::vector<double>{-1.0, 2.0}));
  EXPECT_EQ(m.weights, (std::vector<double>{0.3, 0.7}));
  EXPECT_EQ(m.sds, (std::vector<double>{0.5, 1.5}));
  EXPECT_NE(r.state & mixture_state::validated, 0);
}

// Validation passes a mixture without components; its quantile has nothing to
// solve on and is refused with a status of its own, while the probabilities
// stay at ln 0.
TEST(Mixture, NoComponents) {
  Mixture m{};
  NormalMixture r = m.request(1.0);
  r.options = mixture_option::quantile, r.p = 0.5;
  EXPECT_EQ(zmxnorm(&r), mixture_no_components);
  r = m.request(1.0);
  EXPECT_EQ(zmxnorm(&r), 0);
  EXPECT_EQ(r.log_distribution, -9007199254740992.0);
}

TEST(Mixture, UnusablePointOrProbability) {
  Mixture m{{1.0}, {0.0}, {1.0}};
  for (double x : {expr_missing(), std::nan(""), HUGE_VAL}) {
    NormalMixture r = m.request(x);
    EXPECT_EQ(zmxnorm(&r), 1);
    EXPECT_TRUE(expr_is_missing(r.log_density));
  }
  for (double p : {0.0, 1.0, -0.5, std::nan("")}) {
    NormalMixture r = m.request(0);
    r.options = mixture_option::quantile, r.p = p;
    EXPECT_EQ(zmxnorm(&r), 1) << p;
  }
}

}  // namespace
