// Fitting a distribution to a numeric column and the fitted curve as (x, y)
// points scaled to the column's histogram: y is the expected count in one bin
// of width h (or that count in percent or as a proportion, like the bars).
#pragma once
#include <cstdint>

struct Pool;
struct FitRequest;

// Delivers up to *count values and sets *count; 0, or fit_end at the end of the data.
using FitReader = int32_t (*)(FitRequest* request, double* values, int32_t* count);
// Restarts the values from the first.
using FitRewind = int32_t (*)(FitRequest* request);

constexpr int32_t fit_end = 0x801;
constexpr int32_t fit_out_of_memory = 1016;

namespace fit_type {
constexpr int32_t normal = 0, exponential = 1, lognormal = 2, weibull = 3, weibull2 = 4, gamma = 5, beta = 6,
                  johnson_sb = 7, johnson_su = 8, kernel = 9;
}
namespace fit_kernel {
constexpr int32_t normal = 1, triangular = 2, quadratic = 3;
}
namespace fit_scale {
constexpr int32_t count = 1, percent = 2, proportion = 3;
}

// Parameters by type (missing ones are estimated and stored back):
//   NORMAL       location mu, scale sigma
//   EXPONENTIAL  location theta (threshold), scale sigma
//   LOGNORMAL    location theta, scale sigma (of the log), shape_1 zeta (mean of the log)
//   WEIBULL(2)   location theta, scale sigma, shape_1 c
//   GAMMA        location theta, scale sigma, shape_1 alpha
//   BETA         location theta, scale sigma (the width), shape_1 alpha, shape_2 beta
//   Johnson SB   location theta, scale sigma (the width), shape_1 delta, shape_2 gamma
//   Johnson SU   location theta, scale sigma, shape_1 delta, shape_2 gamma
//   KERNEL       location C, the bandwidth constant (missing: the kernel's default)
struct FitRequest {
  FitReader reader;
  FitRewind rewind;
  void* context;        // the caller's own
  int32_t type;         // fit_type; another makes zfit answer 1
  double location;
  double scale;
  double shape_1;
  double shape_2;
  int32_t keep_values;  // BETA, KERNEL: 1 appends the values as they come, 0 keeps distinct values with counts
  int32_t kernel;       // fit_kernel
  int32_t y_scale;      // fit_scale; another is stored back as percent
  double lower_bound;   // the histogram's first bin's lower bound
  double bin_width;     // h; missing is stored back as 1
  double upper_bound;   // the histogram's last bin's upper bound
  double count;         // N when known; outside [2, 2147483647] read to the end
  double minimum, maximum, mean, sd;  // out
  double quantiles[9];  // out when the values are kept: 1 5 10 25 50 75 90 95 99 percent (definition 5)
  double points;        // in: curve points (missing or below 1: 200, KERNEL 512); out: pairs written
  double error_estimate;  // KERNEL: the asymptotic mean integrated squared error of the bandwidth
  double* point_array;  // out: x, y pairs
  Pool* pool;
};

// 0 with the points; 1 for an unknown type, fewer than two values, values
// outside the distribution's support or a failed fit (no points); -1 when the
// kernel grid fails; fit_out_of_memory; a failing reader's status.
int32_t zfit(FitRequest* request);
// Frees the points and the pool.
void zfittrm(FitRequest* request);
