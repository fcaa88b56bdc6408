// The confidence ellipse of a cloud of points: their means and covariance,
// the 2x2 eigen problem, and semi-axes scaled by an F quantile.
#include <algorithm>
#include <cmath>

#include "host/core/pools.h"
#include "host/core/vector_math.h"
#include "subs/include/zeigen2.h"
#include "subs/include/zibeta.h"
#include "subs/numeric_constants.h"

namespace {

constexpr int32_t block = 100;
constexpr int32_t growth = 512;

// Owns the pool that both arrays are allocated from, so each return from zcnfell gives them back
// through the destructor.
struct Points {
  Pool* pool = nullptr;
  double* x = nullptr;
  double* y = nullptr;
  int64_t n = 0, capacity = 0;
  ~Points() {
    if (pool) xmpoold(pool);
  }
  // Grows by at least 512 points: the first block of 100 asks for 4096 bytes and sets capacity to
  // 512. Capacity changes only once both arrays have grown, so a failure on y leaves it true for
  // both.
  bool reserve(int64_t needed) {
    if (needed <= capacity) return true;
    const int64_t size = std::max(needed, capacity + growth) * 8;
    double* nx = static_cast<double*>(xmrealc(pool, x, size));
    if (!nx) return false;
    x = nx;
    double* ny = static_cast<double*>(xmrealc(pool, y, size));
    if (!ny) return false;
    y = ny;
    capacity = size / 8;
    return true;
  }
};

// Pulls every point from the source; 0, or the status that ends the pull.
int32_t pull(EllipseRequest* r, Points* points) {
  double bx[block], by[block];
  for (;;) {
    int32_t count = block;
    const int32_t st = r->source(r, bx, by, &count);
    if (st == ellipse_end) return 0;
    if (st != 0) return st;
    // The count comes back from the source, so it is held to the size of bx and by.
    count = std::clamp(count, 0, block);
    if (count == 0) return 0;  // nothing delivered and no end code: treat as the end
    if (!points->reserve(points->n + count)) return ellipse_status::out_of_memory;
    for (int32_t i = 0; i < count; ++i) {
      if (!std::isfinite(bx[i]) || !std::isfinite(by[i])) continue;  // missing coordinates
      points->x[points->n] = bx[i], points->y[points->n] = by[i], ++points->n;
    }
  }
}

}  // namespace

int32_t zcnfell(EllipseRequest* r) {
  r->mean_x = r->mean_y = r->first_axis = r->second_axis = r->angle = r->degrees = 0;
  if (expr_is_missing(r->level)) r->level = 0.95;
  if (!(r->level > 0 && r->level < 1)) return ellipse_status::refused;
  if (r->prediction != 1) r->prediction = 0;
  if (!r->source) return ellipse_status::refused;
  Points points;
  points.pool = wmrpc(0, 4096, 0, nullptr);
  if (!points.pool) return ellipse_status::out_of_memory;
  if (const int32_t st = pull(r, &points)) return st;
  const int64_t n = points.n;
  // The F quantile below takes n - 2 denominator degrees of freedom, which must be at least 1.
  if (n < 3) return ellipse_status::refused;
  const double mx = zvsum(points.x, n) / double(n), my = zvsum(points.y, n) / double(n);
  r->mean_x = mx, r->mean_y = my;
  double sxx = 0, sxy = 0, syy = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double dx = points.x[i] - mx, dy = points.y[i] - my;
    sxx += dx * dx, sxy += dx * dy, syy += dy * dy;
  }
  // Packed lower triangle, as zeigen2 reads it. The divisor is n, not n - 1, and the factor below
  // relies on that.
  double covariance[3] = {sxx / double(n), sxy / double(n), syy / double(n)};
  double w[2], z[4], work[64];
  const int32_t st = zeigen2(2, covariance, w, 2, z, work);
  if (st > 0 || st < -20) return st;
  // Rounding can push the eigenvalue of collinear points just below zero, which would make the
  // square root NaN.
  for (double& v : w) v = std::max(v, 0.0);
  double f;
  if (const int32_t q = zqf(r->level, 2, double(n - 2), &f)) return q;
  // With n = 12 this is 0.2 f for the mean's ellipse, and 13 times that for prediction.
  double factor = f * 2 / double(n - 2);
  if (r->prediction == 1) factor *= double(n + 1);
  r->first_axis = std::sqrt(factor * w[0]);
  r->second_axis = std::sqrt(factor * w[1]);
  // The eigenvalues come largest first, so z[0] and z[1] are the major axis's x and y; a vertical
  // axis gives an infinite slope, which atan still accepts.
  r->slope = z[1] / z[0];
  r->angle = std::atan(r->slope);
  r->degrees = r->angle * 180 / 3.141592653589793;
  return 0;
}
