// A finite mixture of normal distributions: log distribution, log survival and
// log density at a point, or the quantile of a probability.
#pragma once
#include <cstdint>

struct NormalMixture {
  int32_t state;      // bit 0: validated (a validated record is not checked again)
  int32_t options;    // mixture_option::quantile: solve for the quantile of p
  int32_t match;      // set by the quantile solver (mixture_match)
  double x;           // the point; after a quantile request, the quantile
  double target;      // working: the log probability the solver matches
  double p;           // the probability whose quantile is wanted
  int64_t n;          // number of components
  double* weights;    // n weights in (0, 1] summing to 1
  double* means;      // n means
  double* sds;        // n standard deviations >= 0 (0 is read as 2^-26.5)
  double log_distribution;
  double log_survival;
  double log_density;
};

namespace mixture_option {
constexpr int32_t quantile = 2;
}
namespace mixture_state {
constexpr int32_t validated = 1;
}
namespace mixture_match {
constexpr int32_t log_distribution = 1;
constexpr int32_t bracketed = 2;  // the log distribution with its slope
constexpr int32_t log_survival = 3;
}

// Status: 0; a validation code (n + i: weight i outside (0, 1]; 2n + i: standard
// deviation i negative, or mean or deviation i not a finite number; 10n:
// weights not summing to 1, or no component); 1: a far tail failed (the outputs
// are missing), x or p unusable, or the quantile did not converge (x holds the
// last point); 1000: an unknown match kind; mixture_no_components: a quantile
// of a mixture with no component.
constexpr int32_t mixture_no_components = 1001;
int32_t zmxnorm(NormalMixture* request);
// The validation alone: 0 when the record is valid (it is then marked, and
// sorted by mean for a quantile request), else the code above.
int32_t VerifyQ(NormalMixture* request);
