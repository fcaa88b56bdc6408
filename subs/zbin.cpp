// Histogram bins. The range pass finds the data's extent, the bins are chosen
// from the caller's options where they fit the data (else by rule), and the
// counting pass drops every value into its bin. The column is never held:
// both passes stream it through two 100-value arrays.
#include "subs/include/zbin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "subs/numeric_constants.h"

namespace {

constexpr int32_t chunk = 100;
constexpr double fuzz = numk::smallest_sd;  // 2^-26.5
constexpr double nice5[5] = {1, 2, 2.5, 5, 10};
constexpr double nice11[11] = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
constexpr double largest_bins = 2147483647.0;

bool usable_value(double v) { return std::isfinite(v); }  // missing values are NaN patterns

// Reads up to `limit` rows, handing each usable value (and weight) to visit.
// 0 at the end of the source or the limit; a failing reader's status.
template <typename Visit>
int32_t stream(BinRequest* r, double limit, double* rows, Visit visit) {
  double values[chunk], weights[chunk];
  *rows = 0;
  while (*rows < limit) {
    const int32_t want = static_cast<int32_t>(std::min<double>(chunk, std::ceil(limit - *rows)));
    int32_t n = want;
    const int32_t st = r->reader(r, values, weights, &n);
    if (st == bin_end) return 0;
    if (st != 0) return st;
    if (n <= 0) return 0;  // nothing delivered and no end code: treat as the end
    n = std::min(n, want);
    *rows += n;  // every delivered row counts, missing or not
    if (r->weighted) {
      for (int32_t i = 0; i < n; ++i)
        if (usable_value(values[i]) && usable_value(weights[i])) visit(values[i], weights[i]);
    } else {
      for (int32_t i = 0; i < n; ++i)
        if (usable_value(values[i])) visit(values[i], 1.0);
    }
  }
  return 0;
}

struct Data {
  double minimum, maximum, values, total, rows;
};

struct Bins {
  double start, width, lower;
  double k;  // as a double until it is known to fit
};

double fraction(const BinRequest& r) {
  return r.xvalues == bin_xvalues::left ? 0.0 : r.xvalues == bin_xvalues::mid ? 0.5 : 1.0;
}

bool covers(const Data& d, const Bins& b) {
  return b.k >= 1 && b.k <= largest_bins && b.width > 0 && std::isfinite(b.width) && std::isfinite(b.lower) &&
         d.minimum >= b.lower && d.maximum <= b.lower + b.k * b.width;
}

Bins make(double start, double width, double k, double f) { return {start, width, start - f * width, k}; }

// The smallest nice width (1, 2, 2.5 or 5 times a power of 10) at least v.
double nice_ceiling(double v) {
  double scale;
  const double m = mantissa(v, &scale);
  for (double n : nice5)
    if (n >= m) return n * scale;
  return 10.0 * scale;
}

// The search for a nice start when the caller's start exceeds the data (step 4.1).
Bins search_start(const BinRequest& r, const Data& d, double w, double k, double f) {
  const double range = d.maximum - d.minimum;
  double scale;
  const double m = mantissa(w, &scale);
  const double eps = range * fuzz;
  for (int32_t i = 10; i >= 0; --i) {
    const double u = w * nice11[i] / m;
    double s;
    if (r.xvalues == bin_xvalues::left) {
      s = std::floor((d.minimum + eps) / u) * u;
    } else if (r.xvalues == bin_xvalues::mid) {
      s = std::floor((d.minimum + u / 2 + eps) / (u / 2)) * (u / 2);
    } else {
      s = std::ceil((d.minimum + u + eps) / u) * u;
    }
    const Bins b = make(s, w, k, f);
    if (covers(d, b)) return b;
  }
  return make(d.minimum - (k * w - range) / 2 + f * w, w, k, f);
}

Bins from_start_scale(const Data& d, double s, double k, double f) {
  ScaleRecord sc{};
  zqscale(s, d.maximum, -static_cast<int32_t>(k - 1), 5, nice5, &sc, 'S', 'L');
  return make(s, sc.increment, k, f);
}

Bins automatic(const BinRequest& r, const Data& d, double f) {
  double out[2];
  Bins b{};
  if (r.xvalues == bin_xvalues::mid) {
    b.k = zhist(d.total, d.minimum, d.maximum, out);
    b.start = out[0], b.width = out[1];
    if (b.k == 1) b.start -= b.width, b.k = 3;
  } else {
    b.k = zhist2(d.total, d.minimum, d.maximum, out);
    b.start = out[0], b.width = out[1];
    if (r.xvalues == bin_xvalues::right) b.start += b.width;
    if (b.k == 1) b.start -= b.width / 2, b.k = 2;
  }
  b.lower = b.start - f * b.width;
  if (r.boundary == bin_boundary::upper) {
    const double top = b.lower + b.k * b.width;
    if (d.maximum >= top + std::fabs(top) * fuzz) b.k += 1;
  } else if (d.minimum <= b.lower) {
    b.start -= b.width, b.lower -= b.width, b.k += 1;
  }
  return b;
}

// The caller's options where they are usable (step 4); covers() judges the result.
Bins from_options(const BinRequest& r, const Data& d, double f) {
  const double s = r.start, w = r.width, range = d.maximum - d.minimum;
  const double k = r.nbins;
  const bool s_ok = std::isfinite(s), w_ok = std::isfinite(w) && w > 0, k_ok = k >= 1;
  bool within = false;  // the start does not exceed the data
  if (s_ok) {
    if (r.xvalues == bin_xvalues::left) within = d.minimum >= s;
    else within = !w_ok || d.minimum >= s - f * w;
  }
  if (k_ok && w_ok && k * w >= range) {
    if (!within) return search_start(r, d, w, k, f);
    const Bins kept = make(s, w, k, f);
    return covers(d, kept) ? kept : from_start_scale(d, s, k, f);
  }
  if (k_ok) {
    if (within) return from_start_scale(d, s, k, f);
    ScaleRecord sc{};
    zqscale(d.minimum, d.maximum, -static_cast<int32_t>(k - 1), 5, nice5, &sc, 'S', 'X');
    Bins b = make(sc.low, sc.increment, k, f);
    if (sc.high > d.maximum + 2 * b.width && b.start < d.minimum + b.width) b = make(b.start - b.width, b.width, k, f);
    return b;
  }
  if (within && w_ok) {
    Bins b = make(s, w, 0, f);
    b.k = std::max(1.0, std::ceil((d.maximum - b.lower) / w));
    return b;
  }
  if (within) {
    double out[2];
    const int32_t n = zhist(d.total, std::min(d.minimum, s), d.maximum, out);
    ScaleRecord sc{};
    const int32_t intervals = zqscale(s, d.maximum, n, 5, nice5, &sc, 'S', 'L');
    Bins b = make(s, sc.increment, intervals + 1, f);
    if (d.minimum < b.lower) {
      // Widen so that the first bin reaches the minimum: the smallest nice
      // width that puts the lower bound at or below it.
      b = make(s, nice_ceiling((s - d.minimum) / f), 0, f);
      b.k = std::max(1.0, std::ceil((d.maximum - b.lower) / b.width));
    }
    return b;
  }
  if (w_ok) {
    ScaleRecord sc{};
    zqscale(d.minimum, d.maximum, static_cast<int32_t>(std::min(largest_bins, std::ceil(range / w))), 5, nice5, &sc,
            'S', 'X');
    Bins b = make(sc.low, w, 0, f);
    if (d.minimum < b.lower) {
      const double shift = std::ceil((b.lower - d.minimum) / w) * w;
      b.start -= shift, b.lower -= shift;
    }
    b.k = std::max(1.0, std::ceil((d.maximum - b.lower) / w));
    return b;
  }
  return automatic(r, d, f);
}

void normalise(BinRequest* r) {
  if (r->scale < bin_scale::count || r->scale > bin_scale::proportion) r->scale = bin_scale::percent;
  if (r->xvalues < bin_xvalues::left || r->xvalues > bin_xvalues::right) r->xvalues = bin_xvalues::mid;
  if (r->boundary != bin_boundary::lower) r->boundary = bin_boundary::upper;
}

// The range pass, or the caller's range when it needs none.
int32_t range_pass(BinRequest* r, Data* d) {
  const bool known = std::isfinite(r->count) && r->count > 0;
  if (known && r->range_given && !r->weighted && std::isfinite(r->low) && std::isfinite(r->high)) {
    *d = {std::min(r->low, r->high), std::max(r->low, r->high), r->count, r->count, r->count};
    return 0;
  }
  *d = {numk::largest, -numk::largest, 0, 0, 0};
  const double limit = known ? r->count : numk::largest;
  const int32_t st = stream(r, limit, &d->rows, [d](double v, double w) {
    d->minimum = std::min(d->minimum, v), d->maximum = std::max(d->maximum, v);
    d->values += 1, d->total += w;
  });
  if (st != 0) return st;
  return r->rewind ? r->rewind(r) : 0;
}

int32_t count_pass(BinRequest* r, const Data& d, const Bins& b) {
  const double last = b.k - 1;
  const double per_width = 1.0 / b.width;  // the fuzz dwarfs the rounding of a reciprocal
  const bool lower_rule = r->boundary == bin_boundary::lower;
  double* counts = r->counts;
  double rows;
  return stream(r, d.rows, &rows, [&](double v, double w) {
    const double t = std::fabs(v - b.lower) * per_width;
    const double bin = lower_rule ? std::ceil(t - fuzz) - 1 : std::floor(t + fuzz);
    counts[static_cast<int32_t>(std::fmin(std::fmax(bin, 0.0), last))] += w;
  });
}

}  // namespace

int32_t zbin(BinRequest* r) {
  normalise(r);
  const double f = fraction(*r);
  Data d;
  if (const int32_t st = range_pass(r, &d)) return st;
  if (d.values < 1 - fuzz) {
    r->nbins = 0;
    return 1;
  }
  if (!r->weighted) d.total = d.values;
  Bins b = from_options(*r, d, f);
  if (!covers(d, b)) b = automatic(*r, d, f);
  const int32_t k = static_cast<int32_t>(b.k);
  r->pool = wmrpc(int64_t{k} * 8, 4096, 0, nullptr);
  r->counts = r->pool ? static_cast<double*>(pool_alloc(r->pool, int64_t{k} * 8)) : nullptr;
  if (!r->counts) {
    host_log_error("Out of memory for the histogram's bins.");
    if (r->pool) xmpoold(r->pool);
    r->pool = nullptr;
    return 1;
  }
  if (const int32_t st = count_pass(r, d, b)) return st;
  if (r->scale != bin_scale::count && d.total > 0) {
    const double factor = (r->scale == bin_scale::percent ? 100.0 : 1.0) / d.total;
    for (int32_t i = 0; i < k; ++i) r->counts[i] *= factor;
  }
  r->count = d.total;
  r->nbins = k;
  r->low = d.minimum, r->high = d.maximum;
  r->first_lower = b.lower, r->last_upper = b.lower + k * b.width;
  r->width = b.width, r->start = b.start;
  return 0;
}

void zbintrm(BinRequest* r) {
  if (r->counts && r->pool) pool_free(r->pool, r->counts);
  if (r->pool) xmpoold(r->pool);
  r->counts = nullptr, r->pool = nullptr;
}
