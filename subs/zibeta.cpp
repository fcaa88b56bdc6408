// The beta family. The incomplete beta function runs one continued fraction on
// the side of the distribution where it converges fast; the inverse starts
// from a normal-based guess and refines it with Newton's or Halley's step.
#include "subs/include/zibeta.h"

#include <algorithm>
#include <cmath>

#include "subs/beta_internal.h"
#include "subs/include/zigamma.h"
#include "subs/include/zprbnrm.h"
#include "subs/numeric_constants.h"

namespace {

constexpr double fraction_tolerance = 8.881784197001256e-16;
constexpr int32_t fraction_passes = 399;
constexpr double least_density = 5.562684646268004e-305;

bool usable3(double x, double a, double b) {
  return std::isfinite(x) && std::isfinite(a) && std::isfinite(b);
}

}  // namespace

namespace beta_detail {

// Far enough above the mean, the fraction runs on 1 - x with the shapes exchanged, since I_x(a, b)
// = 1 - I_(1-x)(b, a). The first test means two standard deviations: for x = 0.9, a = 2, b = 3,
// 4.5 exceeds 2 + 2 = 4, so y = 0.1, p = 3, q = 2. A p below 1 is raised by 1, which
// fraction_factor undoes.
Side choose_side(double x, double a, double b) {
  Side s{};
  s.upper = (a + b) * x > a + 2.0 * std::sqrt(a * b / (a + b + 1.0)) || (a + b) * x + 6.0 * x > a + 3.0;
  s.y = s.upper ? 1.0 - x : x;
  s.p = s.upper ? b : a;
  s.q = s.upper ? a : b;
  s.raised = s.p < 1;
  if (s.raised) s.p += 1.0;
  return s;
}

// Finds t such that density * y * t is the probability on the chosen side. For a raised p the
// recurrence back to the original shape, p - 1, brings in the 1 - y term.
int32_t fraction_factor(const Side& side, double tolerance, int32_t passes, double* t) {
  const double p = side.p, q = side.q, y = side.y;
  const double r = (1.0 - y) / y;
  const double g = 2.0 * r;
  double k = 2.0 * p * r, l = -p * (q - 1.0), m = p - q, i0 = p + q, n = p + q, rr = p * (p + 1.0) * r;
  double s = 1.0, w = 1.0, u = 0.0, v = 1.0, previous = 1.0;
  for (int32_t pass = 0; pass < passes; ++pass) {
    k += g;
    const double yy = rr + k;
    w = s + (l / rr) * w;
    s = w + (i0 / yy) * s;
    u = v + (l / rr) * u;
    v = u + (i0 / yy) * v;
    const double c = s == 0 ? numk::largest : v / s;
    int exponent;
    std::frexp(s, &exponent);
    // All four values are scaled by the same power of two, which leaves the ratio v / s unchanged.
    if (exponent > 354 || exponent < -354) {
      s = std::ldexp(s, -exponent), w = std::ldexp(w, -exponent);
      u = std::ldexp(u, -exponent), v = std::ldexp(v, -exponent);
    }
    // After j passes l = -(p + j)(q - 1 - j), i0 = (j + 1)(p + q + j) and rr = (p + 2j)(p + 2j +
    // 1) r, built by additions. So m and n must step before l and i0 use them: with p = 2, q = 3
    // the first pass takes l from -4 to -3 and i0 from 5 to 12.
    m += 2.0, n += 2.0, k += g;
    rr = yy + k, i0 += n, l += m;
    if (!std::isfinite(c)) return 1;
    if (std::fabs(c - previous) < tolerance * c) {
      *t = side.raised ? ((1.0 - y) + c * y * (p + q - 1.0) / p) / (p - 1.0) : c / p;
      return 0;
    }
    previous = c;
  }
  return 1;
}

double paulson_z(double x, double a, double b) {
  const double w = std::cbrt(b * x / (a * (1.0 - x)));
  return (w * (1.0 - 1.0 / (9.0 * b)) - (1.0 - 1.0 / (9.0 * a))) / std::sqrt(1.0 / (9.0 * a) + w * w / (9.0 * b));
}

bool large_shapes(double a, double b) { return (a > 5000 && b > 100) || (b > 5000 && a > 100); }

double inverse_start(double alpha, double p, double q, bool* halley) {
  const double y = std::sqrt(-2.0 * std::log(alpha));
  const double z = y - (2.30753 + 0.27061 * y) / (1.0 + (0.99229 + 0.04481 * y) * y);
  *halley = p > 1 && q > 1;
  if (*halley) {
    const double r = (z * z - 3.0) / 6.0;
    const double s = 1.0 / (2.0 * p - 1.0), t = 1.0 / (2.0 * q - 1.0);
    const double h = 2.0 / (s + t);
    const double w = z * std::sqrt(h + r) / h - (t - s) * (r + 0.8333 - 0.6666 / h);
    return p / (p + q * std::exp(2.0 * w));
  }
  const double x0 = p / (p + q) - z * std::sqrt(p * q / ((p + q) * (p + q) * (p + q + 1.0)));
  return x0 < 1e-09 ? std::pow(alpha, 1.0 / p) : x0;
}

int32_t inverse_iterate(double alpha, double p, double q, double x0, bool halley, double* root) {
  double x = x0;
  for (int32_t evaluation = 0; evaluation < 30; ++evaluation) {
    double value, density;
    if (zibeta(x, p, q, &value, &density) != 0) return 1;
    double next;
    if (density >= least_density) {
      double denominator = density;
      if (halley) denominator += (alpha - value) / 2.0 * ((p - 1.0) / x - (q - 1.0) / (1.0 - x));
      next = x - (value - alpha) / denominator;
    } else {
      // Without a usable density the step aims at an end, and the two lines below turn that into
      // half the distance to it: from x = 0.2, 1 becomes 0.6 and 0 becomes 0.1. They also pull
      // back a step that overshoots.
      next = value > alpha ? 0.0 : 1.0;
    }
    if (next >= 1.0) next = (1.0 + x) / 2.0;
    if (next <= 0.0) next = x / 2.0;
    if (!std::isfinite(next)) return 1;
    // The test judges x, but the root returned is next, which already has one more correction
    // applied.
    if (std::fabs(alpha - value) < 1e-07 * alpha) {
      *root = next;
      return 0;
    }
    x = next;
  }
  return 1;
}

}  // namespace beta_detail

double zlbeta(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b) || a <= 0 || b <= 0) return 99.0;
  const double g = std::max(a, b), s = std::min(a, b);
  if (g < 15.0) return zlgamma(g) + zlgamma(s) - zlgamma(a + b);
  // Stirling's large terms are cancelled algebraically here. For a = 1e10, b = 1 the separate ln
  // Gamma values are near 2e11 while the result is about -23, so subtracting them would lose most
  // of the digits.
  return (a + b - 0.5) * zln1px(-s / (a + b)) - s * std::log(g) + s + zlgamma(s) + zlgbern(g) - zlgbern(a + b);
}

int32_t zibeta(double x, double a, double b, double* result, double* density) {
  // Status 1 leaves both outputs untouched, while -1 sets them to -1 and 0.
  if (a > numk::two_to_53 || b > numk::two_to_53) return 1;
  if (!usable3(x, a, b) || x < 0 || x > 1 || a <= 0 || b <= 0) {
    *result = -1.0, *density = 0.0;
    return -1;
  }
  if (x == 0 || x == 1) {
    *result = x, *density = 0.0;
    return 0;
  }
  const double m = (a - 1.0) * std::log(x) + (b - 1.0) * zln1px(-x) - zlbeta(a, b);
  if (m < numk::exp_underflow) {
    *result = x > a / (a + b) ? 1.0 : 0.0, *density = 0.0;
    return 0;
  }
  *density = std::exp(m);
  const beta_detail::Side side = beta_detail::choose_side(x, a, b);
  double t;
  if (beta_detail::fraction_factor(side, fraction_tolerance, fraction_passes, &t) != 0) {
    if (!beta_detail::large_shapes(a, b)) {
      *result = -1.0, *density = 0.0;
      return -1;
    }
    *result = zprbnrm(beta_detail::paulson_z(x, a, b));
    return 0;
  }
  double value = *density * side.y * t;
  if (side.upper) value = 1.0 - value;
  *result = std::clamp(value, 0.0, 1.0);
  return 0;
}

int32_t zprobin(double alpha, double a, double b, double* x) {
  *x = -1.0;
  if (!usable3(alpha, a, b) || alpha < 0 || alpha > 1 || a <= 0 || b <= 0) return 1;
  if (alpha == 0 || alpha == 1) {
    *x = alpha;
    return 0;
  }
  // Solving for the smaller tail keeps the relative stopping test sharp when alpha is near 1: 0.9
  // with shapes 2 and 3 becomes 0.1 with shapes 3 and 2, and the answer is 1 - root.
  const bool swap = alpha > 0.5;
  const double tail = swap ? 1.0 - alpha : alpha;
  const double p = swap ? b : a, q = swap ? a : b;
  bool halley;
  const double x0 = beta_detail::inverse_start(tail, p, q, &halley);
  double root;
  if (beta_detail::inverse_iterate(tail, p, q, x0, halley, &root) != 0) return 1;
  *x = swap ? 1.0 - root : root;
  return 0;
}

double zqunf(double alpha, double df1, double df2) {
  if (!(df1 > 0) || !(df2 > 0) || !(alpha > 0 && alpha <= 1) || !std::isfinite(df1) || !std::isfinite(df2))
    return -1.0;
  double x;
  // The upper tail of F at f is I_x(df2 / 2, df1 / 2) with x = df2 / (df2 + df1 f), which the last
  // line solves for f. With df1 = df2 = 2 and alpha = 0.25, x = 0.25 and f = 3.
  if (zprobin(alpha, df2 / 2.0, df1 / 2.0, &x) != 0) return -1.0;
  if (x == 0) return numk::largest;
  return df2 * (1.0 - x) / (df1 * x);
}

int32_t zqf(double p, double df1, double df2, double* f) {
  *f = zqunf(1.0 - p, df1, df2);
  return *f < 0 ? 1 : 0;
}

int32_t zldnbet(double x, double a, double b, double* log_density) {
  if (!usable3(x, a, b) || x < 0 || x > 1 || a <= 0 || b <= 0) return 1;
  // At an end the log density is given only when the shape belonging to that end is 1; otherwise
  // the value is missing although the status is still 0.
  if (x == 0) {
    *log_density = a == 1 ? std::log(b) : numeric_missing();
  } else if (x == 1) {
    *log_density = b == 1 ? std::log(a) : numeric_missing();
  } else {
    *log_density = (a - 1.0) * std::log(x) + (b - 1.0) * zln1px(-x) - zlbeta(a, b);
  }
  return 0;
}
