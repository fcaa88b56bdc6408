// Autocorrelation analysis of one series: autocovariances and the ACF with
// Bartlett standard errors, the PACF (Durbin-Levinson), the IACF (from an
// autoregressive fit), each with its two-standard-error indicator, normalised
// value, two-sided probability and its negative log10, and the Ljung-Box
// white-noise statistic with its chi-square probability.
#pragma once
#include <cstdint>

struct Pool;

namespace acf_flag {
constexpr int present = 0, lags = 1, counts = 2, covariances = 3;
constexpr int acf = 4, pacf = 10, iacf = 16;  // each group: value, se, indicator, normalised, probability, log probability
constexpr int white_noise = 22, white_noise_probability = 23, white_noise_log_probability = 24;
}  // namespace acf_flag

struct AutocorrelationOptions {
  uint8_t flags[25];  // flag 0 = 0 (or no options): the defaults
};

// The six arrays of a group (value and its derived statistics); null when the group is not needed.
struct CorrelationGroup {
  double* value;
  double* se;
  double* indicator;
  double* normalised;
  double* probability;
  double* log_probability;
};

struct AutocorrelationState {
  Pool* pool;
  int64_t allocation_failures;
  int32_t capacity;  // lags the arrays hold (each has capacity + 1 elements)
  AutocorrelationOptions options;
  uint8_t centre;
  double mean;
  int32_t* lags;
  int64_t* counts;
  double* covariances;
  CorrelationGroup acf, pacf, iacf;
  double* white_noise;
  double* white_noise_probability;
  double* white_noise_log_probability;
  double* work;         // 6 (capacity + 1) doubles
  double* series;       // the working copy
  int64_t series_capacity;
  int32_t nparms;
  int32_t lags_requested;
  int32_t lags_computed;
  int32_t status;       // 0; 1 fewer lags than requested; 2 an ACF value was clipped
};

// 0; -99 null pool or out; -2 nlags negative or above 715827882; -1 out of
// memory (the message written, nothing kept, *out cleared).
int32_t ztssci(Pool* pool, int32_t nlags, uint8_t centre, const AutocorrelationOptions* options,
               AutocorrelationState** out);
// 0; 1 fewer lags than requested; -99 bad arguments; -10 no usable values; -1 out of memory.
int32_t ztsscc(AutocorrelationState* state, const double* series, int64_t n, int32_t nparms, int32_t nlags);
void ztssct(AutocorrelationState** state);
// Ljung-Box statistic and probability by lag from the ACF and pair counts;
// `gaps` tells that missing values were present (the pair-count form).
void ztsslbw(const double* acf, const int64_t* counts, int32_t nlags, int64_t n, int32_t gaps, int32_t nparms,
             double* statistic, double* probability);
// PACF and IACF from the ACF (r[0..nlags]; missing lags become 0 there too);
// work holds 3 (nlags + 1) doubles. 0, or 1 when not positive definite even after damping.
int32_t ztsspcr(double* acf, int64_t npresent, int32_t nlags, double* pacf, double* iacf, double* work);
// The damping factor in (0, 1] that makes r[k] rho^k positive definite (1: already).
double zposdef(const double* r, int32_t nlags, double* work);
// A value's derived statistics; each output may be null.
void getrelated(double value, double se, int32_t lag, double* indicator, double* normalised, double* probability,
                double* log_probability);
