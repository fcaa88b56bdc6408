// The kernel density curve: the bandwidth by the normal-reference rule on the
// interquartile range, the values binned onto a grid of 256 or 512 points with
// room for the kernel's reach, and the estimate there by the transform; two
// transforms of at most 512 points whatever the number of values.
#include "subs/include/zkernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/core/pools.h"
#include "host/core/vector_math.h"
#include "subs/fit_internal.h"

namespace {

constexpr double kPi = 3.141592653589793;

// mu2 is the kernel's variance and rk the integral of its square, both used in the error estimate;
// c is the default bandwidth multiplier when the request gives none.
struct KernelConstants {
  double mu2, rk, c;
};
constexpr KernelConstants kKernels[3] = {
    {1.0, 0.28209479177387814, 0.78520352},  // normal
    {1.0 / 6, 2.0 / 3, 1.9096135},            // triangular
    {0.2, 0.6, 1.738287},                     // quadratic
};

int32_t log2_of(int64_t n) {
  if (n < 8 || (n & (n - 1)) != 0) return -1;
  int32_t m = 0;
  while ((int64_t(1) << m) < n) ++m;
  return m;
}

// The kernel's Fourier transform at frequency k of the grid's length.
double kernel_factor(int32_t kernel, double bandwidth, double length, int64_t k, int64_t n) {
  // Frequency 0 carries the total weight, so a factor of 1 keeps the curve's area unchanged.
  if (k == 0) return 1;
  const double t = bandwidth * 2 * kPi * double(k) / length;
  if (kernel == fit_kernel::normal) {
    const double q = kPi * bandwidth / length;
    // t * t / 2 equals 2 q^2 k^2, so the square root marks the frequency where the exponent
    // reaches -709.78. The other bound makes the factor 0 at k = n / 2.
    const double cut = std::min(double(n / 2 - 1), std::sqrt(709.78271289339 / (2 * q * q)));
    return double(k) > cut ? 0 : std::exp(-0.5 * t * t);
  }
  const double base = bandwidth * 2 * kPi / length;
  if (kernel == fit_kernel::triangular) {
    if (base * 10 * 1.110223024625157e-16 >= 1) return 0;
    const double h = t / 2;
    return (std::sin(h) / h) * (std::sin(h) / h);
  }
  if (base * 3 * 1.053671212772351e-08 >= 1) return 0;
  // For small t the two terms below nearly cancel: at 1e-3 both are about 1e-3 but differ by only
  // 3e-10. The series avoids that loss.
  if (t < 1e-3) return 1 - t * t / 10;
  return 3 * (std::sin(t) - t * std::cos(t)) / (t * t * t);
}

struct Grid {
  int64_t n;
  double a, b;
  double spacing;     // of the reach
  int64_t reach_cap;  // the most grid steps the kernel reaches
};

double interpolate(const std::vector<double>& y, double a, double d, double x) {
  const double t = (x - a) / d;
  const int64_t j = std::clamp<int64_t>(int64_t(std::floor(t)), 0, int64_t(y.size()) - 2);
  const double f = t - double(j);
  return (1 - f) * y[size_t(j)] + f * y[size_t(j + 1)];
}

// The curve's points: the grid points in [lo, hi], the ends placed exactly on lo and hi.
int32_t put_points(FitWork* w, const std::vector<double>& estimate, const Grid& g, double lo, double hi) {
  FitRequest* r = w->request;
  const double d = (g.b - g.a) / double(g.n);
  // The slack of 1e-9 steps lets a bound that rounding moved just off a grid point still count as
  // on it, and the loop then writes the bound itself as abscissa. A bound between grid points gets
  // an interpolated point of its own.
  const int64_t first = std::clamp<int64_t>(int64_t(std::ceil((lo - g.a) / d - 1e-9)), 0, g.n - 1);
  const int64_t last = std::clamp<int64_t>(int64_t(std::floor((hi - g.a) / d + 1e-9)), first, g.n - 1);
  std::vector<double> xy;
  auto put = [&](double x, double y) { xy.push_back(x), xy.push_back(y * w->n * w->h); };
  const double x_first = g.a + double(first) * d, x_last = g.a + double(last) * d;
  if (lo < x_first - 1e-9 * d) put(lo, interpolate(estimate, g.a, d, lo));
  for (int64_t j = first; j <= last; ++j) {
    double x = g.a + double(j) * d;
    if (j == first && std::fabs(x - lo) <= 1e-9 * d) x = lo;
    if (j == last && std::fabs(x - hi) <= 1e-9 * d) x = hi;
    put(x, estimate[size_t(j)]);
  }
  if (hi > x_last + 1e-9 * d) put(hi, interpolate(estimate, g.a, d, hi));
  auto* out = static_cast<double*>(pool_alloc(r->pool, int64_t(xy.size() * sizeof(double))));
  if (!out) return fit_out_of_memory;
  std::copy(xy.begin(), xy.end(), out);
  r->point_array = out;
  r->points = double(xy.size() / 2);
  return 0;
}

}  // namespace

// An in-place radix-2 transform for n a power of two. The result comes out in bit-reversed order,
// so scrag has to follow before frequencies are read by index. A negative direction conjugates
// before and after, which gives the inverse without its 1/n.
void fastg(double* re, double* im, int64_t n, int32_t direction) {
  if (direction < 0) zvscl11(im, -1.0, n);
  for (int64_t len = n; len >= 2; len /= 2) {
    const int64_t half = len / 2;
    for (int64_t j = 0; j < half; ++j) {
      const double angle = -2 * kPi * double(j) / double(len);
      const double cr = std::cos(angle), ci = std::sin(angle);
      for (int64_t s = 0; s < n; s += len) {
        const int64_t p = s + j, q = p + half;
        const double tr = re[p] - re[q], ti = im[p] - im[q];
        re[p] += re[q], im[p] += im[q];
        re[q] = tr * cr - ti * ci, im[q] = tr * ci + ti * cr;
      }
    }
  }
  if (direction < 0) zvscl11(im, -1.0, n);
}

void scrag(double* re, double* im, int64_t n, int32_t m) {
  for (int64_t i = 0; i < n; ++i) {
    int64_t r = 0;
    for (int32_t bit = 0; bit < m; ++bit)
      if (i & (int64_t(1) << bit)) r |= int64_t(1) << (m - 1 - bit);
    // Reversal pairs the indices, and swapping only when r > i exchanges each pair once; otherwise
    // the second visit would undo the first. With m = 3, 1 (001) trades places with 4 (100).
    if (r > i) std::swap(re[i], re[r]), std::swap(im[i], im[r]);
  }
}

int32_t zkerset(const double* values, const double* weights, const double* frequencies, int64_t count, double a,
                double b, double* abscissae, double* binned, int64_t n) {
  const int32_t m = log2_of(n);
  if (m < 3) return 1;
  const double d = (b - a) / double(n);
  if (abscissae)
    for (int64_t k = 0; k < n; ++k) abscissae[k] = a + double(k) * d;
  std::vector<double> re(size_t(n), 0.0), im(size_t(n), 0.0);
  for (int64_t i = 0; i < count; ++i) {
    const double weight = (weights ? weights[i] : 1.0) * (frequencies ? frequencies[i] : 1.0);
    const double t = (values[i] - a) / d;
    // Written as a negation so that a NaN value is refused as well as one outside the grid.
    if (!(t >= 0 && t <= double(n))) return 2;
    const int64_t j = int64_t(std::floor(t));
    // Weight is shared between the two neighbouring points by distance: t = 3.25 puts 0.75 on
    // point 3 and 0.25 on point 4.
    if (j < n - 1) {
      re[size_t(j)] += weight * (1 - (t - double(j)));
      re[size_t(j + 1)] += weight * (t - double(j));
    } else {
      re[size_t(n - 1)] += weight;  // the last cell has no point above it: its weight stays on the last point
    }
  }
  fastg(re.data(), im.data(), n, 1);
  scrag(re.data(), im.data(), n, m);
  // Real input has a conjugate-symmetric transform, so half of it is enough. The imaginary parts
  // at 0 and n / 2 are 0, which lets two real values share the first pair; zkerfit relies on this
  // packing.
  binned[0] = re[0], binned[1] = re[size_t(n / 2)];
  for (int64_t k = 1; k < n / 2; ++k) binned[2 * k] = re[size_t(k)], binned[2 * k + 1] = im[size_t(k)];
  return 0;
}

// Takes the packed transform left by zkerset and replaces it with the density at the n grid
// points. work must hold 2n doubles. The total is read first because binned is overwritten at the
// end.
int32_t zkerfit(int32_t kernel, double bandwidth, double a, double b, double* binned, int64_t n, double* work) {
  const int32_t m = log2_of(n);
  if (m < 3) return 1;
  const double length = b - a, total = binned[0];
  double* re = work;
  double* im = work + n;
  re[0] = total, im[0] = 0;
  re[n / 2] = binned[1] * kernel_factor(kernel, bandwidth, length, n / 2, n), im[n / 2] = 0;
  for (int64_t k = 1; k < n / 2; ++k) {
    const double f = kernel_factor(kernel, bandwidth, length, k, n);
    re[k] = re[n - k] = binned[2 * k] * f;
    im[k] = binned[2 * k + 1] * f, im[n - k] = -im[k];
  }
  fastg(re, im, n, -1);
  scrag(re, im, n, m);
  // The inverse's 1/n and the grid spacing (b - a) / n make the estimate integrate to 1.
  for (int64_t j = 0; j < n; ++j) binned[j] = total > 0 ? re[j] / (total * length) : 0;
  return 0;
}

int32_t fitkernel(FitWork* w) {
  FitRequest* r = w->request;
  if (r->kernel < fit_kernel::normal || r->kernel > fit_kernel::quadratic) r->kernel = fit_kernel::normal;
  const KernelConstants& k = kKernels[r->kernel - 1];
  const double c = fit_missing(r->location) ? k.c : r->location;
  const double n = w->n, range = r->maximum - r->minimum, iqr = r->quantiles[5] - r->quantiles[3];
  double s, rr, p, width;
  if (range > 0) {
    s = iqr > 0 ? iqr : range, rr = range, p = range / 2, width = 2 * range;
  } else {
    // With identical values there is no spread to scale by, so the size of the value, at least 1,
    // stands in for it.
    s = std::max(std::fabs(r->minimum), 1.0), rr = s, p = s, width = 2 * s;
  }
  // For 32 values with an interquartile range of 5 and the default normal constant this is 0.7852
  // * 5 / 2 = 1.96.
  const double bandwidth = c * s / std::pow(n, 0.2);
  const bool normal = r->kernel == fit_kernel::normal;
  // The transform treats the grid as periodic, so a kernel reaching past one end would wrap round
  // to the other. With a range of 10 and a normal bandwidth of 1.96, the padding of 5 is under
  // 5.89 and the larger grid is taken.
  const bool wide = p < (normal ? 3 : 1) * bandwidth;
  Grid g;
  g.n = wide ? 512 : 256;
  g.a = r->minimum - p - (wide ? rr : 0), g.b = r->maximum + p + (wide ? rr : 0);
  // The wide grid doubles both points and length, so the step stays width / 256. For a positive
  // range the padding is 64 steps, or 192 when wide, and the caps of 63 and 191 keep the curve
  // inside it.
  g.spacing = width / 256, g.reach_cap = wide ? 191 : 63;
  const double reach = (normal ? 2.5 : 1) * bandwidth;
  const double steps = double(std::min<int64_t>(int64_t(std::ceil(reach / g.spacing)), g.reach_cap));
  double lo = r->minimum - steps * g.spacing, hi = r->maximum + steps * g.spacing;
  const double cut_lo = fit_missing(r->lower_bound) ? lo : std::max(lo, r->lower_bound);
  const double cut_hi = fit_missing(r->upper_bound) ? hi : std::min(hi, r->upper_bound);
  if (cut_lo < cut_hi) lo = cut_lo, hi = cut_hi;  // bounds that miss the curve altogether cut nothing
  const double s_err = iqr > 0 ? iqr : range > 0 ? range : std::pow(n, -0.2);
  // Squared bias, growing with c^4, plus variance, falling with c. Both shrink as n^-0.8 because
  // the bandwidth follows n^-0.2.
  r->error_estimate = (0.236278331 * k.mu2 * k.mu2 * std::pow(c, 4) + k.rk / c) / (s_err * std::pow(n, 0.8));
  std::vector<double> estimate(size_t(g.n)), work(size_t(2 * g.n));
  if (zkerset(w->values, nullptr, nullptr, w->kept, g.a, g.b, nullptr, estimate.data(), g.n) != 0) return -1;
  if (zkerfit(r->kernel, bandwidth, g.a, g.b, estimate.data(), g.n, work.data()) != 0) return -1;
  return put_points(w, estimate, g, lo, hi);
}
