// The beta distribution on the log scale. The log of the tail the continued
// fraction computes is kept; the other tail comes from ln(1 - e^t), so the
// small tail never underflows before its logarithm is taken.
#include "subs/include/zlogbet.h"

#include <algorithm>
#include <cmath>

#include "subs/beta_internal.h"
#include "subs/include/zhrdys.h"
#include "subs/include/zibeta.h"
#include "subs/include/zprbnrm.h"
#include "subs/numeric_constants.h"

namespace {

constexpr double least_tolerance = 5.551115123125785e-16;
constexpr double lowest_point = 2.225073858507202e-293;
constexpr double highest_point = 0.9999999999999889;
constexpr double highest_p = 0.9999999894632878;

// Keeps the log of the computed tail as it is and derives the other one from it. A log_tail of ln
// 0.25 gives ln 0.75 for the other; one of -800 stays -800 although its exponential is 0, and the
// other tail's log is then 0.
void set_tails(BetaLogRequest* r, bool upper_computed, double log_tail) {
  const double other = zln1px(-std::exp(log_tail));
  r->log_lower = upper_computed ? other : log_tail;
  r->log_upper = upper_computed ? log_tail : other;
}

double log_density_term(double x, double a, double b) {
  return (a - 1.0) * std::log(x) + (b - 1.0) * zln1px(-x) - zlbeta(a, b);
}

// Multiplies the density term, side.y and the fraction t by adding their logs. A factor that fails
// or is not positive returns 1 before the method or the tails are written, so the next method
// starts from an untouched result.
int32_t continued_fraction(BetaLogRequest* r) {
  const beta_detail::Side side = beta_detail::choose_side(r->x, r->a, r->b);
  double t;
  if (beta_detail::fraction_factor(side, r->tolerance, 399, &t) != 0 || !(t > 0)) return 1;
  r->method = beta_method::fraction;
  set_tails(r, side.upper, log_density_term(r->x, r->a, r->b) + std::log(side.y) + std::log(t));
  return 0;
}

// u^(P-1)/(1 + u)^(P+Q)/B(P, Q) relative to e^(running scale), which only rises.
int32_t beta_integrand(double u, void* context, double* value) {
  auto* r = static_cast<BetaLogRequest*>(context);
  QuadratureRequest* q = r->integration;
  const double log_value =
      (r->integrand_p - 1.0) * std::log(u) - (r->integrand_p + r->integrand_q) * zln1px(u) - r->integrand_log_beta;
  if (std::isnan(log_value)) return 1;
  if (log_value > q->integrand_scale) {
    if (std::fabs(log_value) > 2147483647.0) return 1;  // beyond the scale's range
    // Truncation goes toward zero: a log of 3.7 sets the scale to 3 and returns e^0.7, about 2.01.
    // BetaIntegration adds the scale back after taking the log of the estimate.
    q->integrand_scale = static_cast<int32_t>(log_value);
  }
  *value = std::exp(log_value - q->integrand_scale);
  return 0;
}

int32_t paulson(BetaLogRequest* r) {
  if (!beta_detail::large_shapes(r->a, r->b)) return 1;
  double lp, lq, ld;
  if (zlognrm(beta_detail::paulson_z(r->x, r->a, r->b), &lp, &lq, &ld) != 0) return 1;
  r->method = beta_method::paulson;
  r->log_lower = lp, r->log_upper = lq;
  return 0;
}

int32_t compute_probability(BetaLogRequest* r) {
  // The moments are kept between calls, so whoever changes a or b has to clear moments_known. For
  // a = 2 and b = 3 the mean is 0.4 and the deviation 0.2.
  if (!r->moments_known) {
    const double s = r->a + r->b;
    r->mean = r->a / s;
    r->sd = std::sqrt(r->a * r->b / (s * s * (s + 1.0)));
    r->moments_known = 1;
  }
  r->tolerance = std::max(r->tolerance, least_tolerance);
  if (r->a > numk::two_to_53 || r->b > numk::two_to_53) return 1;
  if (r->x == 0 || r->x == 1) {
    // The ends: only a density that stays finite there is answered.
    const bool at_zero = r->x == 0;
    if ((at_zero ? r->a : r->b) != 1) return 1;
    r->log_density = std::log(at_zero ? r->b : r->a);
    r->log_lower = at_zero ? -numk::largest : 0.0;
    r->log_upper = at_zero ? 0.0 : -numk::largest;
    return 0;
  }
  if (continued_fraction(r) == 0 || BetaIntegration(r) == 0 || paulson(r) == 0) return 0;
  return 1;
}

int32_t compute_density(BetaLogRequest* r) { return zldnbet(r->x, r->a, r->b, &r->log_density); }

// Evaluates at x = exp(-exp(-v)) clipped to the bound points: 0, 1 when the
// evaluation failed, 2 or 3 when a bound was reached on the wrong side of the target.
int32_t evaluate_at(BetaLogRequest* r, double v, double target, double* logit) {
  // The map takes any real v into 0 to 1 and rises with v: v = 0 gives 0.368 and v = 2 gives
  // 0.873.
  double x = std::exp(-std::exp(-v));
  r->bound_hit = 0;
  if (x <= lowest_point) x = lowest_point, r->bound_hit = 1;
  if (x >= highest_point) x = highest_point, r->bound_hit = 2;
  r->x = x;
  if (compute_probability(r) != 0) return 1;
  *logit = r->log_lower - r->log_upper;
  if (r->bound_hit == 1 && target < *logit) return 2;
  if (r->bound_hit == 2 && target > *logit) return 3;
  return 0;
}

// Fallback when the direct iteration fails. Works on v and on the logit ln(lower / upper): unit
// steps until the target lies between two points, then secant steps through the latest two.
// evaluate_at stores x in the request, so the last point evaluated is the answer.
int32_t log_scale_search(BetaLogRequest* r) {
  r->method = beta_method::log_scale;
  if (r->a < 0.001 || r->b < 0.001 || r->p == 0 || r->p > highest_p) return 1;
  const double target = std::log(r->p) - zln1px(-r->p);
  double v1 = -std::log(-std::log(std::clamp(r->guess, lowest_point, highest_point))), logit1;
  if (evaluate_at(r, v1, target, &logit1) != 0) return 1;
  const double direction = logit1 < target ? 1.0 : -1.0;
  double v2 = v1, logit2 = logit1;
  int32_t steps = 0;
  while ((logit2 - target) * direction < 0) {
    if (++steps > 30) return 1;
    v1 = v2, logit1 = logit2;
    v2 += direction;
    if (evaluate_at(r, v2, target, &logit2) != 0) return 1;
  }
  for (int32_t pass = 0; pass < 30; ++pass) {
    // Equal logits would divide by zero below. This also accepts a first guess that hits the
    // target exactly, since the stepping loop is then not entered.
    if (logit2 == logit1) return 0;
    const double v = v2 + (target - logit2) * (v2 - v1) / (logit2 - logit1);
    double logit;
    if (!std::isfinite(v) || evaluate_at(r, v, target, &logit) != 0) return 1;
    const bool close = std::fabs(logit - logit2) < r->tolerance * std::fabs(target);
    const bool small_step = std::fabs(v - v2) < 1e-07 * std::fabs(v);
    v1 = v2, logit1 = logit2, v2 = v, logit2 = logit;
    if (close || small_step) return 0;
  }
  return 1;
}

// The log lower probabilities at the two bound points must enclose ln p.
int32_t check_bounds(BetaLogRequest* r) {
  const double p = r->p;
  r->x = lowest_point;
  if (compute_probability(r) != 0) return 1;
  r->lower_bound_log = r->log_lower;
  r->x = highest_point;
  if (compute_probability(r) != 0) return 1;
  r->upper_bound_log = r->log_lower;
  const double log_p = std::log(p);
  if (log_p < r->lower_bound_log) return 2;
  if (log_p > r->upper_bound_log) return 3;
  return 0;
}

int32_t compute_quantile(BetaLogRequest* r) {
  if (r->p == 0 || r->p == 1) {
    r->x = r->p;
    return 0;
  }
  if (check_bounds(r) != 0) return 1;
  // For p above 0.5 the mirrored problem is solved: p = 0.9 with shapes 2 and 5 becomes tail 0.1
  // with shapes 5 and 2, and the root comes back as 1 - root.
  const bool swap = r->p > 0.5;
  const double tail = swap ? 1.0 - r->p : r->p;
  const double p = swap ? r->b : r->a, q = swap ? r->a : r->b;
  bool halley;
  const double start = beta_detail::inverse_start(tail, p, q, &halley);
  r->guess = swap ? 1.0 - start : start;
  double root;
  if (beta_detail::inverse_iterate(tail, p, q, start, halley, &root) == 0) {
    r->method = beta_method::halley;
    r->x = swap ? 1.0 - root : root;
    return 0;
  }
  return log_scale_search(r);
}

bool verify(BetaLogRequest* r) {
  if (r->flags == 0) r->flags = beta_request::probabilities;
  if (r->flags < 0 || r->flags > 7) return false;
  if (!std::isfinite(r->a) || !std::isfinite(r->b) || r->a <= 0 || r->b <= 0) return false;
  // x is checked whenever probabilities or density are asked for, even if a quantile will replace
  // it. Both range tests come out false for NaN, which is thereby refused.
  if ((r->flags & (beta_request::probabilities | beta_request::density)) && !(r->x >= 0 && r->x <= 1))
    return false;
  return !(r->flags & beta_request::quantile) || (r->p >= 0 && r->p <= 1);
}

}  // namespace

int32_t BetaIntegration(BetaLogRequest* r) {
  const double x = r->x;
  // Below the mean the upper tail is integrated, otherwise the lower one, by swapping the shapes
  // and inverting the odds x / (1 - x). With x = 0.2, a = 2 and b = 3 the mean is 0.4, so the
  // integral runs from 0.25 upward.
  const bool upper = x < r->a / (r->a + r->b);
  r->integrand_p = upper ? r->a : r->b;
  r->integrand_q = upper ? r->b : r->a;
  r->integrand_log_beta = zlbeta(r->a, r->b);
  QuadratureRequest q{};
  q.map_kind = quadrature_map::half_line;
  q.lower = upper ? x / (1.0 - x) : (1.0 - x) / x;
  q.centre = upper ? 1.1 * (1.0 - x) : 1.1 * x;
  q.initial_step = 1.0;
  q.tolerance = 1e-13;
  q.max_levels = 10;
  q.convergence = quadrature_mode::relative;
  q.base = std::exp(1.0);
  q.running_scale = 1;
  q.sum_scale = q.integrand_scale = quadrature_scale_start;
  q.context = r;
  q.integrand = beta_integrand;
  // The integrand reaches the scale through this pointer; q lives on this stack frame, so the
  // pointer is cleared before returning.
  r->integration = &q;
  double estimate;
  const int32_t st = zhrdys(&q, &estimate);
  r->integration = nullptr;
  if (st != 0 || !(estimate > 0) || !std::isfinite(q.lower)) return 1;
  r->method = beta_method::integration;
  set_tails(r, upper, std::log(estimate) + q.integrand_scale);
  return 0;
}

int32_t zlogbet(BetaLogRequest* r) {
  if (!verify(r)) return 1;
  const int32_t flags = r->flags;
  // The quantile comes first because it leaves its x in the request, and the probabilities and
  // density below are then taken at that x.
  if (flags & beta_request::quantile) {
    const int32_t st = compute_quantile(r);
    r->flags = flags;
    if (st != 0) return 1;
  }
  if (flags & beta_request::probabilities)
    if (compute_probability(r) != 0) return 1;
  if (flags & beta_request::density) return compute_density(r);
  return 0;
}
