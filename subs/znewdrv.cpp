// The ridged Newton-Raphson minimiser. Each iteration projects the Hessian on
// the space the active constraints leave free, ridges it until its Cholesky
// factor has every pivot above the threshold, takes the Newton step there and
// searches along it, cutting the step at the first constraint it would cross.
// General constraints are handled through Householder reflections of the
// active rows: their last n - k columns span the null space.
#include "subs/include/znewdrv.h"

#include <algorithm>
#include <cmath>

#include "host/core/vector_math.h"
#include "subs/numeric_constants.h"

namespace {

// Symmetric matrices are held as the lower triangle by rows: row i starts at i(i + 1)/2 and its
// diagonal is i entries on. For n = 3 there are 6 entries, and row 2 begins at entry 3.
int64_t packed_size(int64_t n) { return n * (n + 1) / 2; }
double* packed_row(double* a, int64_t i) { return a + packed_size(i); }

bool general_form(const OptSettings* s) { return !s->bounds_form; }
int64_t row_count(const OptSettings* s) { return s->equalities + s->inequalities; }

// Cuts one block into the working arrays, index arrays included, which relies on int64_t and
// double both taking 8 bytes. The amounts taken here must stay within what znewwork reports: for n
// = 3 they come to 432 of 456 bytes.
void carve(OptSettings* s, OptWorkspace* w) {
  const int64_t n = s->n;
  auto* d = static_cast<double*>(w->work);
  auto take = [&d](int64_t count) { double* p = d; d += count; return p; };
  w->hessian = take(packed_size(n));
  w->gradient = take(n);
  w->saved_x = take(n);
  w->step = take(n);
  w->householder = take(n * n);
  w->normalisers = take(n);
  w->projected = take(packed_size(n));
  w->square = take(n * n);
  w->scratch = take(2 * n);
  w->active_index = reinterpret_cast<int64_t*>(take(n));
  w->free_marker = reinterpret_cast<int64_t*>(take(n));
}

void defaults(OptSettings* s) {
  s->iteration_limit = 50, s->final_hessian = 0, s->no_expansion = 1;
  s->tolerance = 1e-6, s->ridge_limit = 1024, s->first_ridge = 0.3125, s->ridge_factor = 4;
}

// Q' v for the active reflections (v taken `step` apart), and Q v.
void reflect_forward(const OptSettings* s, const OptWorkspace* w, double* v, int64_t step) {
  for (int64_t k = 0; k < s->active; ++k) zhh2(v, step, w->householder, k, w->normalisers[k], s->n, s->n);
}
void reflect_back(const OptSettings* s, const OptWorkspace* w, double* v) {
  for (int64_t k = s->active; k-- > 0;) zhh2(v, 1, w->householder, k, w->normalisers[k], s->n, s->n);
}

// Adds general row `index` to the reflections; false when it is dependent on the active ones.
bool reflect_row(OptSettings* s, OptWorkspace* w, int64_t index) {
  const int64_t n = s->n, k = s->active;
  if (k >= n) return false;
  double* column = w->householder + k * n;
  std::copy_n(w->rows + index * n, n, column);
  // Applies the reflections already there; what remains from entry k on is the part of the row
  // outside the span of the active rows. The test below measures it against the row's length.
  reflect_forward(s, w, column, 1);
  double scratch_value;
  if (zvamxj(column + k, n - k, 1, &scratch_value) < 0 || std::fabs(scratch_value) <= 1e-12 * zvenorm(w->rows + index * n, n, 1))
    return false;
  zhh1(w->householder, w->householder, &w->normalisers[k], k, n, n);
  // zhh1 leaves the reduced column in place of the vector's head: keep the vector.
  return true;
}

double dot_row(const OptSettings* s, const OptWorkspace* w, int64_t index, const double* v) {
  return zinner(w->rows + index * s->n, v, s->n);
}

bool is_active(const OptSettings* s, const OptWorkspace* w, int64_t index) {
  return std::find(w->active_index, w->active_index + s->active, index) != w->active_index + s->active;
}

void zconadd(OptSettings* s, OptWorkspace* w, int64_t index, double* ridge) {
  if (s->bounds_form) {
    w->free_marker[index] = 0;
    w->active_index[s->active++] = index;
  } else {
    if (!reflect_row(s, w, index)) return;
    w->active_index[s->active++] = index;
  }
  *ridge = 0;
}

void zcondrp(OptSettings* s, OptWorkspace* w, int64_t index, double* ridge) {
  int64_t* end = w->active_index + s->active;
  int64_t* at = std::find(w->active_index, end, index);
  if (at == end) return;
  std::copy(at + 1, end, at);
  --s->active;
  if (s->bounds_form) {
    w->free_marker[index] = 1;
  } else {
    // Rebuild the reflections of the rows that stay, in their order.
    const int64_t keep = s->active;
    s->active = 0;
    for (int64_t k = 0; k < keep; ++k) {
      // The list is compacted in place: the write position is at most k, so no entry is lost
      // before it is read. s->active also picks the column reflect_row fills.
      if (reflect_row(s, w, w->active_index[k])) w->active_index[s->active++] = w->active_index[k];
    }
  }
  *ridge = 0;
}

int32_t zbinit(OptSettings* s, OptWorkspace* w) {
  s->active = 0;
  // Every parameter starts free, even one on its bound; the search fixes it when a step would push
  // it outward.
  for (int64_t i = 0; i < s->n; ++i) {
    w->free_marker[i] = 1, w->active_index[i] = -1;
    if (!(w->lower[i] <= w->x[i] && w->x[i] <= w->upper[i])) return opt_result::infeasible_start;
  }
  return 0;
}

int32_t zcinit(OptSettings* s, OptWorkspace* w, double* ridge) {
  s->active = 0;
  for (int64_t j = 0; j < row_count(s); ++j) {
    const double ax = dot_row(s, w, j, w->x);
    const double slack = std::max(1.0, std::fabs(ax)) * 1e-12;
    if (j < s->equalities) {
      if (std::fabs(ax - w->rhs[j]) > slack) return opt_result::infeasible_start;
      zconadd(s, w, j, ridge);
    } else if (ax < w->rhs[j] - slack) {
      return opt_result::infeasible_start;
    }
  }
  return 0;
}

// Free dimensions of the projected problem.
int64_t free_count(const OptSettings* s) { return s->n - s->active; }

void zhproj(const OptSettings* s, OptWorkspace* w) {
  const int64_t n = s->n;
  if (s->bounds_form) {
    double* out = w->projected;
    for (int64_t i = 0; i < n; ++i) {
      // Fixing a parameter strikes out its row and column: with parameter 1 of 3 fixed, the
      // entries (0,0), (2,0) and (2,2) remain.
      if (!w->free_marker[i]) continue;
      const double* row = packed_row(w->hessian, i);
      for (int64_t j = 0; j <= i; ++j)
        if (w->free_marker[j]) *out++ = row[j];
    }
    return;
  }
  zmmovsr(w->hessian, w->square, n);
  for (int64_t c = 0; c < n; ++c) reflect_forward(s, w, w->square + c * n, 1);  // Q' H
  for (int64_t r = 0; r < n; ++r) reflect_forward(s, w, w->square + r, n);      // (Q' H) Q
  zmmovrs(w->square, w->projected, s->active, n, n);
}

// The projected gradient into `out` (free dimensions).
void projected_gradient(const OptSettings* s, const OptWorkspace* w, double* out) {
  if (s->bounds_form) {
    for (int64_t i = 0, k = 0; i < s->n; ++i)
      if (w->free_marker[i]) out[k++] = w->gradient[i];
    return;
  }
  // Works in the second half of scratch because the callers pass the first half as out.
  double* full = w->scratch + s->n;
  std::copy_n(w->gradient, s->n, full);
  reflect_forward(s, w, full, 1);
  std::copy_n(full + s->active, free_count(s), out);
}

double zridgit(OptWorkspace* w, const OptSettings* s, double ridge) {
  const int64_t e = free_count(s), size = packed_size(e);
  if (ridge > 0 && e > 0) {
    // The ridge scales with the matrix: packed entries 3, 0, 4 have length 5, so a ridge of 0.3125
    // adds 0.3125 * 5 / 3, about 0.52, to the diagonal. An amount below the tolerance, or NaN,
    // becomes 1.
    double amount = ridge * std::sqrt(zinner(w->projected, w->projected, size)) / double(size);
    if (!(amount >= s->tolerance)) amount = 1;
    for (int64_t i = 0; i < e; ++i) packed_row(w->projected, i)[i] += amount;
  }
  double largest = 0;
  for (int64_t i = 0; i < e; ++i) largest = std::max(largest, packed_row(w->projected, i)[i]);
  return largest * s->tolerance;
}

bool factor(const OptSettings* s, OptWorkspace* w, double threshold) {
  // Rows are factored in order because zchol uses those above. With no free dimensions the loop is
  // empty and the factor counts as good.
  for (int64_t k = 0; k < free_count(s); ++k) {
    const double pivot = zchol(k, w->projected, threshold);
    if (!(pivot > threshold)) return false;
  }
  return true;
}

// Newton step in the full space from the factored projected Hessian.
void zgproj(const OptSettings* s, OptWorkspace* w, double* step, double* work) {
  const int64_t e = free_count(s);
  projected_gradient(s, w, work);
  zvscl11(work, -1.0, e);
  zchol2(e, w->projected, work);
  zbaksub(e, w->projected, work);
  if (s->bounds_form) {
    for (int64_t i = 0, k = 0; i < s->n; ++i) step[i] = w->free_marker[i] ? work[k++] : 0.0;
    return;
  }
  // Zeros in the leading coordinates keep the step in the null space, so moving along it leaves
  // the values of the active rows unchanged.
  std::fill_n(step, s->active, 0.0);
  std::copy_n(work, e, step + s->active);
  reflect_back(s, w, step);
}

// The largest step along p before a constraint (or 10), and that constraint (-1 for none).
double largest_step(const OptSettings* s, const OptWorkspace* w, const double* p, int64_t* blocking) {
  double h = 10;
  *blocking = -1;
  auto consider = [&](double ratio, int64_t index) {
    if (ratio < h) h = std::max(ratio, 0.0), *blocking = index;
  };
  if (s->bounds_form) {
    for (int64_t i = 0; i < s->n; ++i) {
      if (!w->free_marker[i] || std::fabs(p[i]) <= 1.110223024625157e-16) continue;
      // A parameter at 2 with lower bound 0 and p = -4 blocks at a step of 0.5.
      const double bound = p[i] < 0 ? w->lower[i] : w->upper[i];
      consider((bound - w->x[i]) / p[i], i);
    }
  } else {
    for (int64_t j = s->equalities; j < row_count(s); ++j) {
      const double ap = dot_row(s, w, j, p);
      // An inequality holds at or above its rhs, so a row can block when its value falls along p.
      if (ap < 0 && !is_active(s, w, j)) consider((dot_row(s, w, j, w->x) - w->rhs[j]) / -ap, j);
    }
  }
  return h;
}

// Leaves w->x at the trial point, so the search has to end by accepting a step or restoring
// saved_x.
double trial(void* context, OptWorkspace* w, int64_t n, double h, OptValueFn value) {
  zvz111(w->saved_x, h, w->step, w->x, n);
  return value(context, 1);
}

// Puts a parameter that reached its bound exactly on it.
void settle_on(const OptSettings* s, OptWorkspace* w, int64_t index) {
  if (!s->bounds_form) return;
  w->x[index] = w->step[index] < 0 ? w->lower[index] : w->upper[index];
}

// Returns the step length taken, or 0 when x did not move. Zero also comes back when a constraint
// is activated on the spot, which znewrap recognises by the larger active set.
double znewstp(void* context, OptSettings* s, OptWorkspace* w, double* ridge, OptValueFn value) {
  const int64_t n = s->n;
  const double* p = w->step;
  std::copy_n(w->x, n, w->saved_x);
  if (zvenorm(p, n, 1) <= 1.110223024625157e-13 * zvenorm(w->x, n, 1)) return 0;
  int64_t blocking;
  const double most = largest_step(s, w, p, &blocking);
  const double f = w->value;
  // The decrease asked for per unit of step, 5% of what the gradient predicts: a product of -40
  // gives 2. A negative d, or one lost in rounding against f, ends the search at the next test.
  const double d = -0.05 * zinner(w->gradient, p, n);
  if (d < std::fabs(f) * 1.110223024625157e-16 * 1000) return 0;
  double h = 0, fh = f;
  auto accept = [&](double step_length, double f_new) {
    zvz111(w->saved_x, step_length, p, w->x, n);
    w->previous_value = f, w->value = f_new;
    return step_length;
  };
  if (blocking >= 0) {
    if (most <= 1e-05) {
      zconadd(s, w, blocking, ridge);
      return 0;
    }
    // Compares the step to the constraint, or a step of 2 if that is shorter, with half of it; a
    // tie goes to the longer one. If the better one does not lower f enough, the halving loop
    // below takes over.
    const double to = std::min(most, 2.0), half = to * 0.5;
    const double f_to = trial(context, w, n, to, value), f_half = trial(context, w, n, half, value);
    const bool full = f_to <= f_half;
    h = full ? to : half, fh = full ? f_to : f_half;
    if (fh <= f - h * d) {
      const double taken = accept(h, fh);
      if (full && to == most) {
        settle_on(s, w, blocking);
        w->value = value(context, 0);
        zconadd(s, w, blocking, ridge);
      }
      return taken;
    }
  }
  const double smallest = 1.110223024625157e-16;
  // Starts at the full Newton step of 1 when nothing blocks before 2, then tries 0.5, 0.25 and so
  // on.
  for (h = std::min(most, 2.0) * 0.5;; h *= 0.5) {
    if (h < smallest) {
      std::copy_n(w->saved_x, n, w->x);
      return 0;
    }
    fh = trial(context, w, n, h, value);
    if (fh <= f - h * d) break;
  }
  while (!s->no_expansion && h * 1.2 <= most) {
    const double f_more = trial(context, w, n, h * 1.2, value);
    if (!(f_more <= f - h * 1.2 * d && f_more < fh)) break;
    h *= 1.2, fh = f_more;
  }
  // The last trial may be a longer step that was turned down, so x is rebuilt from saved_x.
  return accept(h, fh);
}

// Factors the projected Hessian, ridging it as far as needed; false past the ridge limit.
bool ridged_factor(void* context, OptSettings* s, OptWorkspace* w, double* r, double* threshold) {
  (void)context;
  *r = 0;
  for (;;) {
    // zridgit and factor overwrite the projected matrix, so each attempt rebuilds it from the
    // Hessian. With the default settings the ridges are 0, 0.3125, 1.25, 5, 20, 80 and 320; the
    // next, 1280, is over the limit.
    zhproj(s, w);
    *threshold = zridgit(w, s, *r);
    if (factor(s, w, *threshold)) return true;
    *r = *r == 0 ? s->first_ridge : *r * s->ridge_factor;
    if (*r > s->ridge_limit) return false;
  }
}

}  // namespace

int64_t znewwork(const OptSettings* s) {
  const int64_t n = s->n;
  return 8 * (2 * packed_size(n) + 2 * n * n + 9 * n);
}

int32_t znewrap(void* context, OptWorkspace* w, OptSettings* s, double* ridge, OptValueFn value,
                OptGradientFn gradient, OptConvergenceFn converged) {
  if (s->use_defaults) defaults(s);
  carve(s, w);
  w->value = w->previous_value = value(context, 0);
  gradient(context);
  double r = 0;
  *ridge = 0;
  const int32_t start = s->bounds_form ? zbinit(s, w) : zcinit(s, w, &r);
  if (start > 0) return start;
  int64_t stalls = 0;
  for (int32_t iteration = 0; iteration < s->iteration_limit; ++iteration) {
    std::copy_n(w->x, s->n, w->saved_x);
    double threshold;
    if (!ridged_factor(context, s, w, &r, &threshold)) {
      std::copy_n(w->saved_x, s->n, w->x);
      return opt_result::ridge_limit;
    }
    *ridge = std::max(*ridge, r);
    // Kept because zconadd can reset r to 0 during the step.
    const double ridge_used = r;
    zgproj(s, w, w->step, w->scratch);
    const int64_t active_before = s->active;
    if (znewstp(context, s, w, &r, value) == 0) {
      if (++stalls > s->n) return opt_result::iteration_limit;
      // x has not moved, so the gradient still holds and the next round just finds a step in the
      // smaller space.
      if (s->active > active_before) continue;
    } else {
      stalls = 0;
    }
    gradient(context);
    const int32_t verdict = converged(context);
    if (verdict == 1) continue;
    if (verdict < 0) {
      // A negative verdict carries the constraint to release as its complement, so that index 0
      // can be told from a verdict of 0: -1 is index 0 and -3 is index 2.
      const int64_t index = ~int64_t(verdict);
      if (general_form(s) && index < s->equalities) continue;  // an equality is never released
      zcondrp(s, w, index, &r);
      continue;
    }
    // The last step came from a ridged matrix, which says nothing about the plain Hessian, so that
    // one is factored without a ridge before success is reported.
    if (ridge_used > 0) {
      if (s->final_hessian) gradient(context);
      zhproj(s, w);
      threshold = zridgit(w, s, 0);
      if (!factor(s, w, threshold)) return opt_result::not_positive_definite;
    }
    return opt_result::converged;
  }
  return opt_result::iteration_limit;
}

int32_t znewconv(const OptSettings* s, OptWorkspace* w, double tolerance, double* t) {
  if (s->bounds_form) {
    for (int64_t i = 0; i < s->n; ++i) {
      if (w->free_marker[i]) continue;
      const double lo = w->lower[i], hi = w->upper[i];
      // Decides which bound a fixed parameter sits on: an unbounded side is ruled out, otherwise
      // the nearer one counts.
      const bool at_lower = hi >= numk::largest ? true : lo <= -numk::largest ? false : w->x[i] < 0.5 * (lo + hi);
      const double g = w->gradient[i];
      // At a lower bound a negative gradient means f falls on moving inward, so the parameter is
      // released; at an upper bound the signs turn round.
      if ((at_lower && g < -1e-12) || (!at_lower && g > 1e-12)) return ~int32_t(i);
    }
  }
  const int64_t e = free_count(s);
  if (e == 0) return 0;
  double* g = w->scratch;
  zhproj(s, w);
  projected_gradient(s, w, g);
  for (int64_t k = 0; k < e; ++k) zchol(k, w->projected, 0);
  // Leaves L^-1 g, whose squared length is g' H^-1 g, the decrement used below.
  zchol2(e, w->projected, g);
  // Relative to |f|; a minimum whose value is 0 has no scale, so there the
  // decrement itself is measured (dividing by nothing would never converge).
  const double f = std::fabs(w->value), decrement = zinner(g, g, e);
  *t = f < 1e-12 ? decrement : decrement / f;
  return *t >= tolerance ? 1 : 0;
}

// Computes row k in place from rows 0 to k - 1, which must be factored already. The rows (4) and
// (2, 5) become (2) and (1, 2). Returns the pivot before the root, 4 for the second row, so that
// factor can compare it with the threshold; a pivot not above the tolerance stores 0.
double zchol(int64_t k, double* a, double tolerance) {
  double* rk = packed_row(a, k);
  for (int64_t j = 0; j < k; ++j) {
    const double* rj = packed_row(a, j);
    rk[j] = rj[j] == 0 ? 0 : (rk[j] - zinner(rk, rj, j)) / rj[j];
  }
  const double pivot = rk[k] - zinner(rk, rk, k);
  rk[k] = pivot > tolerance ? std::sqrt(pivot) : 0;
  return pivot;
}

void zchol2(int64_t n, const double* a, double* v) {
  for (int64_t i = 0; i < n; ++i) {
    const double* ri = a + packed_size(i);
    v[i] = ri[i] == 0 ? 0 : (v[i] - zinner(ri, v, i)) / ri[i];
  }
}

void zbaksub(int64_t n, const double* a, double* v) {
  for (int64_t i = n; i-- > 0;) {
    double sum = v[i];
    // The transpose of the factor is needed, so this walks down column i through the packed rows.
    // With the factor from the example at zchol, (4, 6) becomes (2, 2) in zchol2 and (0.5, 1)
    // here.
    for (int64_t j = i + 1; j < n; ++j) sum -= a[packed_size(j) + i] * v[j];
    const double d = a[packed_size(i) + i];
    v[i] = d == 0 ? 0 : sum / d;
  }
}

void zhh1(double* matrix, double* vectors, double* normaliser, int64_t column, int64_t stride, int64_t rows) {
  double* c = matrix + column * stride + column;
  double* v = vectors + column * stride + column;
  const int64_t m = rows - column;
  double largest = 0;
  zvamxj(c, m, 1, &largest);
  largest = std::fabs(largest);
  if (m <= 0 || largest == 0) {
    *normaliser = 0;
    if (m > 0 && v != c) std::fill_n(v, m, 0.0);
    return;
  }
  for (int64_t i = 0; i < m; ++i) v[i] = c[i] / largest;
  // Giving sigma the sign of v[0] avoids cancellation in the sum. For the column (3, 4), v is
  // (0.75, 1), sigma 1.25, the new v[0] 2 and the normaliser 2.5; the column reduces to (-5, 0).
  const double sigma = std::copysign(zvenorm(v, m, 1), v[0]);
  v[0] += sigma;
  *normaliser = sigma * v[0];
  if (v != c) {
    c[0] = -sigma * largest;
    std::fill_n(c + 1, m - 1, 0.0);
  }
}

void zhh2(double* target, int64_t step, const double* vectors, int64_t index, double normaliser, int64_t stride,
          int64_t rows) {
  // zhh1 stores 0 for a zero column, which means no reflection; dividing by it below would spoil
  // the target.
  if (normaliser == 0) return;
  const double* v = vectors + index * stride + index;
  double* c = target + index * step;
  const int64_t m = rows - index;
  const double a = -zvdotj1(c, step, v, m) / normaliser;
  zvxayj1(c, step, a, v, m);
}

void zmmovrs(const double* square, double* packed, int64_t first, int64_t n, int64_t stride) {
  for (int64_t i = first; i < n; ++i)
    for (int64_t j = first; j <= i; ++j) *packed++ = square[j * stride + i];
}

void zmmovsr(const double* packed, double* square, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) square[j * n + i] = square[i * n + j] = packed[packed_size(i) + j];
}
