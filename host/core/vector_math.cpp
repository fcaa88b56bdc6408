// The host's vector kernels. Each is one plain loop; the callers stand on
// their results, not on any particular order of summation.
#include "host/core/vector_math.h"

#include <cmath>

double zinner(const double* x, const double* y, int64_t n) {
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

double zvsum(const double* x, int64_t n) {
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += x[i];
  return sum;
}

void zvaxpy(int64_t n, double a, const double* x, double* y) {
  for (int64_t i = 0; i < n; ++i) y[i] += a * x[i];
}

int64_t zvamxj(const double* x, int64_t n, int64_t stride, double* value) {
  *value = 0;
  if (n <= 0) return -1;
  int64_t best = 0;
  double largest = std::fabs(x[0]);
  for (int64_t i = 1; i < n; ++i) {
    const double m = std::fabs(x[i * stride]);
    // The strict comparison keeps the first of equal magnitudes: for -3, 3 the index is 0 and the
    // value -3, sign included.
    if (m > largest) largest = m, best = i;
  }
  *value = x[best * stride];
  // Counts elements, not doubles: with stride 2, an answer of 3 means x[6].
  return best;
}

double zvenorm(const double* x, int64_t n, int64_t stride) {
  double scale = 0;
  for (int64_t i = 0; i < n; ++i) scale = std::fmax(scale, std::fabs(x[i * stride]));
  // A zero scale would divide 0 by 0, and an infinite one infinity by infinity; both are already
  // the norm.
  if (scale == 0 || !std::isfinite(scale)) return scale;
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double t = x[i * stride] / scale;
    sum += t * t;
  }
  // For 3, 4 the scale is 4, the sum 0.5625 + 1 = 1.5625, its root 1.25, and the result 5.
  return scale * std::sqrt(sum);
}

double zvdotj1(const double* x, int64_t stride, const double* y, int64_t n) {
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += x[i * stride] * y[i];
  return sum;
}

void zvxayj1(double* x, int64_t stride, double a, const double* y, int64_t n) {
  for (int64_t i = 0; i < n; ++i) x[i * stride] += a * y[i];
}

void zvxay1j(const double* x, double a, double* y, int64_t stride, int64_t n) {
  for (int64_t i = 0; i < n; ++i) y[i * stride] = a * x[i];
}

void zvscl11(double* x, double a, int64_t n) {
  for (int64_t i = 0; i < n; ++i) x[i] *= a;
}

void zvz111(const double* x, double a, const double* y, double* z, int64_t n) {
  for (int64_t i = 0; i < n; ++i) z[i] = x[i] + a * y[i];
}

double zvdots1(const double* packed, int64_t n, int64_t row, const double* v) {
  // Rows 0 to row - 1 hold 1 + 2 + ... + row elements, so row 2 starts at packed[3].
  const double* stored = packed + row * (row + 1) / 2;  // (row, 0 .. row)
  double sum = zinner(stored, v, row + 1);
  // (row, j) for j > row is (j, row), stored in row j.
  for (int64_t j = row + 1; j < n; ++j) sum += packed[j * (j + 1) / 2 + row] * v[j];
  return sum;
}

void zvxay11(double* packed, int64_t row, double a, const double* v) {
  // One stored element stands for both (row, j) and (j, row), so the update changes the mirrored
  // element too. Row 2 touches packed[3] to packed[5].
  zvaxpy(row + 1, a, v, packed + row * (row + 1) / 2);
}
