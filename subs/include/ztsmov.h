// Moving-window statistics of a series, its linear rescaling and the
// Hodrick-Prescott filter with the band LDL' factorisation it stands on.
//
// A window of k positions reaches `lead` ahead and k - lead - 1 back, cut at
// the series' ends (k above n is read as n). Missing-value mode: 0 uses the
// window's present values, 1 gives an output only for complete windows, any
// other value gives none. Divisor rule N: N >= 0 divides by (count - N) (no
// output when count <= N), N = -1 scales to the full window (times k / count),
// N < -1 leaves the sum.
#pragma once
#include <cstdint>

namespace window_kind {
constexpr int32_t values = 0, squares = 1, absolute = 2;  // ztsmsum; ztsmcsm: 2 gives c m^2 / v
}
namespace window_order {
constexpr int32_t minimum = 0, maximum = 1, median = 2, range = 3;
}

// Each returns the count of positions whose output is missing while the input
// there is present; n (output untouched, a debug line written) for a bad window.
int64_t ztsmsum(const double* x, int64_t n, double* weights, int32_t k, int32_t lead, int32_t mode, int32_t divisor,
                int32_t kind, double* out);
int64_t ztsmcsm(const double* x, int64_t n, double* weights, int32_t k, int32_t lead, int32_t mode, int32_t divisor,
                int32_t kind, double* out);
int64_t ztsmord(const double* x, int64_t n, int32_t k, int32_t lead, int32_t* work, int32_t mode, int32_t statistic,
                double* out);
// Exponentially weighted moving average, alpha the newest value's weight.
// Returns mode, or mode plus the positions left missing after a missing value
// under a mode other than 0; 0 when there is no present value or alpha does
// not smooth.
int64_t ztsmewa(const double* x, int64_t n, double alpha, int32_t mode, double* out);
// Rescales onto [low, high] (high < low reverses): 0; 1 for a constant series or
// no result; -99 for bad arguments. *count: the missing outputs.
int32_t ztsmscl(const double* x, int64_t n, double low, double high, int32_t strict, double* out, int64_t* count);
// Trend and cycle of each run of present values (missing elsewhere); *failed
// counts the positions of runs the filter could not solve. 0, or -99.
int32_t ztshpfm(const double* x, int64_t n, double lambda, double* work, double* trend, double* cycle,
                int64_t* failed);
// One run without missing values; work holds 3 n doubles. 0, -1 (singular), -99.
int32_t ztshpf(const double* x, int64_t n, double lambda, double* work, double* trend, double* cycle);
// A symmetric band matrix as one array per diagonal (main first; diagonal b
// holds A(i + b, i)): LDL' in place (0, or 1 when a pivot fell below the
// tolerance; its multipliers are 0), L y = b, then D and L' z = y.
int32_t lrbchol(double** diagonals, int64_t n, int32_t band, double tolerance);
void lrbchl2(double* const* diagonals, double* b, int64_t n, int32_t band);
void lbbksub(double* const* diagonals, double* y, int64_t n, int32_t band);
