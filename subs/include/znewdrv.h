// A ridged Newton-Raphson minimiser with an active set, for simple bounds or
// for general linear equality and inequality constraints, and the packed
// matrix routines it stands on.
//
// Packed symmetric storage: the lower triangle by rows, n (n + 1) / 2 doubles,
// element (i, j) with j <= i at i (i + 1) / 2 + j. Square storage is
// column-major with a stride.
#pragma once
#include <cstdint>

struct OptSettings {
  int64_t n;               // parameters
  int64_t active;          // active constraints (kept by znewrap)
  int64_t equalities;      // general form: equality rows (first)
  int64_t inequalities;    // general form: inequality rows a.x >= b (after them)
  int32_t bounds_form;     // nonzero: lower and upper bounds instead of rows
  int32_t use_defaults;    // nonzero: znewrap fills the five settings below
  int32_t iteration_limit; // 50
  int32_t final_hessian;   // nonzero: the Hessian is evaluated again after convergence
  int32_t no_expansion;    // nonzero (the default): the line search takes the first acceptable step
  double tolerance;        // relative pivot tolerance, 1e-6
  double ridge_limit;      // 1024
  double first_ridge;      // 0.3125
  double ridge_factor;     // 4
};

// Arrays of the caller (x, bounds or rows) and arrays znewrap carves from
// `work` (znewwork bytes). The callbacks read x and write hessian and gradient.
struct OptWorkspace {
  double* x;            // n: the start in, the solution out
  double* lower;        // bounds form: n each
  double* upper;
  double* rows;         // general form: (equalities + inequalities) rows of n
  double* rhs;          // their right-hand sides b
  void* work;
  // Carved by znewrap.
  double* hessian;      // packed, as the gradient callback leaves it
  double* gradient;
  double* saved_x;
  double* step;
  double* householder;  // n x n column-major: reflection k in column k from row k
  double* normalisers;
  double* projected;    // packed projected Hessian, then its factor
  double* square;       // n x n
  double* scratch;      // 2 n
  int64_t* active_index;  // the active constraints' indices in activation order
  int64_t* free_marker;   // bounds form: 1 free, 0 held at a bound
  double value;
  double previous_value;
};

namespace opt_result {
constexpr int32_t converged = 0;
constexpr int32_t iteration_limit = 1;
constexpr int32_t ridge_limit = 3;
constexpr int32_t not_positive_definite = 4;
constexpr int32_t infeasible_start = 5;
}  // namespace opt_result

// The value at the workspace's x (flag 1 for a trial point of the line search, else 0).
using OptValueFn = double (*)(void* context, int32_t flag);
// Stores the gradient and the packed Hessian at x.
using OptGradientFn = void (*)(void* context);
// 0 converged, 1 go on, or ~index of an active constraint (a bound's parameter) to release.
using OptConvergenceFn = int32_t (*)(void* context);

// Bytes the workspace's `work` must hold for these settings.
int64_t znewwork(const OptSettings* settings);
// Minimises; returns an opt_result. *ridge comes back as the largest ridge the
// iterations used (0 when every Hessian was positive definite).
int32_t znewrap(void* context, OptWorkspace* w, OptSettings* s, double* ridge, OptValueFn value,
                OptGradientFn gradient, OptConvergenceFn converged);
// The convergence test over the workspace, for callers whose objective has no
// test of its own. A bound (bounds form) whose gradient points into the
// feasible side beyond 1e-12 is named for release as ~index. Otherwise *t is
// g' H^-1 g / |f| over the free (projected) space (not divided when
// |f| < 1e-12); 1 while *t >= tolerance, else 0; 0 with nothing free.
int32_t znewconv(const OptSettings* s, OptWorkspace* w, double tolerance, double* t);

// Factors row k of a packed matrix in place (Cholesky); returns the pivot
// before its square root (the row's diagonal is 0 when it is not above tolerance).
double zchol(int64_t k, double* packed, double tolerance);
// Solves L y = v in place (forward), and L' x = y in place (back); a zero
// diagonal gives 0 in that place.
void zchol2(int64_t n, const double* packed, double* v);
void zbaksub(int64_t n, const double* packed, double* v);
// The Householder reflection that zeroes column `column` of a column-major
// matrix (stride rows apart) below its diagonal: its vector goes into the same
// place of `vectors`, its normaliser into *normaliser (0: the identity).
void zhh1(double* matrix, double* vectors, double* normaliser, int64_t column, int64_t stride, int64_t rows);
// Applies reflection `index` of `vectors` to a vector of `rows` elements taken
// `step` apart.
void zhh2(double* target, int64_t step, const double* vectors, int64_t index, double normaliser, int64_t stride,
          int64_t rows);
// Copies the lower triangle of a square matrix from row `first` on into packed
// storage (of order n - first); expands packed storage of order n into a full
// square matrix.
void zmmovrs(const double* square, double* packed, int64_t first, int64_t n, int64_t stride);
void zmmovsr(const double* packed, double* square, int64_t n);
