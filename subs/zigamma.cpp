// The gamma family. Below 15, ln Gamma reduces its argument to [1, 2] and uses
// two rational forms; above, Stirling's series. The incomplete gamma function
// chooses a series, a continued fraction or, for shapes of a billion and more
// near the centre, the Wilson-Hilferty normal approximation.
#include "subs/include/zigamma.h"

#include <cmath>

#include "subs/include/zprbnrm.h"
#include "subs/gamma_internal.h"
#include "subs/numeric_constants.h"

namespace {

constexpr double unit_tolerance = 1.110223024625157e-16;
constexpr double ln_gamma_three_halves = 0.12078223763524522;  // -ln Gamma(1.5)

// Coefficients run from the highest power down to the constant. At z = 0 the ratio is the last
// pair, -0.5772 / 1, which is the slope of ln Gamma at 1; n2 and d2 do the same about 2.
constexpr double n1[7] = {0.002126546376940967, 0.05692342633165193, 0.36252537533106266, 0.7494577256954738,
                          0.2079812846119617,   -0.8017986934675778, -0.5772156649015329};
constexpr double d1[7] = {0.0005124543681927987, 0.026724016735058816, 0.31469269123782706, 1.4276752135116328,
                          2.9550965510668346,    2.8139668163177345,   1.0};
constexpr double n2[7] = {9.627912858833401e-05, 0.004410493669232917, 0.05678875296955259, 0.3098673634213962,
                          0.8058203645027399,    0.9712118746069075,   0.42278433509846713};
constexpr double d2[7] = {2.1326962979603636e-05, 0.0016767266689027731, 0.03194668377437606,
                          0.24611091348667924,    0.8949255863507323,    1.5344580849517535,
                          1.0};

constexpr double digamma_bernoulli[8] = {0.08333333333333333, -0.008333333333333333, 0.003968253968253968,
                                         -0.004166666666666666, 0.007575757575757576, -0.0210927960927961,
                                         0.08333333333333333,  -0.443259803921569};
constexpr double psi_zero = 1.4616321449683622;
constexpr double psi_num[7] = {4.6358835743887255e-07, 0.0002457423193842438, 0.008905175232167111,
                               0.10584618401804752,    0.5378360457327382,    1.204498326430075,
                               0.9676722454476212};
constexpr double psi_den[7] = {5.07487259536148e-05, 0.002693446899164847, 0.04399281485507783,
                               0.31252643484142645,  1.067560678680108,    1.7022927992025696,
                               1.0};
constexpr double trigamma_num[6] = {-1.3926211662443963e-15, 8.552400851648394e-05, 0.002253271559834363,
                                    0.0223858766303939,      0.0993741848240434,    0.16628453574995825};
constexpr double trigamma_den[6] = {8.552400846207363e-05, 0.002766415611841837, 0.035912632976248214,
                                    0.23383445541222814,   0.7635231680342955,   1.0};
constexpr double pi = 3.141592653589793;

// sin(pi x) and cos(pi x) with the argument reduced exactly, so that integers
// give 0 (a pole) however large they are.
double reduced_half_turns(double x) { return x - 2.0 * std::nearbyint(x / 2.0); }
double sin_pi(double x) { return std::sin(pi * reduced_half_turns(x)); }
double cos_pi(double x) { return std::cos(pi * reduced_half_turns(x)); }

double digamma_asymptotic(double x) {
  const double h = 1.0 / (x * x);
  double series = digamma_bernoulli[7];
  for (int32_t i = 6; i >= 0; --i) series = digamma_bernoulli[i] + h * series;
  return std::log(x) - 0.5 / x - h * series;
}

double trigamma_positive(double f) {
  if (f > 1e35) return 1.0 / f;
  if (f > 25.0) {
    const double h = 1.0 / f, h2 = h * h;
    const double inner = -1.0 / 30 + h2 * (1.0 / 42 + h2 * (-1.0 / 30 + h2 * (5.0 / 66 - 691.0 * h2 / 2730)));
    return h * (1.0 + h * (0.5 + h * (1.0 / 6 + h2 * inner)));
  }
  // The recurrence trigamma(f) = trigamma(f + 1) + 1 / f^2 brings f into [5, 6). From 3.2 it adds
  // 1 / 3.2^2 and 1 / 4.2^2 and ends at 5.2. On the way down f is reduced first, because the term
  // belongs to the smaller argument.
  double shift = 0;
  while (f < 5.0) shift += 1.0 / (f * f), f += 1.0;
  while (f >= 6.0) f -= 1.0, shift -= 1.0 / (f * f);
  const double t = f - 6.5;
  return polynomial(trigamma_num, 6, t) / polynomial(trigamma_den, 6, t) + shift;
}

}  // namespace

// What Stirling's leading terms leave out of ln Gamma(x). It stands apart so that zlbeta and
// log_term can cancel those terms algebraically. The series is asymptotic and poor for small x;
// the calls here pass 10 or more.
double zlgbern(double x) {
  const double w = 1.0 / (x * x);
  return (1.0 / x) *
         (0.08333333333333333 +
          w * (-0.002777777777777778 +
               w * (0.0007936507936507937 +
                    w * (-0.0005952380952380953 + w * (0.0008417508417508417 - 0.0019175269175269176 * w)))));
}

double zlgamma(double x) {
  if (numeric_unusable(x)) return numeric_missing();
  if (x <= 0) return -99.0;
  if (std::fabs(x - 1.0) < unit_tolerance || std::fabs(x - 2.0) < unit_tolerance) return 0.0;
  if (x >= 15.0) return (x - 0.5) * std::log(x) - x + numk::ln_sqrt_2pi + zlgbern(x);
  // k collects the factor in Gamma(x) = k Gamma(o). For x = 4.2 it becomes 3.2 * 2.2 * 1.2 = 8.448
  // with o = 1.2; for x = 0.5 it is 2 with o = 1.5.
  double o = x, k = 1.0;
  while (o < 1.0) k /= o, o += 1.0;
  while (o > 2.0) o -= 1.0, k *= o;
  if (std::fabs(x - std::trunc(x) - 0.5) < unit_tolerance) return std::log(k) - ln_gamma_three_halves;
  double z, value;
  // ln Gamma is 0 at 1 and at 2. Each form carries a factor z that vanishes at its own root, so
  // small results near it keep their relative accuracy.
  if (o < 1.5) {
    z = o - 1.0;
    value = z * polynomial(n1, 7, z) / polynomial(d1, 7, z);
  } else {
    z = o - 2.0;
    value = z * polynomial(n2, 7, z) / polynomial(d2, 7, z);
  }
  return value + std::log(k);
}

int32_t zdigama(double x, double* psi) {
  *psi = numeric_missing();
  if (numeric_unusable(x)) return 1;
  double reflection = 0;
  if (x < 0.5) {
    const double half = 0.5 - x;
    if (-x > numk::two_to_53) return 1;
    // l is the integer nearest to -x, so x + l is the signed distance to the closest pole: x =
    // -2.3 gives l = 2 and -0.3. Arguments below -2^53 were refused above because doubles there
    // are integers.
    const double l = std::floor(half);
    if (std::fabs(x + l) < 1e-12 * std::fmax(1.0, -x)) return 1;
    // Uses psi(x) = psi(1 - x) - pi cot(pi x); the rest of the function then works on 1 - x, which
    // is above 0.5. This must be computed before x is replaced.
    reflection = -pi * cos_pi(x) / sin_pi(x);
    x = 1.0 - x;
  }
  if (x >= 20.0) {
    *psi = digamma_asymptotic(x) + reflection;
    return 0;
  }
  // Each step down uses psi(x) = psi(x - 1) + 1 / (x - 1): 3.5 collects 1 / 2.5 and 1 / 1.5 and
  // ends at 1.5.
  double shift = 0;
  while (x > 2.0) x -= 1.0, shift += 1.0 / x;
  while (x < 1.0) shift -= 1.0 / x, x += 1.0;
  // Expanding about the positive root of psi makes the factor f vanish there, so values close to 0
  // stay accurate.
  const double f = x - psi_zero;
  *psi = f * polynomial(psi_num, 7, f) / polynomial(psi_den, 7, f) + shift + reflection;
  return 0;
}

double ztigama(double x, int32_t* pole) {
  *pole = 0;
  if (numeric_unusable(x)) {
    *pole = 1;
    return numeric_missing();
  }
  if (x < 0.5) {
    const double s = sin_pi(x);
    // The -1e35 is a marker and not a value, so callers have to look at *pole first; it is also 1
    // for an unusable x.
    if (std::fabs(s) < 1e-12) {
      *pole = 1;
      return -1e35;
    }
    const double r = pi / s;
    return r * r - trigamma_positive(1.0 - x);
  }
  return trigamma_positive(x);
}

namespace gamma_detail {

// The log of x^(m-1) e^-x / Gamma(m). When x is within 30% of a large m, the second form cancels
// the large parts beforehand: at x = m = 1e6 the first would subtract numbers near 1e7 to reach
// about -7.8.
double log_term(double x, double m, double m_minus_1) {
  if (m < 10.0 || std::fabs(x / m - 1.0) > 0.3) return m_minus_1 * std::log(x) - x - zlgamma(m);
  return m_minus_1 * std::log(x / m) - 0.5 * std::log(m) + (m - x) - zlgbern(m) - numk::ln_sqrt_2pi;
}

// m - 1 is passed separately because forming it from a + 1 would round: with a = 1e-20, (a + 1) -
// 1 is 0 and the power of x would be lost.
double raised_log_term(double x, double a) { return a < 1 ? log_term(x, a + 1.0, a) : log_term(x, a, a - 1.0); }

bool wilson_hilferty_band(double x, double m) {
  return m >= 1e9 && std::fabs(x - m) <= 0.7 * std::sqrt(m) + 0.02 * m;
}

double wilson_hilferty_z(double x, double m) {
  const double r = x / m;
  return (std::cbrt(r) - (1.0 - 1.0 / (9.0 * m))) * std::sqrt(9.0 * m);
}

// Gives S with P(m, x) = F S, where F = exp(log_term). The terms are positive, so nothing cancels,
// and they shrink from the start when x <= m. For x = m = 1 the sum 1 + 1/2 + 1/6 + ... tends to
// 1.718, and times e^-1 that is 0.632.
int32_t lower_series(double x, double m, int32_t max_terms, double tolerance, double* sum) {
  double term = x / m, total = term;
  for (int32_t k = 1; k < max_terms; ++k) {
    term *= x / (m + k);
    total += term;
    if (term <= tolerance * total) {
      *sum = total;
      return 0;
    }
  }
  return 1;
}

// Forward recurrence of A/B, rescaled by a power of 2 when the denominator
// leaves [tiny, big]; `next` gives the k-th partial numerator and denominator.
template <typename Next>
int32_t continued_fraction(Next next, int32_t first, int32_t last, double tolerance, double* value) {
  double a_prev = 1.0, b_prev = 0.0, a = 0.0, b = 1.0, previous = numk::largest;
  for (int32_t k = first; k < last; ++k) {
    double an, bn;
    next(k, &an, &bn);
    const double a_next = bn * a + an * a_prev, b_next = bn * b + an * b_prev;
    a_prev = a, b_prev = b, a = a_next, b = b_next;
    const double size = std::fabs(b);
    if (size > numk::big || (size < numk::tiny && size > 0)) {
      int exponent;
      std::frexp(size, &exponent);
      a_prev = std::ldexp(a_prev, -exponent), b_prev = std::ldexp(b_prev, -exponent);
      a = std::ldexp(a, -exponent), b = std::ldexp(b, -exponent);
    }
    // A zero denominator only leaves this convergent undefined; the recurrence itself can go on to
    // the next one.
    if (b == 0) continue;
    const double current = a / b;
    if (!std::isfinite(current)) return 1;
    if (std::fabs(current - previous) <= tolerance * std::fabs(current)) {
      *value = current;
      return 0;
    }
    previous = current;
  }
  return 1;
}

// Legendre's fraction: Q(m, x) = F x C with F = exp(log_term(x, m)); *c = x times the fraction.
int32_t upper_fraction(double x, double m, int32_t passes, double tolerance, double* c) {
  // For m = 1 the second partial numerator is 0, so the fraction stays at 1 / x, *c is 1 and Q is
  // F = e^-x, the exponential tail.
  auto next = [&](int32_t k, double* an, double* bn) {
    const int32_t n = k - 1;  // the first partial numerator is 1
    *an = n == 0 ? 1.0 : -n * (n - m);
    *bn = x + 2.0 * n + 1.0 - m;
  };
  double fraction;
  if (continued_fraction(next, 1, passes + 1, tolerance, &fraction) != 0) return 1;
  *c = x * fraction;
  return 0;
}

// The fraction for the lower function: P(m, x) = F S, *s = x times
// 1/(m - m x/(m+1 + x/(m+2 - (m+1)x/(m+3 + 2x/(m+4 - ...))))).
int32_t lower_fraction(double x, double m, int32_t first, int32_t passes, double tolerance, double* s) {
  auto next = [&](int32_t k, double* an, double* bn) {
    // n numbers the partial quotients from 1 whatever first is. The integer halves pick the
    // multipliers: n = 2 and 4 give -m x and -(m + 1) x, n = 3 and 5 give x and 2x.
    const int32_t n = k - first + 1;
    *bn = m + n - 1;
    if (n == 1) {
      *an = 1.0;
    } else if (n % 2 == 0) {
      *an = -(m + n / 2 - 1) * x;
    } else {
      *an = (n - 1) / 2 * x;
    }
  };
  double fraction;
  if (continued_fraction(next, first, passes + 1, tolerance, &fraction) != 0) return 1;
  *s = x * fraction;
  return 0;
}

}  // namespace gamma_detail

namespace {

int32_t gamma_failure(double* lower, double* upper, double* density) {
  *lower = *upper = -2.0;
  *density = 0.0;
  return 1;
}

constexpr double gamma_tolerance = 5.551115123125785e-16;

}  // namespace

double wilhil(double a, double x, double* upper) {
  const double m = a, r = x / m;
  if (r > 1000.0) return *upper = 0.0, 1.0;
  if (r < 0.001) return *upper = 1.0, 0.0;
  const double z = gamma_detail::wilson_hilferty_z(x, m);
  const double nine_m = 9.0 * m;
  const double phi = 0.3989422804014327 * std::exp(-z * z / 2.0);
  const double k =
      phi * ((z * z / 3.0 - 1.0) * z / 4.0 - (7.0 - z * z * (z * z + 4.0)) / (15.0 * std::sqrt(nine_m))) / nine_m;
  // The tail on the side of z is the smaller one; it is computed directly and the other is its
  // complement, so a tiny probability is not lost by subtracting from 1.
  const double g = zprbnrm(-std::fabs(z));
  if (z > 0) {
    *upper = g - k;
    return 1.0 - *upper;
  }
  const double lower = g + k;
  *upper = 1.0 - lower;
  return lower;
}

int32_t zigamma(double x, double a, double* lower, double* upper, double* density) {
  if (numeric_unusable(x) || numeric_unusable(a) || a < 0 || x < 0) return gamma_failure(lower, upper, density);
  if (a == 0) return *lower = 1, *upper = 0, *density = 0, 0;
  if (x == 0) return *lower = 0, *upper = 1, *density = a == 1 ? 1 : 0, 0;
  const double m = a < 1 ? a + 1 : a;
  const double v = gamma_detail::raised_log_term(x, a);
  // The exponent is bounded first, so an extreme argument gives 0 or the largest double instead of
  // overflowing in exp.
  const double f = v < -numk::exp_limit ? 0.0 : v > numk::exp_limit ? numk::largest : std::exp(v);
  double p, q;
  if (gamma_detail::wilson_hilferty_band(x, m)) {
    p = wilhil(m, x, &q);
  } else if (x <= m || x <= 1) {
    double s;
    const int32_t st = m < 1e9 ? gamma_detail::lower_series(x, m, 2000, gamma_tolerance, &s)
                               : gamma_detail::lower_fraction(x, m, 2, 1000, gamma_tolerance, &s);
    if (st != 0) return gamma_failure(lower, upper, density);
    p = f * s, q = 1.0 - p;
  } else {
    double c;
    if (gamma_detail::upper_fraction(x, m, 1000, gamma_tolerance, &c) != 0)
      return gamma_failure(lower, upper, density);
    q = f * c, p = 1.0 - q;
  }
  // The work was done for shape a + 1, and P(a, x) = P(a + 1, x) + f undoes that. For a = 0.5, x =
  // 1, f is 0.4151 and the lower value becomes 0.4276 + 0.4151 = 0.8427.
  if (a < 1) {
    p += f, q -= f;
    *density = f * a / x;
  } else {
    *density = f;
  }
  // This condition must agree with the branches above. The side that was computed is clamped and
  // the other formed from it, so an upper tail of 1e-20 from the fraction survives, where 1 - p
  // would give 0.
  const bool lower_computed = x <= m || x <= 1 || gamma_detail::wilson_hilferty_band(x, m);
  if (lower_computed) {
    *lower = std::fmin(std::fmax(p, 0.0), 1.0), *upper = 1.0 - *lower;
  } else {
    *upper = std::fmin(std::fmax(q, 0.0), 1.0), *lower = 1.0 - *upper;
  }
  return 0;
}

// The chi-square upper tail is the upper gamma function at half of x and half of df: x = 4, df = 2
// gives e^-2 = 0.1353. A negative x comes back as missing because zigamma refuses it.
double zpgx2f(double x, double df) {
  if (!(df > 0)) return numeric_missing();
  double lower, upper, density;
  if (zigamma(x / 2.0, df / 2.0, &lower, &upper, &density) != 0) return numeric_missing();
  return upper;
}

double zpgx2(double x, int64_t df) { return zpgx2f(x, static_cast<double>(df)); }

int32_t zldngam(double x, double a, double* log_density) {
  if (numeric_unusable(x) || numeric_unusable(a) || x < 0 || a <= 0) return 1;
  // Shape 1 has density 1 here, so its log is 0; for other shapes the value is missing while the
  // status stays 0.
  if (x == 0) {
    *log_density = a == 1 ? 0.0 : numeric_missing();
    return 0;
  }
  *log_density = gamma_detail::log_term(x, a, a - 1.0);
  return 0;
}
