// Moving-window statistics, series rescaling and the Hodrick-Prescott filter.
// Each window is summed afresh from its own values (k operations a position),
// so a long run of windows carries no rounding from the ones before it.
#include "subs/include/ztsmov.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/core/log.h"
#include "subs/numeric_constants.h"

namespace {

double miss() { return numeric_missing(); }
bool missing(double v) { return numeric_unusable(v); }

// After window() has filled it, k is at most n and lead and lag at most n - 1. Position t covers
// x[t - lag] to x[t + lead]: on a long series, k = 5 with lead = 1 has lag 3 and runs from t - 3
// to t + 1.
struct Window {
  int64_t k, lead, lag;
};

// The window reduced to the series; false (with the debug line) when it is not a window.
bool window(const char* routine, int64_t n, int32_t k, int32_t lead, Window* w) {
  const int64_t lag = int64_t(k) - lead - 1;
  if (k < 1 || lead < 0 || lag < 0) {
    xebug("exptran: %s: window size k=%i lead=%i lag=%i", routine, k, lead, int(lag));
    return false;
  }
  // The callers test n < 1 first, so n - 1 is not negative here. The reduced k is also what
  // divided() scales by: k = 10 on a series of 4 counts as 4.
  w->k = std::min<int64_t>(k, n);
  w->lead = std::min<int64_t>(lead, n - 1), w->lag = std::min<int64_t>(lag, n - 1);
  return true;
}

double value_of(int32_t kind, double x) { return kind == 0 ? x : kind == 1 ? x * x : std::fabs(x); }

// The present values of position t's window (and their weights), whether it is complete.
struct Held {
  std::vector<double> values, weights;
  // Cleared only by a missing value inside the series. Places that fall off either end do not
  // count, so position 0 can be complete with nothing before it.
  bool complete = true;
};
void gather(const double* x, int64_t n, const double* weights, const Window& w, int64_t t, Held* h) {
  h->values.clear(), h->weights.clear(), h->complete = true;
  const int64_t first = t - w.lag, from = std::max<int64_t>(0, first), to = std::min(n - 1, t + w.lead);
  for (int64_t i = from; i <= to; ++i) {
    if (missing(x[i])) {
      h->complete = false;
      continue;
    }
    h->values.push_back(x[i]);
    // The index counts from the unclipped start, which keeps weights aligned where the window is
    // cut at the left: with lag 3, x[0] at t = 0 takes weights[3].
    if (weights) h->weights.push_back(weights[i - first]);
  }
}

// With a mode other than 0 or 1 each position is missing. An empty window never passes, so the
// statistics may divide by their count.
bool gives_output(int32_t mode, const Held& h) {
  if (mode == 0) return !h.values.empty();
  if (mode == 1) return h.complete && !h.values.empty();
  return false;
}

// The divisor rule on a value of c present values.
double divided(double v, double c, int32_t divisor, int64_t k) {
  // The test keeps the denominator positive: one value with divisor 1 gives missing. Divisor -1
  // scales up to a full window, so 12 from 3 of 4 values becomes 16; anything lower returns v as
  // it is.
  if (divisor >= 0) return c > divisor ? v / (c - divisor) : miss();
  if (divisor == -1) return v * double(k) / c;
  return v;
}

// The stat is called only with at least one value. The array out must not share storage with x,
// because later windows look back at positions already written. The result counts positions that
// had an input but got no output.
template <typename Stat>
int64_t each_window(const double* x, int64_t n, const double* weights, const Window& w, int32_t mode, double* out,
                    Stat stat) {
  int64_t lost = 0;
  Held h;
  for (int64_t t = 0; t < n; ++t) {
    gather(x, n, weights, w, t, &h);
    out[t] = gives_output(mode, h) ? stat(h) : miss();
    if (missing(out[t]) && !missing(x[t])) ++lost;
  }
  return lost;
}

void cap_weights(double* weights, int64_t k) {
  for (int64_t i = 0; i < k; ++i)
    if (std::fabs(weights[i]) > numk::big) weights[i] = std::copysign(numk::big, weights[i]);
}

bool weights_vanish(const double* weights, int64_t k) {
  double total = 0;
  for (int64_t i = 0; i < k; ++i) total += weights[i];
  return std::fabs(total) < numk::tiny;
}

// Unweighted window sums, each window summed in place from its own values.
int64_t plain_sums(const double* x, int64_t n, const Window& w, int32_t mode, int32_t divisor, int32_t kind,
                   double* out) {
  // Applies the rules of gather(), gives_output() and divided() without copying values, so a
  // change to one of those has to be made here too.
  int64_t lost = 0;
  for (int64_t t = 0; t < n; ++t) {
    const int64_t from = std::max<int64_t>(0, t - w.lag), to = std::min(n - 1, t + w.lead);
    double sum = 0;
    int64_t count = 0;
    bool complete = true;
    for (int64_t i = from; i <= to; ++i) {
      if (missing(x[i])) complete = false;
      else sum += value_of(kind, x[i]), ++count;
    }
    const bool output = count > 0 && (mode == 0 || (mode == 1 && complete));
    out[t] = output ? divided(sum, double(count), divisor, w.k) : miss();
    if (missing(out[t]) && !missing(x[t])) ++lost;
  }
  return lost;
}

// Solves the pentadiagonal system of one run into `trend`.
int32_t hodrick_prescott(const double* x, int64_t n, double lambda, double* work, double* trend) {
  double* d[3] = {work, work + n, work + 2 * n};
  // The matrix is I + lambda K'K, where K takes second differences; an inner row reads lambda, -4
  // lambda, 1 + 6 lambda, -4 lambda, lambda. Fewer differences touch the rows near each end, hence
  // the smaller entries set next.
  for (int64_t i = 0; i < n; ++i) d[0][i] = 1 + 6 * lambda, d[1][i] = -4 * lambda, d[2][i] = lambda;
  // With three points only the difference (1, -2, 1) exists, and the middle row is second from
  // both ends, so its diagonal is 1 + 4 lambda, not 1 + 5 lambda.
  if (n == 3) {
    d[0][0] = d[0][2] = 1 + lambda, d[0][1] = 1 + 4 * lambda;
    d[1][0] = d[1][1] = -2 * lambda;
  } else {
    d[0][0] = d[0][n - 1] = 1 + lambda, d[0][1] = d[0][n - 2] = 1 + 5 * lambda;
    d[1][0] = d[1][n - 2] = -2 * lambda;
  }
  double largest = 0;
  for (int64_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(x[i]));
  if (lrbchol(d, n, 2, 1e-12 * largest) != 0) return -1;
  // Both solves work in place: trend holds the series, then the forward solution, then the answer.
  std::copy_n(x, n, trend);
  lrbchl2(d, trend, n, 2);
  lbbksub(d, trend, n, 2);
  return 0;
}

}  // namespace

int64_t ztsmsum(const double* x, int64_t n, double* weights, int32_t k, int32_t lead, int32_t mode, int32_t divisor,
                int32_t kind, double* out) {
  Window w;
  if (n < 1 || !window("ztsmsum", n, k, lead, &w)) return n;
  if (k == 1) {
    for (int64_t t = 0; t < n; ++t) out[t] = missing(x[t]) ? miss() : value_of(kind, x[t]);
    return 0;
  }
  if (!weights) return plain_sums(x, n, w, mode, divisor, kind, out);
  cap_weights(weights, k);
  if (divisor >= 0 && weights_vanish(weights, k)) {
    std::fill_n(out, n, miss());
    return n;
  }
  return each_window(x, n, weights, w, mode, out, [&](const Held& h) {
    double s = 0, total = 0;
    for (size_t i = 0; i < h.values.size(); ++i) {
      const double wt = weights ? h.weights[i] : 1.0;
      s += wt * value_of(kind, h.values[i]), total += wt;
    }
    const double c = double(h.values.size());
    if (!weights) return divided(s, c, divisor, w.k);
    if (divisor < -1) return s;
    // The weights of the present values can cancel even when the full set does not: 1, -1, 2 with
    // the last value missing total 0.
    if (std::fabs(total) < numk::tiny) return miss();
    return divisor >= 0 ? divided(s / total, c, divisor, w.k) : s / total;
  });
}

int64_t ztsmcsm(const double* x, int64_t n, double* weights, int32_t k, int32_t lead, int32_t mode, int32_t divisor,
                int32_t kind, double* out) {
  Window w;
  if (n < 1 || !window("ztsmcsm", n, k, lead, &w)) return n;
  if (k == 1) {
    std::fill_n(out, n, 0.0);
    return 0;
  }
  if (weights) cap_weights(weights, k);
  return each_window(x, n, weights, w, mode, out, [&](const Held& h) {
    const double c = double(h.values.size());
    double sw = 0, swx = 0;
    for (size_t i = 0; i < h.values.size(); ++i) {
      const double wt = weights ? h.weights[i] : 1.0;
      sw += wt, swx += wt * h.values[i];
    }
    if (std::fabs(sw) < numk::tiny) return miss();
    // The mean comes first and the deviations in a second pass, which avoids subtracting two
    // large, nearly equal sums.
    const double m = swx / sw;
    double css = 0;
    for (size_t i = 0; i < h.values.size(); ++i)
      css += (weights ? h.weights[i] : 1.0) * (h.values[i] - m) * (h.values[i] - m);
    if (weights) css /= sw;  // the weighted variance about the weighted mean
    double v;
    if (divisor < 0 && c < 2) v = 0;
    else if (weights) v = divisor >= 0 ? divided(css, c, divisor, w.k) : css;
    else v = divided(css, c, divisor, w.k);
    if (kind != 2 || missing(v)) return v;
    // For 1, 2, 3 unweighted with divisor 1, v = 1 and m = 2 give 3 * 4 / 1 = 12, the square of
    // the t statistic for a zero mean. A vanishing v has no such ratio.
    return v < numk::tiny ? miss() : c * m * m / v;
  });
}

int64_t ztsmord(const double* x, int64_t n, int32_t k, int32_t lead, int32_t* work, int32_t mode, int32_t statistic,
                double* out) {
  (void)work;  // the window's values are held by the routine itself
  Window w;
  if (n < 1 || !window("ztsmord", n, k, lead, &w)) return n;
  if (k == 1) {
    std::copy_n(x, n, out);
    return 0;
  }
  return each_window(x, n, nullptr, w, mode, out, [&](const Held& h) {
    std::vector<double> v = h.values;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    switch (statistic) {
      case window_order::minimum: return *lo;
      case window_order::maximum: return *hi;
      case window_order::range: return *hi - *lo;
      default: {
        const size_t m = v.size() / 2;
        // A partial ordering is enough, since nothing before place m exceeds v[m]. For 4, 1, 3, 2
        // the upper middle is 3 and the largest value in front of it is 2, giving 2.5.
        std::nth_element(v.begin(), v.begin() + long(m), v.end());
        const double upper = v[m];
        if (v.size() % 2) return upper;
        return 0.5 * (upper + *std::max_element(v.begin(), v.begin() + long(m)));
      }
    }
  });
}

int64_t ztsmewa(const double* x, int64_t n, double alpha, int32_t mode, double* out) {
  int64_t t = 0;
  for (; t < n && missing(x[t]); ++t) out[t] = miss();
  if (t == n) return 0;
  const double first = x[t];
  out[t] = mode != 0 ? miss() : first;
  if (missing(alpha) || std::fabs(alpha) >= 1) {
    std::copy(x + t, x + n, out + t);
    return 0;
  }
  double s = first;
  for (int64_t i = t + 1; i < n; ++i) {
    if (std::fabs(alpha) <= numk::tiny) {
      out[i] = first;
      continue;
    }
    if (!missing(x[i])) {
      s = alpha * x[i] + (1 - alpha) * s;
      out[i] = s;
    } else if (mode == 0) {
      out[i] = s;
    } else {
      // Mode 0 carries s across a gap, while other modes stop for good at the first one. With mode
      // 1, n = 5, a present x[0] and a gap at i = 3, the return is 3: the hidden start and two
      // positions lost.
      std::fill(out + i, out + n, miss());
      return mode + (n - i);
    }
  }
  return mode;
}

int32_t ztsmscl(const double* x, int64_t n, double low, double high, int32_t strict, double* out, int64_t* count) {
  if (!x || !out || n < 1 || missing(low) || missing(high)) return -99;
  *count = 0;
  double hi = -1.7976931348623157e308, lo = 1.7976931348623157e308;
  int64_t missing_count = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (missing(x[i])) ++missing_count;
    else hi = std::max(hi, x[i]), lo = std::min(lo, x[i]);
  }
  auto none = [&] {
    std::fill_n(out, n, miss());
    *count = missing_count;
    return 1;
  };
  if (missing_count == n || (missing_count > 0 && strict != 0)) return none();
  const double d = high - low, r = hi - lo;
  // A flat series has no range to divide by, so its present values go to the midpoint: 0.5 for a
  // target of 0 to 1.
  if (r <= (std::fabs(d) + 1) * numk::tiny) {
    for (int64_t i = 0; i < n; ++i) out[i] = missing(x[i]) ? miss() : (low + high) / 2;
    *count = missing_count;
    return 1;
  }
  if (r < 1 && std::fabs(d) >= r * numk::big) return none();
  // A series 2, 4, 6 scaled to 0 and 1 becomes 0, 0.5, 1. A low above high makes d negative and
  // reverses the order.
  for (int64_t i = 0; i < n; ++i) out[i] = missing(x[i]) ? x[i] : low + (x[i] - lo) * d / r;
  *count = missing_count;
  return 0;
}

int32_t ztshpf(const double* x, int64_t n, double lambda, double* work, double* trend, double* cycle) {
  if (!x || n < 1 || !(lambda >= 0) || (!trend && !cycle) || !work) return -99;
  double* t = trend ? trend : cycle;  // only the cycle wanted: the trend is built in its array
  if (lambda < numk::tiny || n < 3) {
    if (trend) std::copy_n(x, n, trend);
    if (cycle) std::fill_n(cycle, n, 0.0);
    return 0;
  }
  if (hodrick_prescott(x, n, lambda, work, t) != 0) {
    if (trend) std::fill_n(trend, n, miss());
    if (cycle) std::fill_n(cycle, n, miss());
    return -1;
  }
  // When t is the cycle array itself, each element is read before it is overwritten, so the
  // subtraction works in place.
  if (cycle)
    for (int64_t i = 0; i < n; ++i) cycle[i] = x[i] - t[i];
  return 0;
}

int32_t ztshpfm(const double* x, int64_t n, double lambda, double* work, double* trend, double* cycle,
                int64_t* failed) {
  if (!x || n <= 0 || !(lambda >= 0) || (!trend && !cycle)) return -99;
  *failed = 0;
  for (int64_t i = 0; i < n;) {
    if (missing(x[i])) {
      if (trend) trend[i] = miss();
      if (cycle) cycle[i] = miss();
      ++i;
      continue;
    }
    // Each unbroken run is filtered alone, so no trend passes across a gap. The runs use work one
    // after another, and 3n values are enough for the longest.
    int64_t end = i;
    while (end < n && !missing(x[end])) ++end;
    // A null output has to stay null, since adding i would make it look wanted. A failed run only
    // raises *failed; the runs after it still go ahead and the return stays 0.
    if (ztshpf(x + i, end - i, lambda, work, trend ? trend + i : nullptr, cycle ? cycle + i : nullptr) != 0)
      *failed += end - i;
    i = end;
  }
  return 0;
}

int32_t lrbchol(double** a, int64_t n, int32_t band, double tolerance) {
  int32_t status = 0;
  // L(i, j) for i - j <= band lives in a[i - j][j]; D in a[0].
  auto l = [a](int64_t i, int64_t j) -> double& { return a[i - j][j]; };
  // Each column uses only finished columns before it, so the factor can overwrite the matrix. For
  // the rows (4, 2) and (2, 3): D = 4, L = 0.5, then D = 3 - 0.5 * 0.5 * 4 = 2.
  for (int64_t j = 0; j < n; ++j) {
    double d = a[0][j];
    for (int64_t k = std::max<int64_t>(0, j - band); k < j; ++k) d -= l(j, k) * l(j, k) * a[0][k];
    a[0][j] = d;
    const bool small = std::fabs(d) < tolerance;
    // This test is signed, so a negative pivot also sets the status, while the absolute one zeroes
    // the column instead of dividing by almost nothing. The factorisation runs on in either case.
    if (d < tolerance) status = 1;
    for (int64_t i = j + 1; i <= std::min<int64_t>(n - 1, j + band); ++i) {
      double v = l(i, j);
      for (int64_t k = std::max<int64_t>(0, i - band); k < j; ++k) v -= l(i, k) * l(j, k) * a[0][k];
      l(i, j) = small ? 0 : v / d;
    }
  }
  return status;
}

void lrbchl2(double* const* a, double* b, int64_t n, int32_t band) {
  // Goes top down because each row needs the finished values above it. L has a unit diagonal, so
  // nothing is divided: with L = 0.5, (8, 7) becomes (8, 3).
  for (int64_t i = 0; i < n; ++i)
    for (int64_t k = std::max<int64_t>(0, i - band); k < i; ++k) b[i] -= a[i - k][k] * b[k];
}

void lbbksub(double* const* a, double* y, int64_t n, int32_t band) {
  // Divides by D and solves with the transpose of L in one pass from the bottom. With D = (4, 2)
  // and L = 0.5, (8, 3) gives 3 / 2 = 1.5, then 8 / 4 - 0.5 * 1.5 = 1.25.
  for (int64_t i = n; i-- > 0;) {
    double z = a[0][i] != 0 ? y[i] / a[0][i] : 0;
    for (int64_t k = i + 1; k <= std::min<int64_t>(n - 1, i + band); ++k) z -= a[k - i][i] * y[k];
    y[i] = z;
  }
}
