// Unusable arguments through every entry point of the special functions: each
// answers the missing value or its failure status, never a trap or a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/parsing/expressions.h"
#include "subs/include/zhrdys.h"
#include "subs/include/zibeta.h"
#include "subs/include/zigamma.h"
#include "subs/include/zloggam.h"
#include "subs/include/zlogbet.h"
#include "subs/include/zmxnorm.h"
#include "subs/include/zprbnrm.h"

namespace {

// Feeds missing values, NaN, infinities and out-of-domain numbers to the special functions and
// checks how each call refuses them. A table pairs a label with a predicate that puts the bad
// value into one or more argument positions and judges the answer. One test runs every bad value
// through the whole table; the other calls the routines directly with finite numbers outside their
// domains. The routines signal refusal differently, by a missing result, a status, a marker number
// or a mix of these, so each predicate spells out its own rule.
bool missing(double v) { return expr_is_missing(v); }

// Each entry point with the bad value in one argument position: true when it
// answered as it should.
struct Entry {
  std::string name;
  // Takes the bad value and returns true if the call refused it. A predicate that chains several
  // calls stops at the first wrong answer, so a failure names the entry but not the argument
  // position.
  std::function<bool(double)> refuses;
};

std::vector<Entry> entries() {
  return {
      {"zferf", [](double v) { return missing(zferf(v)); }},
      {"zferfc", [](double v) { return missing(zferfc(v)); }},
      {"zprbnrm", [](double v) { return missing(zprbnrm(v)); }},
      {"zlognrm",
       [](double v) {
         // The outputs start uninitialised and are read after the status has proved to be 1, so
         // this also requires the routine to fill all three when it fails.
         double p, q, d;
         return zlognrm(v, &p, &q, &d) == 1 && missing(p) && missing(q) && missing(d);
       }},
      {"zmillsr",
       [](double v) {
         double r;
         return zmillsr(v, &r) == 1 && missing(r);
       }},
      {"zprobit", [](double v) { return missing(zprobit(v)); }},
      {"zln1px", [](double v) { return missing(zln1px(v)); }},
      {"zprbigs x", [](double v) { return missing(zprbigs(v, 1)); }},
      {"zprbigs shape", [](double v) { return missing(zprbigs(1, v)); }},
      {"zlgamma", [](double v) { return missing(zlgamma(v)); }},
      {"zdigama",
       [](double v) {
         double psi;
         return zdigama(v, &psi) == 1 && missing(psi);
       }},
      {"ztigama",
       [](double v) {
         // The && makes the call finish before pole is read; the routine must set the flag as well
         // as return the missing value.
         int32_t pole;
         return missing(ztigama(v, &pole)) && pole == 1;
       }},
      {"zigamma x",
       [](double v) {
         double p, q, d;
         // Failure is marked by -2, which no probability can be; this entry looks at p and the
         // next one at q.
         return zigamma(v, 2, &p, &q, &d) == 1 && p == -2;
       }},
      {"zigamma a",
       [](double v) {
         double p, q, d;
         return zigamma(2, v, &p, &q, &d) == 1 && q == -2;
       }},
      {"zpgx2f x", [](double v) { return missing(zpgx2f(v, 3)); }},
      {"zpgx2f df", [](double v) { return missing(zpgx2f(3, v)); }},
      {"zldngam",
       [](double v) {
         double d;
         return zldngam(v, 2, &d) == 1 && zldngam(2, v, &d) == 1;
       }},
      {"zloggam",
       [](double v) {
         // Three requests, because the flags decide which fields are read: x and shape for the
         // first two, p for the third. The empty braces zero everything that is not set.
         GammaLogRequest a{}, b{}, c{};
         a.flags = 1, a.x = v, a.shape = 2;
         b.flags = 3, b.x = 2, b.shape = v;
         c.flags = 4, c.p = v, c.shape = 2;
         return zloggam(&a) == 1 && zloggam(&b) == 1 && zloggam(&c) == 1;
       }},
      {"zlbeta", [](double v) { return zlbeta(v, 2) == 99 && zlbeta(2, v) == 99; }},
      {"zibeta",
       [](double v) {
         double i, d;
         // A bad x must give exactly -1, while a bad shape may give any nonzero status, as shapes
         // fail with either -1 or 1 depending on their size.
         return zibeta(v, 2, 3, &i, &d) == -1 && zibeta(0.5, v, 3, &i, &d) != 0 && zibeta(0.5, 2, v, &i, &d) != 0;
       }},
      {"zprobin",
       [](double v) {
         double x;
         return zprobin(v, 2, 3, &x) == 1 && x == -1 && zprobin(0.5, v, 3, &x) == 1 && zprobin(0.5, 2, v, &x) == 1;
       }},
      {"zqf",
       [](double v) {
         double f;
         return zqf(v, 2, 3, &f) == 1 && zqf(0.5, v, 3, &f) == 1 && zqf(0.5, 2, v, &f) == 1;
       }},
      {"zldnbet",
       [](double v) {
         double d;
         return zldnbet(v, 2, 3, &d) == 1 && zldnbet(0.5, v, 3, &d) == 1;
       }},
      {"zlogbet",
       [](double v) {
         // As with the gamma request, x, the first shape and p are spoiled in turn while the
         // remaining fields stay valid.
         BetaLogRequest a{}, b{}, c{};
         a.flags = 1, a.x = v, a.a = 2, a.b = 3;
         b.flags = 2, b.x = 0.5, b.a = v, b.b = 3;
         c.flags = 4, c.p = v, c.a = 2, c.b = 3;
         return zlogbet(&a) == 1 && zlogbet(&b) == 1 && zlogbet(&c) == 1;
       }},
      {"zmxnorm",
       [](double v) {
         double w = 1, m = 0, s = 1;
         NormalMixture r{};
         // A single component of weight 1, mean 0 and deviation 1 is a valid mixture, so a refusal
         // comes from the point or the probability. The request holds pointers to these locals,
         // and the copy q shares them.
         r.n = 1, r.weights = &w, r.means = &m, r.sds = &s, r.x = v;
         NormalMixture q = r;
         q.options = mixture_option::quantile, q.p = v;
         return zmxnorm(&r) == 1 && zmxnorm(&q) == 1;
       }},
      {"zhrdys",
       [](double v) {
         QuadratureRequest q{};
         q.map_kind = quadrature_map::whole_line, q.centre = v, q.initial_step = 1, q.tolerance = 1e-8;
         // The level limit bounds the work, so the call ends even if the integration never
         // settles.
         q.max_levels = 10, q.convergence = 1;
         // The comma operator stores 1 as the integrand's value and then returns 0, the status for
         // success.
         q.integrand = [](double, void*, double* value) { return *value = 1, 0; };
         double result;
         return zhrdys(&q, &result) == 1;
       }},
  };
}

TEST(BadInput, UnusableValuesThroughEveryEntry) {
  // The infinities must be refused even where a limit exists: zferf has to answer missing for
  // HUGE_VAL, not 1.
  for (const double bad : {expr_missing(), expr_missing('A'), std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    for (const Entry& e : entries()) EXPECT_TRUE(e.refuses(bad)) << e.name << " with " << bad;
  }
}

// Values of the right type outside each routine's domain.
TEST(BadInput, OutsideTheDomain) {
  // The ends 0 and 1 are left out because zprobit answers them with finite numbers.
  for (double p : {-0.1, 1.1}) EXPECT_TRUE(missing(zprobit(p))) << p;
  // This would be the logarithm of 1 - 1.5 = -0.5.
  EXPECT_TRUE(missing(zln1px(-1.5)));
  double v, w, d;
  // The argument order is x, then shape: first the shape is negative, then x.
  EXPECT_EQ(zigamma(1, -1, &v, &w, &d), 1);
  EXPECT_EQ(zigamma(-1, 1, &v, &w, &d), 1);
  // The gamma function is finite at -2.5, but the routine refuses negative arguments with the
  // marker -99, not with a missing value.
  EXPECT_EQ(zlgamma(-2.5), -99.0);
  EXPECT_EQ(zibeta(1.5, 2, 3, &v, &d), -1);
  EXPECT_EQ(zprobin(1.5, 2, 3, &v), 1);
  EXPECT_EQ(zprobin(0.5, 0, 3, &v), 1);
  // Zero and negative degrees of freedom are tried in both positions of the F quantile and in the
  // chi-square tail.
  for (double df : {0.0, -3.0}) {
    EXPECT_EQ(zqf(0.5, df, 3, &v), 1);
    EXPECT_EQ(zqf(0.5, 3, df, &v), 1);
    EXPECT_TRUE(missing(zpgx2f(1, df)));
  }
  EXPECT_EQ(zqf(1.5, 2, 3, &v), 1);
  GammaLogRequest g{};
  g.flags = gamma_request::probabilities, g.x = 1, g.shape = 0;
  EXPECT_EQ(zloggam(&g), 1);
  // Each case starts from a zeroed request, so neither settings nor results of the call before
  // carry over.
  g = GammaLogRequest{};
  // The log-scale gamma quantile excludes p = 0, unlike zprobin, which answers 0 there.
  g.flags = gamma_request::quantile, g.p = 0, g.shape = 2;
  EXPECT_EQ(zloggam(&g), 1);
  BetaLogRequest b{};
  b.flags = beta_request::probabilities, b.x = 1.5, b.a = 2, b.b = 3;
  EXPECT_EQ(zlogbet(&b), 1);
  b = BetaLogRequest{};
  b.flags = beta_request::quantile, b.p = 1.5, b.a = 2, b.b = 3;
  EXPECT_EQ(zlogbet(&b), 1);
  b = BetaLogRequest{};
  b.flags = beta_request::probabilities, b.x = 0.5, b.a = -2, b.b = 3;
  EXPECT_EQ(zlogbet(&b), 1);
}

}  // namespace
