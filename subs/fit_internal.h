// What zfit hands its fit and density routines: the work record, and a pass
// over the column (the kept values, or the source read again).
#pragma once
#include <cmath>
#include <cstdint>

#include "subs/include/zfit.h"
#include "subs/numeric_constants.h"

struct FitWork;
using FitDensity = double (*)(double x, const FitWork& w);

struct FitWork {
  FitRequest* request;
  const double* values = nullptr;  // kept values, ascending (BETA, KERNEL)
  int64_t kept = 0;
  double n = 0;        // N
  double h = 1;        // the bin width
  double skewness = 0, kurtosis = 0;  // BETA: of the kept values
  double amplitude = 0;  // A (gamma: ln A)
  double theta = 0, sigma = 0, shape_1 = 0, shape_2 = 0;
  double start = 0, end = 0;
  double peak_x = 0, peak_y = -1;  // the curve's highest point (a negative height: none)
  FitDensity density = nullptr;
};

constexpr int32_t fit_chunk = 100;

inline bool fit_missing(double v) { return numeric_unusable(v); }

// Moves the present values of a chunk to its front; their count.
inline int32_t fit_present(double* chunk, int32_t count) {
  bool gaps = false;
  for (int32_t i = 0; i < count; ++i) gaps |= fit_missing(chunk[i]);
  if (!gaps) return count;  // the usual chunk: nothing to move
  int32_t m = 0;
  for (int32_t i = 0; i < count; ++i) {
    chunk[m] = chunk[i];
    m += fit_missing(chunk[i]) ? 0 : 1;
  }
  return m;
}

// Calls f(values, n) for the present values chunk by chunk: over the kept
// values, or reading the source from its start again (and rewinding it
// after). A failing reader's status.
template <typename F>
int32_t fit_each_chunk(const FitWork& w, F f) {
  if (w.values) {
    f(w.values, w.kept);
    return 0;
  }
  FitRequest* r = w.request;
  if (const int32_t st = r->rewind(r)) return st;
  double chunk[fit_chunk];
  for (;;) {
    int32_t count = fit_chunk;
    const int32_t st = r->reader(r, chunk, &count);
    if (st != 0 && st != fit_end) return st;
    if (st == fit_end) count = 0;
    if (count < 0 || count > fit_chunk) count = count < 0 ? 0 : fit_chunk;
    f(static_cast<const double*>(chunk), int64_t(fit_present(chunk, count)));
    if (st == fit_end || count == 0) break;
  }
  return r->rewind(r);
}

// Calls f(x) for every present value.
template <typename F>
int32_t fit_each_value(const FitWork& w, F f) {
  return fit_each_chunk(w, [&f](const double* values, int64_t n) {
    for (int64_t i = 0; i < n; ++i) f(values[i]);
  });
}

// The fit routines: 0, 1 (the fit failed), or a reader's status. Each sets the
// density, the amplitude, the parameters, the curve range and the highest point.
int32_t fitnormal(FitWork* w);
int32_t fitexponential(FitWork* w);
int32_t fitlognormal(FitWork* w);
int32_t fitweibull(FitWork* w);
int32_t fitweibull2(FitWork* w);
int32_t fitgamma(FitWork* w);
int32_t fitbeta(FitWork* w);
int32_t fitsb(FitWork* w);
int32_t fitsu(FitWork* w);
// Makes the points itself: 0, -1 (the grid failed) or fit_out_of_memory.
int32_t fitkernel(FitWork* w);

// The curve's range: the histogram's bounds (when given) widened to [lo, hi].
inline void fit_span(FitWork* w, double lo, double hi) {
  const FitRequest* r = w->request;
  w->start = fit_missing(r->lower_bound) ? lo : std::fmin(r->lower_bound, lo);
  w->end = fit_missing(r->upper_bound) ? hi : std::fmax(r->upper_bound, hi);
}
