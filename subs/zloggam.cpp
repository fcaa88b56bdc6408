// The gamma distribution on the log scale. Each method computes the log of the
// tail it is accurate for and takes the other tail from it, so that neither
// tail underflows before its logarithm is taken.
#include "subs/include/zloggam.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "subs/gamma_internal.h"
#include "subs/include/zhrdys.h"
#include "subs/include/zigamma.h"
#include "subs/include/zprbnrm.h"
#include "subs/numeric_constants.h"

namespace {

constexpr double least_tolerance = 8.881784197001256e-16;
constexpr double probability_tolerance = 5.551115123125785e-16;
constexpr double least_floor = 2.225073858507202e-305;
constexpr double least_point = 2.225073858507202e-308;
constexpr double highest_p = 0.9999999894632878;
constexpr double least_shape = 1e-09;

// Shapes below 1 are evaluated at one more, 0.3 at 1.3. The series, the fractions and the integral
// go back through P(a) = P(a + 1) + F and Q(a) = Q(a + 1) - F, where raised_log_term gives ln F.
double raised_shape(const GammaLogRequest& r) { return r.shape < 1 ? r.shape + 1 : r.shape; }

void set_from_lower(GammaLogRequest* r, double log_lower) {
  r->log_lower = log_lower;
  r->log_upper = zln1px(-std::exp(log_lower));
}

void set_from_upper(GammaLogRequest* r, double log_upper) {
  r->log_upper = log_upper;
  r->log_lower = zln1px(-std::exp(log_upper));
}

// The lower function from a series or fraction value s: P(m) = F s, and for a
// raised shape P(a) = F (1 + s).
int32_t lower_from(GammaLogRequest* r, double s, int32_t method) {
  r->method = method;
  if (!(s > 0)) return 1;
  const double v = gamma_detail::raised_log_term(r->x, r->shape);
  r->series = r->shape < 1 ? std::log1p(s) : std::log(s);
  set_from_lower(r, v + r->series);
  return 0;
}

int32_t wilson_hilferty(GammaLogRequest* r) {
  r->method = gamma_method::wilson_hilferty;
  double lp, lq, ld;
  if (zlognrm(gamma_detail::wilson_hilferty_z(r->x, raised_shape(*r)), &lp, &lq, &ld) != 0) return 1;
  r->log_lower = lp, r->log_upper = lq;
  return 0;
}

// Series, a continued fraction or Wilson-Hilferty, chosen as zigamma chooses.
int32_t zbsgam(GammaLogRequest* r) {
  const double m = raised_shape(*r);
  if (gamma_detail::wilson_hilferty_band(r->x, m)) return wilson_hilferty(r);
  if (r->x <= m || r->x <= 1) return m < 1e9 ? zsergam(r) : zcnf2gm(r);
  return zcnf1gm(r);
}

// The integrand of zintgam: t^(m-1) e^-t relative to e^(running scale).
int32_t fntrgam(double t, void* context, double* value) {
  auto* r = static_cast<GammaLogRequest*>(context);
  QuadratureRequest* q = r->integration;
  const double log_value = r->shape_working * std::log(t) - t;
  if (std::isnan(log_value)) return 1;
  if (log_value > q->integrand_scale) {
    if (std::fabs(log_value) > 2147483647.0) return 1;
    q->integrand_scale = static_cast<int32_t>(log_value);
  }
  *value = std::exp(log_value - q->integrand_scale);
  return 0;
}

int32_t compute_probability(GammaLogRequest* r) {
  const double a = r->shape, x = r->x;
  if (x < 0 || a <= least_shape) return 1;
  if (x == 0) {
    r->log_upper = 0;
    r->log_lower = -numk::largest;
    // The density at 0 tends to 0, infinity or 1 for a shape above, below or equal to 1; the logs
    // of 0 and infinity are written as -largest and largest.
    r->log_density = a > 1 ? -numk::largest : a < 1 ? numk::largest : 0.0;
    return 0;
  }
  r->tolerance = std::max(r->tolerance, probability_tolerance);
  // A ratio of 100 or more goes to the asymptotic series, as x = 250 with shape 2 does. Whichever
  // method is chosen, a failure passes to the integral.
  int32_t st = x / a >= 100.0 && a >= 0.5 ? zasgam(r) : zbsgam(r);
  if (st != 0) st = zintgam(r);
  if (st != 0) return 1;
  // A log above 0 would be a probability above 1 and counts as a failure.
  return r->log_lower > 0 || r->log_upper > 0 ? 1 : 0;
}

int32_t compute_density(GammaLogRequest* r) {
  return zldngam(r->x, r->shape, &r->log_density);
}

double logit(const GammaLogRequest& r) { return r.log_lower - r.log_upper; }

// Moves x by the factor until ln p is on the other side; the last two points.
int32_t bracket_quantile(GammaLogRequest* r, double log_p, double* x1, double* logit1) {
  const bool too_high = log_p < r->log_lower;
  const double factor = too_high ? r->shrink : r->growth;
  for (int32_t i = 0; i < 50; ++i) {
    *x1 = r->x, *logit1 = logit(*r);
    // On success x1 is the point before the last move and r->x the one after it, so ln p lies
    // between their values. With factors 1.5 and 0.7, fifty moves reach about 6.4e8 times the
    // start or 1.8e-8 of it.
    r->x *= factor;
    if (compute_probability(r) != 0) return 1;
    if (too_high ? log_p >= r->log_lower : log_p <= r->log_lower) return 0;
  }
  return 1;
}

int32_t compute_quantile(GammaLogRequest* r) {
  const double a = r->shape, p = r->p;
  if (a <= least_shape || !(p > 0) || p > highest_p) return 1;
  const double z = zprobit(p);
  // Wilson-Hilferty start: the quantile is near a times the cube of this. For a = 4 and p = 0.5, z
  // is 0, the bracket 0.972 and x 3.68. A bracket that is not positive gives no usable cube, so
  // the search then starts at 1.
  const double bracket = 1.0 - 1.0 / (9.0 * a) + z * std::sqrt(1.0 / (9.0 * a));
  r->x = bracket > 0 ? a * bracket * bracket * bracket : 1.0;
  r->growth = 1.5, r->shrink = 0.7;
  if (compute_probability(r) != 0) return 1;
  const double log_p = std::log(p);
  if (log_p == r->log_lower) return 0;
  double x1, logit1;
  if (bracket_quantile(r, log_p, &x1, &logit1) != 0) return 1;
  const double target = log_p - zln1px(-p);
  for (int32_t pass = 0; pass < 70; ++pass) {
    const double x2 = r->x, logit2 = logit(*r);
    const double ratio = (target - logit1) / (logit2 - logit1);
    // Secant step, linear in ln x against the logit, so x stays positive. Points 2 and 3 with
    // logits -1 and 1 and a target of 0 give 2 * sqrt(1.5), about 2.45.
    const double next = x1 * std::pow(x2 / x1, ratio);
    // Equal logits end here as well, since the ratio is then infinite or NaN.
    if (!std::isfinite(next) || next < least_point) return 1;
    r->x = next;
    if (compute_probability(r) != 0) return 1;
    // Relative step test; the floor makes it absolute for tiny x. r->x and both tails already
    // belong to next.
    if (std::fabs(next - x2) < 1e-07 * std::max(std::fabs(next), r->quantile_floor)) return 0;
    x1 = x2, logit1 = logit2;
  }
  return 1;
}

bool usable(const GammaLogRequest& r) {
  // A quantile request needs no valid x, because x is its result; the range of p is left to
  // compute_quantile.
  return std::isfinite(r.shape) && (r.flags & gamma_request::quantile ? !std::isnan(r.p) : std::isfinite(r.x));
}

}  // namespace

int32_t zsergam(GammaLogRequest* r) {
  double s;
  if (gamma_detail::lower_series(r->x, raised_shape(*r), 1999, r->tolerance, &s) != 0) return 1;
  return lower_from(r, s, gamma_method::series);
}

int32_t zcnf2gm(GammaLogRequest* r) {
  double s;
  if (gamma_detail::lower_fraction(r->x, raised_shape(*r), 2, 999, r->tolerance, &s) != 0) return 1;
  return lower_from(r, s, gamma_method::lower_fraction);
}

int32_t zcnf1gm(GammaLogRequest* r) {
  r->method = gamma_method::upper_fraction;
  double c;
  if (gamma_detail::upper_fraction(r->x, raised_shape(*r), 999, r->tolerance, &c) != 0) return 1;
  // For a raised shape Q(a) = F (C - 1), so C must exceed 1.
  const double kept = r->shape < 1 ? c - 1.0 : c;
  if (!(kept > 0)) return 1;
  r->series = std::log(kept);
  set_from_upper(r, gamma_detail::raised_log_term(r->x, r->shape) + r->series);
  return 0;
}

// Takes the upper tail as x^(a-1) e^-x / gamma(a) times 1 + (a-1)/x + (a-1)(a-2)/x^2 and so on.
// The sum leaves out the leading 1, which log1p puts back.
int32_t zasgam(GammaLogRequest* r) {
  r->method = gamma_method::asymptotic;
  const double a = r->shape, x = r->x;
  double term = 1.0, sum = 0.0;
  int32_t k = 1;
  for (; k <= 100; ++k) {
    term *= (a - k) / x;
    sum += term;
    // Must be <= and not <: for a = 1 the first term and the sum are both 0, and the series is
    // already complete.
    if (std::fabs(term) <= 1e-12 * std::fabs(sum)) break;
  }
  if (k >= 99) return 1;
  r->series = std::log1p(sum);
  set_from_upper(r, r->series - x + (a - 1.0) * std::log(x) - zlgamma(a));
  return 0;
}

int32_t zintgam(GammaLogRequest* r) {
  r->method = gamma_method::integration;
  const double m = raised_shape(*r), x = r->x;
  r->shape_working = r->shape < 1 ? r->shape : r->shape - 1.0;  // the integrand's exponent m - 1
  QuadratureRequest q{};
  q.map_kind = quadrature_map::half_line;
  q.lower = x;
  q.centre = std::max(m - 1.0, 0.0);
  // With the peak of the integrand left of x, the centre moves into the range: m = 3 and x = 6
  // give a peak at 2 and a centre at 8.
  if (q.centre < x) q.centre = x * (1.0 / m + 1.0);
  q.initial_step = 1.0 / std::max(1.0, std::log(m));
  q.tolerance = r->tolerance;
  q.max_levels = 30;
  q.convergence = quadrature_mode::relative;
  q.base = std::exp(1.0);
  q.running_scale = q.strict_limit = q.tiny_integral = 1;
  q.sum_scale = q.integrand_scale = quadrature_scale_start;
  q.context = r;
  q.integrand = fntrgam;
  r->integration = &q;
  double estimate;
  const int32_t st = zhrdys(&q, &estimate);
  r->integration = nullptr;
  if (st != 0 || !(estimate > 0)) return 1;
  double log_upper = std::log(estimate) + q.integrand_scale - zlgamma(m);
  if (r->shape < 1) {
    // Q(a) = Q(a + 1) - F: the integral must exceed the term.
    const double log_f = gamma_detail::raised_log_term(x, r->shape);
    if (!(log_upper > log_f)) return 1;
    // Forms ln(Q - F) as ln Q + ln(1 - F/Q): Q = 0.5 and F = 0.2 give ln 0.3.
    log_upper += zln1px(-std::exp(log_f - log_upper));
  }
  set_from_upper(r, log_upper);
  return 0;
}

int32_t zloggam(GammaLogRequest* r) {
  const int32_t flags = r->flags;
  if (flags <= 0 || flags > 7 || !usable(*r)) return 1;
  // The negated comparison replaces a NaN tolerance too. It has to come before the floor below,
  // which divides by the tolerance.
  if (!(r->tolerance >= least_tolerance)) r->tolerance = least_tolerance;
  r->quantile_floor = std::max(r->quantile_floor, least_floor / r->tolerance);
  r->shape_working = r->shape - 1.0;
  if (flags & gamma_request::quantile) {
    const int32_t st = compute_quantile(r);
    r->flags = flags;
    if (st != 0) return 1;
  }
  if (flags & gamma_request::probabilities)
    if (compute_probability(r) != 0) return 1;
  if (flags & gamma_request::density) return compute_density(r);
  return 0;
}
