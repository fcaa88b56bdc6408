// The trapezoidal integrator. The first level lays the abscissae out from the
// centre in both directions until each direction's terms no longer matter;
// every later level halves the step and evaluates only the new points, so the
// first level fixes how far each direction reaches.
#include "subs/include/zhrdys.h"

#include <algorithm>
#include <cmath>

#include "subs/numeric_constants.h"

namespace {

constexpr int32_t first_level_count = 10000;
constexpr int32_t first_level_terms = 10001;
constexpr int32_t least_evaluation_limit = 32767;
constexpr int32_t lower_side = 0, upper_side = 1;

// The partial sums, all relative to base^(sum_scale) with the running scale on.
struct Sums {
  double centre = 0;
  double side[2] = {0, 0};
  double recent[3] = {0, 0, 0};  // magnitudes of a direction's last three terms
  double origin = 0;              // t0 (whole line) or g0 (the other maps)
  int64_t accumulated[2] = {0, 0};
};

// Follows a raised integrand scale: every partial sum is brought to it.
int32_t follow_scale(QuadratureRequest* q, Sums* s) {
  if (!q->running_scale || q->integrand_scale <= q->sum_scale) return 0;
  // With base 10 and a scale raised from 0 to 2 the factor is 10^-2, so a partial sum of 500
  // becomes 5. A base below 1 makes the exponent positive, and growth past exp_limit is reported
  // as a failure.
  const double exponent =
      -q->log_base * (static_cast<double>(q->integrand_scale) - static_cast<double>(q->sum_scale));
  q->sum_scale = q->integrand_scale;
  if (exponent >= numk::exp_limit) return 1;
  const double factor = exponent < numk::exp_underflow ? 0.0 : std::exp(exponent);
  for (double* v : {&s->centre, &s->side[0], &s->side[1], &s->recent[0], &s->recent[1], &s->recent[2],
                    &q->estimate, &q->new_sum, &q->last_term})
    *v *= factor;
  return 0;
}

bool significant(const QuadratureRequest& q) {
  return std::fabs(q.last_term) > q.tolerance * std::fabs(q.reference);
}

// One term: the integrand at the map variable origin (+ or *) e^offset, times the map's weight.
int32_t term_at(QuadratureRequest* q, Sums* s, double offset, double* term) {
  double x, weight;
  bool at_limit = false;
  if (q->map_kind == quadrature_map::whole_line) {
    x = s->origin + offset, weight = 1.0;
    if (std::fabs(x) > numk::big) return 1;
  } else {
    const double g = s->origin * std::exp(offset);
    if (!(g <= numk::big)) return 1;
    if (q->map_kind == quadrature_map::half_line) {
      x = q->lower + g, weight = g;
      at_limit = x == q->lower;
    } else {
      // As g runs from 0 to infinity, x runs from lower to upper. The weight is dx/dt without the
      // factor upper - lower, which range_factor supplies: on [0, 10], g = 1 gives x = 5 and
      // weight 0.25, and the derivative is 0.25 * 10 = 2.5.
      x = (q->lower + q->upper * g) / (1.0 + g), weight = g / ((1.0 + g) * (1.0 + g));
      at_limit = x == q->lower || x == q->upper;
    }
  }
  // Far out, x rounds onto an end of the interval, where the integrand may be singular, so it is
  // not called and the term counts as 0. Under strict_limit this is a failure while the last
  // evaluated term still matters.
  if (at_limit) {
    *term = 0.0;
    return q->strict_limit && significant(*q) ? 1 : 0;
  }
  double value;
  if (q->integrand(x, q->context, &value) != 0 || std::isnan(value)) return 1;
  // This has to follow the integrand call, which may have raised the scale: the sums must match
  // the new value before the caller adds the term to them.
  if (follow_scale(q, s) != 0) return 1;
  *term = value * weight;
  q->last_term = *term;
  return 0;
}

// The first level's terms of one direction, until the last three no longer count.
int32_t add_first(QuadratureRequest* q, Sums* s, int32_t side) {
  const double direction = side == upper_side ? 1.0 : -1.0;
  s->recent[0] = s->recent[1] = s->recent[2] = 0;
  for (int32_t k = 1; k <= first_level_terms; ++k) {
    double term;
    if (term_at(q, s, direction * k * q->step, &term) != 0) return 1;
    s->side[side] += term;
    if (std::fabs(s->side[side]) > numk::big) {
      q->failed = 1;
      return 1;
    }
    // Slot k % 3 held the term from three steps back, so the array is a ring of the latest
    // magnitudes. Before k = 3 it still has unfilled zeros, and summing three terms keeps one
    // chance zero of an oscillating integrand from ending the direction.
    s->recent[k % 3] = std::fabs(term);
    const double running = std::fabs(s->centre + s->side[0] + s->side[1]);
    if (k >= 3 && s->recent[0] + s->recent[1] + s->recent[2] <= q->third_tolerance * running) {
      q->counts[side] = std::min(k, first_level_count);
      return 0;
    }
  }
  q->counts[side] = first_level_count;
  return 0;
}

// Chooses the origin so that offset 0 falls on the requested centre where the map allows it. For
// the half-line and finite maps q->centre is overwritten with g0, so a request that is run again
// needs its centre set afresh.
int32_t set_up_map(QuadratureRequest* q, Sums* s) {
  switch (q->map_kind) {
    case quadrature_map::whole_line:
      s->origin = q->centre;
      return 0;
    case quadrature_map::half_line:
      s->origin = q->centre - q->lower > 0 ? q->centre - q->lower : q->initial_step;
      break;
    case quadrature_map::finite:
      q->range = q->upper - q->lower;
      if (std::fabs(q->centre - q->upper) < numk::smallest_sd * std::fabs(q->upper)) {
        s->origin = 1.0;
      } else {
        s->origin = (q->centre - q->lower) / (q->upper - q->centre);
        if (s->origin < 0) s->origin = 1.0;
      }
      break;
    default:
      return 1;
  }
  q->centre = s->origin;
  return s->origin > numk::big || !std::isfinite(s->origin) ? 1 : 0;
}

double range_factor(const QuadratureRequest& q) { return q.map_kind == quadrature_map::finite ? q.range : 1.0; }

int32_t first_level(QuadratureRequest* q, Sums* s) {
  if (set_up_map(q, s) != 0) return 1;
  q->reference = 1.0;
  if (term_at(q, s, 0.0, &s->centre) != 0) return 1;
  if (!(std::fabs(s->centre) >= 1.0 / (q->tolerance * numk::largest))) return 1;
  if (q->running_scale) q->reference += q->sum_scale;
  if (add_first(q, s, upper_side) != 0 || add_first(q, s, lower_side) != 0) return 1;
  q->estimate = q->step * (s->side[0] + s->side[1] + s->centre) * range_factor(*q);
  return 0;
}

// The estimate in the form convergence is judged on.
double compared(const QuadratureRequest& q) {
  // With the running scale on, two levels may be relative to different powers of the base, so the
  // logarithms of their true sizes are compared: base 10, estimate 0.5 and sum_scale 3 give
  // log10(500) = 2.699.
  if (!q.running_scale) return q.estimate;
  return std::log(std::fabs(q.estimate)) * q.reciprocal_log_base + q.sum_scale;
}

// One halving: the new points of both directions. Status 1 past the evaluation limit.
int32_t refine(QuadratureRequest* q, Sums* s) {
  // Counts double with each level. From 10000 the totals are 10000, 30000 and 70000, so under the
  // least limit of 32767 the third halving is refused before it evaluates anything. The 2^29 bound
  // keeps a doubled count within int32_t.
  const int64_t limit = std::max(q->evaluation_limit, least_evaluation_limit);
  for (int32_t side : {lower_side, upper_side}) {
    s->accumulated[side] += q->counts[side];
    if (s->accumulated[side] > limit || q->counts[side] > (1 << 29)) return 1;
  }
  q->previous_step = q->step;
  q->step /= 2.0;
  q->new_sum = 0;
  for (int32_t side : {lower_side, upper_side}) {
    const double direction = side == upper_side ? 1.0 : -1.0;
    // The offsets are odd multiples of the halved step, which earlier levels skipped. With count 3
    // and an old step of 1 they are 0.5, 1.5, 2.5 and 3.5: j includes counts[side], so here the
    // last one lies beyond the old outermost point at 3.
    for (int32_t j = 0; j <= q->counts[side]; ++j) {
      double term;
      if (term_at(q, s, direction * (2.0 * j + 1.0) * q->step, &term) != 0) return 1;
      q->new_sum += term;
      if (std::fabs(q->new_sum) > numk::big) {
        q->failed = 1;
        return 1;
      }
    }
    q->counts[side] *= 2;
  }
  // The trapezoidal sum at half the step is the mean of the old estimate and the old step times
  // the new values, so no earlier point is evaluated again.
  q->estimate = (q->estimate + q->previous_step * q->new_sum * range_factor(*q)) / 2.0;
  return 0;
}

bool converged(const QuadratureRequest& q, double factor, double old_value, double new_value) {
  const double change = std::fabs(old_value - new_value);
  if (q.convergence == quadrature_mode::relative_or_absolute)
    return change < std::max(factor * std::fabs(new_value), q.tolerance);
  if (q.convergence != quadrature_mode::relative) return false;
  if (change < factor * std::fabs(new_value)) return true;
  return q.running_scale && q.tiny_integral && std::fabs(new_value) < q.tolerance;
}

}  // namespace

int32_t zhrdys(QuadratureRequest* q, double* result) {
  if (!q->integrand || !(q->tolerance > 0) || !std::isfinite(q->tolerance) || !(q->initial_step > 0) ||
      !std::isfinite(q->initial_step) || !std::isfinite(q->centre))
    return 1;
  // For analytic integrands a halved step roughly squares the error, so the change between levels
  // may stay well above the tolerance: 1e-12 gives a factor of 1e-6, or 1e-9 with fine tuning.
  const double factor = std::pow(q->tolerance, q->tuning == quadrature_fine_tuning ? 0.75 : 0.5);
  q->third_tolerance = q->tolerance * 0.33333333333333;
  q->new_sum = 0;
  q->counts[0] = q->counts[1] = first_level_count;
  if (q->running_scale) {
    if (!(q->base > 0) || q->base == 1.0) return 1;
    q->log_base = std::log(q->base);
    q->reciprocal_log_base = 1.0 / q->log_base;
  }
  q->step = q->initial_step;
  q->level = 0;
  Sums sums;
  if (first_level(q, &sums) != 0) return 1;
  while (q->level < q->max_levels) {
    if (q->failed) return 1;
    ++q->level;
    const double old_value = compared(*q);
    if (refine(q, &sums) != 0) return 1;
    const double new_value = compared(*q);
    q->achieved = new_value == 0 ? numk::big : std::fabs(old_value - new_value) / std::fabs(new_value);
    // With the running scale on, the result is relative to base^sum_scale, and the caller has to
    // apply that power.
    if (converged(*q, factor, old_value, new_value)) {
      *result = q->estimate;
      return 0;
    }
  }
  return 1;
}
