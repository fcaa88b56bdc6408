// Cross-correlations of two series for lags in both directions, each with
// its standard error and the derived statistics of the autocorrelations.
#pragma once
#include <cstdint>

#include "subs/include/ztsscov.h"

namespace ccf_flag {
constexpr int present = 0, centre = 1, lags = 2, counts = 3, covariances = 4, ccf = 5, se = 6, indicator = 7,
              normalised = 8, probability = 9, log_probability = 10;
}

struct CrossCorrelationOptions {
  uint8_t flags[11];  // flag 0 = 0 (or no options): the defaults
};

// One direction: positive pairs x[t + k] with y[t], negative y[t + k] with x[t].
struct CrossDirection {
  int32_t* lags;  // 0..L, or 0, -1 .. -L
  int64_t* counts;
  double* covariances;
  CorrelationGroup ccf;
};

struct CrossCorrelationState {
  Pool* pool;
  int64_t allocation_failures;
  int64_t capacity;       // observations the working copies hold
  int32_t lag_capacity;
  CrossCorrelationOptions options;
  CrossDirection positive, negative;
  double* x;
  double* y;
  double x_mean, y_mean;
  int64_t caller_value;
  int64_t length;         // after trimming
  int32_t lags_requested;
  int32_t lags_computed;
  int32_t first_failure;
  int32_t status;         // 0; 1 fewer lags; 2 clipped or no lag-0 pair; 3 a near-zero lag-0 covariance
};

int32_t ztsscci(Pool* pool, int64_t nobs, int32_t nlags, const CrossCorrelationOptions* options,
                CrossCorrelationState** out);
// 0; 1 fewer lags than requested; -99; -10 no usable values; -11 no complete
// pair; -12 no correlation possible; -1 out of memory.
int32_t ztssccc(CrossCorrelationState* state, const double* x, const double* y, int64_t n, int64_t caller_value,
                int32_t nlags);
void ztsscct(CrossCorrelationState** state);
