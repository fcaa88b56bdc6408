// The distribution fit: one pass for the count, the extremes and the mean
// (keeping the values only for the types that need them all), a second for
// the standard deviation where it is needed, the type's fit routine, then the
// curve on an even grid with the fitted peak inserted, scaled to the histogram.
#include "subs/include/zfit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "host/core/pools.h"
#include "subs/fit_internal.h"
#include "subs/include/zbox.h"

namespace {

constexpr double kLargestCount = 2147483647.0;
constexpr double kQuantileP[9] = {0.01, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.99};

// Distinct values with their counts, gathered as they arrive: new values wait
// in a buffer that is sorted and merged into the runs whenever it grows as
// large as they are, so repeated values cost one run each.
class DistinctValues {
 public:
  void add(double v) {
    pending_.push_back(v);
    if (pending_.size() >= std::max<size_t>(4096, runs_.size())) merge();
  }
  // Every value, ascending, each as often as it came.
  std::vector<double> ascending() {
    merge();
    std::vector<double> out;
    for (const auto& [value, count] : runs_) out.insert(out.end(), size_t(count), value);
    return out;
  }

 private:
  void merge() {
    std::sort(pending_.begin(), pending_.end());
    std::vector<std::pair<double, int64_t>> merged;
    merged.reserve(runs_.size() + pending_.size());
    size_t i = 0, j = 0;
    auto put = [&merged](double v, int64_t c) {
      if (!merged.empty() && merged.back().first == v) merged.back().second += c;
      else merged.emplace_back(v, c);
    };
    while (i < runs_.size() || j < pending_.size()) {
      if (j == pending_.size() || (i < runs_.size() && runs_[i].first <= pending_[j])) put(runs_[i].first, runs_[i].second), ++i;
      else put(pending_[j++], 1);
    }
    runs_.swap(merged);
    pending_.clear();
  }
  std::vector<std::pair<double, int64_t>> runs_;
  std::vector<double> pending_;
};

struct Needs {
  bool first_pass = true, sd = false, moments = false, keep = false;
};

Needs needs_of(const FitRequest& r) {
  Needs k;
  switch (r.type) {
    case fit_type::normal:
      k.sd = fit_missing(r.scale);
      k.first_pass = fit_missing(r.count) || fit_missing(r.location) || k.sd;
      break;
    case fit_type::weibull: case fit_type::weibull2: case fit_type::johnson_sb: case fit_type::johnson_su:
      k.sd = true;
      break;
    case fit_type::beta:
      k.sd = k.moments = k.keep = true;
      break;
    case fit_type::kernel:
      k.keep = true;
      break;
    default:
      break;
  }
  return k;
}

struct FirstPass {
  double n = 0, minimum = HUGE_VAL, maximum = -HUGE_VAL, sum = 0;
  std::vector<double> values;  // kept in arrival order (keep values 1)
  DistinctValues distinct;     // kept as distinct values (keep values 0)
};

// Count, sum and extremes of n present values, in four lanes so that the
// additions do not wait on one another.
void add_chunk(const double* x, int32_t n, FirstPass* p) {
  double sum[4] = {0, 0, 0, 0}, lo[4], hi[4];
  std::fill_n(lo, 4, p->minimum), std::fill_n(hi, 4, p->maximum);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int j = 0; j < 4; ++j) sum[j] += x[i + j], lo[j] = std::min(lo[j], x[i + j]), hi[j] = std::max(hi[j], x[i + j]);
  for (; i < n; ++i) sum[0] += x[i], lo[0] = std::min(lo[0], x[i]), hi[0] = std::max(hi[0], x[i]);
  p->n += n;
  p->sum += (sum[0] + sum[1]) + (sum[2] + sum[3]);
  p->minimum = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
  p->maximum = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
}

int32_t first_pass(FitRequest* r, const Needs& k, FirstPass* p) {
  const bool limited = !fit_missing(r->count);
  double chunk[fit_chunk];
  for (;;) {
    int32_t count = fit_chunk;
    if (limited) count = int32_t(std::min<double>(fit_chunk, r->count - p->n));
    if (count <= 0) break;
    const int32_t st = r->reader(r, chunk, &count);
    if (st != 0 && st != fit_end) return st;
    if (st == fit_end) count = 0;
    count = std::clamp(count, 0, fit_chunk);
    const int32_t present = fit_present(chunk, count);
    add_chunk(chunk, present, p);
    if (k.keep && r->keep_values == 1) p->values.insert(p->values.end(), chunk, chunk + present);
    else if (k.keep)
      for (int32_t i = 0; i < present; ++i) p->distinct.add(chunk[i]);
    if (st == fit_end || count == 0) break;
  }
  return 0;
}

void quantiles(FitRequest* r, const std::vector<double>& sorted) {
  for (int i = 0; i < 9; ++i) r->quantiles[i] = percentile(kQuantileP[i], sorted.data(), int64_t(sorted.size()), 5);
}

double squared_deviations(const double* x, int64_t n, double mean) {
  double lane[4] = {0, 0, 0, 0};
  int64_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int j = 0; j < 4; ++j) lane[j] += (x[i + j] - mean) * (x[i + j] - mean);
  for (; i < n; ++i) lane[0] += (x[i] - mean) * (x[i] - mean);
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

int32_t standard_deviation(FitWork* w) {
  FitRequest* r = w->request;
  double squares = 0;
  const double mean = r->mean;
  if (const int32_t st = fit_each_chunk(*w, [&](const double* x, int64_t n) { squares += squared_deviations(x, n, mean); }))
    return st;
  const double variance = squares / (w->n - 1);
  r->sd = variance > mean * mean * 1.2325951644078321e-26 ? std::sqrt(variance) : 0;
  return 0;
}

// The sample skewness and kurtosis of the kept values.
void moments(const FitWork& w, double* skewness, double* kurtosis) {
  const double n = w.n, mean = w.request->mean, sd = w.request->sd;
  double s3 = 0, s4 = 0;
  if (sd > 0) {
    for (int64_t i = 0; i < w.kept; ++i) {
      const double z = (w.values[i] - mean) / sd;
      s3 += z * z * z, s4 += z * z * z * z;
    }
  }
  *skewness = sd > 0 && n > 2 ? n / ((n - 1) * (n - 2)) * s3 : 0;
  *kurtosis = n > 3 ? n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * s4 - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)) : 0;
}

int32_t fit_by_type(FitWork* w) {
  switch (w->request->type) {
    case fit_type::normal: return fitnormal(w);
    case fit_type::exponential: return fitexponential(w);
    case fit_type::lognormal: return fitlognormal(w);
    case fit_type::weibull: return fitweibull(w);
    case fit_type::weibull2: return fitweibull2(w);
    case fit_type::gamma: return fitgamma(w);
    case fit_type::beta: return fitbeta(w);
    case fit_type::johnson_sb: return fitsb(w);
    case fit_type::johnson_su: return fitsu(w);
    default: return fitkernel(w);
  }
}

// The points on an even grid from start to end, with the highest point
// inserted where it falls strictly between two grid points.
int32_t curve(FitWork* w) {
  FitRequest* r = w->request;
  const int64_t grid = std::max<int64_t>(2, int64_t(r->points));
  const double step = (w->end - w->start) / double(grid - 1);
  // A peak on a grid point (within rounding) is that point, placed exactly on the peak.
  const double at = (w->peak_x - w->start) / step;
  const bool on_grid = std::fabs(at - std::round(at)) < 1e-9;
  const bool peak = w->peak_y >= 0 && w->start < w->peak_x && w->peak_x < w->end && !on_grid;
  const int64_t total = grid + (peak ? 1 : 0);
  auto* out = static_cast<double*>(pool_alloc(r->pool, total * 2 * int64_t(sizeof(double))));
  if (!out) return fit_out_of_memory;
  int64_t slot = 0;
  auto put = [&](double x, double y) { out[2 * slot] = x, out[2 * slot + 1] = y, ++slot; };
  bool peak_done = !peak;
  for (int64_t k = 0; k < grid; ++k) {
    double x = k == grid - 1 ? w->end : w->start + double(k) * step;
    if (on_grid && double(k) == std::round(at)) x = w->peak_x;
    if (!peak_done && x > w->peak_x) put(w->peak_x, w->peak_y), peak_done = true;
    put(x, w->density(x, *w));
  }
  r->point_array = out;
  r->points = double(slot);
  return 0;
}

void scale_y(FitRequest* r, double n) {
  if (r->y_scale == fit_scale::count) return;
  const double factor = r->y_scale == fit_scale::percent ? 100 / n : 1 / n;
  for (int64_t i = 0; i < int64_t(r->points); ++i) r->point_array[2 * i + 1] *= factor;
}

void reset_outputs(FitRequest* r) {
  const double miss = numeric_missing();
  r->minimum = r->maximum = r->mean = r->sd = miss;
  for (double& q : r->quantiles) q = miss;
  r->error_estimate = miss;
  r->point_array = nullptr;
}

int32_t run(FitRequest* r) {
  const Needs k = needs_of(*r);
  FitWork w;
  w.request = r;
  w.h = r->bin_width;
  FirstPass p;
  std::vector<double> kept;
  if (k.first_pass) {
    if (const int32_t st = first_pass(r, k, &p)) return st;
    if (p.n < 2) {
      r->points = 0;
      return 1;
    }
    if (const int32_t st = r->rewind(r)) return st;
    r->count = p.n, r->minimum = p.minimum, r->maximum = p.maximum, r->mean = p.sum / p.n;
  }
  w.n = r->count;
  if (k.keep) {
    if (r->keep_values == 1) kept.swap(p.values), std::sort(kept.begin(), kept.end());
    else kept = p.distinct.ascending();
    w.values = kept.data(), w.kept = int64_t(kept.size());
    quantiles(r, kept);
  }
  if (k.sd)
    if (const int32_t st = standard_deviation(&w)) return st;
  if (k.moments) moments(w, &w.skewness, &w.kurtosis);
  if (const int32_t st = fit_by_type(&w)) {
    r->points = 0;
    return st;
  }
  if (r->type != fit_type::kernel)
    if (const int32_t st = curve(&w)) return st;
  scale_y(r, w.n);
  return 0;
}

}  // namespace

int32_t zfit(FitRequest* r) {
  if (r->type < fit_type::normal || r->type > fit_type::kernel) {
    r->points = 0;
    return 1;
  }
  if (r->y_scale < fit_scale::count || r->y_scale > fit_scale::proportion) r->y_scale = fit_scale::percent;
  if (fit_missing(r->bin_width)) r->bin_width = 1;
  if (!(r->count >= 2 && r->count <= kLargestCount)) r->count = numeric_missing();
  else r->count = std::floor(r->count);
  if (fit_missing(r->points) || r->points < 1) r->points = r->type == fit_type::kernel ? 512 : 200;
  reset_outputs(r);
  r->pool = wmrpc(0, 1024, 0, nullptr);
  if (!r->pool) return fit_out_of_memory;
  int32_t st;
  try {
    st = run(r);
  } catch (const std::bad_alloc&) {
    st = fit_out_of_memory;
  }
  if (st != 0) r->points = 0;
  return st;
}

void zfittrm(FitRequest* r) {
  if (r->pool) {
    if (r->point_array) pool_free(r->pool, r->point_array);
    xmpoold(r->pool);
  }
  r->pool = nullptr;
  r->point_array = nullptr;
  r->points = 0;
}
