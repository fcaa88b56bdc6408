// Every routine of the special-function family against the committed tables
// that tests/subs/references/special_functions.py made from scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "subs/include/zhrdys.h"
#include "subs/include/zibeta.h"
#include "subs/include/zigamma.h"
#include "subs/include/zloggam.h"
#include "subs/include/zlogbet.h"
#include "subs/include/zmxnorm.h"
#include "subs/include/zprbnrm.h"

namespace {

using Args = std::vector<double>;
using Routine = std::function<double(const Args&)>;
// Every wrapper below turns a non-zero status into this value, so one double carries either an
// answer or a failure. check_table compares against it exactly, which works because it is returned
// untouched, with no arithmetic on it.
constexpr double failed = -12345.0;  // a status that is not 0: never a reference value

// One call of zlognrm fills all three results, and `which` picks the one a row tests: 0 for
// log_ndtr, 1 for log_ndtr_upper, 2 for log_npdf. The array is read only when the status is 0.
double log_normal_part(double x, int which) {
  double v[3];
  return zlognrm(x, &v[0], &v[1], &v[2]) == 0 ? v[which] : failed;
}

// A row gives two weights, two means, two standard deviations, then the point x, or the
// probability p when `which` is 3. The request points into the local arrays, so it must not
// outlive this call.
double mixture(const Args& a, int which) {
  double w[2] = {a[0], a[1]}, m[2] = {a[2], a[3]}, s[2] = {a[4], a[5]};
  NormalMixture r{};
  r.n = 2, r.weights = w, r.means = m, r.sds = s;
  if (which == 3) {
    r.options = mixture_option::quantile, r.p = a[6];
    return zmxnorm(&r) == 0 ? r.x : failed;
  }
  r.x = a[6];
  if (zmxnorm(&r) != 0) return failed;
  return which == 0 ? r.log_distribution : which == 1 ? r.log_survival : r.log_density;
}

// Integrands of the quadrature table: f(x; parameters).
struct Integrand {
  // The callable may hold captured row parameters, which a plain function pointer cannot carry.
  // The request therefore gets the static `call` together with the address of this object as its
  // context.
  std::function<double(double)> f;
  static int32_t call(double x, void* context, double* value) {
    *value = static_cast<Integrand*>(context)->f(x);
    return 0;
  }
};

// Integrates f under the given map and returns the integral or `failed`. Table entries pass 0 for
// a bound their map has no use for: both with whole_line, the upper one with half_line.
double integrate(int32_t map, double centre, double step, double lower, double upper,
                 std::function<double(double)> f) {
  Integrand integrand{std::move(f)};
  QuadratureRequest q{};
  q.map_kind = map, q.centre = centre, q.initial_step = step, q.lower = lower, q.upper = upper;
  q.tolerance = 1e-12, q.max_levels = 20, q.convergence = quadrature_mode::relative;
  // The context is the address of a local, which is enough because zhrdys makes its calls to the
  // integrand before this function returns.
  q.integrand = Integrand::call, q.context = &integrand;
  double result;
  return zhrdys(&q, &result) == 0 ? result : failed;
}

// Rows give the shape first, then x or, for a quantile request, the probability. `which` selects
// the field to return: 0 to 2 are the lower, upper and density logs, and 3 reads back r.x, where
// the quantile is answered.
double gamma_log(const Args& a, int32_t flags, int which) {
  GammaLogRequest r{};
  r.flags = flags, r.shape = a[0], r.x = a[1], r.tolerance = 1e-14;
  if (flags == gamma_request::quantile) r.p = a[1];
  if (zloggam(&r) != 0) return failed;
  return which == 0 ? r.log_lower : which == 1 ? r.log_upper : which == 2 ? r.log_density : r.x;
}

// Calls zintgam directly instead of going through zloggam, so these rows test that routine by
// itself. The tolerance asked for is 1e-13, looser than the 1e-14 in gamma_log.
double gamma_integrated(const Args& a) {
  GammaLogRequest r{};
  r.shape = a[0], r.x = a[1], r.tolerance = 1e-13;
  return zintgam(&r) == 0 ? r.log_upper : failed;
}

double beta_log(const Args& a, int32_t flags, int which) {
  BetaLogRequest r{};
  r.flags = flags, r.x = a[0], r.a = a[1], r.b = a[2], r.tolerance = 1e-14;
  // The first column is the probability here, so it moves to p, and x is cleared so that it does
  // not enter the request holding that probability.
  if (flags == beta_request::quantile) r.p = a[0], r.x = 0;
  if (zlogbet(&r) != 0) return failed;
  return which == 0 ? r.log_lower : which == 1 ? r.log_upper : which == 2 ? r.log_density : r.x;
}

double beta_integrated(const Args& a) {
  BetaLogRequest r{};
  r.x = a[0], r.a = a[1], r.b = a[2], r.tolerance = 1e-14;
  return BetaIntegration(&r) == 0 ? r.log_lower : failed;
}

// Maps the first word of a table row to the call it tests. The lambdas take their arguments in the
// column order of the table and reorder them where a routine wants another order. The map is built
// on the first call and shared by all the tests.
const std::map<std::string, Routine>& routines() {
  static const std::map<std::string, Routine> table = {
      {"erf", [](const Args& a) { return zferf(a[0]); }},
      {"erfc", [](const Args& a) { return zferfc(a[0]); }},
      {"ndtr", [](const Args& a) { return zprbnrm(a[0]); }},
      {"log_ndtr", [](const Args& a) { return log_normal_part(a[0], 0); }},
      {"log_ndtr_upper", [](const Args& a) { return log_normal_part(a[0], 1); }},
      {"log_npdf", [](const Args& a) { return log_normal_part(a[0], 2); }},
      {"mills",
       [](const Args& a) {
         double r;
         return zmillsr(a[0], &r) == 0 ? r : failed;
       }},
      {"ndtri", [](const Args& a) { return zprobit(a[0]); }},
      {"log1p", [](const Args& a) { return zln1px(a[0]); }},
      {"logaddexp", [](const Args& a) { return zlnSumOfExp(a[0], a[1]); }},
      {"invgauss_cdf", [](const Args& a) { return zprbigs(a[0], a[1]); }},
      {"mixture_log_cdf", [](const Args& a) { return mixture(a, 0); }},
      {"mixture_log_sf", [](const Args& a) { return mixture(a, 1); }},
      {"mixture_log_pdf", [](const Args& a) { return mixture(a, 2); }},
      {"mixture_quantile", [](const Args& a) { return mixture(a, 3); }},
      {"quad_gauss",
       [](const Args& a) {
         // The exact integral is s * sqrt(2 * pi), about 2.5066 for s = 1. Passing s as the
         // initial step scales the sampling to the width of the bell.
         const double c = a[0], s = a[1];
         return integrate(quadrature_map::whole_line, c, s, 0, 0,
                          [=](double x) { return std::exp(-(x - c) * (x - c) / (2 * s * s)); });
       }},
      {"quad_cauchy",
       [](const Args& a) {
         // The centre lies one unit inside the half line that starts at a[0]. The exact value is
         // pi/2 - atan(a[0]), so pi/2 for a start at 0.
         return integrate(quadrature_map::half_line, a[0] + 1, 1, a[0], 0, [](double x) { return 1 / (1 + x * x); });
       }},
      {"quad_gamma",
       [](const Args& a) {
         const double k = a[0];
         // The integrand peaks at k - 1, so the centre goes there unless that is less than one
         // unit past the lower limit. With k = 5, a lower limit of 0 gives centre 4, and a lower
         // limit of 10 gives 11.
         return integrate(quadrature_map::half_line, std::max(k - 1, a[1] + 1), 1, a[1], 0,
                          [=](double x) { return std::pow(x, k - 1) * std::exp(-x); });
       }},
      {"quad_power",
       [](const Args& a) {
         const double e = a[0];
         // Taking fabs lets the interval reach below zero: pow of a negative base with a
         // fractional exponent would be NaN.
         return integrate(quadrature_map::finite, (a[1] + a[2]) / 2, 1, a[1], a[2],
                          [=](double x) { return std::pow(std::fabs(x), e); });
       }},
      {"quad_log",
       [](const Args&) {
         // The integrand grows without bound towards 0, yet its integral over 0 to 1 is exactly 1.
         // The row needs no inputs, only the expected value and the tolerance.
         return integrate(quadrature_map::finite, 0.5, 1, 0, 1, [](double x) { return -std::log(x); });
       }},
      {"gammaln", [](const Args& a) { return zlgamma(a[0]); }},
      {"digamma",
       [](const Args& a) {
         double psi;
         return zdigama(a[0], &psi) == 0 ? psi : failed;
       }},
      {"trigamma",
       [](const Args& a) {
         int32_t pole;
         // ztigama returns its value directly and reports a pole through the second argument, so
         // the flag is read after the call and turned into `failed`.
         const double v = ztigama(a[0], &pole);
         return pole ? failed : v;
       }},
      {"gammainc",
       [](const Args& a) {
         double p, q, d;
         // Rows carry the shape first and x second, as in gamma_log, but zigamma takes x first,
         // hence the swapped indexes.
         return zigamma(a[1], a[0], &p, &q, &d) == 0 ? p : failed;
       }},
      {"gammaincc",
       [](const Args& a) {
         double p, q, d;
         return zigamma(a[1], a[0], &p, &q, &d) == 0 ? q : failed;
       }},
      {"gamma_logpdf",
       [](const Args& a) {
         double d;
         return zldngam(a[1], a[0], &d) == 0 ? d : failed;
       }},
      {"gamma_log_lower", [](const Args& a) { return gamma_log(a, gamma_request::probabilities, 0); }},
      {"gamma_log_upper", [](const Args& a) { return gamma_log(a, gamma_request::probabilities, 1); }},
      {"gamma_integrated_log_upper", gamma_integrated},
      {"gamma_quantile", [](const Args& a) { return gamma_log(a, gamma_request::quantile, 3); }},
      {"chdtrc", [](const Args& a) { return zpgx2(a[0], static_cast<int64_t>(a[1])); }},
      {"betaln", [](const Args& a) { return zlbeta(a[0], a[1]); }},
      {"betainc",
       [](const Args& a) {
         double i, d;
         return zibeta(a[0], a[1], a[2], &i, &d) == 0 ? i : failed;
       }},
      {"beta_log_lower", [](const Args& a) { return beta_log(a, beta_request::probabilities, 0); }},
      {"beta_log_upper", [](const Args& a) { return beta_log(a, beta_request::probabilities, 1); }},
      {"beta_logpdf",
       [](const Args& a) {
         double d;
         return zldnbet(a[0], a[1], a[2], &d) == 0 ? d : failed;
       }},
      {"beta_integrated_log_lower", beta_integrated},
      {"betaincinv",
       [](const Args& a) {
         double x;
         return zprobin(a[0], a[1], a[2], &x) == 0 ? x : failed;
       }},
      {"beta_quantile", [](const Args& a) { return beta_log(a, beta_request::quantile, 3); }},
      {"fdtri",
       [](const Args& a) {
         double f;
         return zqf(a[0], a[1], a[2], &f) == 0 ? f : failed;
       }},
  };
  return table;
}

// Runs every row of one table; each failing row is reported with its line.
void check_table(const std::string& name) {
  const std::string path = std::string(YOL_SOURCE_DIR) + "/tests/subs/references/" + name + ".tsv";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::string line;
  int rows = 0;
  // The number counts skipped comment and blank lines too, so a failure message names the real
  // line of the file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string routine;
    fields >> routine;
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // The last word is the tolerance or "fail" and the one before it the expected value, so two
    // words are the least a row can have. This also guarantees that values.back() below has an
    // element.
    ASSERT_GE(words.size(), 2u) << name << ":" << number;
    std::vector<double> values;
    // Stops before the last word, since stod would throw on "fail". For "erf 0 0 1e-15" it
    // collects 0 and 0; the second is then taken off as the expected value, leaving one argument.
    for (size_t i = 0; i + 1 < words.size(); ++i) values.push_back(std::stod(words[i]));
    const double expected = values.back();
    values.pop_back();
    const auto found = routines().find(routine);
    ASSERT_NE(found, routines().end()) << "unknown routine " << routine;
    const double actual = found->second(values);
    ++rows;
    // A "fail" row passes only when the wrapper returned `failed`. Its expected column is still
    // parsed, so it must hold a number, but is not compared.
    if (words.back() == "fail") {
      EXPECT_EQ(actual, failed) << name << ":" << number << " " << line << " answered " << actual;
      continue;
    }
    const double tolerance = std::stod(words.back());
    // A positive tolerance is relative: 1e-12 with an expected 200 allows 2e-10. A negative one is
    // absolute, so -1e-10 allows 1e-10 whatever the size. An expected 0 also makes it absolute, as
    // a relative bound would be 0.
    const double allowed = tolerance < 0 || expected == 0 ? std::fabs(tolerance) : tolerance * std::fabs(expected);
    // A NaN answer fails here, because no comparison with NaN holds. EXPECT lets the remaining
    // rows run, unlike the ASSERT checks above, which leave the table.
    EXPECT_LE(std::fabs(actual - expected), allowed)
        << name << ":" << number << " " << line << "\n  got " << std::setprecision(17) << actual
        << ", relative error " << std::fabs(actual - expected) / std::fabs(expected);
  }
  // Without this, a table holding only comments would pass having tested nothing.
  EXPECT_GT(rows, 0) << path;
}

TEST(ReferenceTables, Normal) { check_table("normal"); }
TEST(ReferenceTables, Mixture) { check_table("mixture"); }
TEST(ReferenceTables, Quadrature) { check_table("quadrature"); }
TEST(ReferenceTables, Gamma) { check_table("gamma"); }
TEST(ReferenceTables, Beta) { check_table("beta"); }

}  // namespace
