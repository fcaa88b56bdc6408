// The symmetric eigen solver in the manner of the published tridiagonal
// routines: Householder reduction of the packed matrix (ztred3), implicit QL
// with submatrix tags (zimtqlv) or bisection (zbisect), inverse iteration
// (ztinvit), back transformation (ztrbak3), the refactoring of the vectors of
// close eigenvalues (zeiggrp) and their orientation (zeigref).
#include "subs/include/zeigen2.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/core/vector_math.h"
#include "subs/numeric_constants.h"

namespace {

constexpr double least_normal = 2.225073858507202e-308;
constexpr double unit_round = 1.110223024625157e-16;
constexpr double split_tolerance = 1.110223024625157e-16;
constexpr double negligible_pivot = 2.2250738585072018e-307;
constexpr int32_t most_iterations = 50;
constexpr double descending = 2.0;  // e2[0]: the eigenvalues come largest first

// sqrt(a^2 + b^2) with the larger magnitude outside the root.
double pythag(double a, double b) {
  const double p = std::max(std::fabs(a), std::fabs(b)), q = std::min(std::fabs(a), std::fabs(b));
  if (p == 0) return 0;
  const double r = q / p;
  return p * std::sqrt(1 + r * r);
}

int64_t triangle(int64_t i) { return i * (i + 1) / 2; }

// Householder reduction of the packed matrix to tridiagonal form (d, e, e2;
// e[i] couples rows i - 1 and i). The matrix keeps the Householder vectors.
void ztred3(int32_t n, double* a, double* d, double* e, double* e2) {
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t l = i;  // the off-diagonal elements of row i
    const int64_t iz = triangle(i);
    double h = 0, scale = 0;
    for (int32_t k = 0; k < l; ++k) d[k] = a[iz + k], scale += std::fabs(d[k]);
    if (l < 1 || scale <= least_normal) {  // nothing left to reduce
      e[i] = e2[i] = 0;
      scale = 0;
    } else {
      for (int32_t k = 0; k < l; ++k) d[k] /= scale, h += d[k] * d[k];
      e2[i] = scale * scale * h;
      double f = d[l - 1];
      double g = -std::copysign(std::sqrt(h), f);
      e[i] = scale * g;
      h -= f * g;
      d[l - 1] = f - g;
      a[iz + l - 1] = scale * d[l - 1];
      if (l > 1) {
        int64_t jk = 0;
        for (int32_t j = 0; j < l; ++j) {
          f = d[j], g = 0;
          for (int32_t k = 0; k < j; ++k, ++jk) g += a[jk] * d[k], e[k] += a[jk] * f;
          e[j] = g + a[jk++] * f;
        }
        f = 0;
        for (int32_t j = 0; j < l; ++j) e[j] /= h, f += e[j] * d[j];
        const double hh = f / (h + h);
        for (int32_t j = 0; j < l; ++j) e[j] -= hh * d[j];
        for (int32_t j = 0; j < l; ++j) zvxay11(a, j, -d[j], e), zvxay11(a, j, -e[j], d);
      }
    }
    d[i] = a[iz + l];
    a[iz + l] = scale * std::sqrt(h);
  }
}

// Implicit QL on the tridiagonal form: eigenvalues into w largest first, each
// with the tag of the submatrix it came from. 0, or -(l + 1) when eigenvalue l
// did not converge.
int32_t zimtqlv(int32_t n, const double* d, const double* e, double* e2, double* w, double* tags, double* rv1) {
  for (int32_t i = 0; i < n; ++i) {
    w[i] = d[i];
    if (i > 0) rv1[i - 1] = e[i];
  }
  e2[0] = 0;
  rv1[n - 1] = 0;
  int32_t k = -1, tag = 0;
  for (int32_t l = 0; l < n; ++l) {
    bool stalled = false;  // the last sweep moved neither d_l nor e_l measurably
    for (int32_t iterations = 0;; ++iterations) {
      int32_t m = l;
      bool vanished = false;
      if (stalled) {
        // No split search: accept the eigenvalue if e_l is negligible, else give up.
        const double el = std::fabs(rv1[l]), dl = std::fabs(w[l]);
        if (!(el <= numk::tiny || (dl > unit_round && el <= numk::smallest_sd * dl))) return -(l + 1);
        rv1[l] = 0;
      }
      for (; m < n - 1; ++m) {
        const double t = std::fabs(rv1[m]);
        if (t <= split_tolerance * (std::fabs(w[m]) + std::fabs(w[m + 1])) || t <= numk::tiny) break;
        if (e2[m + 1] == 0) {
          vanished = true;
          break;
        }
      }
      if (vanished || m > k) {
        if (!vanished && m != n - 1) e2[m + 1] = 0;
        k = m, ++tag;
      }
      double p = w[l];
      if (m == l) {
        int32_t i = l;
        for (; i > 0 && p > w[i - 1]; --i) w[i] = w[i - 1], tags[i] = tags[i - 1];
        w[i] = p, tags[i] = tag;
        break;
      }
      if (iterations == most_iterations) return -(l + 1);
      double g = (w[l + 1] - p) / (2 * rv1[l]);
      double r = pythag(g, 1);
      g = w[m] - p + rv1[l] / (g + std::copysign(r, g));
      double s = 1, c = 1;
      p = 0;
      bool underflow = false;
      for (int32_t i = m - 1; i >= l; --i) {
        const double f = s * rv1[i], b = c * rv1[i];
        r = pythag(f, g);
        rv1[i + 1] = r;
        if (r == 0) {
          w[i + 1] -= p;
          underflow = true;
          break;
        }
        s = f / r, c = g / r;
        g = w[i + 1] - p;
        r = (w[i] - g) * s + 2 * c * b;
        p = s * r;
        w[i + 1] = g + p;
        g = c * r - b;
      }
      if (!underflow) {
        stalled = std::fabs(p) <= least_normal && std::fabs(g - rv1[l]) <= std::fabs(p);
        w[l] -= p, rv1[l] = g;
      }
      rv1[m] = 0;
    }
  }
  e2[0] = descending;
  return 0;
}

// Eigenvalues of rows p..q below x.
int32_t sturm(int32_t p, int32_t q, const double* d, const double* e2, double x) {
  int32_t count = 0;
  double u = 1;
  for (int32_t i = p; i <= q; ++i) {
    const double coupling = i == p ? 0.0 : e2[i];
    u = d[i] - x - (coupling == 0 ? 0.0 : coupling / (u == 0 ? unit_round * (std::fabs(x) + 1) : u));
    if (u < 0) ++count;
  }
  return count;
}

// Bisection: every eigenvalue of each submatrix by Sturm counts within its
// Gerschgorin interval; all n merged, largest first, with their tags. Answers
// the number found.
int32_t zbisect(int32_t n, const double* d, const double* e, double* e2, double* w, double* tags) {
  int32_t found = 0, tag = 0;
  for (int32_t p = 0; p < n;) {
    int32_t q = p;
    while (q + 1 < n && std::fabs(e[q + 1]) > split_tolerance * (std::fabs(d[q + 1]) + std::fabs(d[q]))) ++q;
    if (q + 1 < n) e2[q + 1] = 0;
    ++tag;
    double low = numk::largest, high = -numk::largest;
    for (int32_t i = p; i <= q; ++i) {
      const double radius = (i > p ? std::fabs(e[i]) : 0) + (i < q ? std::fabs(e[i + 1]) : 0);
      low = std::min(low, d[i] - radius), high = std::max(high, d[i] + radius);
    }
    const double g = std::max(std::fabs(low), std::fabs(high));
    const double widen = g * unit_round * (q - p + 1), eps1 = g * unit_round;
    low -= widen, high += widen;
    for (int32_t k = 0; k <= q - p; ++k) {  // the eigenvalue with k below it
      double a = low, b = high;
      for (int32_t step = 0; step < 200 && b - a > 2.220446049250314e-16 * (std::fabs(a) + std::fabs(b)) + eps1;
           ++step) {
        const double x = (a + b) / 2;
        (sturm(p, q, d, e2, x) > k ? b : a) = x;
      }
      w[found] = (a + b) / 2, tags[found] = tag, ++found;
    }
    p = q + 1;
  }
  // Largest first, each tag moving with its value.
  for (int32_t i = 1; i < found; ++i)
    for (int32_t j = i; j > 0 && w[j] > w[j - 1]; --j) std::swap(w[j], w[j - 1]), std::swap(tags[j], tags[j - 1]);
  e2[0] = descending;
  return found;
}

struct InverseScratch {
  double *rv1, *rv2, *rv3, *rv4, *rv6;
};

// Stores an accepted iterate of rows p..q as unit column r of z.
void store_vector(int32_t n, int32_t p, int32_t q, const double* v, double* column) {
  for (int32_t i = 0; i < n; ++i) column[i] = 0;
  double largest;
  const int64_t at = zvamxj(v + p, q - p + 1, 1, &largest);
  double scale = 1;
  if (at >= 0 && std::fabs(largest) > numk::big / std::sqrt(double(q - p + 1))) scale = largest;
  for (int32_t i = p; i <= q; ++i) column[i] = v[i] / scale;
  const double length = std::sqrt(zinner(column + p, column + p, q - p + 1));
  if (length > 0) zvscl11(column + p, 1 / length, q - p + 1);
}

// How an iterate of sum s fares after `pass` passes: 1 accept, 0 go on; *warning set.
int32_t judge(double s, int32_t pass, int32_t* warning) {
  *warning = 0;
  if (s >= 1) return 1;
  if (pass <= 2) return 0;
  if (s >= 0.01) return *warning = -10, 1;
  if (pass < 10) return 0;
  if (s >= 0.0001) return *warning = -20, 1;
  if (s > 0) return *warning = -30, 1;
  return pass >= 60 ? (*warning = -30, 1) : 0;  // a zero iterate restarts; give up after 60 passes
}

// Inverse iteration for the first m eigenvalues; vectors into the columns of
// z. 0 or the worst warning met.
int32_t ztinvit(int32_t n, int32_t m, const double* d, const double* e, const double* e2, const double* w,
                const double* tags, double* z, InverseScratch sc) {
  int32_t worst = 0;
  const double order = 1 - e2[0];
  double* rv6 = sc.rv6;
  for (int32_t p = 0, q = -1, tag = 0; q < n - 1; p = q + 1) {
    for (q = p; q < n - 1 && e2[q + 1] != 0; ++q) {
    }
    ++tag;
    bool first = true;
    int32_t s = p, group = 0;
    double x0 = 0, eps2 = 0, eps3 = 0, eps4 = 0, uk = 0, xu = 1;
    for (int32_t r = 0; r < m; ++r) {
      if (tags[r] != tag) continue;
      double x1 = w[r];
      if (first) {
        first = false;
        if (p == q) {
          rv6[p] = 1;
          store_vector(n, p, q, rv6, z + int64_t(r) * n);
          x0 = x1;
          continue;
        }
        double norm = std::fabs(d[p]);
        for (int32_t i = p + 1; i <= q; ++i) norm = std::max(norm, std::fabs(d[i]) + std::fabs(e[i]));
        eps2 = 1e-3 * norm, eps3 = unit_round * norm;
        uk = q - p + 1;
        eps4 = uk * eps3;
        uk = eps4 / std::sqrt(uk);
        s = p, group = 0;
      } else if (std::fabs(x1 - x0) >= eps2) {
        group = 0;
      } else {
        ++group;
        if (order * (x1 - x0) <= 0) x1 = x0 + order * eps3;
      }
      // Elimination with interchanges; the starting vector.
      double u = 0, v = 0;
      for (int32_t i = p; i <= q; ++i) {
        rv6[i] = uk;
        if (i != p) {
          if (std::fabs(e[i]) >= std::fabs(u)) {
            xu = u / e[i];
            sc.rv4[i] = xu, sc.rv1[i - 1] = e[i], sc.rv2[i - 1] = d[i] - x1;
            sc.rv3[i - 1] = i != q ? e[i + 1] : 0;
            u = v - xu * sc.rv2[i - 1];
            v = -xu * sc.rv3[i - 1];
            continue;
          }
          xu = e[i] / u;
          sc.rv4[i] = xu, sc.rv1[i - 1] = u, sc.rv2[i - 1] = v, sc.rv3[i - 1] = 0;
        }
        u = d[i] - x1 - xu * v;
        if (i != q) v = e[i + 1];
      }
      if (u == 0) u = eps3;
      sc.rv1[q] = u, sc.rv2[q] = sc.rv3[q] = 0;
      for (int32_t pass = 1;; ++pass) {
        for (int32_t i = q; i >= p; --i) {  // back substitution
          rv6[i] = (rv6[i] - u * sc.rv2[i] - v * sc.rv3[i]) / sc.rv1[i];
          v = u, u = rv6[i];
        }
        for (int32_t j = r, left = group; left > 0; --left) {  // orthogonal to the group's earlier vectors
          do --j;
          while (tags[j] != tag);
          const double* zj = z + int64_t(j) * n;
          zvaxpy(q - p + 1, -zinner(rv6 + p, zj + p, q - p + 1), zj + p, rv6 + p);
        }
        double sum = 0;
        for (int32_t i = p; i <= q; ++i) sum += std::fabs(rv6[i]);
        int32_t warning;
        if (judge(sum, pass, &warning)) {
          worst = std::min(worst, warning);
          break;
        }
        if (sum == 0) {
          rv6[s] = eps4;
          if (++s > q) s = p;
        } else {
          zvscl11(rv6 + p, eps4 / sum, q - p + 1);
        }
        for (int32_t i = p + 1; i <= q; ++i) {  // the next right-hand side
          double t = rv6[i];
          if (sc.rv1[i - 1] == e[i]) t = rv6[i - 1], rv6[i - 1] = rv6[i];
          rv6[i] = t - sc.rv4[i] * rv6[i - 1];
        }
      }
      store_vector(n, p, q, rv6, z + int64_t(r) * n);
      x0 = x1;
    }
  }
  return worst;
}

// Back transformation of m vectors through the Householder vectors kept in a.
void ztrbak3(int32_t n, int32_t m, const double* a, double* z) {
  for (int32_t i = 1; i < n; ++i) {
    const int64_t iz = triangle(i);
    const double h = a[iz + i];
    if (std::fabs(h) <= numk::tiny) continue;
    for (int32_t j = 0; j < m; ++j) {
      double* column = z + int64_t(j) * n;
      const double s = (zinner(a + iz, column, i) / h) / h;
      zvaxpy(i, -s, a + iz, column);
    }
  }
}

// Householder QR with column pivoting of g columns of length n (consecutive in
// x); the triangular factor is written back, the pivoting undone. Answers the
// number of negligible pivots.
int32_t modqrd(int32_t g, int32_t n, double* x, double* scratch) {
  double* norms = scratch;
  double* original = scratch + g;
  double* order = scratch + 2 * g;
  auto col = [&](int32_t j) { return x + int64_t(j) * n; };
  for (int32_t j = 0; j < g; ++j) norms[j] = original[j] = zvenorm(col(j), n, 1), order[j] = j;
  int32_t negligible = 0;
  for (int32_t l = 0; l < std::min(g, n); ++l) {
    int32_t best = l;
    for (int32_t j = l + 1; j < g; ++j)
      if (norms[j] > norms[best]) best = j;
    if (best != l) {
      std::swap_ranges(col(l), col(l) + n, col(best));
      std::swap(norms[l], norms[best]), std::swap(original[l], original[best]), std::swap(order[l], order[best]);
    }
    double* xl = col(l) + l;
    const int32_t rows = n - l;
    double norm = zvenorm(xl, rows, 1);
    if (norm <= negligible_pivot) {
      ++negligible;
      continue;
    }
    if (xl[0] != 0) norm = std::copysign(norm, xl[0]);
    zvscl11(xl, 1 / norm, rows);
    xl[0] += 1;
    for (int32_t j = l + 1; j < g; ++j) {
      double* xj = col(j) + l;
      zvaxpy(rows, -zinner(xl, xj, rows) / xl[0], xl, xj);
      if (norms[j] == 0) continue;
      const double t = std::max(0.0, 1 - (std::fabs(xj[0]) / norms[j]) * (std::fabs(xj[0]) / norms[j]));
      const double ratio = norms[j] / original[j];
      if (1 + 0.05 * t * ratio * ratio != 1) {
        norms[j] *= std::sqrt(t);
      } else {
        norms[j] = original[j] = zvenorm(xj + 1, rows - 1, 1);
      }
    }
    xl[0] = -norm;
  }
  // Keep the triangle, then put each column back where the pivoting took it from.
  for (int32_t j = 0; j < g; ++j)
    for (int32_t i = j + 1; i < n; ++i) col(j)[i] = 0;
  for (int32_t j = 0; j < g; ++j) {
    while (int32_t(order[j]) != j) {
      const int32_t to = int32_t(order[j]);
      std::swap_ranges(col(j), col(j) + n, col(to));
      std::swap(order[j], order[to]);
    }
  }
  return negligible;
}

// Refactors the vectors of each group of close eigenvalues; 1 when a group's
// vectors were dependent.
int32_t zeiggrp(int32_t n, int32_t m, const double* d, const double* e, const double* w, double* z, double* scratch) {
  double h = 0;
  for (int32_t i = 0; i < n; ++i) h += std::fabs(d[i]) + std::fabs(e[i]);
  int32_t failed = 0;
  for (int32_t first = 0; first < m;) {
    int32_t last = first;
    while (last + 1 < m && std::fabs(w[last] - w[last + 1]) < 1.110223024625157e-13 * h) ++last;
    if (last > first && modqrd(last - first + 1, n, z + int64_t(first) * n, scratch) != 0) failed = 1;
    first = last + 1;
  }
  return failed;
}

// Orients each vector: its sum non-negative, or else its largest component.
void zeigref(int32_t n, int32_t m, double* z) {
  const double zero = 1.110223024625157e-14 * n;
  for (int32_t j = 0; j < m; ++j) {
    double* v = z + int64_t(j) * n;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (std::fabs(v[i]) <= zero) v[i] = 0;
      sum += v[i];
    }
    bool negate;
    if (std::fabs(sum) >= numk::smallest_sd) {
      negate = sum < 0;
    } else {
      int32_t at = 0;
      for (int32_t i = 1; i < n; ++i)
        if (std::fabs(v[i]) > std::fabs(v[at]) + numk::smallest_sd) at = i;
      negate = v[at] < 0;
    }
    if (negate) zvscl11(v, -1, n);
  }
}

}  // namespace

int64_t zeigen2_work_size(int32_t n) { return 16 * int64_t(std::max(n, 1)) + 8; }

int32_t zeigen2(int32_t n, double* a, double* w, int32_t m, double* z, double* work) {
  if (n < 1 || m < 0 || m > n || !a || !w || (m > 0 && !z) || !work) return eigen_status::bad_arguments;
  double *d = work, *e = d + n, *e2 = e + n, *saved = e2 + n, *tags = saved + 3 * n, *scratch = tags + n;
  ztred3(n, a, d, e, e2);
  std::copy(d, d + 3 * n, saved);
  int32_t flag = 0;
  if (zimtqlv(n, d, e, e2, w, tags, scratch) != 0) {
    std::copy(saved, saved + 3 * n, d);
    if (zbisect(n, d, e, e2, w, tags) < n) return eigen_status::bisection_short;
    flag = eigen_status::bisection_used;
  }
  if (m == 0) return flag;
  const InverseScratch sc{scratch, scratch + n, scratch + 2 * n, scratch + 3 * n, scratch + 4 * n};
  const int32_t warning = ztinvit(n, m, d, e, e2, w, tags, z, sc);
  ztrbak3(n, m, a, z);
  if (m > 1 && zeiggrp(n, m, d, e, w, z, scratch + 5 * n) != 0) return eigen_status::dependent_group;
  zeigref(n, m, z);
  return flag + warning;
}
