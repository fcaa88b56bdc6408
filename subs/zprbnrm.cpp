// The normal distribution functions. erf and erfc are Cody's rational
// Chebyshev approximations over three ranges; the far tails are carried as
// logarithms so that nothing underflows before the caller takes its log.
#include "subs/include/zprbnrm.h"

#include <algorithm>
#include <cmath>

#include "subs/numeric_constants.h"

namespace {

// Cody's coefficients: small range (|x| <= 0.46875).
constexpr double small_num[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                                 3.20937758913846947e03, 1.85777706184603153e-1};
// The denominators' leading coefficient is 1 and is not stored, so each Horner loop starts the
// denominator from the bare variable. The numerator's leading coefficient sits in its last slot,
// and the constant terms sit just before it.
constexpr double small_den[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                                 2.84423683343917062e03};
// Middle range (0.46875 < |x| <= 4).
constexpr double mid_num[9] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                               2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                               2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double mid_den[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                               1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                               3.43936767414372164e03, 1.23033935480374942e03};
// Large range: the asymptotic form in 1/x^2.
constexpr double big_num[6] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                               1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double big_den[5] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                               6.05183413124413191e-2, 2.33520497626869185e-3};

constexpr double small_limit = 0.46875;
constexpr double tiny_square = 4.2e-16;
constexpr double erf_one_limit = 1003.7843389118009;
constexpr double mills_tolerance = 5.551115123125785e-16;
constexpr int32_t mills_passes = 100;

// Gives erf(y)/y as a rational function of y squared, so the caller multiplies by the signed x to
// restore the sign. When y is negligible the square is dropped and the result is
// 3209.3776/2844.2368 = 1.12838, the slope 2/sqrt(pi) of erf at 0.
double small_ratio(double y) {
  const double ysq = y > tiny_square ? y * y : 0.0;
  double num = small_num[4] * ysq;
  double den = ysq;
  for (int32_t i = 0; i < 3; ++i) {
    num = (num + small_num[i]) * ysq;
    den = (den + small_den[i]) * ysq;
  }
  return (num + small_num[3]) / (den + small_den[3]);
}

// Horner evaluation in y itself, not its square, so y must be non-negative. The result still lacks
// the factor exp(-y*y), which tail supplies.
double middle_ratio(double y) {
  double num = mid_num[8] * y;
  double den = y;
  for (int32_t i = 0; i < 7; ++i) {
    num = (num + mid_num[i]) * y;
    den = (den + mid_den[i]) * y;
  }
  return (num + mid_num[7]) / (den + mid_den[7]);
}

// 1/sqrt(pi) minus the asymptotic rational form: erfc(y) = exp(-y^2)/y times this.
double asymptotic_factor(double y) {
  const double ysq = 1.0 / (y * y);
  double num = big_num[5] * ysq;
  double den = ysq;
  for (int32_t i = 0; i < 4; ++i) {
    num = (num + big_num[i]) * ysq;
    den = (den + big_den[i]) * ysq;
  }
  return numk::one_over_sqrt_pi - ysq * (num + big_num[4]) / (den + big_den[4]);
}

// erfc(|x|) beyond the small range.
double tail(double y) {
  if (y <= 4.0) return std::exp(-y * y) * middle_ratio(y);
  // Once exp(-y*y) would underflow the tail counts as exactly 0, so calerf then gives 1 or -1 for
  // erf and 0 or 2 for erfc.
  if (y > erf_one_limit || y * y > -numk::exp_underflow) return 0.0;
  return std::exp(-y * y) / y * asymptotic_factor(y);
}

// Coefficients run from the highest power down to the constant. Near s = 0 the quotient is
// therefore 1.4757/1, the slope zprobit needs around the median.
constexpr double probit_n[8] = {0.00023850990628812184, 0.007748014532123519, 0.09433047102597236,
                                0.5906175347671243,     2.0524292014826053,   3.926527220876258,
                                3.827787912267809,      1.4756646266356057};
constexpr double probit_d[8] = {0.00023846672191006805, 0.007472090148248392, 0.08675117268832777,
                                0.5155497927835685,     1.6853868285749263,   3.0193046324086072,
                                2.757985744718407,      1.0};
constexpr double probit_m[9] = {2.2366406817573622e-07, 1.4756630668977935, 2.9349133839409465,
                                2.302486886454419,      0.9208235553699621, 0.1971184884114817,
                                0.021322238814693088,   0.0009933095513250212, 1.3896718225467155e-05};
constexpr double probit_l[8] = {1.0,
                                2.152916059924272,
                                1.8195065884540687,
                                0.7785719242838022,
                                0.1775558927085442,
                                0.020255719894916695,
                                0.000977052221781334,
                                1.389640654034189e-05};

}  // namespace

// Both kinds come from one evaluation at |x|, and symmetry handles negative x. For x = -1 the tail
// is 0.1573, so erf is -0.8427 and erfc is 1.8427.
void calerf(double x, double* result, int32_t kind) {
  if (numeric_unusable(x) || (kind != calerf_kind::erf && kind != calerf_kind::erfc)) {
    *result = numeric_missing();
    return;
  }
  const double y = std::fabs(x);
  if (y <= small_limit) {
    // Here |erf| stays below one half, so taking 1 - erf for the complement loses no significant
    // digits.
    const double erf = x * small_ratio(y);
    *result = kind == calerf_kind::erf ? erf : 1.0 - erf;
    return;
  }
  const double t = tail(y);
  if (kind == calerf_kind::erf) {
    const double erf = (0.5 - t) + 0.5;
    *result = x < 0 ? -erf : erf;
  } else {
    *result = x < 0 ? 2.0 - t : t;
  }
}

double zferf(double x) {
  double result;
  calerf(x, &result, calerf_kind::erf);
  return result;
}

double zferfc(double x) {
  double result;
  calerf(x, &result, calerf_kind::erfc);
  return result;
}

double zprbnrm(double x) {
  if (numeric_unusable(x)) return numeric_missing();
  // The two branches protect the lower tail. At x = -10 the probability is about 7.6e-24, and 1 +
  // erf would cancel to 0, while erfc keeps its full relative precision.
  if (x > 0) return (1.0 + zferf(x * numk::one_over_sqrt2)) / 2.0;
  return zferfc(-x * numk::one_over_sqrt2) / 2.0;
}

// Computes the Mills ratio, the upper tail probability divided by the density, for positive x.
// Returns 0 on success and 1 for unusable input or no convergence; in the latter case ratio still
// holds the last convergent.
int32_t zcnfmill(double x, double* ratio) {
  if (numeric_unusable(x) || x <= 0) {
    *ratio = numeric_missing();
    return 1;
  }
  if (x > 1e8) {  // 1/x to double precision; x^2 below would overflow far out
    *ratio = 1.0 / x;
    return 0;
  }
  // Convergents A/B of 1/(x + 1/(x + 2/(x + ...))), kept normalised by B.
  double a_prev = 1.0, b_prev = x;            // 1/x
  double a = x, b = x * x + 1.0;              // x/(x^2 + 1)
  // The three divisions must come before b becomes 1, since they need its old value. The same
  // ordering matters in the loop, where a_prev and b_prev take the old a and b.
  a_prev /= b, b_prev /= b, a /= b, b = 1.0;  // same ratios, bounded sizes
  double previous = a;
  for (int32_t k = 2; k < 2 + mills_passes; ++k) {
    // For x = 5 the convergents start 1/5 = 0.2 and 5/26 = 0.1923, and k = 2 gives 27/140 =
    // 0.19286. They fall alternately above and below the limit, so the gap between neighbours
    // bounds the error.
    const double a_next = x * a + k * a_prev;
    const double b_next = x * b + k * b_prev;
    a_prev = a / b_next, b_prev = b / b_next, a = a_next / b_next, b = 1.0;
    const double current = a;
    if (std::fabs(current - previous) <= mills_tolerance * current) {
      *ratio = current;
      return 0;
    }
    previous = current;
  }
  *ratio = a;
  return 1;
}

int32_t zmillsr(double x, double* ratio) {
  if (numeric_unusable(x)) {
    *ratio = numeric_missing();
    return 1;
  }
  // The continued fraction converges quickly from here on, and it avoids multiplying a huge
  // exponential by a vanishing probability.
  if (x >= 5.0) return zcnfmill(x, ratio);
  // The factor is the reciprocal of the density. At x = 0 it is 2.5066, and half of that gives the
  // ratio 1.2533. Below -10 the upper tail probability equals 1 in double precision, so the
  // multiplication is skipped.
  const double factor = std::exp(x * x / 2.0 + numk::ln_sqrt_2pi);
  *ratio = x < -10.0 ? factor : factor * zprbnrm(-x);
  return 0;
}

// Works out the smaller tail first, derives the larger one from it, then assigns them to log_p and
// log_q by the sign of x. If the Mills ratio fails, just the density has been written, so check
// the status before using the others.
int32_t zlognrm(double x, double* log_p, double* log_q, double* log_density) {
  if (numeric_unusable(x)) {
    *log_p = *log_q = *log_density = numeric_missing();
    return 1;
  }
  *log_density = -x * x / 2.0 - numk::ln_sqrt_2pi;
  const double y = std::fabs(x);
  double far_tail;  // ln(1 - Phi(|x|))
  if (y >= 5.0) {
    double ratio;
    if (zmillsr(y, &ratio) != 0) return 1;
    // Adding logarithms keeps the result finite where the probability itself is too small for a
    // double. At |x| = 40 this is about -3.69 - 800.92 = -804.61.
    far_tail = std::log(ratio) + *log_density;
  } else {
    far_tail = std::log(zferfc(y * numk::one_over_sqrt2) / 2.0);
  }
  const double near_tail = zln1px(-std::exp(far_tail));
  *log_p = x <= 0 ? far_tail : near_tail;
  *log_q = x <= 0 ? near_tail : far_tail;
  return 0;
}

// Computes ln(1 + x) without losing a small x in the addition: x = 1e-20 returns about 1e-20, not
// 0. At x = -1 the result is minus infinity.
double zln1px(double x) {
  if (numeric_unusable(x) || x < -1.0) return numeric_missing();
  if (std::fabs(x) > 0.03125) return std::log(x + 1.0);
  // With u = 2x/(2 + x), ln(1 + x) is u + u^3/12 + ..., which the rational correction below
  // continues.
  const double u = x / (x / 2.0 + 1.0);
  const double u2 = u * u;
  return u + u * u2 * (0.08333333333333427 - 0.0023812878804825234 * u2) / (1.0 - 0.178575454351365 * u2);
}

double zlnSumOfExp(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return numeric_missing();
  // Besides being a shortcut, this handles two equal infinities, whose difference would be NaN in
  // the general path.
  if (a == b) return a + numk::ln2;
  const double m = std::max(a, b);
  const double d = std::min(a, b);
  // Factoring out the larger term leaves an exponent of at most 0, so nothing overflows. For -1000
  // and -1001 the result is -1000 + ln(1.3679) = -999.687.
  return m + zln1px(std::exp(d - m));
}

// With clip equal to 1, a sum that rounding has pushed above ln(1) = 0 is cut back, so it stays a
// valid log probability.
double LogSumOfExpProb(double a, double b, int32_t clip) {
  const double sum = zlnSumOfExp(a, b);
  return clip == 1 && sum > 0 ? 0.0 : sum;
}

// Newton's method on ln Phi(z) = ln p, which stays well scaled for tiny p. For p = 1e-20 it starts
// at -9.60 and settles near -9.26. The fallback, about -37.52, is returned when the iteration
// fails.
double szprobit(double p) {
  const double fallback = -std::sqrt(-2.0 * std::log(2.225073858507202e-306));
  if (numeric_unusable(p) || p <= 0 || p >= 1) return numeric_missing();
  const double log_p = std::log(p);
  double z = -std::sqrt(-2.0 * log_p);
  for (int32_t pass = 1; pass <= 30; ++pass) {
    double lp, lq, ld;
    if (zlognrm(z, &lp, &lq, &ld) != 0) return fallback;
    const double miss = lp - log_p;
    const bool met = std::fabs(miss) < 1e-12 * std::fabs(log_p);
    // The derivative of ln Phi is density over probability, so the step multiplies by the inverse
    // ratio, formed from logarithms. The step is applied even when the tolerance has just been
    // met.
    z -= miss * std::exp(lp - ld);
    if (met) return pass < 30 ? z : fallback;
  }
  return fallback;
}

double zprobit(double p) {
  if (numeric_unusable(p) || p < 0 || p > 1) return numeric_missing();
  if (p == 0) return -std::sqrt(1416.792837);
  if (p == 1) return 7.941345326170997;
  if (p < 1e-16) return szprobit(p);
  const double e = std::min(p, 1.0 - p);
  // The shift is sqrt(2 ln 2), which makes s vanish at p = 0.5. Up to e = 0.01, where s is about
  // 1.86, the fit is in 1/s; nearer the median it is in s.
  const double s = std::sqrt(-2.0 * std::log(e)) - 1.1774100225154747;
  double magnitude;
  if (e > 0.01) {
    magnitude = s * polynomial(probit_n, 8, s) / polynomial(probit_d, 8, s);
  } else {
    const double h = 1.0 / s;
    magnitude = s * polynomial(probit_m, 9, h) / polynomial(probit_l, 8, h);
  }
  return p <= 0.5 ? -magnitude : magnitude;
}

// Distribution function of the inverse Gaussian with mean 1: one normal probability plus
// exp(2*shape) times another.
double zprbigs(double x, double shape) {
  if (numeric_unusable(x) || numeric_unusable(shape) || shape <= 0) return numeric_missing();
  if (x <= 0) return 0.0;
  const double r = std::sqrt(shape);
  const double root = std::sqrt(x);
  const double a = r * (root - 1.0 / root);
  const double o = r * (root + 1.0 / root) * numk::one_over_sqrt2;
  double second;
  if (o > 4.0) {
    // Merging the exponents before exp avoids overflow, since the sum equals -a*a/2 and cannot be
    // positive beyond rounding. For shape 500 and x = 1, exp(1000) overflows, yet the merged
    // exponent is 0. In the other branch o <= 4 keeps 2*shape at 16 or less.
    const double exponent = 2.0 * shape - o * o;
    second = exponent < numk::exp_underflow ? 0.0 : std::exp(exponent) / o * asymptotic_factor(o) / 2.0;
  } else {
    second = std::exp(2.0 * shape) * zferfc(o) / 2.0;
  }
  return zprbnrm(a) + second;
}
