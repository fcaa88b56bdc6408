// The beta distribution on the log scale: log probabilities, log density and
// quantile, falling back on numerical integration and a log-scale secant search.
#pragma once
#include <cstdint>

struct QuadratureRequest;

struct BetaLogRequest {
  int32_t flags;       // beta_request: 1 log probabilities at x, 2 log density, 4 quantile of p; 0 is 1
  double x;            // in [0, 1]; the output of a quantile request
  double a, b;         // the shapes, each > 0
  double log_lower;    // ln I_x(a, b)
  double log_upper;    // ln(1 - I_x(a, b))
  double log_density;  // ln of x^(a-1)(1-x)^(b-1)/B(a, b)
  double tolerance;    // raised to at least 5.551115123125785e-16
  double p;            // the probability whose quantile is wanted
  // Working fields of the family.
  double mean, sd;
  int32_t moments_known;
  int32_t bound_hit;  // of the log-scale search: 0 none, 1 lower, 2 upper
  QuadratureRequest* integration;
  double integrand_p, integrand_q, integrand_log_beta;  // the integrated tail's shapes
  double lower_bound_log, upper_bound_log;              // log lower probabilities at the bound points
  double guess;
  int32_t method;  // beta_method: the method that gave the last probabilities
};

namespace beta_request {
constexpr int32_t probabilities = 1;
constexpr int32_t density = 2;
constexpr int32_t quantile = 4;
}  // namespace beta_request
namespace beta_method {
constexpr int32_t fraction = 1;
constexpr int32_t integration = 2;
constexpr int32_t paulson = 3;
constexpr int32_t halley = 4;
constexpr int32_t log_scale = 5;
}  // namespace beta_method

// Status 0, or 1: refused arguments, a probability outside the bounds, or every
// method exhausted.
int32_t zlogbet(BetaLogRequest* request);
// The integration of one tail alone (as zlogbet falls back on it): status 1 when it fails.
int32_t BetaIntegration(BetaLogRequest* request);
