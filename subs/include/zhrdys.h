// Numerical integration by the trapezoidal rule after a change of variable:
// over the whole line, from a lower limit to infinity, or between two limits.
// The step is halved level by level, only the new points being evaluated,
// until two successive estimates agree.
#pragma once
#include <cstdint>

// The integrand: value at x into *value; status 0 on success. With the running
// scale on, it reports its value relative to base^(integrand_scale) and raises
// that scale (never lowers it) when its log value exceeds it.
using QuadratureIntegrand = int32_t (*)(double x, void* context, double* value);

namespace quadrature_map {
constexpr int32_t whole_line = 1;  // x = t
constexpr int32_t half_line = 2;   // x = lower + g, g = g0 e^(kh)
constexpr int32_t finite = 3;      // x = (lower + upper g)/(1 + g)
}  // namespace quadrature_map
namespace quadrature_mode {
constexpr int32_t relative_or_absolute = 0;
constexpr int32_t relative = 1;  // any other mode never converges
}  // namespace quadrature_mode
constexpr int32_t quadrature_fine_tuning = 1234567;  // tolerance^(3/4) as the convergence factor
constexpr int32_t quadrature_scale_start = -2147483647;

// Filled by the caller (zeroed first) and used as working state.
struct QuadratureRequest {
  double new_sum;          // working
  double tolerance;        // relative tolerance
  double third_tolerance;  // working
  double last_term;        // working
  double reference;        // working: 1, plus the scale with the running scale on
  double lower;            // half-line and finite maps
  double upper;            // finite map
  double range;            // working: upper - lower
  double estimate;         // working; the result
  int32_t counts[2];       // working: terms towards the lower and the upper side
  int32_t failed;          // set when a sum or an abscissa overflows
  int32_t strict_limit;    // a finite limit reached while terms are significant fails
  double centre;           // the point the abscissae are laid out from
  double initial_step;     // in the map's variable
  double previous_step;    // working
  double step;             // working
  int32_t max_levels;      // step halvings allowed
  int32_t level;           // working
  int32_t map_kind;        // quadrature_map
  int32_t convergence;     // quadrature_mode
  double achieved;         // output: relative change between the last two estimates
  double base;             // base of the running scale
  double reciprocal_log_base;
  int32_t sum_scale;        // the power of the base the partial sums refer to
  int32_t integrand_scale;  // the power the integrand last reported
  int32_t running_scale;    // the integrand reports values relative to base^integrand_scale
  void* context;            // passed to the integrand
  QuadratureIntegrand integrand;
  int32_t evaluation_limit;  // on each direction's accumulated steps; below 32767 counts as 32767
  int32_t tiny_integral;     // mode 1 with the running scale: |log estimate| < tolerance converges
  int32_t tuning;            // quadrature_fine_tuning, or 0
  double log_base;           // working
};

// Status 0 with *result the estimate (relative to base^integrand_scale with the
// running scale on), or 1: the integrand failed, an abscissa or a sum
// overflowed, the centre term vanished, a finite limit was reached with
// significant terms under the strict flag, the scale left the exponent range,
// the evaluation limit or the maximum levels were exceeded, or the request is
// unusable (no integrand, an unknown map, a tolerance that is not positive).
int32_t zhrdys(QuadratureRequest* request, double* result);
