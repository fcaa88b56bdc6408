// The host's vector-mathematics services: small kernels over double vectors
// that the numeric routines call for inner products, sums, scaled additions,
// norms and the rows of packed symmetric matrices. Plain loops the compiler
// vectorises; a length of 0 or less does nothing (and sums to 0). Strides are
// in elements and at least 1.
#pragma once
#include <cstdint>

// Inner product of x and y over n elements.
double zinner(const double* x, const double* y, int64_t n);
// Sum of the n elements of x.
double zvsum(const double* x, int64_t n);
// y += a x over n elements.
void zvaxpy(int64_t n, double a, const double* x, double* y);
// Index (from 0) of the element of largest magnitude among n elements of x
// taken `stride` apart, its value into *value; -1 (and 0) for n <= 0. The first
// of equal magnitudes wins.
int64_t zvamxj(const double* x, int64_t n, int64_t stride, double* value);
// Euclidean norm of n elements of x taken `stride` apart, scaled so that no
// square overflows or underflows.
double zvenorm(const double* x, int64_t n, int64_t stride);
// Inner product of n elements of x taken `stride` apart with n consecutive elements of y.
double zvdotj1(const double* x, int64_t stride, const double* y, int64_t n);
// x[k stride] += a y[k] over n elements (the strided vector is the one updated).
void zvxayj1(double* x, int64_t stride, double a, const double* y, int64_t n);
// y[k stride] = a x[k] over n elements: a scaled copy into a strided vector.
void zvxay1j(const double* x, double a, double* y, int64_t stride, int64_t n);
// x *= a over n elements.
void zvscl11(double* x, double a, int64_t n);
// z = x + a y over n elements (z may be x or y).
void zvz111(const double* x, double a, const double* y, double* z, int64_t n);
// Packed symmetric matrices: the lower triangle by rows, a11; a21 a22; a31 a32 a33 ...
// Row `row` (from 0) of the full symmetric matrix of order n times v.
double zvdots1(const double* packed, int64_t n, int64_t row, const double* v);
// Adds a v to the stored part of row `row` of a packed lower triangle:
// element (row, j) += a v[j] for j = 0 .. row.
void zvxay11(double* packed, int64_t row, double a, const double* v);
