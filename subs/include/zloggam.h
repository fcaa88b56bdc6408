// The gamma distribution on the log scale: log probabilities, log density and
// quantile (shape a, scale 1), falling back on numerical integration when the
// series and continued fractions do not converge.
#pragma once
#include <cstdint>

struct QuadratureRequest;

struct GammaLogRequest {
  int32_t flags;         // gamma_request: 1 log probabilities, 2 log density, 4 quantile
  double p;              // the probability whose quantile is wanted
  double x;              // the point; the output of a quantile request
  double shape;          // a
  double log_lower;      // ln P(a, x)
  double log_upper;      // ln Q(a, x)
  double log_density;    // ln of x^(a-1) e^-x / Gamma(a)
  double tolerance;      // raised to at least 8.881784197001256e-16
  double shape_working;  // working
  double series;         // working: the last series or fraction (then its log)
  int32_t method;        // gamma_method: the last method used
  double growth;         // 1.5, set by the quantile's start
  double shrink;         // 0.7
  QuadratureRequest* integration;  // while the integration runs
  double quantile_floor;           // raised to at least 2.225073858507202e-305 / tolerance
};

namespace gamma_request {
constexpr int32_t probabilities = 1;
constexpr int32_t density = 2;
constexpr int32_t quantile = 4;
}  // namespace gamma_request
namespace gamma_method {
constexpr int32_t series = 0;
constexpr int32_t asymptotic = 1;
constexpr int32_t wilson_hilferty = 2;
constexpr int32_t upper_fraction = 3;
constexpr int32_t lower_fraction = 4;
constexpr int32_t integration = 5;
}  // namespace gamma_method

// Status 0, or 1: refused flags or arguments, exhausted iterations, a failed
// integration, or a log probability above 0.
int32_t zloggam(GammaLogRequest* request);
// The branches alone, each filling log_lower and log_upper (status 1 when it
// does not converge): the lower series, the upper and lower continued
// fractions, the asymptotic expansion and the integration of the upper tail.
int32_t zsergam(GammaLogRequest* request);
int32_t zcnf1gm(GammaLogRequest* request);
int32_t zcnf2gm(GammaLogRequest* request);
int32_t zasgam(GammaLogRequest* request);
int32_t zintgam(GammaLogRequest* request);
